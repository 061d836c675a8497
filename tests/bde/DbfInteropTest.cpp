// Our tables read by tools nobody here wrote, and theirs read by us: every table of the
// sample database and a table of awkward values through python3-dbfread, and a table that
// ogr2ogr writes from a CSV file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "bde/DBTables.h"
#include "bde/DbfTable.h"
#include "support/TempDir.h"

using dbf::Date;
using dbf::Table;
using dbf::Value;

namespace {

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

// The field definition is needed because text, memos and binary data all arrive as std::string.
// Binary data is written as an object with hex digits, since arbitrary bytes are not valid JSON
// text, and dates as an object too, so neither can be mistaken for a plain string.
std::string Json(const dbf::FieldDef& f, const Value& v) {
  if (std::holds_alternative<std::monostate>(v)) return "null";
  if (auto s = std::get_if<std::string>(&v)) {
    if (f.Kind == dbf::FieldKind::Blob || f.Kind == dbf::FieldKind::Graphic) {
      std::string hex;
      char buf[4];
      for (unsigned char c : *s) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        hex += buf;
      }
      return "{\"hex\": \"" + hex + "\"}";
    }
    return JsonString(*s);
  }
  if (auto i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (auto d = std::get_if<double>(&v)) {
    char buf[64];
    // 17 significant digits are enough to get the identical double back from the text.
    std::snprintf(buf, sizeof buf, "%.17g", *d);
    return buf;
  }
  if (auto b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  // Date is the one alternative left; std::get would throw if a further type were added to Value
  // without a branch above.
  const Date& d = std::get<Date>(v);
  char buf[32];
  std::snprintf(buf, sizeof buf, "{\"date\": \"%04d-%02d-%02d\"}", d.Year, d.Month, d.Day);
  return buf;
}

// Writes what our reader sees in the table, deleted records left out, as JSON.
void DumpJson(const std::filesystem::path& table, const std::filesystem::path& out) {
  auto t = Table::Open(table, false);
  // The stream is flushed and closed when the function returns, so the file is complete before the
  // comparison starts.
  std::ofstream o(out);
  o << "[";
  bool first = true;
  for (uint32_t i = 0; i < t->RecordCount(); ++i) {
    const uint8_t* rec = t->ReadRecord(i);
    if (Table::IsDeleted(rec)) continue;
    // The separator depends on first rather than on i, because record 0 may be deleted and
    // skipped.
    o << (first ? "\n{" : ",\n{");
    first = false;
    for (size_t f = 0; f < t->Fields().size(); ++f)
      o << (f ? ", " : "") << JsonString(t->Fields()[f].Name) << ": "
        << Json(t->Fields()[f], t->GetValue(rec, f, i));
    o << "}";
  }
  o << "\n]\n";
}

// The result is the status from std::system, not the plain exit code: on Linux an exit code of 1
// arrives as 256. Callers should therefore compare it with 0 and nothing else.
int RunCommand(const std::string& command) { return std::system((command + " 2>&1").c_str()); }

int CompareWithDbfread(const std::filesystem::path& table, const TTempDir& dir) {
  // Named after the table, so tables compared in one directory each get their own dump.
  auto dump = dir / (table.stem().string() + ".json");
  DumpJson(table, dump);
  return RunCommand(std::string("/usr/bin/python3 ") + RI_DBFREAD_COMPARE + " '" + table.string() + "' '" +
                    dump.string() + "'");
}

}  // namespace

TEST(DbfInterop, EverySampleTableReadsTheSameInDbfread) {
  TTempDir dir;
  int tables = 0;
  // The sample tables are opened for reading and the dumps go to the temporary directory, so the
  // samples stay unchanged.
  for (auto& e : std::filesystem::directory_iterator(RI_DBDEMOS_DIR)) {
    if (e.path().extension() != ".dbf") continue;
    ++tables;
    EXPECT_EQ(CompareWithDbfread(e.path(), dir), 0) << e.path();
  }
  // Without this, a wrong or empty directory would pass with nothing compared.
  EXPECT_GE(tables, 3);
}

TEST(DbfInterop, AwkwardValuesReadTheSameInDbfread) {
  // One Western, one Cyrillic and one Central European code page; the text below is chosen to be
  // writable in the driver at hand.
  for (uint8_t driver : {uint8_t(0x57), uint8_t(0x65), uint8_t(0xC8)}) {
    TTempDir dir;
    auto path = dir / "odd.dbf";
    // Several widths are filled to the last character: -12345678 takes the 9 of I, 123456789012345
    // the 15 of BIGN, and 9999999.9999 the 12 of F.
    Table::Create(path,
                  {{"TEXT", 'C', 40},
                   {"I", 'N', 9},
                   {"BIGN", 'N', 15},
                   {"F", 'N', 12, 4},
                   {"FL", 'F', 19, 9},
                   {"L", 'L'},
                   {"D", 'D'},
                   {"M", 'M'},
                   {"B", 'B'},
                   {"G", 'G'}},
                  driver);
    auto t = Table::Open(path, true);
    std::string binary;
    // 131 is odd, so any 256 steps in a row go through every byte value once, starting 7, 138, 13.
    // 700 bytes reach past one 512-byte block.
    for (int i = 0; i < 700; ++i) binary += char((i * 131 + 7) % 256);
    std::string text = driver == 0x57   ? "Ärger über Öl, naïve"
                       : driver == 0x65 ? "Ёжик в тумане"
                                        : "Zażółć gęślą jaźń";
    // The bytes 0x1A and 0x1F are placed at the start, middle and end of memos, where a reader
    // that takes them for end marks would cut the value. The length 15 includes the literal's
    // closing zero, so that value ends in 0x00. The last row is null throughout.
    const std::vector<std::vector<Value>> rows = {
        {text, int64_t(-12345678), 123456789012345.0, -0.0625, 3.141592653, true, Date{1999, 12, 31},
         text + "\r\n" + std::string(1500, 'm'), binary, std::string("\x1F at the start", 15)},
        {std::string("  leading blanks"), int64_t(0), 0.0, 9999999.9999, -1e-9, false, Date{2000, 2, 29},
         std::string("memo with \x1F in it"), std::string(511, 'x') + std::string(3, '\x1A'),
         std::string(1, '\0')},
        {std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
         std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}},
    };
    for (const auto& row : rows) {
      auto r = t->NewRecord();
      for (size_t f = 0; f < row.size(); ++f) t->SetValue(r, f, row[f]);
      t->Append(r);
    }
    // The table is still open for writing here, so the comparison relies on each Append having
    // reached the file without waiting for a close.
    EXPECT_EQ(CompareWithDbfread(path, dir), 0) << "driver " << int(driver);
  }
}

