/*
 * Reads and writes dBASE tables. Open parses the header into field descriptors, ReadRecord hands
 * out raw record bytes from a buffered window, and GetValue turns one field of them into a Value.
 * For writing, SetValue encodes into a Record in memory, which Append, AppendMany or Update then
 * store. These writers and Delete check that writing is allowed, take the file lock, reread the
 * header and drop the window before they touch records. New records reach the disk before the
 * header counts them.
 */
#include "bde/DbfTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "bde/DbfFormat.h"

namespace dbf {

using namespace layout;

// Sections: header and field descriptors; reading values; encoding values; writing.

namespace {

constexpr size_t kWindowBytes = 256 * 1024;

std::string Hex2(uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

bool IsBlankByte(uint8_t b) { return b == ' ' || b == 0; }

// Strips spaces and NULs from both ends without copying: the view points into the caller's bytes
// and lives no longer than they do.
std::string_view Trim(const uint8_t* p, size_t n) {
  size_t b = 0, e = n;
  while (b < e && IsBlankByte(p[b])) ++b;
  while (e > b && IsBlankByte(p[e - 1])) --e;
  return std::string_view(reinterpret_cast<const char*>(p) + b, e - b);
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  return true;
}

void TodayInto(uint8_t* p) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  p[0] = uint8_t(tm.tm_year);  // years since 1900, as the format counts them
  p[1] = uint8_t(tm.tm_mon + 1);
  p[2] = uint8_t(tm.tm_mday);
}

// Record numbers count from 0 in the code and from 1 in messages: index 0 is reported as record 1.
std::string RecordText(uint32_t recNo) { return "record " + std::to_string(recNo + 1); }

}  // namespace

// Accepts years 1 to 9999 with real month lengths: 29 February passes for 2000, which is divisible
// by 400, but not for 1900.
bool IsValidDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// ---- header and field descriptors -------------------------------------------------

std::unique_ptr<Table> Table::Open(const std::filesystem::path& path, bool writable) {
  std::unique_ptr<Table> t(new Table);
  t->FName = path.string();
  t->FWritable = writable;
  t->FFile = FileHandle(t->FName, writable, t->FName);
  // The header comes first: TakeBackUncounted needs its lengths and count, and the search for a
  // memo file needs the fields.
  t->ReadHeader(true);
  if (writable) t->TakeBackUncounted();
  bool needsMemo =
      std::any_of(t->FFields.begin(), t->FFields.end(), [](const FieldDef& f) { return f.InMemoFile(); });
  if (needsMemo) {
    std::filesystem::path memo = path;
    std::string ext = path.extension().string();
    // The memo extension follows the case of the table's last letter: ORDERS.DBF looks for
    // ORDERS.DBT and takes ORDERS.dbt only when the first is missing. With neither present, the
    // first spelling goes to MemoFile.
    bool upper = !ext.empty() && std::isupper(uint8_t(ext.back()));
    memo.replace_extension(upper ? ".DBT" : ".dbt");
    if (!std::filesystem::exists(memo)) {
      std::filesystem::path other = path;
      other.replace_extension(upper ? ".dbt" : ".DBT");
      if (std::filesystem::exists(other)) memo = other;
    }
    t->FMemo = MemoFile(memo.string(), writable, t->FVersion != kDBase3MemoVersion);
  }
  return t;
}

// At opening this checks the whole header and fills the fields, code page and lengths. Later calls
// take over only the count and demand an unchanged version and lengths, since the field offsets
// depend on them. A fault at opening just throws, as the table is discarded; later it goes through
// Damaged, which blocks further writes.
void Table::ReadHeader(bool initial) {
  uint8_t h[kHeaderSize];
  uint64_t size = FFile.Size();
  if (FFile.ReadAt(0, h, kHeaderSize) < kHeaderSize) throw Error(FName, "file is too short for a table header");
  uint8_t version = h[kVersion];
  uint32_t count = Get32(h + kCount);
  uint16_t headerLength = Get16(h + kHeaderLength);
  uint16_t recordLength = Get16(h + kRecordLength);
  if (initial) {
    // clang-format off
    switch (version) {
      case 0x03: case 0x83: case 0x8B: case 0x8E: case 0x43: case 0x63: case 0xCB: break;
      default: throw Error(FName, "not a dBASE III/IV table (version byte " + Hex2(version) + ")");
    }
    // clang-format on
    FVersion = version;
    FDriver = h[kDriver];
    FCodePage = CodePage::ForDriver(FDriver);
    if (!FCodePage) throw Error(FName, "unknown language driver " + Hex2(FDriver));
    if (headerLength < kHeaderSize + 1 || headerLength > size)
      throw Error(FName, "header length " + std::to_string(headerLength) + " does not fit the file");
    if (recordLength < 2) throw Error(FName, "record length " + std::to_string(recordLength) + " is too small");
    std::vector<uint8_t> desc(headerLength - kHeaderSize);
    FFile.ReadAt(kHeaderSize, desc.data(), desc.size());
    size_t pos = 0;
    // Byte 0 of a record is the deletion flag, so fields start at 1. A C field of 10 and an N
    // field of 5 get the offsets 1 and 11, and the record length must then be 16.
    uint32_t offset = 1;
    bool terminated = false;
    while (pos < desc.size()) {
      if (desc[pos] == kFieldsEnd) {
        terminated = true;
        break;
      }
      if (pos + kFieldSize > desc.size()) break;
      const uint8_t* d = desc.data() + pos;
      FieldDef f;
      size_t nameLen = 0;
      while (nameLen < kFieldNameSize && d[kFieldName + nameLen] != 0) ++nameLen;
      f.Name.assign(reinterpret_cast<const char*>(d + kFieldName), nameLen);
      std::string where = "field " + std::to_string(FFields.size() + 1);
      if (f.Name.empty() || nameLen >= kFieldNameSize) throw Error(FName, where + " has no valid name");
      for (char c : f.Name)
        if (uint8_t(c) < 0x21 || uint8_t(c) > 0x7E) throw Error(FName, where + " has no valid name");
      where = "field " + f.Name;
      f.Type = char(std::toupper(d[kFieldType]));
      f.Length = d[kFieldLength];
      f.Decimals = d[kFieldDecimals];
      f.Offset = offset;
      bool ok = f.Length > 0;
      switch (f.Type) {
        case 'C': f.Kind = FieldKind::String; break;
        case 'N':
          // Nine digits stay within 32 bits, as 999999999 is below 2147483647; a wider N field is
          // Float even without decimals.
          f.Kind = f.Decimals == 0 && f.Length <= 9 ? FieldKind::Integer : FieldKind::Float;
          ok = ok && f.Length <= 32 && f.Decimals < f.Length;
          break;
        case 'F':
          f.Kind = FieldKind::Float;
          ok = ok && f.Length <= 32 && f.Decimals < f.Length;
          break;
        case 'L':
          f.Kind = FieldKind::Boolean;
          ok = f.Length == 1;
          break;
        case 'D':
          f.Kind = FieldKind::Date;
          ok = f.Length == 8;
          break;
        case 'M':
          f.Kind = FieldKind::Memo;
          ok = f.Length == kMemoPointerLength;
          break;
        case 'B':
          f.Kind = FieldKind::Blob;
          ok = f.Length == kMemoPointerLength;
          break;
        case 'G':
          f.Kind = FieldKind::Graphic;
          ok = f.Length == kMemoPointerLength;
          break;
        default: throw Error(FName, where + " has the unsupported type " + Hex2(d[kFieldType]));
      }
      if (!ok)
        throw Error(FName, where + " of type " + f.Type + " has the invalid size " + std::to_string(f.Length) +
                               "." + std::to_string(f.Decimals));
      offset += f.Length;
      FFields.push_back(std::move(f));
      pos += kFieldSize;
    }
    if (!terminated) throw Error(FName, "field descriptors are not terminated");
    if (FFields.empty()) throw Error(FName, "table has no fields");
    if (offset != recordLength)
      throw Error(FName, "record length " + std::to_string(recordLength) + " does not match the fields (" +
                             std::to_string(offset) + ")");
    FHeaderLength = headerLength;
    FRecordLength = recordLength;
  } else if (headerLength != FHeaderLength || recordLength != FRecordLength || version != FVersion) {
    Damaged("header changed while the table was open");
  }
  if (count > kMaxRecords) {
    std::string fault = "the header counts " + std::to_string(count) + " records, more than a table can hold (" +
                        std::to_string(kMaxRecords) + ")";
    if (initial) throw Error(FName, fault);
    Damaged(fault);
  }
  // Computed in 64 bits, as count times record length can pass 32 bits. The end marker is not
  // required: with a header of 65 bytes, records of 10 and a count of 3, a file of 95 bytes is
  // enough.
  uint64_t need = uint64_t(FHeaderLength) + uint64_t(count) * FRecordLength;
  if (size < need) {
    uint64_t held = (size - FHeaderLength) / FRecordLength;
    std::string fault = "file is truncated: the header counts " + std::to_string(count) +
                        " records, the file holds " + std::to_string(held);
    if (initial) throw Error(FName, fault);
    Damaged(fault);
  }
  FCount = count;
}

// A writer killed after writing records but before counting them in the header leaves
// them before the end marker, where readers that go by the marker count them. This puts
// the file back to what its header says, under the lock, so no live writer is mid-way.
// It takes only what our Append can have left: a tail of whole or cut records, each with a
// blank deletion flag, perhaps followed by the end marker. Any other tail stays as it is.
void Table::TakeBackUncounted() {
  FileLock lock(FFile);
  // Another process can have appended between opening and getting the lock; without this reread
  // its counted records would be taken for leftovers and cut off.
  ReadHeader(false);
  uint64_t end = uint64_t(FHeaderLength) + uint64_t(FCount) * FRecordLength;
  uint64_t size = FFile.Size();
  if (size <= end + 1) return;  // nothing past the records but perhaps the end marker
  // Steps through the tail one record at a time. With the counted records ending at 85, a record
  // length of 10 and a size of 106, the bytes at 85 and 95 must be blank flags and the last one,
  // at 105, the end marker. At size 100 the cut record at 95 needs only its blank flag.
  for (uint64_t at = end; at < size; at += FRecordLength) {
    uint8_t flag = 0;
    FFile.ReadAt(at, &flag, 1);
    if (flag != (size - at == 1 ? kFileEnd : kLive)) return;
  }
  const uint8_t marker = kFileEnd;
  FFile.WriteAt(end, &marker, 1);  // readers stop here from now on
  // Synced before the cut, so a kill between the two steps leaves the marker in place for readers
  // that go by it.
  FFile.Sync();
  FFile.Truncate(end + 1);
  FFile.Sync();
}

int Table::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < FFields.size(); ++i)
    if (SameName(FFields[i].Name, name)) return int(i);
  return -1;
}

