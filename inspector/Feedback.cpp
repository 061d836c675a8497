// Editing feedback and item notification: OnEditChange judges a text (painting asks about
// every row, an open single-line or memo editor about every change of its text) and
// OnItemNotify reports presses and double clicks on an open picture editor.
#include "db/DBCtrls.h"
#include "inspector/RowKinds.h"
#include "inspector/Rowscope.h"

void TXelRowscope::EditChanged(TField* Field, String CurrentText, bool& AllowEdit, bool& Error) {
  if (FOnEditChange) FOnEditChange(this, Field, CurrentText, AllowEdit, Error);
}

// The change hook of the single-line and memo editors, and the judging of the single-line
// editor's text when it opens. A refusal reaches the caller only as the silent abort.
void TBaseInspectorControl::DBEditOnchange(TObject* Sender) {
  (void)Sender;
  bool AllowEdit = true;
  bool Error = false;
  Firemessage(AllowEdit, Error);
}

// The editor goes out of sight when it loses the focus; it stays alive and bound.
void TBaseInspectorControl::DBEditOnExit(TObject* Sender) {
  (void)Sender;
  FControl->Hide();
}

// ---- judging per kind -------------------------------------------------------------------
// The colours are read at the moment of colouring, so a changed EditColor or ErrorColor
// reaches an open editor at its next judging.

void TBaseInspectorControl::Firemessage(bool& AllowEdit, bool& Error) {
  FInspector->EditChanged(FField, FControl->Text(), AllowEdit, Error);
  if (!AllowEdit) Abort();
  FControl->SetColor(Error ? FInspector->FErrorColor : FInspector->FEditColor);
}

void TMemoInspectorControl::Firemessage(bool& AllowEdit, bool& Error) {
  FInspector->EditChanged(FField, FControl->Text(), AllowEdit, Error);
  if (!AllowEdit) Abort();
  FControl->SetColor(Error ? FInspector->FErrorColor : FInspector->FEditColor);
}

// The check box's value text, a greyed box counting as checked; a refusal is not looked at.
void TBoolInspectorControl::Firemessage(bool& AllowEdit, bool& Error) {
  auto* Box = As<TDBCheckBox>(FControl);
  const String Text = Box->State() == cbUnchecked ? Box->ValueUnchecked() : Box->ValueChecked();
  FInspector->EditChanged(FField, Text, AllowEdit, Error);
  FControl->SetColor(Error ? FInspector->FErrorColor : FInspector->FEditColor);
}

// A picture has no text to judge.
void TPictureInspectorControl::Firemessage(bool& AllowEdit, bool& Error) {
  (void)AllowEdit;
  (void)Error;
}

// ---- item notification ------------------------------------------------------------------

// The mouse-down hook of the image editor. The event type has no value for a single press
// of the middle button, so such a press is not reported; its double click is.
void TBaseInspectorControl::DBMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X,
                                        Integer Y) {
  (void)Sender;
  bool Known = true;
  TRowscopeItemEvent Event = rscleftmouse;
  if (Button == mbLeft)
    Event = rscleftmouse;
  else if (Button == mbRight)
    Event = rscrightmouse;
  else
    Known = false;
  if (Shift.Contains(ssDouble)) {
    Event = RSCDblClick;
    Known = true;
  }
  if (!Known) return;
  const TPoint P = FControl->ClientToScreen(TPoint(X, Y));
  if (FInspector->FOnItemNotify) FInspector->FOnItemNotify(FInspector, FField, Event, P.X, P.Y);
}

void TBaseInspectorControl::dbdblclick(TObject* Sender) {
  (void)Sender;
  if (FInspector->FOnItemNotify) FInspector->FOnItemNotify(FInspector, FField, RSCDblClick, 0, 0);
}