TEST(DbfInterop, TableWrittenByOgr2ogrOpensWithTheSameValues) {
  TTempDir dir;
  {
    // The scope closes the CSV file, so its contents are written out before ogr2ogr reads it.
    std::ofstream csv(dir / "in.csv");
    // Covers a quoted comma, letters outside ASCII, and an empty number and an empty date.
    csv << "name,count,ratio,day\n"
           "Alpha,12,1.5,2021-03-04\n"
           "Béta,-7,0.25,\n"
           "\"Gam, ma\",,3.125,1999-12-31\n"
           "Öl und Ähren,2147483,-1000.5,2024-02-29\n";
  }
  // Type detection has to be asked for, otherwise the CSV columns would all arrive as text and the
  // kinds checked below would be wrong. The assertion stops the test on failure, as the rest needs
  // out.dbf.
  ASSERT_EQ(RunCommand("ogr2ogr -f 'ESRI Shapefile' -oo AUTODETECT_TYPE=YES '" + (dir / "out.dbf").string() +
                       "' '" + (dir / "in.csv").string() + "'"),
            0);
  auto t = Table::Open(dir / "out.dbf", false);
  ASSERT_EQ(t->RecordCount(), 4u);
  ASSERT_EQ(t->Fields().size(), 4u);
  EXPECT_EQ(t->Fields()[0].Name, "name");
  EXPECT_EQ(t->Fields()[1].Kind, dbf::FieldKind::Integer);
  EXPECT_EQ(t->Fields()[2].Kind, dbf::FieldKind::Float);
  EXPECT_EQ(t->Fields()[3].Kind, dbf::FieldKind::Date);
  // Empty CSV cells must come back as null, not as 0 or a zero date.
  const std::vector<std::vector<Value>> want = {
      {std::string("Alpha"), int64_t(12), 1.5, Date{2021, 3, 4}},
      {std::string("Béta"), int64_t(-7), 0.25, std::monostate{}},
      {std::string("Gam, ma"), std::monostate{}, 3.125, Date{1999, 12, 31}},
      {std::string("Öl und Ähren"), int64_t(2147483), -1000.5, Date{2024, 2, 29}},
  };
  for (uint32_t i = 0; i < 4; ++i) {
    const uint8_t* rec = t->ReadRecord(i);
    for (size_t f = 0; f < 4; ++f)
      EXPECT_EQ(t->GetValue(rec, f, i), want[i][f]) << "record " << i << " field " << f;
  }
  // And as a dataset, the way a form would show it.
  TTable table(nullptr);
  // The database name is the directory and the table name the file without its extension; both are
  // set before Open.
  table.SetDatabaseName(dir.Path().string());
  table.SetTableName("out");
  table.Open();
  // Null shows as an empty string, and numbers appear without the padding they have in the file.
  const char* texts[4][4] = {{"Alpha", "12", "1.5", "2021-03-04"},
                             {"Béta", "-7", "0.25", ""},
                             {"Gam, ma", "", "3.125", "1999-12-31"},
                             {"Öl und Ähren", "2147483", "-1000.5", "2024-02-29"}};
  // The row number and the dataset's cursor advance together, starting from the first record,
  // where Open leaves the cursor.
  for (int i = 0; i < 4; ++i, table.Next())
    for (int f = 0; f < 4; ++f) EXPECT_EQ(table.Fields()->Fields(f)->DisplayText(), texts[i][f]) << i << " " << f;
}
