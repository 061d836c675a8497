/*
 * Holds a cursor and a one-record edit buffer over records that descendants supply through the
 * Internal* calls. Navigation first settles an open edit through CheckBrowseMode, then moves with
 * ScrollTo, then announces the move through DataEvent to the bound data sources. Edit and Insert
 * fill FBuffer, SetFieldData changes it, Post hands it to InternalPost and Cancel drops it.
 * Afterwards Resync brings FRecNo, FBof and FEof back in line with the record count.
 */
#include "db/DataSet.h"

#include <algorithm>

#include "db/DataSource.h"

// Sections: opening and closing - navigation - editing - field values - data events.

DEFINE_CLASS(TDataSet) { Def.Property("Active", &TDataSet::Active, &TDataSet::SetActive).Default(false); }

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner), FFields(new TFields(this)) {}

TDataSet::~TDataSet() {
  // Descendants close in their own destructors (InternalClose is theirs); what is left is
  // to let go of the data sources and the fields.
  while (!FDataSources.empty()) FDataSources.back()->SetDataSet(nullptr);
  DestroyFields();
  delete FFields;
}

// ---- opening and closing ----------------------------------------------------------------

void TDataSet::SetActive(bool Value) {
  // While the component is being streamed in, the value is only stored; Loaded opens the dataset
  // afterwards.
  if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) {
    FStreamedActive = Value;
    return;
  }
  if (Value == Active()) return;
  if (Value) {
    try {
      InternalOpen();
    } catch (...) {
      // InternalOpen may fail after creating some fields. The state is still dsInactive, so the
      // dataset stays closed.
      DestroyFields();
      throw;
    }
    FBuffer.clear();
    FRecNo = InternalRecordCount() > 0 ? 1 : 0;
    if (FRecNo) InternalSetToRecord(FRecNo);
    FBof = true;
    FEof = FRecNo == 0;
    // Comes last because links may read the current record as soon as they become active. With 3
    // records they find FRecNo 1 and only FBof set; with none, FRecNo 0 and both flags set.
    SetState(dsBrowse);
  } else {
    // The controls hear of the closing while the fields still exist.
    SetState(dsInactive);
    FBuffer.clear();
    try {
      InternalClose();
    } catch (...) {
      DestroyFields();
      throw;
    }
    DestroyFields();
    FRecNo = 0;
    FBof = FEof = true;
  }
}

void TDataSet::Loaded() {
  // The base call comes first, since SetActive would only store the value again while csLoading is
  // set.
  TComponent::Loaded();
  if (FStreamedActive) {
    FStreamedActive = false;
    SetActive(true);
  }
}

TField* TDataSet::CreateField(TFieldClass FieldClass, const String& Name, Integer Size, TFieldType Type) {
  TField* f = FieldClass.Create(this);
  f->SetFieldName(Name);
  if (Size) f->SetSize(Size);
  if (Type != ftUnknown) {
    if (auto blob = dynamic_cast<TBlobField*>(f)) blob->SetBlobType(Type);
  }
  f->SetFieldNo(FieldCount() + 1);
  f->SetDataSet(this);
  return f;
}

// The loop ends only because a deleted field takes itself out of FList.
void TDataSet::DestroyFields() {
  while (!FFields->FList.empty()) delete FFields->FList.back();
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset", const_cast<TDataSet*>(this));
}

void TDataSet::SetState(TDataSetState Value) {
  if (FState == Value) return;
  FState = Value;
  FModified = false;
  DataEvent(deUpdateState, 0);
}

void TDataSet::SetReadOnly(bool Value) {
  if (Active() && Value != FReadOnly) DatabaseError("Cannot perform this operation on an open dataset", this);
  FReadOnly = Value;
}

// ---- navigation -------------------------------------------------------------------------

int TDataSet::RecordCount() const {
  CheckActive();
  return InternalRecordCount();
}

// A record being inserted counts, though it is not stored yet.
bool TDataSet::IsEmpty() const { return !Active() || (FState != dsInsert && InternalRecordCount() == 0); }

int TDataSet::RecNo() const { return Active() ? FRecNo : 0; }

