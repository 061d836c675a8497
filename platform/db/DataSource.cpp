/*
 * Carries dataset events to the controls in two steps: a data source forwards them to its links
 * and then to its own handlers, and a link turns them into virtual calls. State is not sent along
 * with deUpdateState; source and link each recompute it from the level above. Edited text travels
 * the other way: on deUpdateRecord, a field link that was marked modified asks its control to
 * write to the field.
 */
#include "db/DataSource.h"

#include <algorithm>

#include "vcl/Controls.h"

// ---- TDataSource ------------------------------------------------------------------------

DEFINE_CLASS(TDataSource) {
  Def.Property("AutoEdit", &TDataSource::FAutoEdit, &TDataSource::FAutoEdit).Default(true);
  Def.Property("DataSet", &TDataSource::FDataSet, &TDataSource::SetDataSet);
  Def.Property("Enabled", &TDataSource::FEnabled, &TDataSource::SetEnabled).Default(true);
  Def.Property("OnDataChange", &TDataSource::FOnDataChange, &TDataSource::FOnDataChange);
  Def.Property("OnStateChange", &TDataSource::FOnStateChange, &TDataSource::FOnStateChange);
  Def.Property("OnUpdateData", &TDataSource::FOnUpdateData, &TDataSource::FOnUpdateData);
}

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
  // The links hear that they are inactive now, then lose their data source.
  FOnStateChange = nullptr;
  // Without handlers, the unbinding below reaches only the links.
  FOnDataChange = nullptr;
  SetDataSet(nullptr);
  while (!FDataLinks.empty()) FDataLinks.back()->SetDataSource(nullptr);
}

bool TDataSource::IsLinkedTo(TDataSet* ADataSet) const { return ADataSet && ADataSet == FDataSet; }

// FDataSet is not assigned here: RemoveDataSource clears it and AddDataSource sets it, each
// followed by a state update that informs the links.
void TDataSource::SetDataSet(TDataSet* ADataSet) {
  if (ADataSet == FDataSet) return;
  if (FDataSet) {
    FDataSet->RemoveFreeNotification(this);
    FDataSet->RemoveDataSource(this);
  }
  if (ADataSet) {
    ADataSet->AddDataSource(this);
    ADataSet->FreeNotification(this);
  }
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataSet) SetDataSet(nullptr);
}

// A disabled source stays bound but reports dsInactive, so its links become inactive as if the
// dataset had closed.
void TDataSource::SetEnabled(bool Value) {
  FEnabled = Value;
  UpdateState();
}

void TDataSource::Edit() {
  if (FAutoEdit && FState == dsBrowse && FDataSet) FDataSet->Edit();
}

void TDataSource::AddDataLink(TDataLink* Link) {
  FDataLinks.push_back(Link);
  Link->FDataSource = this;
  // A link that joins an open dataset becomes active at once, without waiting for the next event.
  Link->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink* Link) {
  // Cleared before UpdateState, so that the link finds no source and goes inactive.
  Link->FDataSource = nullptr;
  std::erase(FDataLinks, Link);
  Link->UpdateState();
}

void TDataSource::UpdateState() { SetState(FEnabled && FDataSet ? FDataSet->State() : dsInactive); }

void TDataSource::SetState(TDataSetState Value) {
  if (FState == Value) return;
  TDataSetState prior = FState;
  FState = Value;
  NotifyDataLinks(deUpdateState, 0);
  if (ComponentState().Contains(csDestroying)) return;
  if (FOnStateChange) FOnStateChange(this);
  // Leaving dsInactive also means that data has appeared, so OnDataChange fires with no particular
  // field. Closing fires only OnStateChange.
  if (prior == dsInactive && FOnDataChange) FOnDataChange(this, nullptr);
}

void TDataSource::NotifyDataLinks(TDataEvent Event, std::intptr_t Info) {
  std::vector<TDataLink*> links = FDataLinks;  // a link may leave while it is told
  for (TDataLink* l : links)
    if (std::find(FDataLinks.begin(), FDataLinks.end(), l) != FDataLinks.end()) l->DataEvent(Event, Info);
}

void TDataSource::DataEvent(TDataEvent Event, std::intptr_t Info) {
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  // State changes are handled above, since they must get through to an inactive source; everything
  // else stops here.
  if (FState == dsInactive) return;
  // Links go before the handlers, so on deUpdateRecord the controls have written their text by the
  // time OnUpdateData runs.
  NotifyDataLinks(Event, Info);
  switch (Event) {
    case deFieldChange:
      if (FOnDataChange) FOnDataChange(this, reinterpret_cast<TField*>(Info));
      break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (FOnDataChange) FOnDataChange(this, nullptr);
      break;
    case deUpdateRecord:
      if (FOnUpdateData) FOnUpdateData(this);
      break;
    default: break;
  }
}

// ---- TDataLink --------------------------------------------------------------------------

DEFINE_CLASS(TDataLink) {}

TDataLink::~TDataLink() {
  // With both flags already false, the UpdateState call in RemoveDataLink sees no change and makes
  // no virtual call on a link being destroyed.
  FActive = false;
  FEditing = false;
  if (FDataSource) FDataSource->RemoveDataLink(this);
}

TDataSet* TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

