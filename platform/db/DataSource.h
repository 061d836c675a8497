// TDataSource joins a dataset to its data-aware controls; TDataLink is a control's end of
// that join and turns the dataset's data events into calls of its virtual operations:
//   the link's active state changes           -> ActiveChanged (only on a real change)
//   general change                             -> DataSetChanged, by default RecordChanged(nullptr)
//   move to another record                     -> DataSetScrolled, by default DataSetChanged
//   field layout change                        -> LayoutChanged, by default DataSetChanged
//   field value or current record change       -> RecordChanged (does nothing by default)
//   editing state, browse-mode check, record update, focus request
//                                              -> EditingChanged, CheckBrowseMode,
//                                                 UpdateData, FocusControl (empty defaults)
// Every notice but the change of the active state reaches the link only while it is active.
#pragma once
#include <vector>

#include "db/DataSet.h"

using TDataChangeEvent = TMethodPtr<void(TObject* Sender, TField* Field)>;

class TDataSource : public TComponent {
  DECLARE_CLASS(TDataSource, TComponent)
public:
  explicit TDataSource(TComponent* AOwner);
  ~TDataSource() override;

  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* ADataSet);
  // The dataset's state while enabled and bound, else dsInactive.
  TDataSetState State() const { return FState; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // Whether a control may put the dataset into edit state when the user types.
  bool AutoEdit() const { return FAutoEdit; }
  void SetAutoEdit(bool Value) { FAutoEdit = Value; }
  // Puts a browsing dataset into edit state, if AutoEdit allows.
  void Edit();
  bool IsLinkedTo(TDataSet* ADataSet) const;

  TNotifyEvent OnStateChange() const { return FOnStateChange; }
  void SetOnStateChange(TNotifyEvent Value) { FOnStateChange = Value; }
  TDataChangeEvent OnDataChange() const { return FOnDataChange; }
  void SetOnDataChange(TDataChangeEvent Value) { FOnDataChange = Value; }
  TNotifyEvent OnUpdateData() const { return FOnUpdateData; }
  void SetOnUpdateData(TNotifyEvent Value) { FOnUpdateData = Value; }

  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TDataSet;
  friend class TDataLink;
  void AddDataLink(TDataLink* Link);
  void RemoveDataLink(TDataLink* Link);
  void DataEvent(TDataEvent Event, std::intptr_t Info);
  void NotifyDataLinks(TDataEvent Event, std::intptr_t Info);
  void UpdateState();
  void SetState(TDataSetState Value);

  TDataSet* FDataSet = nullptr;
  std::vector<TDataLink*> FDataLinks;
  TDataSetState FState = dsInactive;
  bool FEnabled = true;
  bool FAutoEdit = true;
  TNotifyEvent FOnStateChange;
  TDataChangeEvent FOnDataChange;
  TNotifyEvent FOnUpdateData;
};

class TDataLink : public TPersistent {
  DECLARE_CLASS(TDataLink, TPersistent)
public:
  TDataLink() = default;
  // Leaves its data source without any notice.
  ~TDataLink() override;

  TDataSource* DataSource() const { return FDataSource; }
  // Leaves the old data source and joins the new one, then re-evaluates the active state.
  void SetDataSource(TDataSource* ADataSource);
  TDataSet* DataSet() const;
  bool Active() const { return FActive; }
  bool Editing() const { return FEditing; }
  bool ReadOnly() const { return FReadOnly; }
  // Records the value and re-evaluates the editing state.
  void SetReadOnly(bool Value);
  // Asks the data source to put the dataset into edit state; true when editing.
  bool Edit();
  void UpdateRecord();

protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int Distance);
  virtual void EditingChanged() {}
  virtual void FocusControl(TField** Field);
  virtual void LayoutChanged();
  virtual void RecordChanged(TField* Field);
  virtual void UpdateData() {}

private:
  friend class TDataSource;
  void DataEvent(TDataEvent Event, std::intptr_t Info);
  void UpdateState();
  void SetActive(bool Value);
  void SetEditing(bool Value);

  TDataSource* FDataSource = nullptr;
  bool FActive = false;
  bool FEditing = false;
  bool FReadOnly = false;
  bool FUpdating = false;
};

// The link of a control that shows one field: finds the field by name whenever the link
// becomes active or the layout changes, and tells its control when to show the value
// anew (OnDataChange), when editing begins or ends (OnEditingChange) and when to write its
// text into the field (OnUpdateData, only after the control reported a change).
class TFieldDataLink : public TDataLink {
  DECLARE_CLASS(TFieldDataLink, TDataLink)
public:
  TFieldDataLink() = default;

  TField* Field() const { return FField; }
  const String& FieldName() const { return FFieldName; }
  void SetFieldName(const String& Value);
  TComponent* Control() const { return FControl; }
  void SetControl(TComponent* Value) { FControl = Value; }
  // Writable: not read-only and bound to a field that can be modified.
  bool CanModify() const;
  // Edit for a control: only when CanModify.
  bool Edit();
  // The control's text differs from the field; the next UpdateRecord writes it.
  void Modified() { FModified = true; }
  bool IsModified() const { return FModified; }
  // Shows the field's value again (drops what the control changed).
  void Reset();

  TNotifyEvent OnDataChange() const { return FOnDataChange; }
  void SetOnDataChange(TNotifyEvent Value) { FOnDataChange = Value; }
  TNotifyEvent OnEditingChange() const { return FOnEditingChange; }
  void SetOnEditingChange(TNotifyEvent Value) { FOnEditingChange = Value; }
  TNotifyEvent OnUpdateData() const { return FOnUpdateData; }
  void SetOnUpdateData(TNotifyEvent Value) { FOnUpdateData = Value; }
  TNotifyEvent OnActiveChange() const { return FOnActiveChange; }
  void SetOnActiveChange(TNotifyEvent Value) { FOnActiveChange = Value; }

protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void FocusControl(TField** Field) override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;
  void UpdateData() override;

private:
  void SetField(TField* Value);
  void UpdateField();

  TField* FField = nullptr;
  String FFieldName;
  TComponent* FControl = nullptr;
  bool FModified = false;
  TNotifyEvent FOnDataChange;
  TNotifyEvent FOnEditingChange;
  TNotifyEvent FOnUpdateData;
  TNotifyEvent FOnActiveChange;
};
