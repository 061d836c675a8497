/*
 * Ties edit, memo, check box, picture and navigator controls to a dataset through data links. Each
 * bound control owns a link whose data-change callback loads the field into the control and whose
 * update callback writes it back. User input first asks the link for edit state, then marks it
 * modified, and leaving the control pushes the value out through `UpdateRecord`. The navigator has
 * its own link type, which only reports state, and it sets its buttons from that and calls the
 * dataset directly. Sources are registered for free notification so that a destroyed source is
 * dropped from the link.
 */
#include "db/DBCtrls.h"

#include "vcl/Forms.h"

// Sections: shared helpers - TDBEdit - TDBMemo - TDBCheckBox - TDBImage - TDBNavigator.

namespace {

// The calling control owns the returned link and deletes it in its destructor.
TFieldDataLink* MakeLink(TComponent* Control) {
  auto* link = new TFieldDataLink;
  link->SetControl(Control);
  return link;
}

// Leaves the old source's notification list before the switch and joins the new one after it, so
// the control hears only about the source it uses. A null `Value` just unbinds.
void BindSource(TFieldDataLink* Link, TComponent* Control, TDataSource* Value) {
  if (Link->DataSource()) Link->DataSource()->RemoveFreeNotification(Control);
  Link->SetDataSource(Value);
  if (Value) Value->FreeNotification(Control);
}

// Writes the control's value into its field when the control is left; a refused value
// stays in the control (still marked modified, so posting refuses it again) and the error
// goes on to the application's handler.
template <class C>
void UpdateOnExit(C*, TFieldDataLink* Link) {
  Link->UpdateRecord();
}

// Compares `Text`, ignoring case, with each part between semicolons. For "Yes;Y;1" and "y", the
// first part fails, `start` moves to 4 and "Y" matches. An empty list counts as one empty part, so
// it matches empty text.
bool ValueMatch(const String& Values, const String& Text) {
  size_t start = 0;
  for (;;) {
    size_t semi = Values.find(';', start);
    if (SameText(Values.substr(start, semi == String::npos ? String::npos : semi - start), Text)) return true;
    if (semi == String::npos) return false;
    start = semi + 1;
  }
}

// Without a semicolon `find` gives `npos` and the whole string is returned; "Yes;Y" gives "Yes".
String FirstValue(const String& Values) { return Values.substr(0, Values.find(';')); }

}  // namespace

// ---- TDBEdit ----------------------------------------------------------------------------

DEFINE_CLASS(TDBEdit) {
  Def.Property("DataField", &TDBEdit::DataField, &TDBEdit::SetDataField);
  Def.Property("DataSource", &TDBEdit::DataSource, &TDBEdit::SetDataSource);
  // This is the link's flag, which says whether the user may edit the field at all. The edit's own
  // read-only flag is separate and follows the edit state in `EditingChange`.
  Def.Property("ReadOnly", &TDBEdit::ReadOnly, &TDBEdit::SetReadOnly).Default(false);
  Def.Property("TabOrder", &TDBEdit::TabOrder, &TDBEdit::SetTabOrder).Stored(false);
  Def.Property("Visible", &TDBEdit::Visible, &TDBEdit::SetVisible).Default(true);
  Def.Property("OnChange", &TDBEdit::OnChange, &TDBEdit::SetOnChange);
  Def.Property("OnExit", &TDBEdit::OnExit, &TDBEdit::SetOnExit);
}

TDBEdit::TDBEdit(TComponent* AOwner) : TCustomEdit(AOwner), FDataLink(MakeLink(this)) {
  TCustomEdit::SetReadOnly(true);  // until the dataset is edited
  FDataLink->SetOnDataChange(TNotifyEvent(this, &TDBEdit::DataChange));
  FDataLink->SetOnEditingChange(TNotifyEvent(this, &TDBEdit::EditingChange));
  FDataLink->SetOnUpdateData(TNotifyEvent(this, &TDBEdit::UpdateData));
}

TDBEdit::~TDBEdit() { delete FDataLink; }

void TDBEdit::SetDataSource(TDataSource* Value) { BindSource(FDataLink, this, Value); }

