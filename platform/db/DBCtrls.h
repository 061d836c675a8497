// Data-aware controls: an edit, a memo, a check box and a picture that show one field of the
// current record and write it back, and the navigator that moves through a dataset.
//
// Bound controls follow one pattern: typing (or a click) asks the data link to put the
// dataset into edit state; the control's value goes into the field when the control is
// left or the record is posted; a value the field cannot take raises the field's error,
// which the message loop reports through the application's handler, and the control keeps
// its text (a post refuses it again until it is corrected).
#pragma once
#include "db/DataSource.h"
#include "vcl/Edit.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

class TDBEdit : public TCustomEdit {
  DECLARE_CLASS(TDBEdit, TCustomEdit)
public:
  explicit TDBEdit(TComponent* AOwner);
  ~TDBEdit() override;
  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* Value);
  const String& DataField() const { return FDataLink->FieldName(); }
  void SetDataField(const String& Value) { FDataLink->SetFieldName(Value); }
  bool ReadOnly() const { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
  TField* Field() const { return FDataLink->Field(); }
  TFieldDataLink* DataLink() const { return FDataLink; }

protected:
  void Change() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void DoEnter() override;
  void DoExit() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void DataChange(TObject* Sender);
  void EditingChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  TFieldDataLink* FDataLink;
  bool FFocused = false;
};

class TDBMemo : public TCustomMemo {
  DECLARE_CLASS(TDBMemo, TCustomMemo)
public:
  explicit TDBMemo(TComponent* AOwner);
  ~TDBMemo() override;
  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* Value);
  const String& DataField() const { return FDataLink->FieldName(); }
  void SetDataField(const String& Value) { FDataLink->SetFieldName(Value); }
  bool ReadOnly() const { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
  TField* Field() const { return FDataLink->Field(); }
  TFieldDataLink* DataLink() const { return FDataLink; }

protected:
  void Change() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void DoExit() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void DataChange(TObject* Sender);
  void EditingChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  TFieldDataLink* FDataLink;
};

// Checked when the field is True (a boolean field) or its text matches ValueChecked; a
// field without a value shows grayed. Values may list alternatives separated by ';'; the
// first one is written.
class TDBCheckBox : public TCustomCheckBox {
  DECLARE_CLASS(TDBCheckBox, TCustomCheckBox)
public:
  explicit TDBCheckBox(TComponent* AOwner);
  ~TDBCheckBox() override;
  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* Value);
  const String& DataField() const { return FDataLink->FieldName(); }
  void SetDataField(const String& Value) { FDataLink->SetFieldName(Value); }
  bool ReadOnly() const { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
  TField* Field() const { return FDataLink->Field(); }
  const String& ValueChecked() const { return FValueCheck; }
  void SetValueChecked(const String& Value);
  const String& ValueUnchecked() const { return FValueUncheck; }
  void SetValueUnchecked(const String& Value);

protected:
  void Toggle() override;
  void KeyPress(char& Key) override;
  void DoExit() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TCheckBoxState GetFieldState() const;
  void DataChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  TFieldDataLink* FDataLink;
  String FValueCheck = "True";
  String FValueUncheck = "False";
};

// Shows a blob or graphic field as a picture (a BMP); data that is no picture shows empty.
class TDBImage : public TCustomImage {
  DECLARE_CLASS(TDBImage, TCustomImage)
public:
  explicit TDBImage(TComponent* AOwner);
  ~TDBImage() override;
  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* Value);
  const String& DataField() const { return FDataLink->FieldName(); }
  void SetDataField(const String& Value) { FDataLink->SetFieldName(Value); }
  bool ReadOnly() const { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
  TField* Field() const { return FDataLink->Field(); }
  // Drawing with the picture's own palette; pictures here are true colour, so it only
  // records the choice.
  bool QuickDraw() const { return FQuickDraw; }
  void SetQuickDraw(bool Value) { FQuickDraw = Value; }
  // Loads the field's picture again.
  void LoadPicture();

protected:
  void KeyPress(char& Key) override;
  void DoExit() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void DataChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  void PictureChanged(TObject* Sender);
  TFieldDataLink* FDataLink;
  bool FQuickDraw = true;
  bool FLoading = false;
};

DECLARE_ENUM(TNavigateBtn, nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel,
             nbRefresh)
using TButtonSet = TSetOf<TNavigateBtn>;
using TNavClick = TMethodPtr<void(TObject* Sender, TNavigateBtn Button)>;

class TDBNavigator;

class TNavDataLink : public TDataLink {
  DECLARE_CLASS(TNavDataLink, TDataLink)
public:
  explicit TNavDataLink(TDBNavigator* Navigator) : FNavigator(Navigator) {}
  ~TNavDataLink() override { FNavigator = nullptr; }

protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void EditingChanged() override;

private:
  TDBNavigator* FNavigator;
};

// Ten buttons (first, prior, next, last, insert, delete, edit, post, cancel, refresh) whose
// enabled states follow the dataset; delete asks "Delete record?" first unless
// ConfirmDelete is off.
class TDBNavigator : public TCustomPanel {
  DECLARE_CLASS(TDBNavigator, TCustomPanel)
public:
  explicit TDBNavigator(TComponent* AOwner);
  ~TDBNavigator() override;
  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* Value);
  TButtonSet VisibleButtons() const { return FVisibleButtons; }
  void SetVisibleButtons(TButtonSet Value);
  bool ConfirmDelete() const { return FConfirmDelete; }
  void SetConfirmDelete(bool Value) { FConfirmDelete = Value; }
  TButton* Buttons(TNavigateBtn Index) const { return FButtons[Index]; }
  // What a press of the button does.
  void BtnClick(TNavigateBtn Index);
  void SetEnabled(bool Value) override;

  TNavClick OnClick() const { return FOnNavClick; }
  void SetOnClick(TNavClick Value) { FOnNavClick = Value; }
  // Before the button's action; a handler may Abort it.
  TNavClick BeforeAction() const { return FBeforeAction; }
  void SetBeforeAction(TNavClick Value) { FBeforeAction = Value; }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void BoundsChanged() override;

private:
  friend class TNavDataLink;
  void ActiveChanged();
  void DataChanged();
  void EditingChanged();
  void ButtonClicked(TObject* Sender);
  void LayoutButtons();
  TNavDataLink* FDataLink;
  TButton* FButtons[10] = {};
  TButtonSet FVisibleButtons{nbFirst,  nbPrior, nbNext, nbLast,   nbInsert,
                             nbDelete, nbEdit,  nbPost, nbCancel, nbRefresh};
  bool FConfirmDelete = true;
  TNavClick FOnNavClick;
  TNavClick FBeforeAction;
};
