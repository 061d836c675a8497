/*
 * Turns the values of a dataset's current record into text, numbers, booleans and dates and back.
 * A field keeps no value of its own: getters fetch a TFieldData through GetData and pick the
 * alternative they understand, while setters check or parse first and then hand the result to
 * SetData, which needs a dataset. Blank text is stored as null. Classes that serve several column
 * types branch on DataType(), which their constructors set. SetDataSet edits the dataset's TFields
 * list, whose plain pointers serve the lookups by name and index.
 */
#include "db/Fields.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "db/DataSet.h"
#include "vcl/Graphics.h"

// Sections: dates and numbers as text - TField - string, integer, float, boolean and
// date-time fields - blob fields - field classes and the field list.

// ---- dates and numbers as text ----------------------------------------------------------

namespace {

// Days from 1970-01-01 to a civil date. The year is taken to start in March, so a leap day falls
// at its end and month lengths follow one formula. For 2024-02-29: y = 2023, era 5, yoe 23, doy
// 365, doe 8765, and 5 * 146097 + 8765 - 719468 = 19782.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  // Division rounds toward zero, so a negative year is shifted by 399 first to round the era down
  // and keep yoe within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, also valid for days before 1970. For 19782: era 5, doe 8765, yoe
// 23, doy 365 and mp 11, which gives day 29, month 2 and, because January and February belong to
// the next civil year, 2024.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The divisions take out the leap days passed so far in the era, so that dividing by 365 gives
  // the year even on the last day of a leap year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

constexpr std::int64_t kUnixEpoch = 25569;  // 1970-01-01 as TDateTime

// A day past the end of its month comes back from the day count as a day of the next one.
bool ValidDate(int y, int m, int d) {
  // Negative numbers must be refused before the casts to unsigned below. The round trip then finds
  // days the month lacks: 2023-02-29 comes back as 2023-03-01 and fails.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  int y2, m2, d2;
  CivilFromDays(DaysFromCivil(y, unsigned(m), unsigned(d)), y2, m2, d2);
  return y2 == y && m2 == m && d2 == d;
}

String Trimmed(const String& s) { return Trim(s); }

// Takes a whole 64-bit integer with blanks around it. Text left over after the digits, or a value
// too large, gives false. v may have been written even then ("12x" leaves 12), so use it only on
// true.
bool ParseInt64(std::string_view s, std::int64_t& v) {
  String t = Trim(s);
  std::string_view n = t;
  // from_chars does not take a leading plus, so it is dropped here.
  if (!n.empty() && n.front() == '+') n.remove_prefix(1);
  auto r = std::from_chars(n.data(), n.data() + n.size(), v);
  return !n.empty() && r.ec == std::errc() && r.ptr == n.data() + n.size();
}

bool ParseFloat(std::string_view s, double& v) {
  String t = Trim(s);
  std::string_view n = t;
  if (!n.empty() && n.front() == '+') n.remove_prefix(1);
  auto r = std::from_chars(n.data(), n.data() + n.size(), v);
  // from_chars also reads "inf" and "nan"; the isfinite test refuses them.
  return !n.empty() && r.ec == std::errc() && r.ptr == n.data() + n.size() && std::isfinite(v);
}

// 15 significant digits, exponent as the framework writes it (1E20, 1.5E-7).
String FormatFloat15(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  String s = buf;
  auto e = s.find('e');
  if (e == String::npos) return s;
  String mant = s.substr(0, e), exp = s.substr(e + 1);
  bool neg = !exp.empty() && exp[0] == '-';
  // Skips the sign and the padding zeros of the exponent but keeps its last digit: "1.5e-07"
  // becomes "1.5E-7" and "1e+20" becomes "1E20".
  size_t i = (exp[0] == '-' || exp[0] == '+') ? 1 : 0;
  while (i + 1 < exp.size() && exp[i] == '0') ++i;
  return mant + "E" + (neg ? "-" : "") + exp.substr(i);
}

String FormatDate(TDateTime v) {
  int y, m, d;
  DBDecodeDate(v, y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

String FormatTime(TDateTime v) {
  // The time is the size of the fraction whatever the sign of the value, so -1.25 reads as
  // 06:00:00, on the day numbered -1.
  double frac = std::fabs(v - std::trunc(v));
  long secs = std::lround(frac * 86400.0);
  // Rounding can reach a full day. The cap shows 23:59:59.7 as 23:59:59, where 24:00:00 would be
  // no valid time.
  if (secs >= 86400) secs = 86399;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", secs / 3600, secs / 60 % 60, secs % 60);
  return buf;
}

bool ParseDate(std::string_view s, TDateTime& v) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  String t(s);
  // The %c catches trailing text: "2024-02-29x" yields four items and is refused, since exactly
  // three are wanted. Months and days of one digit are accepted.
  if (std::sscanf(t.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 || !ValidDate(y, m, d)) return false;
  v = DBEncodeDate(y, m, d);
  return true;
}

bool ParseTime(std::string_view s, TDateTime& v) {
  int h = 0, n = 0, sec = 0;
  char tail = 0;
  String t(s);
  int got = std::sscanf(t.c_str(), "%2d:%2d:%2d%c", &h, &n, &sec, &tail);
  // The seconds may be left out and then stay 0: "13:05" gives 47100 / 86400, about 0.5451 of a
  // day.
  if (got != 2 && got != 3) return false;
  if (h < 0 || h > 23 || n < 0 || n > 59 || sec < 0 || sec > 59) return false;
  v = (h * 3600 + n * 60 + sec) / 86400.0;
  return true;
}

}  // namespace

// Gives whole days counted from 1899-12-30, so 1970-01-01 is 25569 and 2024-02-29 is 45351. The
// date is not checked: a day past the end of its month runs on into the next, which is why
// ParseDate calls ValidDate first.
TDateTime DBEncodeDate(int Year, int Month, int Day) {
  return static_cast<double>(DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) +
                             kUnixEpoch);
}

void DBDecodeDate(TDateTime Value, int& Year, int& Month, int& Day) {
  // Truncation toward zero drops the time on both sides of day zero: -1.25 belongs to day -1,
  // 1899-12-29. FormatTime and TDateTimeField::SetAsString rely on the same convention.
  CivilFromDays(static_cast<std::int64_t>(std::trunc(Value)) - kUnixEpoch, Year, Month, Day);
}

// Does not return: both paths throw. A component that has a name puts it in front of the message.
void DatabaseError(const String& Message, TComponent* Component) {
  if (Component && !Component->Name().empty()) throw EDatabaseError(Component->Name() + ": " + Message);
  throw EDatabaseError(Message);
}

// ---- TField ---------------------------------------------------------------------------------

DEFINE_CLASS(TField) {
  // The property reads the stored label and not DisplayLabel(), so a label that merely follows the
  // field name reads as empty.
  Def.Property("DisplayLabel", &TField::FDisplayLabel, &TField::SetDisplayLabel);
  Def.Property("FieldName", &TField::FFieldName, &TField::SetFieldName);
  Def.Property("ReadOnly", &TField::FReadOnly, &TField::SetReadOnly).Default(false);
  Def.Property("Size", &TField::FSize, &TField::FSize).Default(0);
  Def.Property("Visible", &TField::FVisible, &TField::SetVisible).Default(true);
}

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

// Leaving the list here keeps the dataset from holding a pointer to a destroyed field.
TField::~TField() { SetDataSet(nullptr); }

// Moves the field from one list to the other, at the end of the new one. The lists hold plain
// pointers, and a field is in at most one of them. Setting the same dataset again returns early,
// which keeps its position and avoids a second entry.
void TField::SetDataSet(TDataSet* ADataSet) {
  if (ADataSet == FDataSet) return;
  if (FDataSet) {
    auto& list = FDataSet->Fields()->FList;
    std::erase(list, this);
  }
  FDataSet = ADataSet;
  if (FDataSet) FDataSet->Fields()->FList.push_back(this);
}

void TField::SetFieldName(const String& Value) { FFieldName = Value; }

void TField::SetDisplayLabel(const String& Value) {
  if (Value == FFieldName && FDisplayLabel.empty()) return;
  if (Value == DisplayLabel()) return;
  // A label equal to the field name is stored as empty, so it goes on following the name: a field
  // "ID" labelled "ID" shows "CODE" after being renamed to "CODE".
  FDisplayLabel = Value == FFieldName ? String() : Value;
  PropertyChanged(true);
}

int TField::Index() const { return FDataSet ? FDataSet->Fields()->IndexOf(this) : -1; }

void TField::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  PropertyChanged(true);
}