// The flag is set before throwing; CheckWritable then refuses later writes through this object,
// while reading stays possible.
void Table::Damaged(const std::string& fault) {
  FDamaged = true;
  throw Error(FName, fault);
}

// ---- reading values -------------------------------------------------------------------

const uint8_t* Table::ReadRecord(uint32_t i) {
  // The pointer returned at the end leads into FWindow and holds only until a later call loads
  // another window, so a caller that keeps a record copies it, as LoadRecord does.
  if (i >= FCount) throw Error(FName, RecordText(i) + " does not exist");
  if (i < FWindowFirst || i >= FWindowFirst + FWindowCount) {
    // The window starts at the wanted record and runs forward, which suits reading in order. It
    // ends with the last counted record, so the end marker is not taken for one.
    uint32_t n = std::max<uint32_t>(1, uint32_t(kWindowBytes / FRecordLength));
    n = std::min(n, FCount - i);
    FWindow.resize(size_t(n) * FRecordLength);
    size_t got =
        FFile.ReadAt(uint64_t(FHeaderLength) + uint64_t(i) * FRecordLength, FWindow.data(), FWindow.size());
    // A short read that still holds this record is accepted, and the window shrinks to whole
    // records. Without even one, it is emptied so that later calls do not use its bytes.
    if (got < FRecordLength) {
      FWindowCount = 0;
      Damaged("file is truncated at " + RecordText(i));
    }
    FWindowFirst = i;
    FWindowCount = uint32_t(got / FRecordLength);
  }
  return FWindow.data() + size_t(i - FWindowFirst) * FRecordLength;
}

