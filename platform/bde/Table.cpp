/*
 * Reads and writes one table file for a dataset, turning dataset calls into work on an open
 * `dbf::Table`. Opening resolves the session and directory, opens the file, scans it and creates a
 * field per column. `FRecords` then holds the zero-based file numbers of the records not marked
 * deleted, and `FCurrent` holds the one being worked on, so a dataset position must go through
 * `InternalSetToRecord` before field data is read, updated or deleted. Values cross over through
 * `FromFile` and `ToFile`. Errors of the file layer leave the record and open calls as database
 * exceptions, through `Raise`.
 */
#include <unistd.h>

#include <filesystem>

#include "bde/DBTables.h"
#include "bde/DbfTable.h"

// Sections: values between fields and the file - opening and closing - records - writing.

namespace {

// A value that the file cannot take becomes an `EDatabaseError`; any other file error becomes an
// `EDBEngineError`. The dynamic type decides, so callers catch the base class by reference.
[[noreturn]] void Raise(const dbf::Error& e) {
  if (dynamic_cast<const dbf::ValueError*>(&e)) throw EDatabaseError(e.what());
  throw EDBEngineError(e.what());
}

TFieldType TypeOf(const dbf::FieldDef& f) {
  switch (f.Kind) {
    case dbf::FieldKind::String: return ftString;
    case dbf::FieldKind::Integer: return ftInteger;
    case dbf::FieldKind::Float: return ftFloat;
    case dbf::FieldKind::Boolean: return ftBoolean;
    case dbf::FieldKind::Date: return ftDate;
    case dbf::FieldKind::Memo: return ftMemo;
    case dbf::FieldKind::Blob: return ftBlob;
    case dbf::FieldKind::Graphic: return ftGraphic;
  }
  return ftUnknown;
}

// The visitor needs an overload for each alternative of `dbf::Value`. An empty value becomes null,
// and a date becomes a day count: 1 January 1900 gives 2.0.
TFieldData FromFile(const dbf::Value& v) {
  struct Visitor {
    TFieldData operator()(std::monostate) const { return TFieldData(); }
    TFieldData operator()(const std::string& s) const { return TFieldData(s); }
    TFieldData operator()(std::int64_t i) const { return TFieldData(i); }
    TFieldData operator()(double d) const { return TFieldData(d); }
    TFieldData operator()(bool b) const { return TFieldData(b); }
    TFieldData operator()(const dbf::Date& d) const { return TFieldData(DBEncodeDate(d.Year, d.Month, d.Day)); }
  };
  return std::visit(Visitor{}, v);
}

dbf::Value ToFile(const dbf::FieldDef& f, const TFieldData& v) {
  if (std::holds_alternative<std::monostate>(v)) return std::monostate{};
  // A date reaches here as a plain double, so the column's kind must be tested before the visitor,
  // which would pass it on as a number. Only the calendar day is kept: 2.75 is stored as 1 January
  // 1900 without its time.
  if (f.Kind == dbf::FieldKind::Date) {
    if (auto d = std::get_if<double>(&v)) {
      int y, m, day;
      DBDecodeDate(*d, y, m, day);
      return dbf::Date{y, m, day};
    }
  }
  struct Visitor {
    dbf::Value operator()(std::monostate) const { return std::monostate{}; }
    dbf::Value operator()(const String& s) const { return s; }
    dbf::Value operator()(std::int64_t i) const { return i; }
    dbf::Value operator()(double d) const { return d; }
    dbf::Value operator()(bool b) const { return b; }
  };
  return std::visit(Visitor{}, v);
}

}  // namespace

DEFINE_CLASS(TTable) {
  Def.Property("DatabaseName", &TTable::FDatabaseName, &TTable::SetDatabaseName);
  Def.Property("SessionName", &TTable::FSessionName, &TTable::SetSessionName);
  Def.Property("ReadOnly", &TTable::ReadOnly, &TTable::SetReadOnly).Default(false);
  Def.Property("TableName", &TTable::FTableName, &TTable::SetTableName);
}

TTable::TTable(TComponent* AOwner) : TDataSet(AOwner) {}

TTable::~TTable() {
  try {
    // Closing happens here because virtual calls made from the base destructor would no longer
    // reach this class's overrides.
    Close();
  } catch (...) {
    // A destructor must not throw; a table that fails to close has no one left to tell.
  }
}

void TTable::CheckInactive(const char* What) {
  if (Active()) DatabaseError(String("Cannot change ") + What + " of an open table", this);
}

void TTable::SetDatabaseName(const String& Value) {
  CheckInactive("the database");
  FDatabaseName = Value;
}

void TTable::SetTableName(const String& Value) {
  CheckInactive("the table name");
  FTableName = Value;
}

void TTable::SetSessionName(const String& Value) {
  CheckInactive("the session");
  FSessionName = Value;
}

// `FWritable` is settled when the table opens, so a file without write permission makes the
// dataset read-only even if `ReadOnly` is off.
bool TTable::CanModify() const { return TDataSet::CanModify() && FWritable; }

// ---- opening and closing ----------------------------------------------------------------