void TField::SetReadOnly(bool Value) {
  if (FReadOnly == Value) return;
  FReadOnly = Value;
  PropertyChanged(false);
}

// The setters in this unit do not ask this themselves; SetData passes the value straight to the
// dataset.
bool TField::CanModify() const { return !FReadOnly && FDataSet && FDataSet->Active() && FDataSet->CanModify(); }

// Silent while there is no open dataset, so properties can be set up beforehand without raising
// events.
void TField::PropertyChanged(bool LayoutAffected) {
  if (FDataSet && FDataSet->Active()) FDataSet->DataEvent(LayoutAffected ? deLayoutChange : deDataSetChange, 0);
}

TFieldData TField::GetData() const { return FDataSet ? FDataSet->GetFieldData(this) : TFieldData(); }

// Writing without a dataset is an error, whereas GetData then just returns a default-constructed
// value.
void TField::SetData(const TFieldData& Value) {
  if (!FDataSet) DatabaseError("Field '" + DisplayName() + "' has no dataset", const_cast<TField*>(this));
  FDataSet->SetFieldData(this, Value);
}

bool TField::IsNull() const { return std::holds_alternative<std::monostate>(GetData()); }

void TField::FocusControl() {
  if (FDataSet && FDataSet->Active()) {
    TField* f = this;
    // The event carries the address of the local pointer, so a receiver gets a TField** that is
    // valid only during this call.
    FDataSet->DataEvent(deFocusControl, reinterpret_cast<std::intptr_t>(&f));
  }
}