bool Table::IsBlank(const uint8_t* rec, size_t f) const {
  const FieldDef& d = FFields[f];
  std::string_view v = Trim(rec + d.Offset, d.Length);
  if (d.Kind == FieldKind::Boolean) return v.empty() || v == "?";
  if (d.Kind == FieldKind::Date) return v.empty() || v.find_first_not_of('0') == std::string_view::npos;
  if (d.Kind == FieldKind::Integer || d.Kind == FieldKind::Float)
    return v.find_first_not_of('*') == std::string_view::npos;
  return v.empty();
}

Value Table::GetValue(const uint8_t* rec, size_t f, uint32_t recNo) {
  const FieldDef& d = FFields[f];
  const uint8_t* p = rec + d.Offset;
  // This does not return, because Damaged throws; the Value return type lets the cases below write
  // it as a return statement.
  auto bad = [&](const char* what, std::string_view text) -> Value {
    Damaged(std::string(what) + " '" + std::string(text) + "' in field " + d.Name + " of " + RecordText(recNo));
  };
  switch (d.Kind) {
    case FieldKind::String: {
      size_t n = d.Length;
      while (n > 0 && IsBlankByte(p[n - 1])) --n;
      if (n == 0) return std::monostate{};
      return FCodePage->Decode(std::string_view(reinterpret_cast<const char*>(p), n));
    }
    case FieldKind::Integer:
    case FieldKind::Float: {
      std::string_view t = Trim(p, d.Length);
      // Writers of shape files fill a number without value with asterisks.
      if (t.empty() || t.find_first_not_of('*') == std::string_view::npos) return std::monostate{};
      std::string_view num = t;
      if (num.front() == '+') num.remove_prefix(1);
      // An Integer field whose text is not a plain integer gets a second try as a floating-point
      // number and is rounded: 12.5 fails the first parse at the point and comes out as 13. Text
      // left over after the number makes it a bad number.
      if (d.Kind == FieldKind::Integer) {
        int64_t v = 0;
        auto r = std::from_chars(num.data(), num.data() + num.size(), v);
        if (r.ec == std::errc() && r.ptr == num.data() + num.size()) return v;
      }
      double v = 0;
      auto r = std::from_chars(num.data(), num.data() + num.size(), v);
      if (r.ec != std::errc() || r.ptr != num.data() + num.size() || !std::isfinite(v))
        return bad("bad number", t);
      if (d.Kind == FieldKind::Integer) return int64_t(std::llround(v));
      return v;
    }
    case FieldKind::Boolean:
      // clang-format off
      switch (p[0]) {
        case 'T': case 't': case 'Y': case 'y': return true;
        case 'F': case 'f': case 'N': case 'n': return false;
        case ' ': case '?': case 0: return std::monostate{};
        default: return bad("bad logical value", std::string_view(reinterpret_cast<const char*>(p), 1));
      }
      // clang-format on
    case FieldKind::Date: {
      // A date of zeros means no value and must be caught here, or IsValidDate would refuse its
      // year 0.
      if (IsBlank(rec, f)) return std::monostate{};
      std::string_view t(reinterpret_cast<const char*>(p), 8);
      int v[3] = {0, 0, 0};
      const int widths[3] = {4, 2, 2};
      size_t at = 0;
      for (int k = 0; k < 3; ++k) {
        auto r = std::from_chars(t.data() + at, t.data() + at + widths[k], v[k]);
        if (r.ec != std::errc() || r.ptr != t.data() + at + widths[k]) return bad("bad date", t);
        at += size_t(widths[k]);
      }
      if (!IsValidDate(v[0], v[1], v[2])) return bad("bad date", t);
      return Date{v[0], v[1], v[2]};
    }
    case FieldKind::Memo:
    case FieldKind::Blob:
    case FieldKind::Graphic: {
      std::string_view t = Trim(p, d.Length);
      if (t.empty()) return std::monostate{};
      uint32_t block = 0;
      auto r = std::from_chars(t.data(), t.data() + t.size(), block);
      if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return bad("bad memo pointer", t);
      // Block 0 is the memo file's own header, so a pointer of 0 means no value.
      if (block == 0) return std::monostate{};
      std::string data;
      try {
        data = FMemo.Read(block);
      } catch (const Error& e) {
        // Marked by hand rather than through Damaged, so that the error keeps the file named by
        // the memo layer and gains the field, record and table.
        FDamaged = true;
        throw Error(e.File(), e.Fault() + " (field " + d.Name + " of " + RecordText(recNo) + " in " + FName + ")");
      }
      if (d.Kind == FieldKind::Memo) return FCodePage->Decode(data);
      return data;
    }
  }
  return std::monostate{};
}