void TDataLink::SetDataSource(TDataSource* ADataSource) {
  if (ADataSource == FDataSource) return;
  if (FDataSource) FDataSource->RemoveDataLink(this);
  if (ADataSource) ADataSource->AddDataLink(this);
}

void TDataLink::SetReadOnly(bool Value) {
  if (FReadOnly == Value) return;
  FReadOnly = Value;
  UpdateState();
}

// The active state goes first, so that a field link has found its field before EditingChanged is
// called. A read-only link never counts as editing, even while the dataset is in dsEdit.
void TDataLink::UpdateState() {
  SetActive(FDataSource && FDataSource->State() != dsInactive);
  SetEditing(FDataSource && (FDataSource->State() == dsEdit || FDataSource->State() == dsInsert) && !FReadOnly);
}

void TDataLink::SetActive(bool Value) {
  if (FActive == Value) return;
  FActive = Value;
  ActiveChanged();
}

void TDataLink::SetEditing(bool Value) {
  if (FEditing == Value) return;
  FEditing = Value;
  EditingChanged();
}

// The answer arrives indirectly: the dataset's change to dsEdit comes back as deUpdateState and
// sets FEditing before Edit returns. It stays false when AutoEdit is off or the link is read-only.
bool TDataLink::Edit() {
  if (FDataSource && !FEditing) FDataSource->Edit();
  return FEditing;
}

void TDataLink::UpdateRecord() {
  // Mutes the deFieldChange that UpdateData causes by writing to the field, which would otherwise
  // make the control reload in the middle of its own update. An exception must clear the flag too,
  // or later changes would be ignored.
  FUpdating = true;
  try {
    UpdateData();
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

void TDataLink::DataSetScrolled(int) { DataSetChanged(); }
void TDataLink::LayoutChanged() { DataSetChanged(); }
void TDataLink::RecordChanged(TField*) {}
void TDataLink::FocusControl(TField**) {}

void TDataLink::DataEvent(TDataEvent Event, std::intptr_t Info) {
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!FActive) return;
  switch (Event) {
    case deFieldChange:
    case deRecordChange:
      // Info is 0 for deRecordChange, which arrives as a null field and stands for the whole
      // record.
      if (!FUpdating) RecordChanged(reinterpret_cast<TField*>(Info));
      break;
    case deDataSetChange: DataSetChanged(); break;
    case deDataSetScroll: DataSetScrolled(static_cast<int>(Info)); break;
    case deLayoutChange: LayoutChanged(); break;
    case deUpdateRecord: UpdateRecord(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    case deFocusControl: FocusControl(reinterpret_cast<TField**>(Info)); break;
    default: break;
  }
}

// ---- TFieldDataLink ---------------------------------------------------------------------

DEFINE_CLASS(TFieldDataLink) {}

void TFieldDataLink::SetFieldName(const String& Value) {
  if (FFieldName == Value) return;
  FFieldName = Value;
  UpdateField();
}

void TFieldDataLink::SetField(TField* Value) {
  if (FField == Value) return;
  FField = Value;
  // Both notices are needed, because whether the control may edit and what it shows depend on the
  // field.
  EditingChanged();
  RecordChanged(nullptr);
}

void TFieldDataLink::UpdateField() {
  if (Active() && !FFieldName.empty()) {
    // Forgetting the old field keeps a failed search from leaving it bound, and makes SetField
    // notify the control even if the same field is found again.
    FField = nullptr;
    TField* f = DataSet()->FindField(FFieldName);
    if (!f) {
      String who = FControl && !FControl->Name().empty() ? FControl->Name() + ": " : String();
      throw EDatabaseError(who + "Field '" + FFieldName + "' not found");
    }
    SetField(f);
  } else {
    // Also reached when the dataset closes, which it announces before destroying its fields, so
    // FField does not outlive them.
    SetField(nullptr);
  }
}

bool TFieldDataLink::CanModify() const { return !ReadOnly() && FField && FField->CanModify(); }

bool TFieldDataLink::Edit() {
  if (CanModify()) TDataLink::Edit();
  return Editing();
}

void TFieldDataLink::Reset() { RecordChanged(nullptr); }

void TFieldDataLink::ActiveChanged() {
  // The field is looked up first, so that OnActiveChange can already use it.
  UpdateField();
  if (FOnActiveChange) FOnActiveChange(this);
}

void TFieldDataLink::EditingChanged() {
  if (FOnEditingChange) FOnEditingChange(this);
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::RecordChanged(TField* Field) {
  if (Field == nullptr || Field == FField) {
    if (FOnDataChange) FOnDataChange(this);
    // Cleared after the handler, because filling the control may itself have called Modified.
    FModified = false;
  }
}

void TFieldDataLink::UpdateData() {
  if (FModified) {
    if (FField && FOnUpdateData) FOnUpdateData(this);
    // Not reached if the handler throws, so the text still counts as modified and the next update
    // tries again.
    FModified = false;
  }
}

void TFieldDataLink::FocusControl(TField** Field) {
  // The link that takes the focus sets the shared pointer to null, so links told later fail this
  // test and leave the focus alone.
  if (!Field || *Field != FField || !FField) return;
  if (auto control = dynamic_cast<TWinControl*>(FControl)) {
    if (control->CanFocus()) {
      *Field = nullptr;
      control->SetFocus();
    }
  }
}