// The source is on its way out, so the link is cleared directly, without `BindSource` and its
// bookkeeping on the old source.
void TDBEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomEdit::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource())
    FDataLink->SetDataSource(nullptr);
}

void TDBEdit::DataChange(TObject*) {
  TField* f = FDataLink->Field();
  // A string field takes no more than its size; the edit says so while typing.
  SetMaxLength(f && f->DataType() == ftString ? f->Size() : 0);
  // With no field, the designer shows the control's name and a running program shows nothing. With
  // one, the editable text appears only while the control has focus and the field can be modified;
  // otherwise the formatted display text is used.
  if (!f)
    SetText(ComponentState().Contains(csDesigning) ? Name() : String());
  else
    SetText(FFocused && FDataLink->CanModify() ? f->Text() : f->DisplayText());
}

void TDBEdit::EditingChange(TObject*) { TCustomEdit::SetReadOnly(!FDataLink->Editing()); }

// Expects a bound field. If `SetText` throws, the edit's text is untouched and can be corrected.
void TDBEdit::UpdateData(TObject*) { FDataLink->Field()->SetText(Text()); }

void TDBEdit::Change() {
  // The link is marked before the inherited handling, so code reached from there already finds the
  // change recorded.
  FDataLink->Modified();
  TCustomEdit::Change();
}

void TDBEdit::KeyDown(Word& Key, TShiftState Shift) {
  TCustomEdit::KeyDown(Key, Shift);
  // Delete and Shift+Insert (paste) change the text without arriving as characters in `KeyPress`,
  // so edit state is requested here.
  if (Key == VK_DELETE || (Key == VK_INSERT && Shift.Contains(ssShift))) FDataLink->Edit();
}

void TDBEdit::KeyPress(char& Key) {
  TCustomEdit::KeyPress(Key);
  // `char` may be signed; byte 0xE9 would then be -23 and fail the `>= 32` test, while as unsigned
  // it is 233.
  auto k = static_cast<unsigned char>(Key);
  // Backspace (8), Ctrl+V (22), Ctrl+X (24) and printable characters change the text, so they need
  // edit state. Ctrl+C (3) is left out, because copying must not start an edit.
  if (k == 8 || k == 22 || k == 24 || k >= 32) {
    FDataLink->Edit();
  } else if (k == 27) {
    // Escape discards what was typed and shows the field's value again; zeroing `Key` marks the
    // key as used.
    FDataLink->Reset();
    SelectAll();
    Key = 0;
  }
}

void TDBEdit::DoEnter() {
  FFocused = true;
  // `FFocused` must already be set, since `DataChange` reads it to pick the editable text. A
  // modified edit is skipped, because reloading would wipe text that has not reached the field
  // yet.
  if (FDataLink->Field() && FDataLink->CanModify() && !FDataLink->IsModified()) DataChange(this);
  TCustomEdit::DoEnter();
}

void TDBEdit::DoExit() {
  // A refused value throws from here, so `FFocused` stays true and the lines below, which would
  // replace the text, do not run.
  UpdateOnExit(this, FDataLink);
  FFocused = false;
  // With focus now marked as gone, this reload switches from the editable text to the display
  // text.
  if (!FDataLink->IsModified()) DataChange(this);
  TCustomEdit::DoExit();
}

// ---- TDBMemo ----------------------------------------------------------------------------

DEFINE_CLASS(TDBMemo) {
  Def.Property("DataField", &TDBMemo::DataField, &TDBMemo::SetDataField);
  Def.Property("DataSource", &TDBMemo::DataSource, &TDBMemo::SetDataSource);
  Def.Property("ReadOnly", &TDBMemo::ReadOnly, &TDBMemo::SetReadOnly).Default(false);
  Def.Property("ScrollBars", &TDBMemo::ScrollBars, &TDBMemo::SetScrollBars).Default(ssNone);
  Def.Property("TabOrder", &TDBMemo::TabOrder, &TDBMemo::SetTabOrder).Stored(false);
  Def.Property("Visible", &TDBMemo::Visible, &TDBMemo::SetVisible).Default(true);
  Def.Property("WordWrap", &TDBMemo::WordWrap, &TDBMemo::SetWordWrap).Default(true);
  Def.Property("OnChange", &TDBMemo::OnChange, &TDBMemo::SetOnChange);
  Def.Property("OnExit", &TDBMemo::OnExit, &TDBMemo::SetOnExit);
}