// ---- encoding values -----------------------------------------------------------------

Table::Record Table::NewRecord() const {
  Record r;
  r.Bytes.assign(FRecordLength, ' ');
  return r;
}

// The copy keeps the deletion flag and the memo pointers as stored, so a memo field that SetValue
// does not touch still points at its old block after Update.
Table::Record Table::LoadRecord(uint32_t i) {
  const uint8_t* p = ReadRecord(i);
  Record r;
  r.Bytes.assign(p, p + FRecordLength);
  return r;
}

// Encodes one value into the record in memory. Memo contents are only noted in r.Memos, because
// their block number is unknown until WriteMemos stores them; a null there becomes a blank
// pointer. A refused value throws ValueError and does not mark the table damaged.
void Table::SetValue(Record& r, size_t f, const Value& v) const {
  const FieldDef& d = FFields[f];
  uint8_t* p = r.Bytes.data() + d.Offset;
  auto wrongKind = [&]() { throw ValueError(FName, "field " + d.Name + " cannot hold a value of this kind"); };
  auto place = [&](const std::string& text) {
    if (text.size() > d.Length)
      throw ValueError(FName, "value " + text + " does not fit field " + d.Name + " (" + std::to_string(d.Length) +
                                  " characters)");
    std::memset(p, ' ', d.Length);
    // Right-aligns the text: 12.50 in a field of 8 starts at the fourth byte.
    std::memcpy(p + (d.Length - text.size()), text.data(), text.size());
  };
  if (std::holds_alternative<std::monostate>(v)) {
    if (d.InMemoFile())
      r.Memos[f] = std::nullopt;
    else
      std::memset(p, ' ', d.Length);
    return;
  }
  switch (d.Kind) {
    case FieldKind::String: {
      const std::string* s = std::get_if<std::string>(&v);
      if (!s) wrongKind();
      std::string bytes = FCodePage->Encode(*s, FName);
      // The cut comes after encoding, when one byte is one character, so it cannot split a UTF-8
      // sequence.
      if (bytes.size() > d.Length) bytes.resize(d.Length);  // a string field keeps its first Size characters
      std::memset(p, ' ', d.Length);
      std::memcpy(p, bytes.data(), bytes.size());
      return;
    }
    case FieldKind::Integer:
    case FieldKind::Float: {
      double x = 0;
      if (auto i = std::get_if<int64_t>(&v)) {
        // Without decimals the integer is printed directly, which avoids the rounding a double
        // brings beyond 2^53.
        if (d.Decimals == 0) {
          place(std::to_string(*i));
          return;
        }
        x = double(*i);
      } else if (auto dv = std::get_if<double>(&v)) {
        x = *dv;
      } else {
        wrongKind();
      }
      if (!std::isfinite(x)) throw ValueError(FName, "field " + d.Name + " cannot hold an infinite number");
      char buf[64];
      // A huge number is cut to the 63 characters buf can hold. That still exceeds the 32 a number
      // field may have, so place refuses it and no wrong digits are stored.
      std::snprintf(buf, sizeof buf, "%.*f", int(d.Decimals), x);
      std::string text = buf;
      // Rounding can leave a signed zero: -0.004 with two decimals prints as -0.00 and becomes
      // 0.00, while -0.05 keeps its sign.
      if (text == "-0" || (text.rfind("-0.", 0) == 0 && text.find_first_not_of("-0.") == std::string::npos))
        text.erase(0, 1);
      place(text);
      return;
    }
    case FieldKind::Boolean: {
      const bool* b = std::get_if<bool>(&v);
      if (!b) wrongKind();
      p[0] = *b ? 'T' : 'F';
      return;
    }
    case FieldKind::Date: {
      const Date* dt = std::get_if<Date>(&v);
      if (!dt) wrongKind();
      if (!IsValidDate(dt->Year, dt->Month, dt->Day))
        throw ValueError(FName, "field " + d.Name + " cannot hold an invalid date");
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d%02d%02d", dt->Year, dt->Month, dt->Day);
      std::memcpy(p, buf, 8);
      return;
    }
    case FieldKind::Memo:
    case FieldKind::Blob:
    case FieldKind::Graphic: {
      const std::string* s = std::get_if<std::string>(&v);
      if (!s) wrongKind();
      if (s->empty())
        r.Memos[f] = std::nullopt;
      else
        r.Memos[f] = d.Kind == FieldKind::Memo ? FCodePage->Encode(*s, FName) : *s;
      return;
    }
  }
}

