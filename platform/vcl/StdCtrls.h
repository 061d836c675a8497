// The standard controls: list box and text controls (in their own headers), label, push
// button, check box and the drop-down list combo box.
#pragma once
#include "vcl/Controls.h"
#include "vcl/Edit.h"
#include "vcl/ListBox.h"

DECLARE_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter)
DECLARE_ENUM(TTextLayout, tlTop, tlCenter, tlBottom)
DECLARE_ENUM(TCheckBoxState, cbUnchecked, cbChecked, cbGrayed)
DECLARE_ENUM(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)

// ---- TLabel -------------------------------------------------------------------------------
// Text on its parent's window; an ampersand underlines the next character.
class TLabel : public TGraphicControl {
  DECLARE_CLASS(TLabel, TGraphicControl)
public:
  explicit TLabel(TComponent* AOwner);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout Value);
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool Value);

protected:
  void Paint() override;
  void SetText(const String& Value) override;
  void FontChanged() override;
  void Loaded() override;

private:
  void AdjustBounds();
  UINT DrawFlags() const;
  bool FAutoSize = true;
  TAlignment FAlignment = taLeftJustify;
  bool FWordWrap = false;
  bool FTransparent = false;
  TTextLayout FLayout = tlTop;
  bool FShowAccelChar = true;
};

// ---- TButton ------------------------------------------------------------------------------
// A push button; Default buttons answer Return, Cancel buttons Escape; a ModalResult ends a
// modal form.
class TButton : public TWinControl {
  DECLARE_CLASS(TButton, TWinControl)
public:
  explicit TButton(TComponent* AOwner);
  ~TButton() override;
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value);
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  void Click() override;
  void DefaultHandler(TMessage& Message) override;
  void SetParent(TWinControl* AParent) override;

protected:
  void PaintWindow(HDC DC) override;

private:
  bool FDefault = false;
  bool FCancel = false;
  bool FPressed = false;
  TModalResult FModalResult = 0;
};

// ---- TCheckBox ----------------------------------------------------------------------------
// A box with a caption: a click or Space goes from unchecked to checked (to grayed first
// with AllowGrayed) and back.
class TCustomCheckBox : public TWinControl {
  DECLARE_CLASS(TCustomCheckBox, TWinControl)
public:
  explicit TCustomCheckBox(TComponent* AOwner);
  TCheckBoxState State() const { return FState; }
  void SetState(TCheckBoxState Value);
  bool Checked() const { return FState == cbChecked; }
  void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  void DefaultHandler(TMessage& Message) override;

protected:
  // The next state after a click; then Click (OnClick).
  virtual void Toggle();
  void PaintWindow(HDC DC) override;
  LRESULT DialogCode() const override { return DLGC_WANTCHARS; }

private:
  TCheckBoxState FState = cbUnchecked;
  bool FAllowGrayed = false;
  TAlignment FAlignment = taRightJustify;
  bool FPressed = false;
};

class TCheckBox : public TCustomCheckBox {
  DECLARE_CLASS(TCheckBox, TCustomCheckBox)
public:
  explicit TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}
};

// ---- TComboBox ----------------------------------------------------------------------------
// A drop-down list (csDropDownList): the selected item in a box, the list in a pop-up window
// that a press on the box or Alt+Down opens; picking an item fires OnChange.
class TComboBox;
class TComboList;

class TComboBox : public TWinControl {
  DECLARE_CLASS(TComboBox, TWinControl)
public:
  explicit TComboBox(TComponent* AOwner);
  ~TComboBox() override;
  TStrings* Items() const { return FItems; }
  void SetItems(TStrings* Value);
  Integer ItemIndex() const { return FItemIndex; }
  void SetItemIndex(Integer Value);
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle Value) {
    FStyle = Value;
    Invalidate();
  }
  Integer ItemHeight() const { return FItemHeight; }
  void SetItemHeight(Integer Value) {
    if (Value > 0) FItemHeight = Value;
  }
  Integer DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(Integer Value) { FDropDownCount = Value > 0 ? Value : 1; }
  bool DroppedDown() const { return FList != nullptr; }
  void SetDroppedDown(bool Value);
  // The list window while it is open (for tests and scripted runs), else nullptr.
  TWinControl* DropDownList() const;
  TNotifyEvent OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent V) { FOnChange = V; }
  TNotifyEvent OnDropDown() const { return FOnDropDown; }
  void SetOnDropDown(TNotifyEvent V) { FOnDropDown = V; }
  void DefaultHandler(TMessage& Message) override;
  TRect NonClientInset() const override { return TRect(2, 2, 2, 2); }

protected:
  virtual void Change();
  void PaintWindow(HDC DC) override;
  void PaintNonClient(HDC WindowDC) override;
  LRESULT DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
  String GetText() const override;

private:
  friend class TComboList;
  void Pick(Integer Index);
  void CloseUp();
  TStrings* FItems;
  Integer FItemIndex = -1;
  TComboBoxStyle FStyle = csDropDown;
  Integer FItemHeight = 13;
  Integer FDropDownCount = 8;
  TComboList* FList = nullptr;
  TNotifyEvent FOnChange;
  TNotifyEvent FOnDropDown;
};
