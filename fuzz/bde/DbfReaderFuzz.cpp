// Fuzz target for the dBASE reader. The input is a table and its memo file: four bytes
// (little-endian) give the length of the table part, the rest is the memo file. Every
// record and value is read; faults must surface as dbf::Error, nothing else.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bde/DbfTable.h"

namespace {

const std::filesystem::path& WorkDir() {
  static const std::filesystem::path dir = [] {
    std::string templ = (std::filesystem::temp_directory_path() / "ri-dbf-fuzz-XXXXXX").string();
    char* made = mkdtemp(templ.data());
    return std::filesystem::path(made ? made : "/tmp");
  }();
  return dir;
}

void Write(const std::filesystem::path& p, const uint8_t* data, size_t size) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  size_t split = size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16 | size_t(data[3]) << 24;
  data += 4;
  size -= 4;
  if (split > size) split = size;
  auto dbfPath = WorkDir() / "t.dbf", dbtPath = WorkDir() / "t.dbt";
  Write(dbfPath, data, split);
  Write(dbtPath, data + split, size - split);
  try {
    auto t = dbf::Table::Open(dbfPath, false);
    uint32_t n = std::min<uint32_t>(t->RecordCount(), 10000);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* rec = t->ReadRecord(i);
      for (size_t f = 0; f < t->Fields().size(); ++f) {
        t->IsBlank(rec, f);
        t->GetValue(rec, f, i);
      }
    }
  } catch (const dbf::Error&) {
  }
  return 0;
}