TDBMemo::TDBMemo(TComponent* AOwner) : TCustomMemo(AOwner), FDataLink(MakeLink(this)) {
  // The memo starts locked; `EditingChange` unlocks it once the dataset is being edited.
  TCustomMemo::SetReadOnly(true);
  FDataLink->SetOnDataChange(TNotifyEvent(this, &TDBMemo::DataChange));
  FDataLink->SetOnEditingChange(TNotifyEvent(this, &TDBMemo::EditingChange));
  FDataLink->SetOnUpdateData(TNotifyEvent(this, &TDBMemo::UpdateData));
}

TDBMemo::~TDBMemo() { delete FDataLink; }

void TDBMemo::SetDataSource(TDataSource* Value) { BindSource(FDataLink, this, Value); }

void TDBMemo::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomMemo::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource())
    FDataLink->SetDataSource(nullptr);
}

void TDBMemo::DataChange(TObject*) {
  TField* f = FDataLink->Field();
  // Blob fields are read with `AsString`, other fields with `Text`. The choice does not depend on
  // focus, so unlike the edit the memo needs no reload on entering or leaving.
  if (!f)
    SetText(ComponentState().Contains(csDesigning) ? Name() : String());
  else
    SetText(f->IsBlob() ? f->AsString() : f->Text());
}

void TDBMemo::EditingChange(TObject*) { TCustomMemo::SetReadOnly(!FDataLink->Editing()); }

// Writes through `SetAsString`, where the edit uses `SetText`. Expects a bound field.
void TDBMemo::UpdateData(TObject*) { FDataLink->Field()->SetAsString(Text()); }

void TDBMemo::Change() {
  FDataLink->Modified();
  TCustomMemo::Change();
}

void TDBMemo::KeyDown(Word& Key, TShiftState Shift) {
  TCustomMemo::KeyDown(Key, Shift);
  if (Key == VK_DELETE || (Key == VK_INSERT && Shift.Contains(ssShift))) FDataLink->Edit();
}

void TDBMemo::KeyPress(char& Key) {
  TCustomMemo::KeyPress(Key);
  auto k = static_cast<unsigned char>(Key);
  // The same keys as in the edit, plus Enter (13), which adds a line break here and so changes the
  // text.
  if (k == 8 || k == 13 || k == 22 || k == 24 || k >= 32) {
    FDataLink->Edit();
  } else if (k == 27) {
    FDataLink->Reset();
    Key = 0;
  }
}

void TDBMemo::DoExit() {
  // An exception from a refused value skips the inherited exit handling.
  UpdateOnExit(this, FDataLink);
  TCustomMemo::DoExit();
}

// ---- TDBCheckBox ------------------------------------------------------------------------

DEFINE_CLASS(TDBCheckBox) {
  Def.Property("Caption", &TDBCheckBox::Caption, &TDBCheckBox::SetCaption);
  Def.Property("DataField", &TDBCheckBox::DataField, &TDBCheckBox::SetDataField);
  Def.Property("DataSource", &TDBCheckBox::DataSource, &TDBCheckBox::SetDataSource);
  Def.Property("ReadOnly", &TDBCheckBox::ReadOnly, &TDBCheckBox::SetReadOnly).Default(false);
  Def.Property("TabOrder", &TDBCheckBox::TabOrder, &TDBCheckBox::SetTabOrder).Stored(false);
  Def.Property("ValueChecked", &TDBCheckBox::FValueCheck, &TDBCheckBox::SetValueChecked);
  Def.Property("ValueUnchecked", &TDBCheckBox::FValueUncheck, &TDBCheckBox::SetValueUnchecked);
  Def.Property("Visible", &TDBCheckBox::Visible, &TDBCheckBox::SetVisible).Default(true);
  Def.Property("OnClick", &TDBCheckBox::OnClick, &TDBCheckBox::SetOnClick);
  Def.Property("OnExit", &TDBCheckBox::OnExit, &TDBCheckBox::SetOnExit);
}

