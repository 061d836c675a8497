// Fuzz target for the dBASE reader. The input is a table and its memo file (TableInput.h).
// Every record and value is read; faults must surface as dbf::Error, nothing else.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "TableInput.h"
#include "bde/DbfTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TTableInput in;
  if (!in.Write(data, size)) return 0;
  try {
    auto t = dbf::Table::Open(in.Table, false);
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