void TField::Change() {
  if (FOnChange) FOnChange(this);
}

void TField::AccessError(const char* TypeName) const {
  DatabaseError("Cannot access field '" + DisplayName() + "' as type " + TypeName);
}

// Both the value and the limits are shown to 15 digits, so the upper limit of a 64-bit field reads
// 9.22337203685478E18.
void TField::RangeError(double Value, double Min, double Max) const {
  DatabaseError(FormatFloat15(Value) + " is not a valid value for field '" + DisplayName() +
                "'. The allowed range is " + FormatFloat15(Min) + " to " + FormatFloat15(Max));
}

// The base class refuses each conversion, and a field class overrides those it supports. A boolean
// field, for instance, has no integer form, so AsInteger on it raises EDatabaseError.
String TField::GetText(bool) const { return GetAsString(); }
String TField::GetAsString() const { AccessError("String"); }
Integer TField::GetAsInteger() const { AccessError("Integer"); }
double TField::GetAsFloat() const { AccessError("Float"); }
bool TField::GetAsBoolean() const { AccessError("Boolean"); }
TDateTime TField::GetAsDateTime() const { AccessError("DateTime"); }
void TField::SetAsString(const String&) { AccessError("String"); }
void TField::SetAsInteger(Integer) { AccessError("Integer"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }

// ---- string fields -------------------------------------------------------------------------

DEFINE_CLASS(TStringField) {}

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftString);
  SetSize(20);
}

// Null reads as empty text; only IsNull tells that there is no value.
String TStringField::GetAsString() const {
  TFieldData d = GetData();
  if (auto s = std::get_if<String>(&d)) return *s;
  return String();
}

// Empty text is stored as null, so the two cannot be told apart afterwards.
void TStringField::SetAsString(const String& Value) {
  if (Value.empty())
    SetData(std::monostate{});
  else
    SetData(Value);
}

Integer TStringField::GetAsInteger() const { return StrToInt(GetAsString()); }

double TStringField::GetAsFloat() const {
  String s = GetAsString();
  double v;
  // Empty text does not parse, so a null string field raises here, while the numeric fields return
  // 0 for null.
  if (!ParseFloat(s, v)) throw EConvertError("'" + s + "' is not a valid floating point value");
  return v;
}

