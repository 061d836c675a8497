// A dBASE table file (.dbf) with its memo file (.dbt): reading, appending, changing and
// deleting records. Plain C++; the engine's TTable sits on top of it.
// The bytes of both files are laid out in DbfFormat.h.
//
// Safety of writes: every write sequence runs under the table file's exclusive lock, memo
// data goes into fresh blocks first, then the record, and the header's record count moves
// last, each step synced before the next. A process killed at any moment therefore loses at
// most the record it was writing; the header always counts complete records only, and the
// next open for writing takes such a record back out of the file. A table found damaged,
// when opened or later while reading it, is never written again.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bde/CodePage.h"
#include "bde/DbfError.h"
#include "bde/DbfFormat.h"
#include "bde/DbfIo.h"
#include "bde/DbtFile.h"

namespace dbf {

// What a field holds, from its type code: C string, N without decimals and at most 9 digits
// integer, other N and F float, L boolean, D date, M memo, B blob, G graphic.
enum class FieldKind { String, Integer, Float, Boolean, Date, Memo, Blob, Graphic };

struct FieldDef {
  std::string Name;
  char Type = 'C';
  uint8_t Length = 0;
  uint8_t Decimals = 0;
  uint32_t Offset = 0;  // from the start of the record, past the deletion flag
  FieldKind Kind = FieldKind::String;
  bool InMemoFile() const {
    return Kind == FieldKind::Memo || Kind == FieldKind::Blob || Kind == FieldKind::Graphic;
  }
};

// A field for a new table. Length and decimals may stay 0 where the type fixes them.
struct NewField {
  std::string Name;
  char Type = 'C';
  int Length = 0;
  int Decimals = 0;
};

struct Date {
  int Year = 0, Month = 0, Day = 0;
  bool operator==(const Date&) const = default;
};

// A field's value: none (blank), text (UTF-8; for blob and graphic fields raw bytes),
// integer, float, boolean or date.
using Value = std::variant<std::monostate, std::string, int64_t, double, bool, Date>;

bool IsValidDate(int year, int month, int day);

class Table {
public:
  // Record numbers are int where the engine hands them on; a header counting more is refused.
  static constexpr uint32_t kMaxRecords = 0x7FFFFFFF;

  // A record being built or changed: the record's bytes and the memo data still to be
  // written (nullopt: make the memo blank).
  struct Record {
    std::vector<uint8_t> Bytes;
    std::map<size_t, std::optional<std::string>> Memos;
  };

  static std::unique_ptr<Table> Open(const std::filesystem::path& path, bool writable);
  // Creates an empty table (and its memo file when a field needs one), all or nothing: a
  // process killed meanwhile leaves no file or a whole table. Fails ("file already exists")
  // when the table exists, or a memo file other than an empty one stands in the memo's place.
  static void Create(const std::filesystem::path& path, const std::vector<NewField>& fields,
                     uint8_t languageDriver = CodePage::DefaultDriver);

  const std::string& FileName() const { return FName; }
  const std::vector<FieldDef>& Fields() const { return FFields; }
  int FieldIndex(std::string_view name) const;     // without regard to case; -1 when missing
  uint32_t RecordCount() const { return FCount; }  // deleted records included
  uint16_t RecordLength() const { return FRecordLength; }
  uint8_t LanguageDriver() const { return FDriver; }
  const CodePage& Codec() const { return *FCodePage; }
  bool Writable() const { return FWritable; }

  // The bytes of record i (0-based, RecordLength of them), valid until the next read.
  const uint8_t* ReadRecord(uint32_t i);
  static bool IsDeleted(const uint8_t* rec) { return rec[0] == layout::kDeleted; }
  // The value of field f in a record read from record number recNo (for messages).
  Value GetValue(const uint8_t* rec, size_t f, uint32_t recNo);
  bool IsBlank(const uint8_t* rec, size_t f) const;

  Record NewRecord() const;
  Record LoadRecord(uint32_t i);
  // Encodes v into the record; throws ValueError when the field cannot hold it.
  void SetValue(Record& r, size_t f, const Value& v) const;

  uint32_t Append(Record& r);                // returns the new record's number, on disk when it returns
  void AppendMany(std::vector<Record>& rs);  // one sync for all, for bulk loading
  void Update(uint32_t i, Record& r);
  void Delete(uint32_t i);
  // Re-reads the record count, so records that another process appended become visible.
  void Refresh();

private:
  Table() = default;
  void ReadHeader(bool initial);
  void TakeBackUncounted();
  void CheckWritable();
  void WriteMemos(std::span<Record> rs);
  void WriteHeaderCount(uint32_t count);
  [[noreturn]] void Damaged(const std::string& fault);

  std::string FName;
  FileHandle FFile;
  MemoFile FMemo;
  bool FWritable = false;
  bool FDamaged = false;
  uint8_t FVersion = 0x03;
  uint8_t FDriver = 0;
  const CodePage* FCodePage = nullptr;
  uint32_t FCount = 0;
  uint16_t FHeaderLength = 0;
  uint16_t FRecordLength = 0;
  std::vector<FieldDef> FFields;
  // Read-ahead window over the records, so a scan costs one read per many records.
  std::vector<uint8_t> FWindow;
  uint32_t FWindowFirst = 0, FWindowCount = 0;
};

}  // namespace dbf