// ---- writing -------------------------------------------------------------------------

void Table::Create(const std::filesystem::path& path, const std::vector<NewField>& fields,
                   uint8_t languageDriver) {
  std::string name = path.string();
  if (fields.empty()) throw ValueError(name, "a table needs at least one field");
  if (fields.size() > 255) throw ValueError(name, "too many fields");
  if (!CodePage::ForDriver(languageDriver))
    throw ValueError(name, "unknown language driver " + Hex2(languageDriver));
  // The size is 32 bytes, 32 more per field and 1 for the end mark: 97 for two fields. The file's
  // end marker is appended below only after this size has gone into the header, which must not
  // count it.
  std::vector<uint8_t> header(kHeaderSize + kFieldSize * fields.size() + 1, 0);
  bool memo = false;
  uint32_t recordLength = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    const NewField& s = fields[i];
    if (s.Name.empty() || s.Name.size() >= kFieldNameSize)
      throw ValueError(name, "field name '" + s.Name + "' must have 1 to 10 characters");
    for (char c : s.Name)
      if (!(std::isalnum(uint8_t(c)) || c == '_'))
        throw ValueError(name, "field name '" + s.Name + "' is not valid");
    // A len of -1 marks a refused size. The L, D and memo types have fixed sizes, so the given
    // ones are replaced instead of checked.
    int len = s.Length, dec = s.Decimals;
    char type = char(std::toupper(uint8_t(s.Type)));
    // clang-format off
    switch (type) {
      case 'C': if (len < 1 || len > 254 || dec != 0) len = -1; break;
      case 'N': case 'F': if (len < 1 || len > 32 || dec < 0 || dec >= len) len = -1; break;
      case 'L': len = 1; dec = 0; break;
      case 'D': len = 8; dec = 0; break;
      case 'M': case 'B': case 'G': len = kMemoPointerLength; dec = 0; memo = true; break;
      default: throw ValueError(name, "field " + s.Name + " has an unsupported type");
    }
    // clang-format on
    if (len < 0) throw ValueError(name, "field " + s.Name + " has an invalid size");
    uint8_t* d = header.data() + kHeaderSize + kFieldSize * i;
    std::memcpy(d + kFieldName, s.Name.data(), s.Name.size());
    d[kFieldType] = uint8_t(type);
    d[kFieldLength] = uint8_t(len);
    d[kFieldDecimals] = uint8_t(dec);
    recordLength += uint32_t(len);
  }
  if (recordLength > 0xFFFF) throw ValueError(name, "records would be too long");
  header[kVersion] = memo ? kDBase4MemoVersion : kPlainVersion;
  TodayInto(header.data() + kUpdated);
  Put16(header.data() + kHeaderLength, uint16_t(header.size()));
  Put16(header.data() + kRecordLength, uint16_t(recordLength));
  header[kDriver] = languageDriver;
  header.back() = kFieldsEnd;
  header.push_back(kFileEnd);

  std::filesystem::path memoPath = path;
  memoPath.replace_extension(".dbt");
  // This test comes before any publishing, because the memo step may replace an empty memo file,
  // which an existing table could own. Publish refuses again if the table appears meanwhile.
  if (std::filesystem::exists(path)) throw Error(name, "file already exists");
  // Both files are built unseen and then named, the memo file first, so a table with memo
  // fields never lacks its memo file and a killed Create leaves nothing or a whole table.
  // Between the two names it can leave an empty memo file without its table: a later
  // Create takes that one's place, never a memo file that holds anything.
  std::optional<NewFile> memoFile;
  if (memo) {
    memoFile.emplace(memoPath, memoPath.string());
    MemoFile::WriteEmpty(memoFile->File(), path.stem().string());
  }
  NewFile table(path, name);
  table.File().WriteAt(0, header.data(), header.size());
  if (memoFile) memoFile->Publish(MemoFile::IsEmpty(memoPath.string()));
  table.Publish();
}

