// Scanning a table of 1,000,000 records with 10 fields, every value of every record read,
// against python3-dbfread reading the same file in the same run.
//   dbf_scan_bench [records]
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bde/DBTables.h"
#include "bde/DbfTable.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Every value follows from the record number, so the same count yields the same field values on
// each run. SetValue addresses a field by its position in the list given to Create, so reordering
// that list means renumbering the calls below.
void MakeTable(const std::filesystem::path& path, uint32_t records) {
  dbf::Table::Create(path, {{"NAME", 'C', 20},
                            {"COUNT", 'N', 9},
                            {"PRICE", 'N', 12, 2},
                            {"ACTIVE", 'L'},
                            {"SINCE", 'D'},
                            {"CODE", 'C', 10},
                            {"SMALL", 'N', 5},
                            {"CITY", 'C', 30},
                            {"RATIO", 'N', 15, 4},
                            {"CHECKED", 'L'}});
  auto t = dbf::Table::Open(path, true);
  const char* cities[] = {"Aberdeen", "Bergen", "Córdoba", "Dresden", "Évora", "Florence"};
  std::vector<dbf::Table::Record> batch;
  for (uint32_t i = 0; i < records; ++i) {
    auto r = t->NewRecord();
    t->SetValue(r, 0, "Customer " + std::to_string(i));
    t->SetValue(r, 1, int64_t(i));
    // Cycles through 0.00 to 999.99: record 123456 gives 23456 / 100.0 = 234.56, which fits the
    // two decimals of PRICE.
    t->SetValue(r, 2, (i % 100000) / 100.0);
    t->SetValue(r, 3, i % 3 == 0);
    // The day stays within 1 to 28, so the date is valid in every month, February included. Record
    // 59 gives 2019-12-04.
    t->SetValue(r, 4, dbf::Date{1990 + int(i % 30), 1 + int(i % 12), 1 + int(i % 28)});
    t->SetValue(r, 5, "C" + std::to_string(i % 9973));
    t->SetValue(r, 6, int64_t(i % 1000));
    t->SetValue(r, 7, std::string(cities[i % 6]));
    t->SetValue(r, 8, (i % 7) * 0.125);
    t->SetValue(r, 9, i % 2 == 0);
    batch.push_back(std::move(r));
    // Appending in blocks of 50000 bounds how many records wait in memory at once.
    if (batch.size() == 50000) {
      t->AppendMany(batch);
      batch.clear();
    }
  }
  // Writes the remainder after the last full block; with the default 1000000 records the batch is
  // already empty here.
  t->AppendMany(batch);
}

// Our engine: a TTable walked with First/Next, each field read by its type.
double ScanTable(const std::filesystem::path& dir, uint64_t& checksum, int& records) {
  // The clock starts before the table object exists, so the time covers opening as well as
  // reading; the table's destruction comes after the result is taken.
  auto start = std::chrono::steady_clock::now();
  TTable table(nullptr);
  table.SetDatabaseName(dir.string());
  table.SetTableName("scan.dbf");
  table.Open();
  records = 0;
  for (table.First(); !table.Eof(); table.Next()) {
    for (int f = 0; f < table.FieldCount(); ++f) {
      TField* field = table.Fields()->Fields(f);
      // Each value feeds the checksum, which main prints, so every read has a visible use. The sum
      // is added to the caller's value, not reset here as the record count is.
      switch (field->DataType()) {
        case ftInteger: checksum += uint64_t(field->AsInteger()); break;
        // Scaling by 100 before the cut to an integer keeps two decimals: 0.125 adds 12.
        case ftFloat: checksum += uint64_t(field->AsFloat() * 100); break;
        case ftBoolean: checksum += field->AsBoolean(); break;
        case ftDate: checksum += uint64_t(field->AsDateTime()); break;
        default: checksum += field->AsString().size(); break;
      }
    }
    ++records;
  }
  return Seconds(start);
}

// The same file read by python3-dbfread, timed inside the interpreter (start-up excluded).
double ScanDbfread(const std::filesystem::path& file, long& records) {
  // The script keeps to single quotes because the shell command wraps it in double quotes. Its
  // clock starts after the imports.
  std::string script =
      "import time, dbfread\n"
      "t = time.perf_counter(); n = 0\n"
      "for r in dbfread.DBF('" +
      file.string() +
      "'):\n"
      "    n += 1\n"
      "print(n, time.perf_counter() - t)\n";
  std::string command = "/usr/bin/python3 -c \"" + script + "\"";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  double seconds = -1;
  // Both numbers must arrive; if dbfread cannot be imported the script prints neither, and the -1
  // makes main report it as not available.
  if (std::fscanf(p, "%ld %lf", &records, &seconds) != 2) seconds = -1;
  pclose(p);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t count = argc > 1 ? uint32_t(std::stoul(argv[1])) : 1000000;
  std::string templ = (std::filesystem::temp_directory_path() / "ri-dbf-bench-XXXXXX").string();
  // mkdtemp replaces the X's in place, hence the writable string.
  if (!mkdtemp(templ.data())) return 1;
  std::filesystem::path dir = templ;
  auto made = std::chrono::steady_clock::now();
  // The file name must match the one ScanTable opens.
  MakeTable(dir / "scan.dbf", count);
  std::printf("table of %u records, 10 fields, %.1f MB, written in %.2f s\n", count,
              std::filesystem::file_size(dir / "scan.dbf") / 1e6, Seconds(made));

  uint64_t checksum = 0;
  int ours = 0;
  double ourSeconds = ScanTable(dir, checksum, ours);
  long theirs = 0;
  double theirSeconds = ScanDbfread(dir / "scan.dbf", theirs);
  std::printf("TTable scan:     %9d records in %7.3f s = %12.0f records/s (checksum %llu)\n", ours, ourSeconds,
              ours / ourSeconds, static_cast<unsigned long long>(checksum));
  if (theirSeconds > 0) {
    std::printf("python3-dbfread: %9ld records in %7.3f s = %12.0f records/s\n", theirs, theirSeconds,
                theirs / theirSeconds);
    std::printf("ratio (TTable / dbfread records per second): %.1f\n",
                (ours / ourSeconds) / (theirs / theirSeconds));
  } else {
    std::printf("python3-dbfread: not available\n");
  }
  std::filesystem::remove_all(dir);
  return 0;
}
