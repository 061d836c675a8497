// Fuzz target for the dBASE write path. The input is a table and its memo file, as for the
// reader target (TableInput.h). A record is
// appended with a value in every field and memo data from the input, and the first record
// is posted with new memos. Afterwards every value that could be read before reads the
// same, and what was written reads back; faults must surface as dbf::Error, nothing else.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TableInput.h"
#include "bde/DbfTable.h"

namespace {

using dbf::Table;
using dbf::Value;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

constexpr uint32_t kMaxRecords = 256;

// Every value of the first records, nullopt where reading raised.
using Snapshot = std::vector<std::vector<std::optional<Value>>>;

Snapshot Read(Table& t) {
  Snapshot s;
  uint32_t n = std::min(t.RecordCount(), kMaxRecords);
  for (uint32_t i = 0; i < n; ++i) {
    s.emplace_back();
    for (size_t f = 0; f < t.Fields().size(); ++f) {
      try {
        s.back().push_back(t.GetValue(t.ReadRecord(i), f, i));
      } catch (const dbf::Error&) {
        s.back().push_back(std::nullopt);
      }
    }
  }
  return s;
}

// A value the field's kind holds exactly as it reads back; memo data comes from the input
// (letters for text memos, which go through the code page; bytes for blobs).
Value Sample(const dbf::FieldDef& f, const std::string& bytes) {
  switch (f.Kind) {
    case dbf::FieldKind::String: return std::string("w");
    case dbf::FieldKind::Integer: return int64_t(7);
    case dbf::FieldKind::Float: return 7.0;
    case dbf::FieldKind::Boolean: return true;
    case dbf::FieldKind::Date: return dbf::Date{2001, 2, 3};
    case dbf::FieldKind::Memo: {
      std::string text;
      for (char c : bytes) text += char('a' + uint8_t(c) % 26);
      return text;
    }
    case dbf::FieldKind::Blob:
    case dbf::FieldKind::Graphic: return bytes;
  }
  return std::monostate{};
}

// Sets every field it can; returns what each field then holds (nullopt: left as it was).
std::vector<std::optional<Value>> Fill(Table& t, Table::Record& r, const std::string& memo, bool memosOnly) {
  std::vector<std::optional<Value>> set(t.Fields().size());
  for (size_t f = 0; f < t.Fields().size(); ++f) {
    if (memosOnly && !t.Fields()[f].InMemoFile()) continue;
    Value v = Sample(t.Fields()[f], memo.substr(0, memo.size() >> f % 3));
    try {
      t.SetValue(r, f, v);
    } catch (const dbf::ValueError&) {
      continue;  // the field cannot hold it: that write alone is refused
    }
    // An empty memo is stored as none.
    if (auto s = std::get_if<std::string>(&v); s && s->empty()) v = std::monostate{};
    set[f] = v;
  }
  return set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TTableInput in;
  if (!in.Write(data, size)) return 0;
  data += 4;
  size -= 4;
  const std::string memo(reinterpret_cast<const char*>(data), std::min<size_t>(size, 3000));

  Snapshot before;
  std::vector<std::optional<Value>> appended, posted;  // empty until that write returned
  uint32_t count = 0;
  try {
    before = Read(*Table::Open(in.Table, false));
  } catch (const dbf::Error&) {
    return 0;
  }
  try {
    auto t = Table::Open(in.Table, true);
    count = t->RecordCount();
    auto r = t->NewRecord();
    auto set = Fill(*t, r, memo, false);
    t->Append(r);
    appended = std::move(set);
    if (count > 0) {
      auto first = t->LoadRecord(0);
      set = Fill(*t, first, memo.substr(memo.size() / 2), true);
      t->Update(0, first);
      posted = std::move(set);
    }
  } catch (const dbf::Error&) {
    // Refused (damage found, a value the memo file cannot hold): what was stored stays.
  }

  try {
    auto t = Table::Open(in.Table, false);
    Snapshot after = Read(*t);
    if (!appended.empty()) Check(t->RecordCount() == count + 1);
    for (uint32_t i = 0; i < before.size() && i < after.size(); ++i)
      for (size_t f = 0; f < before[i].size(); ++f) {
        if (i == 0 && !posted.empty() && posted[f]) {
          Check(after[i][f] == posted[f]);
        } else if (before[i][f]) {
          Check(after[i][f] == before[i][f]);  // no write changed a value already stored
        }
      }
    if (!appended.empty() && count < kMaxRecords)
      for (size_t f = 0; f < appended.size(); ++f)
        if (appended[f]) Check(after[count][f] == appended[f]);
  } catch (const dbf::Error&) {
    Check(false);  // the table opened and was read before; our writes must keep it readable
  }
  return 0;
}