bool TStringField::GetAsBoolean() const {
  String s = GetAsString();
  // Only the first letter counts: T or Y in either case is true, and anything else, null included,
  // is false.
  return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
}

void TStringField::SetAsInteger(Integer Value) { SetAsString(IntToStr(Value)); }
void TStringField::SetAsFloat(double Value) { SetAsString(FormatFloat15(Value)); }
void TStringField::SetAsBoolean(bool Value) { SetAsString(Value ? "T" : "F"); }

// ---- integer fields ---------------------------------------------------------------------------

DEFINE_CLASS(TIntegerField) {}
DEFINE_CLASS(TSmallintField) {}
DEFINE_CLASS(TWordField) {}
DEFINE_CLASS(TAutoIncField) {}
DEFINE_CLASS(TLargeintField) {}

TIntegerField::TIntegerField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftInteger); }

TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner) {
  // The base constructor has already set ftInteger and the 32-bit range; both are replaced here.
  SetDataType(ftSmallint);
  SetRange(-32768, 32767);
}

TWordField::TWordField(TComponent* AOwner) : TIntegerField(AOwner) {
  SetDataType(ftWord);
  SetRange(0, 65535);
}

TAutoIncField::TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner) { SetDataType(ftAutoInc); }

TLargeintField::TLargeintField(TComponent* AOwner) : TIntegerField(AOwner) {
  SetDataType(ftLargeint);
  SetRange(INT64_MIN, INT64_MAX);
}

// Reads all 64 bits, where AsInteger raises for values beyond 32 bits. Null gives 0.
std::int64_t TLargeintField::AsLargeInt() const {
  TFieldData d = GetData();
  if (auto i = std::get_if<std::int64_t>(&d)) return *i;
  return 0;
}

String TIntegerField::GetAsString() const {
  TFieldData d = GetData();
  if (auto i = std::get_if<std::int64_t>(&d)) return IntToStr(*i);
  // A dataset may hold the value as a double; it is rounded to the nearest integer, halves away
  // from zero.
  if (auto f = std::get_if<double>(&d)) return IntToStr(std::llround(*f));
  return String();
}

Integer TIntegerField::GetAsInteger() const {
  TFieldData d = GetData();
  if (auto i = std::get_if<std::int64_t>(&d)) {
    // A value that does not fit raises instead of being cut off: 3000000000 in a 64-bit field can
    // be read as text, but not as Integer.
    if (*i < INT32_MIN || *i > INT32_MAX) AccessError("Integer");
    return static_cast<Integer>(*i);
  }
  return 0;
}

double TIntegerField::GetAsFloat() const {
  TFieldData d = GetData();
  // A double holds integers exactly up to 2^53; larger ones may come out rounded.
  if (auto i = std::get_if<std::int64_t>(&d)) return static_cast<double>(*i);
  return 0;
}

// All the setters of the integer classes end here, so the range is enforced in one place. 70000 in
// a TSmallintField raises, naming -32768 to 32767, and the record keeps its old value.
void TIntegerField::SetLargeValue(std::int64_t Value) {
  if (Value < FMinValue || Value > FMaxValue)
    RangeError(static_cast<double>(Value), static_cast<double>(FMinValue), static_cast<double>(FMaxValue));
  SetData(Value);
}

void TIntegerField::SetAsInteger(Integer Value) { SetLargeValue(Value); }

void TIntegerField::SetAsFloat(double Value) {
  // Tested before rounding, because llround has no defined result for NaN or infinity. The limits
  // apply to the unrounded number: 32767.4 is refused by a TSmallintField although it would round
  // to 32767.
  if (!std::isfinite(Value) || Value < static_cast<double>(FMinValue) || Value > static_cast<double>(FMaxValue))
    RangeError(Value, static_cast<double>(FMinValue), static_cast<double>(FMaxValue));
  SetLargeValue(std::llround(Value));
}

void TIntegerField::SetAsString(const String& Value) {
  if (Trimmed(Value).empty()) {
    SetData(std::monostate{});
    return;
  }
  std::int64_t v;
  // Text for a 64-bit column is parsed at full width; the other types go through StrToInt and then
  // still have to pass their own range in SetLargeValue.
  if (DataType() == ftLargeint) {
    if (!ParseInt64(Value, v)) throw EConvertError("'" + Value + "' is not a valid integer value");
  } else {
    v = StrToInt(Value);  // the framework's rules and message
  }
  SetLargeValue(v);
}