void Table::CheckWritable() {
  if (!FWritable) throw Error(FName, "table is open for reading only");
  if (FDamaged) throw Error(FName, "table is damaged; it is not written");
}

// Writes the memo data of every record into fresh blocks, in one write sequence of the memo
// file, and points the records' memo fields at them.
void Table::WriteMemos(std::span<Record> rs) {
  if (std::all_of(rs.begin(), rs.end(), [](const Record& r) { return r.Memos.empty(); })) return;
  if (!FMemo.IsOpen()) throw Error(FName, "table has no memo file");
  FMemo.Begin();
  for (Record& r : rs)
    for (auto& [f, data] : r.Memos) {
      uint8_t* p = r.Bytes.data() + FFields[f].Offset;
      // Pointers are right-aligned in ten characters: block 12 becomes eight spaces and 12.
      // Without data the field stays blank.
      std::memset(p, ' ', kMemoPointerLength);
      if (!data) continue;
      std::string block = std::to_string(FMemo.Put(*data));
      std::memcpy(p + kMemoPointerLength - block.size(), block.data(), block.size());
    }
  FMemo.Commit();
  // The block numbers now stand in Bytes; clearing keeps a second write of the same record from
  // storing the data again.
  for (Record& r : rs) r.Memos.clear();
}

void Table::WriteHeaderCount(uint32_t count) {
  static_assert(kCount == kUpdated + 3, "the date and the count are written in one piece");
  uint8_t h[7];
  TodayInto(h);
  Put32(h + (kCount - kUpdated), count);
  FFile.WriteAt(kUpdated, h, sizeof h);
  FFile.Sync();
}