// Sends no event; that is left to the callers. Position 0 means no record and skips
// InternalSetToRecord.
void TDataSet::ScrollTo(int RecNo, bool Bof, bool Eof) {
  FRecNo = RecNo;
  if (FRecNo > 0) InternalSetToRecord(FRecNo);
  FBof = Bof;
  FEof = Eof;
}

// Clamps the position and keeps FBof or FEof only where still true. At position 5 with 4 records
// left, the cursor lands on 4; with none left it gets 0 and both flags.
void TDataSet::Resync(int RecNo) {
  int n = InternalRecordCount();
  RecNo = std::clamp(RecNo, n > 0 ? 1 : 0, n);
  ScrollTo(RecNo, n == 0 || (FBof && RecNo == 1), n == 0 || (FEof && RecNo == n));
  DataEvent(deDataSetChange, 0);
}

void TDataSet::First() {
  CheckBrowseMode();
  int n = InternalRecordCount();
  ScrollTo(n > 0 ? 1 : 0, true, n == 0);
  DataEvent(deDataSetChange, 0);
}

void TDataSet::Last() {
  CheckBrowseMode();
  int n = InternalRecordCount();
  ScrollTo(n, n == 0, true);
  DataEvent(deDataSetChange, 0);
}

int TDataSet::MoveBy(int Distance) {
  CheckBrowseMode();
  int n = InternalRecordCount();
  if (Distance == 0) return 0;
  if (n == 0) {
    bool changed = !FBof || !FEof;
    ScrollTo(0, true, true);
    if (changed) DataEvent(deDataSetChange, 0);
    return 0;
  }
  // Widened so that a large Distance cannot overflow. From record 3 of 5, a Distance of 4 gives
  // target 7, so FEof is set, the cursor stops at 5 and 2 is returned.
  long long target = static_cast<long long>(FRecNo) + Distance;
  bool bof = Distance < 0 && target < 1;
  bool eof = Distance > 0 && target > n;
  int to = static_cast<int>(std::clamp<long long>(target, 1, n));
  int moved = to - FRecNo;
  // Next on the last record moves 0 but still sets FEof and sends an event; a second Next changes
  // nothing and ends here.
  if (moved == 0 && bof == FBof && eof == FEof) return 0;
  ScrollTo(to, bof, eof);
  DataEvent(deDataSetScroll, moved);
  return moved;
}

void TDataSet::SetRecNo(int Value) {
  CheckBrowseMode();
  int n = InternalRecordCount();
  if (n == 0) return;
  ScrollTo(std::clamp(Value, 1, n), false, false);
  DataEvent(deDataSetChange, 0);
}

// ---- editing ----------------------------------------------------------------------------

void TDataSet::CheckCanEdit() {
  if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", this);
}

void TDataSet::Edit() {
  CheckActive();
  if (FState == dsEdit || FState == dsInsert) return;
  if (InternalRecordCount() == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanEdit();
  // The values are read while the state is still dsBrowse; from dsEdit on, GetFieldData answers
  // from FBuffer.
  FBuffer.clear();
  for (TField* f : FFields->FList) FBuffer.push_back(InternalGetFieldData(f));
  FChanged.assign(FBuffer.size(), false);
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
}

void TDataSet::Insert() {
  // Settles an open edit before its buffer is overwritten. FRecNo stays put, so Cancel returns to
  // the same record.
  CheckBrowseMode();
  CheckCanEdit();
  FBuffer.assign(FFields->FList.size(), TFieldData());
  FChanged.assign(FBuffer.size(), false);
  SetState(dsInsert);
  DataEvent(deDataSetChange, 0);
}

void TDataSet::Append() {
  // Records of the engine's tables always go to the end; Append only says so.
  Insert();
}

void TDataSet::Post() {
  CheckActive();
  if (FState != dsEdit && FState != dsInsert) DatabaseError("Dataset not in edit or insert mode", this);
  // Text still held by controls must reach FBuffer before InternalPost gets it. If InternalPost
  // throws, buffer and state stay as they are, so the edit remains open.
  UpdateRecord();
  int at = InternalPost(FBuffer, FChanged, FState == dsInsert);
  FBuffer.clear();
  FRecNo = at;
  SetState(dsBrowse);
  FBof = FEof = false;
  Resync(at);
}

void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert) return;
  FBuffer.clear();
  SetState(dsBrowse);
  Resync(FRecNo);
}