// ---- float fields -------------------------------------------------------------------------------

DEFINE_CLASS(TFloatField) {}
DEFINE_CLASS(TCurrencyField) {}

TFloatField::TFloatField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftFloat); }

TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner) { SetDataType(ftCurrency); }

double TFloatField::GetAsFloat() const {
  TFieldData d = GetData();
  if (auto f = std::get_if<double>(&d)) return *f;
  // Integers held by the dataset are accepted as well, so callers need not know how the column is
  // stored.
  if (auto i = std::get_if<std::int64_t>(&d)) return static_cast<double>(*i);
  return 0;
}

Integer TFloatField::GetAsInteger() const {
  double v = GetAsFloat();
  // The test is negated so that NaN, for which every comparison is false, is refused too. The
  // upper limit allows for rounding: 2147483647.4 becomes 2147483647, while 2147483647.5 would
  // round past the range and raises.
  if (!(v >= INT32_MIN - 0.5 && v < INT32_MAX + 0.5)) AccessError("Integer");
  return static_cast<Integer>(std::llround(v));
}

String TFloatField::GetAsString() const {
  // Without this test null would read as "0", since GetAsFloat returns 0 for it.
  if (IsNull()) return String();
  return FormatFloat15(GetAsFloat());
}

String TFloatField::GetText(bool) const { return GetAsString(); }

void TFloatField::SetAsFloat(double Value) {
  // NaN and infinity are kept out of the record, whether they come from this setter or through the
  // text and integer ones.
  if (!std::isfinite(Value)) throw EConvertError("Invalid floating point value");
  SetData(Value);
}

void TFloatField::SetAsString(const String& Value) {
  if (Trimmed(Value).empty()) {
    SetData(std::monostate{});
    return;
  }
  double v;
  if (!ParseFloat(Value, v)) throw EConvertError("'" + Value + "' is not a valid floating point value");
  SetAsFloat(v);
}

// Only the displayed text is cut to two decimals. The text for editing keeps all 15 digits, so
// 1234.567 shows as 1234.57 but is not shortened by opening and saving it.
String TCurrencyField::GetText(bool ForDisplay) const {
  if (!ForDisplay || IsNull()) return GetAsString();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", GetAsFloat());
  return buf;
}

// ---- boolean fields ------------------------------------------------------------------------------

DEFINE_CLASS(TBooleanField) {}

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBoolean); }

bool TBooleanField::GetAsBoolean() const {
  TFieldData d = GetData();
  if (auto b = std::get_if<bool>(&d)) return *b;
  return false;
}

String TBooleanField::GetAsString() const {
  if (IsNull()) return String();
  return GetAsBoolean() ? "True" : "False";
}

void TBooleanField::SetAsBoolean(bool Value) { SetData(Value); }

void TBooleanField::SetAsString(const String& Value) {
  // Must come before the prefix tests, because empty text is a prefix of both words and would be
  // taken as False.
  if (Value.empty()) {
    SetData(std::monostate{});
    return;
  }
  // Any leading part of the word matches, without regard to case: "f", "TRU" and "true" are taken,
  // "Falsey" is too long. The text is not trimmed, and "Yes" or "1" raises EDatabaseError.
  auto prefixOf = [&](std::string_view word) {
    return Value.size() <= word.size() && SameText(Value, word.substr(0, Value.size()));
  };
  if (prefixOf("False"))
    SetAsBoolean(false);
  else if (prefixOf("True"))
    SetAsBoolean(true);
  else
    DatabaseError("'" + Value + "' is not a valid boolean value for field '" + DisplayName() + "'");
}

// ---- date and time fields --------------------------------------------------------------------------

DEFINE_CLASS(TDateTimeField) {}
DEFINE_CLASS(TDateField) {}
DEFINE_CLASS(TTimeField) {}