uint32_t Table::Append(Record& r) {
  std::vector<Record> one;
  // The record is moved in and back out on both paths, so the caller still has it when the write
  // fails.
  one.push_back(std::move(r));
  try {
    AppendMany(one);
  } catch (...) {
    r = std::move(one.front());
    throw;
  }
  r = std::move(one.front());
  return FCount - 1;
}

void Table::AppendMany(std::vector<Record>& rs) {
  CheckWritable();
  if (rs.empty()) return;
  FileLock lock(FFile);
  // Read under the lock, because the append position depends on FCount and another process may
  // have added records since.
  ReadHeader(false);
  if (uint64_t(FCount) + rs.size() > kMaxRecords) throw ValueError(FName, "table is full");
  WriteMemos(rs);
  std::vector<uint8_t> out;
  out.reserve(rs.size() * FRecordLength + 1);
  for (Record& r : rs) {
    r.Bytes[0] = kLive;
    out.insert(out.end(), r.Bytes.begin(), r.Bytes.end());
  }
  out.push_back(kFileEnd);
  FWindowCount = 0;
  // The write starts on the old end marker and overwrites it; the new marker follows the last
  // record.
  FFile.WriteAt(uint64_t(FHeaderLength) + uint64_t(FCount) * FRecordLength, out.data(), out.size());
  FFile.Sync();
  // Only now do the new records count: a kill before this line leaves them unseen.
  WriteHeaderCount(FCount + uint32_t(rs.size()));
  FCount += uint32_t(rs.size());
}

void Table::Update(uint32_t i, Record& r) {
  CheckWritable();
  FileLock lock(FFile);
  ReadHeader(false);
  if (i >= FCount) throw Error(FName, RecordText(i) + " does not exist");
  WriteMemos(std::span(&r, 1));
  // The window may hold the old bytes of this record; emptying it makes the next ReadRecord go to
  // the file.
  FWindowCount = 0;
  FFile.WriteAt(uint64_t(FHeaderLength) + uint64_t(i) * FRecordLength, r.Bytes.data(), FRecordLength);
  // The number of records stays the same, so only the three date bytes of the header change.
  uint8_t date[3];
  TodayInto(date);
  FFile.WriteAt(kUpdated, date, sizeof date);
  FFile.Sync();
}

void Table::Delete(uint32_t i) {
  CheckWritable();
  FileLock lock(FFile);
  ReadHeader(false);
  if (i >= FCount) throw Error(FName, RecordText(i) + " does not exist");
  FWindowCount = 0;
  // Only the flag byte changes; the fields stay in the file and other records keep their numbers.
  uint8_t mark = kDeleted;
  FFile.WriteAt(uint64_t(FHeaderLength) + uint64_t(i) * FRecordLength, &mark, 1);
  FFile.Sync();
}

// Picks up records that others have added since the last header read; throws and marks the table
// damaged when its layout has changed.
void Table::Refresh() {
  FWindowCount = 0;
  ReadHeader(false);
}

}  // namespace dbf