// No editing-change callback is connected, because `Toggle` itself asks for edit state before the
// box changes.
TDBCheckBox::TDBCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner), FDataLink(MakeLink(this)) {
  SetState(cbUnchecked);
  FDataLink->SetOnDataChange(TNotifyEvent(this, &TDBCheckBox::DataChange));
  FDataLink->SetOnUpdateData(TNotifyEvent(this, &TDBCheckBox::UpdateData));
}

TDBCheckBox::~TDBCheckBox() { delete FDataLink; }

void TDBCheckBox::SetDataSource(TDataSource* Value) { BindSource(FDataLink, this, Value); }

void TDBCheckBox::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomCheckBox::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource())
    FDataLink->SetDataSource(nullptr);
}

void TDBCheckBox::SetValueChecked(const String& Value) {
  FValueCheck = Value;
  // The current field text may match differently under the new list, so the state is worked out
  // again. With no field bound this just gives an unchecked box.
  DataChange(this);
}

void TDBCheckBox::SetValueUnchecked(const String& Value) {
  FValueUncheck = Value;
  DataChange(this);
}

// Needs a bound field, which `DataChange` checks first. Null is tested before the type, so an
// empty boolean shows grayed rather than unchecked. For text, the checked list wins if both lists
// contain it, and text in neither is grayed: with "Y;Yes" and "N;No", "maybe" shows grayed.
TCheckBoxState TDBCheckBox::GetFieldState() const {
  TField* f = FDataLink->Field();
  if (f->IsNull()) return cbGrayed;
  if (f->DataType() == ftBoolean) return f->AsBoolean() ? cbChecked : cbUnchecked;
  String text = f->Text();
  if (ValueMatch(FValueCheck, text)) return cbChecked;
  if (ValueMatch(FValueUncheck, text)) return cbUnchecked;
  return cbGrayed;
}

void TDBCheckBox::DataChange(TObject*) { SetState(FDataLink->Field() ? GetFieldState() : cbUnchecked); }

void TDBCheckBox::UpdateData(TObject*) {
  TField* f = FDataLink->Field();
  // Grayed is written as null, which `GetFieldState` reads back as grayed. Otherwise the first
  // alternative is stored, so with "Y;Yes" a checked box writes "Y" even if the field held "Yes"
  // before.
  if (State() == cbGrayed)
    f->Clear();
  else if (f->DataType() == ftBoolean)
    f->SetAsBoolean(Checked());
  else
    f->SetText(FirstValue(Checked() ? FValueCheck : FValueUncheck));
}

void TDBCheckBox::Toggle() {
  // The box flips only if edit state is granted; a refusal leaves it showing the field's value.
  // `Modified` follows the flip, so the link learns of a change that has been made.
  if (FDataLink->Edit()) {
    TCustomCheckBox::Toggle();
    FDataLink->Modified();
  }
}

void TDBCheckBox::KeyPress(char& Key) {
  TCustomCheckBox::KeyPress(Key);
  if (Key == 27) {
    FDataLink->Reset();
    Key = 0;
  }
}

void TDBCheckBox::DoExit() {
  UpdateOnExit(this, FDataLink);
  TCustomCheckBox::DoExit();
}

// ---- TDBImage ---------------------------------------------------------------------------