void TTable::InternalOpen() {
  if (FTableName.empty()) DatabaseError("Missing TableName property", this);
  TSession* session = FindSession(FSessionName);
  if (!session) throw EDBEngineError("Session '" + FSessionName + "' not found");
  std::filesystem::path dir = session->DatabaseDirectory(FDatabaseName);
  std::filesystem::path file = dir / FTableName;
  // A name without an extension gets one: "orders" becomes "orders.dbf", while "orders.dat" stays
  // as it is.
  if (!file.has_extension()) file += ".dbf";
  FFileName = file.string();
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) throw EDBEngineError(FFileName + ": table does not exist");
  FWritable = !ReadOnly() && ::access(FFileName.c_str(), W_OK) == 0;
  try {
    FFile = dbf::Table::Open(file, FWritable);
    // Scanning inside the `try` means a failure here drops the open file too, before the error is
    // passed on.
    ScanRecords();
  } catch (const dbf::Error& e) {
    FFile.reset();
    Raise(e);
  }
  for (const dbf::FieldDef& f : FFile->Fields()) {
    TFieldType type = TypeOf(f);
    CreateField(DefaultFieldClass(type), f.Name, type == ftString ? f.Length : 0, type);
  }
  FDatabase = session->FindDatabase(FDatabaseName);
  // Joining the database's list comes last, so an open that failed earlier leaves no entry behind.
  // `InternalClose` takes the entry out again.
  if (FDatabase) FDatabase->FTables.push_back(this);
}

void TTable::InternalClose() {
  FFile.reset();
  FRecords.clear();
  FCurrent = 0;
  if (FDatabase) std::erase(FDatabase->FTables, this);
  FDatabase = nullptr;
}

// ---- records ----------------------------------------------------------------------------

void TTable::ScanRecords() {
  FRecords.clear();
  // The header's count is bounded by the file's size; the index may still not fit in memory.
  try {
    // Reserving for all records, deleted ones included, gives an upper bound, so the loop never
    // has to grow the vector.
    FRecords.reserve(FFile->RecordCount());
    for (std::uint32_t i = 0; i < FFile->RecordCount(); ++i)
      if (!dbf::Table::IsDeleted(FFile->ReadRecord(i))) FRecords.push_back(i);
  } catch (const std::bad_alloc&) {
    FRecords = {};
    // Running out of memory is rethrown as a `dbf::Error`, so both callers handle it in their
    // existing catch.
    throw dbf::Error(FFileName,
                     "not enough memory to open a table of " + std::to_string(FFile->RecordCount()) + " records");
  }
}

int TTable::InternalRecordCount() const { return static_cast<int>(FRecords.size()); }

// `RecNo` counts from 1 among the live records and must lie within `FRecords`. If file record 1 of
// 0 to 3 is deleted, the index is 0, 2, 3 and `RecNo` 2 selects file record 2.
void TTable::InternalSetToRecord(int RecNo) { FCurrent = FRecords[static_cast<size_t>(RecNo - 1)]; }

TFieldData TTable::InternalGetFieldData(const TField* Field) const {
  if (FRecords.empty()) return TFieldData();
  size_t column = static_cast<size_t>(Field->FieldNo() - 1);
  try {
    const std::uint8_t* rec = FFile->ReadRecord(FCurrent);
    return FromFile(FFile->GetValue(rec, column, FCurrent));
  } catch (const dbf::Error& e) {
    Raise(e);
  }
}

// ---- writing ----------------------------------------------------------------------------

int TTable::InternalPost(const std::vector<TFieldData>& Values, const std::vector<bool>& Changed, bool Inserting) {
  try {
    // An edit starts from the stored record, so columns that are not marked as changed keep their
    // contents.
    dbf::Table::Record rec = Inserting ? FFile->NewRecord() : FFile->LoadRecord(FCurrent);
    for (int i = 0; i < FieldCount(); ++i) {
      TField* f = Fields()->Fields(i);
      // `i` indexes `Values` and `Changed`, while the file column comes from `FieldNo()`; the two
      // must not be swapped.
      size_t column = static_cast<size_t>(f->FieldNo() - 1);
      if (!Changed[static_cast<size_t>(i)]) continue;
      FFile->SetValue(rec, column, ToFile(FFile->Fields()[column], Values[static_cast<size_t>(i)]));
    }
    if (Inserting) {
      FCurrent = FFile->Append(rec);
      FRecords.push_back(FCurrent);
      return static_cast<int>(FRecords.size());
    }
    FFile->Update(FCurrent, rec);
    return RecNo();
  } catch (const dbf::Error& e) {
    Raise(e);
  }
}

void TTable::InternalDelete() {
  try {
    FFile->Delete(FCurrent);
  } catch (const dbf::Error& e) {
    Raise(e);
  }
  // The index is touched only after the file has accepted the deletion. Later records move down
  // one position, but their file numbers stay the same.
  std::erase(FRecords, FCurrent);
}

void TTable::InternalRefresh() {
  try {
    FFile->Refresh();
    ScanRecords();
  } catch (const dbf::Error& e) {
    Raise(e);
  }
}