TDateTimeField::TDateTimeField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftDateTime); }
// The date and time classes differ from their base only in the data type, which selects the text
// format in GetAsString and SetAsString.
TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftDate); }
TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftTime); }

TDateTime TDateTimeField::GetAsDateTime() const {
  TFieldData d = GetData();
  if (auto f = std::get_if<double>(&d)) return *f;
  // Null gives 0, which is also the valid date 1899-12-30; use IsNull to tell them apart.
  return 0;
}

String TDateTimeField::GetAsString() const {
  if (IsNull()) return String();
  TDateTime v = GetAsDateTime();
  switch (DataType()) {
    case ftDate: return FormatDate(v);
    case ftTime: return FormatTime(v);
    // A value at midnight is written without a time: 45351 gives "2024-02-29", 45351.5 gives
    // "2024-02-29 12:00:00".
    default: return v == std::trunc(v) ? FormatDate(v) : FormatDate(v) + " " + FormatTime(v);
  }
}

void TDateTimeField::SetAsDateTime(TDateTime Value) {
  if (!std::isfinite(Value)) throw EConvertError("Invalid date value");
  // A date column keeps whole days, whichever setter the value came through.
  if (DataType() == ftDate) Value = std::trunc(Value);
  SetData(Value);
}

void TDateTimeField::SetAsString(const String& Value) {
  String t = Trimmed(Value);
  if (t.empty()) {
    SetData(std::monostate{});
    return;
  }
  TDateTime v = 0, time = 0;
  bool ok;
  switch (DataType()) {
    case ftDate:
      ok = ParseDate(t, v);
      if (!ok) throw EConvertError("'" + Value + "' is not a valid date");
      break;
    case ftTime:
      ok = ParseTime(t, v);
      if (!ok) throw EConvertError("'" + Value + "' is not a valid time");
      break;
    default: {
      // The first space parts date and time. Without one, substr takes the whole text as the date
      // and the time stays 0; further blanks before the time are trimmed.
      auto space = t.find(' ');
      ok = ParseDate(t.substr(0, space), v) &&
           (space == String::npos || ParseTime(Trim(t.substr(space + 1)), time));
      if (!ok) throw EConvertError("'" + Value + "' is not a valid date and time");
      // Before day zero the time is subtracted, since the fraction is read by its size: 1899-12-29
      // 06:00 is -1 - 0.25 = -1.25. Adding it would give -0.75, which reads back as 1899-12-30
      // 18:00.
      v += v < 0 ? -time : time;
    }
  }
  SetAsDateTime(v);
}

// ---- blob fields ---------------------------------------------------------------------------------------

DEFINE_CLASS(TBlobField) {}
DEFINE_CLASS(TMemoField) {}
DEFINE_CLASS(TGraphicField) {}

TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBlob); }
TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftMemo); }
TGraphicField::TGraphicField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftGraphic); }

void TBlobField::SetBlobType(TFieldType Value) {
  // GetText uses the distance from ftBlob as an index into its names, so a type outside this range
  // must not be set.
  if (Value < ftBlob || Value > ftTypedBinary) DatabaseError("Invalid blob field type");
  SetDataType(Value);
}

String TBlobField::GetAsString() const {
  TFieldData d = GetData();
  if (auto s = std::get_if<String>(&d)) return *s;
  return String();
}

// Fetches the whole value to measure it, so keep the result when it is needed more than once.
Integer TBlobField::BlobSize() const { return static_cast<Integer>(GetAsString().size()); }

void TBlobField::SetAsString(const String& Value) {
  if (Value.empty())
    SetData(std::monostate{});
  else
    SetData(Value);
}

String TBlobField::GetText(bool) const {
  // The order must match the field types from ftBlob to ftTypedBinary; a type added to that range
  // needs a name here.
  static const char* const kNames[] = {"Blob",       "Memo",     "Graphic",    "FmtMemo",
                                       "ParadoxOle", "DBaseOle", "TypedBinary"};
  String name = String("(") + kNames[DataType() - ftBlob] + ")";
  return IsNull() ? LowerCase(name) : UpperCase(name);
}