DEFINE_CLASS(TDBImage) {
  Def.Property("BorderStyle", &TDBImage::BorderStyle, &TDBImage::SetBorderStyle).Default(bsSingle);
  Def.Property("Center", &TDBImage::Center, &TDBImage::SetCenter).Default(true);
  Def.Property("DataField", &TDBImage::DataField, &TDBImage::SetDataField);
  Def.Property("DataSource", &TDBImage::DataSource, &TDBImage::SetDataSource);
  Def.Property("QuickDraw", &TDBImage::FQuickDraw, &TDBImage::SetQuickDraw).Default(true);
  Def.Property("ReadOnly", &TDBImage::ReadOnly, &TDBImage::SetReadOnly).Default(false);
  Def.Property("Stretch", &TDBImage::Stretch, &TDBImage::SetStretch).Default(false);
  Def.Property("TabOrder", &TDBImage::TabOrder, &TDBImage::SetTabOrder).Stored(false);
  Def.Property("Visible", &TDBImage::Visible, &TDBImage::SetVisible).Default(true);
  Def.Property("OnClick", &TDBImage::OnClick, &TDBImage::SetOnClick);
  Def.Property("OnDblClick", &TDBImage::OnDblClick, &TDBImage::SetOnDblClick);
  Def.Property("OnMouseDown", &TDBImage::OnMouseDown, &TDBImage::SetOnMouseDown);
  Def.Property("OnMouseMove", &TDBImage::OnMouseMove, &TDBImage::SetOnMouseMove);
  Def.Property("OnMouseUp", &TDBImage::OnMouseUp, &TDBImage::SetOnMouseUp);
}

TDBImage::TDBImage(TComponent* AOwner) : TCustomImage(AOwner), FDataLink(MakeLink(this)) {
  // These two settings repeat the defaults registered above for `BorderStyle` and `Center`; keep
  // the pairs in step.
  SetBorderStyle(bsSingle);
  SetCenter(true);
  Picture()->SetOnChange(TNotifyEvent(this, &TDBImage::PictureChanged));
  FDataLink->SetOnDataChange(TNotifyEvent(this, &TDBImage::DataChange));
  FDataLink->SetOnUpdateData(TNotifyEvent(this, &TDBImage::UpdateData));
}

TDBImage::~TDBImage() {
  // The picture belongs to the base class and outlives the link, so its callback is cut before the
  // link it uses is deleted.
  Picture()->SetOnChange(nullptr);
  delete FDataLink;
}

void TDBImage::SetDataSource(TDataSource* Value) { BindSource(FDataLink, this, Value); }

void TDBImage::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomImage::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource())
    FDataLink->SetDataSource(nullptr);
}

void TDBImage::LoadPicture() {
  TField* f = FDataLink->Field();
  // Assigning the picture fires `PictureChanged`. The flag lets that handler tell a load from the
  // field apart from a change by the user or program, which would otherwise put the dataset into
  // edit state on every move.
  FLoading = true;
  try {
    if (f && f->IsBlob())
      Picture()->Assign(f);
    else
      Picture()->SetGraphic(nullptr);
  } catch (const EInvalidGraphic&) {
    // Data that is no picture shows as an empty picture rather than an error on every move.
    Picture()->SetGraphic(nullptr);
  }
  FLoading = false;
  Invalidate();
}

void TDBImage::DataChange(TObject*) { LoadPicture(); }

void TDBImage::PictureChanged(TObject*) {
  Invalidate();
  if (FLoading) return;
  // Reached only for changes that did not come from the field. The picture has already changed by
  // now, so if edit state is refused the link is simply not marked.
  if (FDataLink->Edit()) FDataLink->Modified();
}

// The reverse of the `Assign` in `LoadPicture`. Expects a bound field.
void TDBImage::UpdateData(TObject*) { FDataLink->Field()->Assign(Picture()); }

void TDBImage::KeyPress(char& Key) {
  TCustomImage::KeyPress(Key);
  if (Key == 27) {
    FDataLink->Reset();
    Key = 0;
  }
}

void TDBImage::DoExit() {
  UpdateOnExit(this, FDataLink);
  TCustomImage::DoExit();
}

// ---- TDBNavigator -----------------------------------------------------------------------

DEFINE_CLASS(TNavDataLink) {}

void TNavDataLink::ActiveChanged() {
  if (FNavigator) FNavigator->ActiveChanged();
}
// Reports of changed data, including moves to another record, only need the buttons that depend on
// position, so they go to `DataChanged`.
void TNavDataLink::DataSetChanged() {
  if (FNavigator) FNavigator->DataChanged();
}
void TNavDataLink::EditingChanged() {
  if (FNavigator) FNavigator->EditingChanged();
}

