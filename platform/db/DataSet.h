// TDataSet: a cursor over records with states (inactive, browse, edit, insert), navigation,
// editing through its fields, and the data events it sends to its data sources. Descendants
// (the engine's TTable) supply the records through the protected Internal* operations.
#pragma once
#include <vector>

#include "db/DBCommon.h"
#include "db/Fields.h"

class TDataSet : public TComponent {
  DECLARE_CLASS(TDataSet, TComponent)
public:
  explicit TDataSet(TComponent* AOwner);
  ~TDataSet() override;

  bool Active() const { return FState != dsInactive; }
  void SetActive(bool Value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return FState; }

  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves up to Distance records (negative: back); returns how far it moved.
  int MoveBy(int Distance);
  bool Bof() const { return FBof; }
  bool Eof() const { return FEof; }
  bool IsEmpty() const;
  // 1-based position of the current record; 0 when there is none.
  int RecNo() const;
  void SetRecNo(int Value);
  int RecordCount() const;

  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  void Refresh();
  // Posts or cancels an open edit, so that the dataset is browsing again.
  void CheckBrowseMode();
  // Lets the controls write what they hold into the fields (before a post).
  void UpdateRecord();
  bool Modified() const { return FModified; }
  virtual bool CanModify() const { return !FReadOnly; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);

  TFields* Fields() const { return FFields; }
  int FieldCount() const { return FFields->Count(); }
  TField* FindField(std::string_view FieldName) const { return FFields->FindField(FieldName); }
  TField* FieldByName(std::string_view FieldName) const;

  // The value of Field in the current record (or in the edit buffer while editing).
  TFieldData GetFieldData(const TField* Field) const;
  void SetFieldData(TField* Field, const TFieldData& Value);

  // Sends Event to every data source of the dataset.
  void DataEvent(TDataEvent Event, std::intptr_t Info);

  void Loaded() override;

protected:
  // Open the records and create the fields (CreateField for each column).
  virtual void InternalOpen() = 0;
  // Close the records; the dataset frees the fields afterwards.
  virtual void InternalClose() = 0;
  virtual int InternalRecordCount() const = 0;
  // Makes record RecNo (1-based, 1..InternalRecordCount) current.
  virtual void InternalSetToRecord(int RecNo) = 0;
  // The value of Field in the current record.
  virtual TFieldData InternalGetFieldData(const TField* Field) const = 0;
  // Writes the buffer (one value per field, in field order; Changed tells which fields were
  // set) to the current record, or as a new record when Inserting; returns the 1-based
  // position of the posted record.
  virtual int InternalPost(const std::vector<TFieldData>& Values, const std::vector<bool>& Changed,
                           bool Inserting) = 0;
  virtual void InternalDelete() = 0;
  // Re-reads the records from their source.
  virtual void InternalRefresh() = 0;

  TField* CreateField(TFieldClass FieldClass, const String& Name, Integer Size = 0, TFieldType Type = ftUnknown);
  void DestroyFields();
  void CheckActive() const;
  void SetState(TDataSetState Value);

private:
  friend class TDataSource;
  void AddDataSource(TDataSource* DataSource);
  void RemoveDataSource(TDataSource* DataSource);
  void CheckCanEdit();
  void Resync(int RecNo);
  void ScrollTo(int RecNo, bool Bof, bool Eof);

  TDataSetState FState = dsInactive;
  TFields* FFields;
  std::vector<TDataSource*> FDataSources;
  int FRecNo = 0;
  bool FBof = true, FEof = true;
  bool FModified = false;
  bool FReadOnly = false;
  bool FStreamedActive = false;
  std::vector<TFieldData> FBuffer;  // the record being edited or inserted
  std::vector<bool> FChanged;       // which of its fields were set
};
