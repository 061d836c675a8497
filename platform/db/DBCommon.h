// Shared names of the data-access layer: field types, dataset states and data events, the
// value a field holds, and the database error.
#pragma once
#include <cstdint>
#include <variant>

#include "vcl/Classes.h"

DECLARE_ENUM(TFieldType, ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
             ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo,
             ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint)

DECLARE_ENUM(TDataSetState, dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields)

DECLARE_ENUM(TDataEvent, deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
             deUpdateRecord, deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange, deFocusControl)

// Days since 30 December 1899; the fraction is the time of day.
using TDateTime = double;

// What a field holds in a record: nothing (null), text or bytes, an integer, a float (also
// dates and times, as TDateTime) or a boolean.
using TFieldData = std::variant<std::monostate, String, std::int64_t, double, bool>;

class EDatabaseError : public Exception {
public:
  using Exception::Exception;
};

// Raises EDatabaseError; with a component its name leads the message ("Table1: ...").
[[noreturn]] void DatabaseError(const String& Message, TComponent* Component = nullptr);

class TField;
class TDataSet;
class TDataSource;
class TDataLink;

// Calendar dates as TDateTime and back (proleptic Gregorian, years 1..9999).
TDateTime DBEncodeDate(int Year, int Month, int Day);
void DBDecodeDate(TDateTime Value, int& Year, int& Month, int& Day);