DEFINE_CLASS(TDBNavigator) {
  Def.Property("Align", &TDBNavigator::Align, &TDBNavigator::SetAlign).Default(alNone);
  Def.Property("ConfirmDelete", &TDBNavigator::FConfirmDelete, &TDBNavigator::SetConfirmDelete).Default(true);
  Def.Property("DataSource", &TDBNavigator::DataSource, &TDBNavigator::SetDataSource);
  Def.Property("Enabled", &TDBNavigator::Enabled, &TDBNavigator::SetEnabled).Default(true);
  Def.Property("ShowHint", &TDBNavigator::ShowHint, &TDBNavigator::SetShowHint).Default(false);
  Def.Property("TabOrder", &TDBNavigator::TabOrder, &TDBNavigator::SetTabOrder).Stored(false);
  Def.Property("VisibleButtons", &TDBNavigator::FVisibleButtons, &TDBNavigator::SetVisibleButtons)
      .Default(
          TButtonSet{nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh});
  Def.Property("Visible", &TDBNavigator::Visible, &TDBNavigator::SetVisible).Default(true);
  Def.Property("BeforeAction", &TDBNavigator::FBeforeAction, &TDBNavigator::SetBeforeAction);
  Def.Property("OnClick", &TDBNavigator::FOnNavClick, &TDBNavigator::SetOnClick);
}

TDBNavigator::TDBNavigator(TComponent* AOwner) : TCustomPanel(AOwner), FDataLink(new TNavDataLink(this)) {
  // Both tables are indexed by `TNavigateBtn`, so their order must follow the enum: entry 5 is
  // `nbDelete`, with the minus sign and "Delete record".
  static const char* const kGlyphs[10] = {"|\u25C0", "\u25C0", "\u25B6", "\u25B6|", "+",
                                          "\u2212",  "\u25B2", "\u2713", "\u2717",  "\u21BB"};
  static const char* const kHints[10] = {"First record",  "Prior record",  "Next record", "Last record",
                                         "Insert record", "Delete record", "Edit record", "Post edit",
                                         "Cancel edit",   "Refresh data"};
  SetBevelOuter(bvNone);
  SetCaption("");
  for (int i = 0; i < 10; ++i) {
    auto* b = new TButton(this);
    b->SetParent(this);
    b->SetCaption(kGlyphs[i]);
    b->SetHint(kHints[i]);
    b->SetTabStop(false);
    // Buttons start disabled and are enabled once the link reports an active dataset.
    b->SetEnabled(false);
    b->SetOnClick(TNotifyEvent(this, &TDBNavigator::ButtonClicked));
    FButtons[i] = b;
  }
  // Sizing comes after the buttons exist, so the layout can place them: 240 over ten buttons gives
  // 24 each.
  SetBounds(0, 0, 240, 25);
}

TDBNavigator::~TDBNavigator() { delete FDataLink; }

void TDBNavigator::SetDataSource(TDataSource* Value) {
  if (FDataLink->DataSource()) FDataLink->DataSource()->RemoveFreeNotification(this);
  FDataLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
  // Covers a null or closed source, where the buttons must be switched off even if the link's
  // active state did not change.
  if (!FDataLink->Active()) ActiveChanged();
}

void TDBNavigator::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomPanel::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource())
    FDataLink->SetDataSource(nullptr);
}

void TDBNavigator::SetVisibleButtons(TButtonSet Value) {
  FVisibleButtons = Value;
  LayoutButtons();
}

void TDBNavigator::BoundsChanged() {
  TCustomPanel::BoundsChanged();
  LayoutButtons();
}