// Takes the contents of another blob field, a string list, a picture or a graphic; other sources
// go to the base class. A null source clears the field.
void TBlobField::Assign(TPersistent* Source) {
  if (auto blob = dynamic_cast<TBlobField*>(Source)) {
    SetAsString(blob->GetAsString());
    return;
  }
  if (auto strings = dynamic_cast<TStrings*>(Source)) {
    SetAsString(strings->Text());
    return;
  }
  // A picture is replaced by its graphic for the test below. One without a graphic turns Source
  // into nullptr and so ends in Clear.
  if (auto picture = dynamic_cast<TPicture*>(Source)) Source = picture->Graphic() ? picture->Graphic() : nullptr;
  if (auto graphic = dynamic_cast<TGraphic*>(Source)) {
    // An empty graphic is not asked for its bytes; the empty result is stored as null by
    // SetAsString.
    std::vector<std::uint8_t> bytes = graphic->Empty() ? std::vector<std::uint8_t>() : graphic->SaveToBytes();
    SetAsString(String(bytes.begin(), bytes.end()));
    return;
  }
  if (!Source) {
    Clear();
    return;
  }
  TField::Assign(Source);
}

void TBlobField::AssignTo(TPersistent* Dest) {
  if (auto strings = dynamic_cast<TStrings*>(Dest)) {
    strings->SetText(GetAsString());
    return;
  }
  if (auto picture = dynamic_cast<TPicture*>(Dest)) {
    String bytes = GetAsString();
    // No bytes means no image to read, so the picture is emptied instead of being asked to load.
    if (bytes.empty())
      picture->SetGraphic(nullptr);
    else
      picture->LoadFromBytes(
          std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return;
  }
  TField::AssignTo(Dest);
}

// ---- field classes and the field list ------------------------------------------------------------------

TFieldClass DefaultFieldClass(TFieldType Type) {
  // clang-format off
  switch (Type) {
    // Several column types share a class, and the new field reports the type its constructor set:
    // a field made for ftFixedChar says ftString, one for ftBCD says ftFloat.
    case ftString: case ftFixedChar: case ftWideString: return TStringField::StaticClass();
    case ftSmallint: return TSmallintField::StaticClass();
    case ftInteger: return TIntegerField::StaticClass();
    case ftWord: return TWordField::StaticClass();
    case ftAutoInc: return TAutoIncField::StaticClass();
    case ftLargeint: return TLargeintField::StaticClass();
    case ftBoolean: return TBooleanField::StaticClass();
    case ftFloat: case ftBCD: return TFloatField::StaticClass();
    case ftCurrency: return TCurrencyField::StaticClass();
    case ftDate: return TDateField::StaticClass();
    case ftTime: return TTimeField::StaticClass();
    case ftDateTime: return TDateTimeField::StaticClass();
    case ftMemo: return TMemoField::StaticClass();
    case ftGraphic: return TGraphicField::StaticClass();
    // These fields start as ftBlob; SetBlobType gives them the more exact type where it lies in
    // the blob range.
    case ftBlob: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle: case ftTypedBinary: case ftBytes:
    case ftVarBytes: return TBlobField::StaticClass();
    // Callers must be ready for nullptr, meaning that the column type has no field class.
    default: return nullptr;
  }
  // clang-format on
}

DEFINE_CLASS(TFields) {}

TField* TFields::Fields(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FList[static_cast<size_t>(Index)];
}

// A linear search in list order; if two fields have the same name, the first one is found.
TField* TFields::FindField(std::string_view FieldName) const {
  for (TField* f : FList)
    if (SameText(f->FieldName(), FieldName)) return f;
  return nullptr;
}

// For callers that require the field: it raises where FindField returns nullptr, so the result
// needs no test.
TField* TFields::FieldByName(std::string_view FieldName) const {
  TField* f = FindField(FieldName);
  if (!f) DatabaseError("Field '" + String(FieldName) + "' not found", static_cast<TComponent*>(FDataSet));
  return f;
}

// Compares pointers, not names. TField::Index gets its answer here, and -1 means that the field is
// not in the list.
int TFields::IndexOf(const TField* Field) const {
  for (size_t i = 0; i < FList.size(); ++i)
    if (FList[i] == Field) return static_cast<int>(i);
  return -1;
}
