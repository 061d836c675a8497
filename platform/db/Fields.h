// Fields: one object per column of a dataset, reading and writing the current record's value
// through the dataset, with conversions between the column's type and text, integers,
// floats, booleans and dates. Text setters raise the framework's conversion errors
// (EConvertError) for text the field cannot take; values outside a field's range raise
// EDatabaseError.
#pragma once
#include <vector>

#include "db/DBCommon.h"

class TField : public TComponent {
  DECLARE_CLASS(TField, TComponent)
public:
  explicit TField(TComponent* AOwner);
  ~TField() override;

  // Joins (or leaves, with nullptr) the dataset's field list.
  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* ADataSet);
  const String& FieldName() const { return FFieldName; }
  void SetFieldName(const String& Value);
  // The label shown for the field: the one set, else the field name.
  String DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  void SetDisplayLabel(const String& Value);
  String DisplayName() const { return DisplayLabel(); }
  TFieldType DataType() const { return FDataType; }
  int FieldNo() const { return FFieldNo; }  // 1-based column of the record; 0 for none
  void SetFieldNo(int Value) { FFieldNo = Value; }
  int Index() const;  // position in the dataset's field list
  Integer Size() const { return FSize; }
  void SetSize(Integer Value) { FSize = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  // False when the field or its dataset is read-only or the dataset is closed.
  virtual bool CanModify() const;
  virtual bool IsBlob() const { return false; }

  bool IsNull() const;
  void Clear() { SetData(std::monostate{}); }
  // The text a control shows (DisplayText) and the text it edits (Text).
  String DisplayText() const { return GetText(true); }
  String Text() const { return GetText(false); }
  virtual void SetText(const String& Value) { SetAsString(Value); }

  String AsString() const { return GetAsString(); }
  virtual void SetAsString(const String& Value);
  Integer AsInteger() const { return GetAsInteger(); }
  virtual void SetAsInteger(Integer Value);
  double AsFloat() const { return GetAsFloat(); }
  virtual void SetAsFloat(double Value);
  bool AsBoolean() const { return GetAsBoolean(); }
  virtual void SetAsBoolean(bool Value);
  TDateTime AsDateTime() const { return GetAsDateTime(); }
  virtual void SetAsDateTime(TDateTime Value);

  // The raw value of the current record, as the dataset holds it.
  TFieldData GetData() const;
  void SetData(const TFieldData& Value);
  // Asks the controls showing this field to take the focus.
  void FocusControl();

  TNotifyEvent OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent Value) { FOnChange = Value; }
  // Called by the dataset after the field's value changed.
  virtual void Change();

protected:
  virtual String GetText(bool ForDisplay) const;
  virtual String GetAsString() const;
  virtual Integer GetAsInteger() const;
  virtual double GetAsFloat() const;
  virtual bool GetAsBoolean() const;
  virtual TDateTime GetAsDateTime() const;
  void SetDataType(TFieldType Value) { FDataType = Value; }
  [[noreturn]] void AccessError(const char* TypeName) const;
  void RangeError(double Value, double Min, double Max) const;
  // A change of the field's properties: the dataset's controls rebuild (layout) or redraw.
  void PropertyChanged(bool LayoutAffected);

private:
  TDataSet* FDataSet = nullptr;
  String FFieldName;
  String FDisplayLabel;
  TFieldType FDataType = ftUnknown;
  int FFieldNo = 0;
  Integer FSize = 0;
  bool FVisible = true;
  bool FReadOnly = false;
  TNotifyEvent FOnChange;
};
using TFieldClass = TClassOf<TField>;

class TStringField : public TField {
  DECLARE_CLASS(TStringField, TField)
public:
  explicit TStringField(TComponent* AOwner);
  void SetAsString(const String& Value) override;
  void SetAsInteger(Integer Value) override;
  void SetAsFloat(double Value) override;
  void SetAsBoolean(bool Value) override;

protected:
  String GetAsString() const override;
  Integer GetAsInteger() const override;
  double GetAsFloat() const override;
  bool GetAsBoolean() const override;
};

// Integer columns; each class knows its range.
class TIntegerField : public TField {
  DECLARE_CLASS(TIntegerField, TField)
public:
  explicit TIntegerField(TComponent* AOwner);
  void SetAsString(const String& Value) override;
  void SetAsInteger(Integer Value) override;
  void SetAsFloat(double Value) override;
  std::int64_t MinValue() const { return FMinValue; }
  std::int64_t MaxValue() const { return FMaxValue; }
  void SetLargeValue(std::int64_t Value);

protected:
  String GetAsString() const override;
  Integer GetAsInteger() const override;
  double GetAsFloat() const override;
  void SetRange(std::int64_t Min, std::int64_t Max) {
    FMinValue = Min;
    FMaxValue = Max;
  }

private:
  std::int64_t FMinValue = INT32_MIN, FMaxValue = INT32_MAX;
};

class TSmallintField : public TIntegerField {
  DECLARE_CLASS(TSmallintField, TIntegerField)
public:
  explicit TSmallintField(TComponent* AOwner);
};