void TDBNavigator::LayoutButtons() {
  int count = 0;
  for (int i = 0; i < 10; ++i)
    if (FButtons[i] && FVisibleButtons.Contains(TNavigateBtn(i))) ++count;
  if (count == 0) return;
  // The pixels left by the division go one each to the leftmost shown buttons, so the row fills
  // the width exactly. With 240 and seven buttons, `w` is 34 and `extra` is 2: two buttons get 35
  // and five get 34.
  int w = Width() / count, extra = Width() % count, x = 0;
  for (int i = 0; i < 10; ++i) {
    if (!FButtons[i]) continue;
    bool shown = FVisibleButtons.Contains(TNavigateBtn(i));
    FButtons[i]->SetVisible(shown);
    if (!shown) continue;
    // `extra` runs on below zero after the spare pixels are used up, and each later button then
    // gets plain `w`.
    int bw = w + (extra-- > 0 ? 1 : 0);
    FButtons[i]->SetBounds(x, 0, bw, Height());
    x += bw;
  }
}

void TDBNavigator::SetEnabled(bool Value) {
  // The base must store the new value first, because `ActiveChanged` reads `Enabled()`.
  TCustomPanel::SetEnabled(Value);
  ActiveChanged();
}

void TDBNavigator::ActiveChanged() {
  if (!Enabled() || !FDataLink->Active()) {
    for (TButton* b : FButtons)
      if (b) b->SetEnabled(false);
    return;
  }
  DataChanged();
  EditingChanged();
}

void TDBNavigator::DataChanged() {
  bool active = Enabled() && FDataLink->Active();
  TDataSet* ds = FDataLink->DataSet();
  // `ds` is used only behind the `active` test, since it may be null when the link is inactive.
  bool up = active && !ds->Bof();
  bool down = active && !ds->Eof();
  FButtons[nbFirst]->SetEnabled(up);
  FButtons[nbPrior]->SetEnabled(up);
  FButtons[nbNext]->SetEnabled(down);
  FButtons[nbLast]->SetEnabled(down);
  // `Bof` and `Eof` both true is how an empty dataset shows, and then there is nothing to delete.
  FButtons[nbDelete]->SetEnabled(active && ds->CanModify() && !(ds->Bof() && ds->Eof()));
}

void TDBNavigator::EditingChanged() {
  bool active = Enabled() && FDataLink->Active();
  bool canModify = active && FDataLink->DataSet()->CanModify();
  // Insert stays available during an edit, while Edit is offered only outside one and Post and
  // Cancel only inside one. Refresh needs no right to modify.
  FButtons[nbInsert]->SetEnabled(canModify);
  FButtons[nbEdit]->SetEnabled(canModify && !FDataLink->Editing());
  FButtons[nbPost]->SetEnabled(canModify && FDataLink->Editing());
  FButtons[nbCancel]->SetEnabled(canModify && FDataLink->Editing());
  FButtons[nbRefresh]->SetEnabled(active);
}

void TDBNavigator::ButtonClicked(TObject* Sender) {
  for (int i = 0; i < 10; ++i)
    if (FButtons[i] == Sender) BtnClick(TNavigateBtn(i));
}

void TDBNavigator::BtnClick(TNavigateBtn Index) {
  TDataSource* source = FDataLink->DataSource();
  if (source && source->State() != dsInactive) {
    // A handler that aborts does so by exception, which skips both the action and `OnClick`.
    if (FBeforeAction) FBeforeAction(this, Index);
    TDataSet* ds = source->DataSet();
    switch (Index) {
      case nbFirst: ds->First(); break;
      case nbPrior: ds->Prior(); break;
      case nbNext: ds->Next(); break;
      case nbLast: ds->Last(); break;
      case nbInsert: ds->Insert(); break;
      case nbEdit: ds->Edit(); break;
      case nbPost: ds->Post(); break;
      case nbCancel: ds->Cancel(); break;
      case nbRefresh: ds->Refresh(); break;
      case nbDelete:
        // Asks only if confirmation is on and an `Application` exists; without one the record is
        // deleted unasked. Any answer but Cancel goes ahead.
        if (!FConfirmDelete || !Application ||
            Application->MessageBox("Delete record?", "Confirm", MB_OKCANCEL) != IDCANCEL)
          ds->Delete();
        break;
    }
  }
  // Runs even if the source was inactive or the delete was declined, so a handler cannot take the
  // call as proof that the action happened. An exception from the action prevents it.
  if (FOnNavClick) FOnNavClick(this, Index);
}