void TDataSet::Delete() {
  CheckActive();
  if (FState == dsInsert) {
    Cancel();
    return;
  }
  if (InternalRecordCount() == 0) DatabaseError("Cannot perform this operation on an empty dataset", this);
  CheckCanEdit();
  // Only the links are told; CheckBrowseMode would post a modified edit to the record about to go.
  DataEvent(deCheckBrowseMode, 0);
  InternalDelete();
  FBuffer.clear();
  SetState(dsBrowse);
  FBof = FEof = false;
  // The same number now stands for the following record: deleting 2 of 5 leaves the cursor on 2 of
  // 4, deleting 5 clamps it to 4.
  Resync(FRecNo);
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  InternalRefresh();
  // A dataset that was empty asks for record 1; Resync turns that back into 0 if there are still
  // no records.
  Resync(FRecNo == 0 ? 1 : FRecNo);
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  if (FState == dsEdit || FState == dsInsert) {
    // Control text comes in first, since writing it sets FModified. An untouched insert is then
    // cancelled and leaves no empty record.
    UpdateRecord();
    if (FModified)
      Post();
    else
      Cancel();
  }
}

void TDataSet::UpdateRecord() {
  if (FState != dsEdit && FState != dsInsert) DatabaseError("Dataset not in edit or insert mode", this);
  DataEvent(deUpdateRecord, 0);
}

// ---- field values -----------------------------------------------------------------------

TField* TDataSet::FieldByName(std::string_view FieldName) const {
  TField* f = FFields->FindField(FieldName);
  if (!f) DatabaseError("Field '" + String(FieldName) + "' not found", const_cast<TDataSet*>(this));
  return f;
}

TFieldData TDataSet::GetFieldData(const TField* Field) const {
  if (FState == dsEdit || FState == dsInsert) {
    int i = Field->Index();
    if (i >= 0 && static_cast<size_t>(i) < FBuffer.size()) return FBuffer[static_cast<size_t>(i)];
    return TFieldData();
  }
  if (FState == dsInactive || FRecNo == 0) return TFieldData();
  return InternalGetFieldData(Field);
}

void TDataSet::SetFieldData(TField* Field, const TFieldData& Value) {
  if (FState != dsEdit && FState != dsInsert) DatabaseError("Dataset not in edit or insert mode", this);
  if (!Field->CanModify()) DatabaseError("Field '" + Field->DisplayName() + "' cannot be modified", this);
  int i = Field->Index();
  if (i < 0 || static_cast<size_t>(i) >= FBuffer.size())
    DatabaseError("Field '" + Field->DisplayName() + "' not found", this);
  // Stored before the notices, so that handlers already read the new value.
  FBuffer[static_cast<size_t>(i)] = Value;
  FChanged[static_cast<size_t>(i)] = true;
  FModified = true;
  Field->Change();
  DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(Field));
}

// ---- data events ------------------------------------------------------------------------

void TDataSet::DataEvent(TDataEvent Event, std::intptr_t Info) {
  std::vector<TDataSource*> sources = FDataSources;  // a handler may unbind a source
  for (TDataSource* ds : sources)
    if (std::find(FDataSources.begin(), FDataSources.end(), ds) != FDataSources.end()) ds->DataEvent(Event, Info);
}

void TDataSet::AddDataSource(TDataSource* DataSource) {
  FDataSources.push_back(DataSource);
  DataSource->FDataSet = this;
  DataSource->UpdateState();
}

void TDataSet::RemoveDataSource(TDataSource* DataSource) {
  // Cleared first, so that UpdateState finds no dataset and turns the source inactive.
  DataSource->FDataSet = nullptr;
  std::erase(FDataSources, DataSource);
  DataSource->UpdateState();
}