class TWordField : public TIntegerField {
  DECLARE_CLASS(TWordField, TIntegerField)
public:
  explicit TWordField(TComponent* AOwner);
};

class TAutoIncField : public TIntegerField {
  DECLARE_CLASS(TAutoIncField, TIntegerField)
public:
  explicit TAutoIncField(TComponent* AOwner);
};

class TLargeintField : public TIntegerField {
  DECLARE_CLASS(TLargeintField, TIntegerField)
public:
  explicit TLargeintField(TComponent* AOwner);
  std::int64_t AsLargeInt() const;
  void SetAsLargeInt(std::int64_t Value) { SetLargeValue(Value); }
};

class TFloatField : public TField {
  DECLARE_CLASS(TFloatField, TField)
public:
  explicit TFloatField(TComponent* AOwner);
  void SetAsString(const String& Value) override;
  void SetAsInteger(Integer Value) override { SetAsFloat(Value); }
  void SetAsFloat(double Value) override;

protected:
  String GetAsString() const override;
  String GetText(bool ForDisplay) const override;
  Integer GetAsInteger() const override;
  double GetAsFloat() const override;
};

class TCurrencyField : public TFloatField {
  DECLARE_CLASS(TCurrencyField, TFloatField)
public:
  explicit TCurrencyField(TComponent* AOwner);

protected:
  String GetText(bool ForDisplay) const override;
};

// True and False read as "True" and "False"; text is taken by its first letters.
class TBooleanField : public TField {
  DECLARE_CLASS(TBooleanField, TField)
public:
  explicit TBooleanField(TComponent* AOwner);
  void SetAsString(const String& Value) override;
  void SetAsBoolean(bool Value) override;

protected:
  String GetAsString() const override;
  bool GetAsBoolean() const override;
};

// Dates and times as TDateTime; text in ISO form (2024-02-29, 13:05:00).
class TDateTimeField : public TField {
  DECLARE_CLASS(TDateTimeField, TField)
public:
  explicit TDateTimeField(TComponent* AOwner);
  void SetAsString(const String& Value) override;
  void SetAsFloat(double Value) override { SetAsDateTime(Value); }
  void SetAsDateTime(TDateTime Value) override;

protected:
  String GetAsString() const override;
  double GetAsFloat() const override { return GetAsDateTime(); }
  TDateTime GetAsDateTime() const override;
};

class TDateField : public TDateTimeField {
  DECLARE_CLASS(TDateField, TDateTimeField)
public:
  explicit TDateField(TComponent* AOwner);
};

class TTimeField : public TDateTimeField {
  DECLARE_CLASS(TTimeField, TDateTimeField)
public:
  explicit TTimeField(TComponent* AOwner);
};

// Binary data of any length, as bytes. Also the class of formatted-memo, OLE and typed
// binary columns. Shows as "(BLOB)" and the like, in lower case while empty.
class TBlobField : public TField {
  DECLARE_CLASS(TBlobField, TField)
public:
  explicit TBlobField(TComponent* AOwner);
  bool IsBlob() const override { return true; }
  // The bytes of the current record.
  String Value() const { return GetAsString(); }
  void SetValue(const String& Bytes) { SetAsString(Bytes); }
  Integer BlobSize() const;
  void SetAsString(const String& Value) override;
  // A blob column of another binary type (ftFmtMemo, ftTypedBinary ...).
  void SetBlobType(TFieldType Value);
  void Assign(TPersistent* Source) override;

protected:
  String GetAsString() const override;
  String GetText(bool ForDisplay) const override;
  // Into a picture: the picture reads the bytes as an image.
  void AssignTo(TPersistent* Dest) override;
};

class TMemoField : public TBlobField {
  DECLARE_CLASS(TMemoField, TBlobField)
public:
  explicit TMemoField(TComponent* AOwner);
};

class TGraphicField : public TBlobField {
  DECLARE_CLASS(TGraphicField, TBlobField)
public:
  explicit TGraphicField(TComponent* AOwner);
};

// The field class for a column type (TStringField for ftString ...); nullptr for none.
TFieldClass DefaultFieldClass(TFieldType Type);

// The fields of a dataset, in column order.
class TFields : public TObject {
  DECLARE_CLASS(TFields, TObject)
public:
  explicit TFields(TDataSet* ADataSet) : FDataSet(ADataSet) {}
  int Count() const { return static_cast<int>(FList.size()); }
  TField* Fields(int Index) const;  // EListError when out of range
  TField* operator[](int Index) const { return Fields(Index); }
  TField* FindField(std::string_view FieldName) const;    // without regard to case; nullptr
  TField* FieldByName(std::string_view FieldName) const;  // EDatabaseError "Field 'X' not found"
  int IndexOf(const TField* Field) const;
  TDataSet* DataSet() const { return FDataSet; }

private:
  friend class TField;
  friend class TDataSet;
  TDataSet* FDataSet;
  std::vector<TField*> FList;
};
