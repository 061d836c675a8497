// Label, push button, check box and the drop-down list combo box.
#include "vcl/StdCtrls.h"

#include <algorithm>

#include "vcl/Forms.h"
#include "vcl/PopupWindow.h"
#include "vcl/gfx/Painter.h"

// ---- TLabel -------------------------------------------------------------------------------

DEFINE_CLASS(TLabel) {
  // A value equal to its declared default need not be written to a form, so each default here has
  // to match what a new label holds. AutoSize, for example, defaults to true here and FAutoSize
  // starts as true; changing one without the other would alter forms when they are read back.
  Def.Property("Align", &TLabel::Align, &TLabel::SetAlign).Default(alNone);
  Def.Property("Alignment", &TLabel::Alignment, &TLabel::SetAlignment).Default(taLeftJustify);
  Def.Property("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize).Default(true);
  Def.Property("Caption", &TLabel::Caption, &TLabel::SetCaption);
  Def.Property("Color", &TLabel::Color, &TLabel::SetColor).Type(TypeInfo_TColor()).Stored(&TLabel::IsColorStored);
  Def.Property("Enabled", &TLabel::Enabled, &TLabel::SetEnabled).Default(true);
  Def.Property("Font", &TLabel::Font, &TLabel::SetFont).Stored(&TLabel::IsFontStored);
  Def.Property("Layout", &TLabel::Layout, &TLabel::SetLayout).Default(tlTop);
  Def.Property("ParentColor", &TLabel::ParentColor, &TLabel::SetParentColor).Default(true);
  Def.Property("ParentFont", &TLabel::ParentFont, &TLabel::SetParentFont).Default(true);
  Def.Property("ShowAccelChar", &TLabel::ShowAccelChar, &TLabel::SetShowAccelChar).Default(true);
  Def.Property("Transparent", &TLabel::Transparent, &TLabel::SetTransparent).Default(false);
  Def.Property("Visible", &TLabel::Visible, &TLabel::SetVisible).Default(true);
  Def.Property("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap).Default(false);
  Def.Property("OnClick", &TLabel::OnClick, &TLabel::SetOnClick);
}

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 65;
  FHeight = 17;
  SetParentColor(true);
}

// Both the measuring in AdjustBounds and the drawing in Paint take their flags from here, so the
// measured size matches the wrapping and ampersand handling of the drawn text.
UINT TLabel::DrawFlags() const {
  UINT f = FAlignment == taCenter ? DT_CENTER : FAlignment == taRightJustify ? DT_RIGHT : DT_LEFT;
  if (FWordWrap) f |= DT_WORDBREAK;
  if (!FShowAccelChar) f |= DT_NOPREFIX;
  return f;
}

void TLabel::AdjustBounds() {
  // While a form loads, the caption, font and wrapping arrive one by one; Loaded measures once
  // when they are all in place.
  if (!FAutoSize || ComponentState().Contains(csLoading)) return;
  TControlCanvas probe(nullptr);
  probe.Font()->Assign(Font());
  // DT_CALCRECT keeps the given width and extends the bottom when DT_WORDBREAK is set; otherwise
  // it widens the rectangle to the text. So a wrapping label keeps its width and changes in
  // height, and any other label takes both sizes from the text.
  RECT r{0, 0, FWordWrap ? Width() : 0, 0};
  String text = Caption();
  // An empty caption is measured as one space, so the label keeps the height of a text line
  // instead of collapsing to nothing.
  if (text.empty()) text.push_back(0x20);
  DrawTextA(probe.Handle(), text.c_str(), -1, &r, DrawFlags() | DT_CALCRECT);
  probe.FreeOwnHandle();
  SetBounds(Left(), Top(), FWordWrap ? Width() : r.right, r.bottom);
}

void TLabel::SetAutoSize(bool Value) {
  FAutoSize = Value;
  AdjustBounds();
}
void TLabel::SetAlignment(TAlignment Value) {
  // Alignment moves the text inside the bounds without changing its measured size, so a repaint is
  // enough here, as it is for SetLayout.
  FAlignment = Value;
  Invalidate();
}
void TLabel::SetWordWrap(bool Value) {
  FWordWrap = Value;
  AdjustBounds();
  Invalidate();
}
void TLabel::SetTransparent(bool Value) {
  FTransparent = Value;
  Invalidate();
}
void TLabel::SetLayout(TTextLayout Value) {
  FLayout = Value;
  Invalidate();
}
void TLabel::SetShowAccelChar(bool Value) {
  FShowAccelChar = Value;
  AdjustBounds();
  Invalidate();
}
void TLabel::SetText(const String& Value) {
  // The inherited call comes first because AdjustBounds reads the text back through Caption.
  TGraphicControl::SetText(Value);
  AdjustBounds();
}
void TLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
}
void TLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustBounds();
}

void TLabel::Paint() {
  TCanvas* c = Canvas();
  if (!FTransparent) {
    c->Brush()->SetColor(Color());
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(TRect(0, 0, Width(), Height()));
  }
  c->Font()->Assign(Font());
  // Graying follows the Assign, which would otherwise put the label's own colour back. It touches
  // the canvas font, so the label's Font keeps its colour for when it is enabled again.
  if (!Enabled()) c->Font()->SetColor(clGrayText);
  HDC dc = c->Handle();
  SetBkMode(dc, TRANSPARENT);
  RECT r{0, 0, Width(), Height()};
  // DrawText centres or bottom-aligns vertically for single lines alone, so text that may wrap is
  // measured first and its top edge moved. With a height of 40 and text 16 high, the top becomes
  // 12 for tlCenter and 24 for tlBottom.
  if (FLayout != tlTop) {
    RECT calc = r;
    DrawTextA(dc, Caption().c_str(), -1, &calc, DrawFlags() | DT_CALCRECT);
    const int h = calc.bottom - calc.top;
    r.top = FLayout == tlCenter ? (Height() - h) / 2 : Height() - h;
  }
  DrawTextA(dc, Caption().c_str(), -1, &r, DrawFlags());
}

// ---- TButton ------------------------------------------------------------------------------

DEFINE_CLASS(TButton) {
  Def.Property("Caption", &TButton::Caption, &TButton::SetCaption);
  Def.Property("Cancel", &TButton::Cancel, &TButton::SetCancel).Default(false);
  Def.Property("Default", &TButton::Default, &TButton::SetDefault).Default(false);
  Def.Property("Enabled", &TButton::Enabled, &TButton::SetEnabled).Default(true);
  Def.Property("Font", &TButton::Font, &TButton::SetFont).Stored(&TButton::IsFontStored);
  Def.Property("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).Default(0);
  Def.Property("ParentFont", &TButton::ParentFont, &TButton::SetParentFont).Default(true);
  Def.Property("TabOrder", &TButton::TabOrder, &TButton::SetTabOrder).Default(-1);
  Def.Property("TabStop", &TButton::TabStop, &TButton::SetTabStop).Default(true);
  Def.Property("Visible", &TButton::Visible, &TButton::SetVisible).Default(true);
  Def.Property("OnClick", &TButton::OnClick, &TButton::SetOnClick);
}

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 75;
  FHeight = 25;
  FTabStop = true;
  SetColor(clBtnFace);
}

TButton::~TButton() {
  // The form is told to drop the button from both roles while the parent link can still be
  // followed, so that it is not left referring to a destroyed control.
  if (TCustomForm* f = GetParentForm(this)) {
    f->SetDefaultButton(this, false);
    f->SetCancelButton(this, false);
  }
}

void TButton::SetDefault(bool Value) {
  // The flag is kept even when there is no parent form yet; SetParent passes it on once the button
  // gets one.
  FDefault = Value;
  if (TCustomForm* f = GetParentForm(this)) f->SetDefaultButton(this, Value);
  Invalidate();
}

void TButton::SetCancel(bool Value) {
  FCancel = Value;
  if (TCustomForm* f = GetParentForm(this)) f->SetCancelButton(this, Value);
}

void TButton::SetParent(TWinControl* AParent) {
  // GetParentForm follows the current parent, so the old form has to be told before the inherited
  // SetParent changes it. FDefault and FCancel stay as they are and are registered with the new
  // form afterwards.
  if (TCustomForm* f = GetParentForm(this)) {
    f->SetDefaultButton(this, false);
    f->SetCancelButton(this, false);
  }
  TWinControl::SetParent(AParent);
  if (TCustomForm* f = GetParentForm(this)) {
    if (FDefault) f->SetDefaultButton(this, true);
    if (FCancel) f->SetCancelButton(this, true);
  }
}

void TButton::Click() {
  // The form gets its result before the inherited Click runs, so a result set from there comes
  // later and replaces this one. With mrNone the form is left alone.
  if (FModalResult != mrNone)
    if (TCustomForm* f = GetParentForm(this)) f->SetModalResult(FModalResult);
  TWinControl::Click();
}

void TButton::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    // Windows sends a double-click message in place of the second press, so it has to push the
    // button down as well. The mouse cases just track the pressed look; no Click is called from
    // them, whereas Space calls it directly.
    case WM_LBUTTONDBLCLK:
      FPressed = true;
      Invalidate();
      return;
    case WM_LBUTTONUP:
      FPressed = false;
      Invalidate();
      return;
    case WM_CHAR:
      if (Message.WParam == ' ') {
        Click();
        return;
      }
      break;
    default: break;
  }
  TWinControl::DefaultHandler(Message);
}

void TButton::PaintWindow(HDC DC) {
  RECT r{0, 0, Width(), Height()};
  if (FDefault || Focused()) {
    vcl::look::DrawEdge(DC, r, vcl::look::Edge::Flat);
    // The frame takes one pixel on each side, and the face is drawn inside it: a 75 by 25 button
    // leaves a face from 1,1 to 74,24.
    r = RECT{1, 1, r.right - 1, r.bottom - 1};
  }
  vcl::look::DrawButtonFace(DC, r, FPressed);
  TCanvas c;
  c.SetHandle(DC);
  c.Font()->Assign(Font());
  if (!Enabled()) c.Font()->SetColor(clGrayText);
  SetBkMode(c.Handle(), TRANSPARENT);
  RECT t = r;
  // The caption moves one pixel right and down with the pressed face. The focus rectangle below is
  // worked out from the control's full size and so stays where it is.
  if (FPressed) t = RECT{t.left + 1, t.top + 1, t.right + 1, t.bottom + 1};
  DrawTextA(c.Handle(), Caption().c_str(), -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (Focused()) {
    RECT f{4, 4, Width() - 4, Height() - 4};
    ::DrawFocusRect(c.Handle(), &f);
  }
  // The DC belongs to the caller, so the local canvas gives it up before going out of scope. The
  // other PaintWindow methods here end the same way.
  c.SetHandle(nullptr);
}

// ---- TCheckBox ----------------------------------------------------------------------------

DEFINE_CLASS(TCustomCheckBox) {}

DEFINE_CLASS(TCheckBox) {
  Def.Property("Alignment", &TCheckBox::Alignment, &TCheckBox::SetAlignment).Default(taRightJustify);
  Def.Property("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed).Default(false);
  Def.Property("Caption", &TCheckBox::Caption, &TCheckBox::SetCaption);
  // Checked and State are two views of the same field. A grayed box has Checked at its default of
  // false, so State is what carries that value; for a checked box both say the same, and the
  // second setter returns early.
  Def.Property("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked).Default(false);
  Def.Property("Color", &TCheckBox::Color, &TCheckBox::SetColor)
      .Type(TypeInfo_TColor())
      .Stored(&TCheckBox::IsColorStored);
  Def.Property("Enabled", &TCheckBox::Enabled, &TCheckBox::SetEnabled).Default(true);
  Def.Property("Font", &TCheckBox::Font, &TCheckBox::SetFont).Stored(&TCheckBox::IsFontStored);
  Def.Property("ParentColor", &TCheckBox::ParentColor, &TCheckBox::SetParentColor).Default(true);
  Def.Property("ParentFont", &TCheckBox::ParentFont, &TCheckBox::SetParentFont).Default(true);
  Def.Property("State", &TCheckBox::State, &TCheckBox::SetState).Default(cbUnchecked);
  Def.Property("TabOrder", &TCheckBox::TabOrder, &TCheckBox::SetTabOrder).Default(-1);
  Def.Property("TabStop", &TCheckBox::TabStop, &TCheckBox::SetTabStop).Default(true);
  Def.Property("Visible", &TCheckBox::Visible, &TCheckBox::SetVisible).Default(true);
  Def.Property("OnClick", &TCheckBox::OnClick, &TCheckBox::SetOnClick);
  Def.Property("OnEnter", &TCheckBox::OnEnter, &TCheckBox::SetOnEnter);
  Def.Property("OnExit", &TCheckBox::OnExit, &TCheckBox::SetOnExit);
  Def.Property("OnKeyDown", &TCheckBox::OnKeyDown, &TCheckBox::SetOnKeyDown);
  Def.Property("OnMouseDown", &TCheckBox::OnMouseDown, &TCheckBox::SetOnMouseDown);
}

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
  // The click is the box's own: it comes from Toggle, not from the mouse sequence.
  SetControlStyle(ControlStyle() - TControlStyle{csClickEvents});
  FWidth = 97;
  FHeight = 17;
  FTabStop = true;
  SetParentColor(true);
}

// User toggles and assignments from code both pass through here, so setting State or Checked in
// code raises Click too, except during loading. FState changes before Click, so a handler reads
// the new state, and setting the same value again ends at the first test instead of recursing.
void TCustomCheckBox::SetState(TCheckBoxState Value) {
  if (FState == Value) return;
  FState = Value;
  Invalidate();
  if (!ComponentState().Contains(csLoading)) Click();
}

void TCustomCheckBox::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  Invalidate();
}

void TCustomCheckBox::Toggle() {
  // With AllowGrayed the cycle is unchecked, grayed, checked, unchecked; without it the grayed
  // step is left out. A box that code has set to grayed still moves on to checked, whatever
  // AllowGrayed says.
  switch (FState) {
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TCustomCheckBox::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: FPressed = true; return;
    case WM_LBUTTONUP: {
      // The coordinates are signed, since a release can land left of or above the box and give
      // negative values. For a client area of 97 by 17, x from 0 to 96 and y from 0 to 16 count as
      // inside.
      const short x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
      const bool inside = x >= 0 && y >= 0 && x < ClientWidth() && y < ClientHeight();
      const bool was = FPressed;
      // The press is cleared before Toggle, which may run a click handler, so the handler does not
      // find the box still pressed. A release with no press before it, or one outside the box,
      // changes nothing.
      FPressed = false;
      if (was && inside) Toggle();
      return;
    }
    case WM_CHAR:
      if (Message.WParam == ' ') {
        Toggle();
        return;
      }
      break;
    case WM_SETFOCUS:
    // The focus rectangle is drawn just for the focused box, so gaining or losing focus needs a
    // repaint; the message then goes on to the inherited handler.
    case WM_KILLFOCUS: Invalidate(); break;
    default: break;
  }
  TWinControl::DefaultHandler(Message);
}

void TCustomCheckBox::PaintWindow(HDC DC) {
  const bool left = FAlignment == taLeftJustify;
  // taLeftJustify puts the text on the left and the box at the right edge. The box is 13 pixels
  // wide with a gap of 4 to the text: at a client width of 97 the box starts at 84 and the text
  // ends at 80, and in the other layout the text starts at 17.
  const int bx = left ? ClientWidth() - 13 : 0;
  vcl::look::DrawCheckBox(DC, RECT{bx, 0, bx + 13, ClientHeight()}, static_cast<int>(FState), Enabled());
  TCanvas c;
  c.SetHandle(DC);
  c.Font()->Assign(Font());
  if (!Enabled()) c.Font()->SetColor(clGrayText);
  SetBkMode(c.Handle(), TRANSPARENT);
  RECT t = left ? RECT{0, 0, ClientWidth() - 17, ClientHeight()} : RECT{17, 0, ClientWidth(), ClientHeight()};
  // The text is measured separately because the focus rectangle hugs the words, not the whole text
  // area. At a height of 17 with text 13 high, y is 2 and the rectangle runs from 1 to 16.
  RECT calc = t;
  DrawTextA(c.Handle(), Caption().c_str(), -1, &calc, DT_SINGLELINE | DT_CALCRECT);
  DrawTextA(c.Handle(), Caption().c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | (left ? DT_RIGHT : DT_LEFT));
  if (Focused() && !Caption().empty()) {
    const int h = calc.bottom - calc.top, w = calc.right - calc.left;
    const int y = (ClientHeight() - h) / 2;
    RECT f = left ? RECT{t.right - w - 1, y - 1, t.right + 1, y + h + 1}
                  : RECT{t.left - 1, y - 1, t.left + w + 1, y + h + 1};
    ::DrawFocusRect(c.Handle(), &f);
  }
  c.SetHandle(nullptr);
}

// ---- TComboBox ----------------------------------------------------------------------------

// The drop-down list: rows of the combo's items, the hot row highlighted; a release on a row
// picks it.
class TComboList : public TPopupWindow {
  DECLARE_CLASS(TComboList, TPopupWindow)
public:
  // The highlight starts on the combo's selected item, or on no row when ItemIndex is -1.
  explicit TComboList(TComboBox* Combo) : TPopupWindow(nullptr), FCombo(Combo), FHot(Combo->ItemIndex()) {
    SetColor(clWindow);
  }
  // Hit testing, painting and the window height set by SetDroppedDown all use this value, so they
  // agree on where rows lie. The initial item height of 13 gives rows of 15 pixels.
  int RowHeight() const { return FCombo->ItemHeight() + 2; }
  int Hot() const { return FHot; }
  void SetHot(int Value) {
    if (Value == FHot) return;
    FHot = Value;
    Invalidate();
  }
  void Dispatch(TMessage& Message) override {
    switch (Message.Msg) {
      case WM_MOUSEMOVE: {
        const short x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
        // One border pixel at the top is taken off before dividing, and FTop turns the visible row
        // into an item index. With FTop 3 and rows of 15, y = 31 gives (31 - 1) / 15 = 2, hence
        // item 5.
        if (x >= 0 && x < Width() && y >= 1 && y < Height() - 1) SetHot(FTop + (y - 1) / RowHeight());
        break;
      }
      case WM_LBUTTONUP: {
        const short x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
        if (x >= 0 && x < Width() && y >= 1 && y < Height() - 1) {
          const int row = FTop + (y - 1) / RowHeight();
          // An empty list still opens one row high, so a release can fall on a row without an
          // item; it then picks nothing and goes to the inherited Dispatch.
          if (row < FCombo->Items()->Count()) {
            FCombo->Pick(row);
            return;
          }
        }
        break;
      }
      default: break;
    }
    TPopupWindow::Dispatch(Message);
  }
  // Index of the first item shown. SetDroppedDown sets it before the window pops up.
  int FTop = 0;

protected:
  void Paint() override {
    TCanvas* c = Canvas();
    c->Font()->Assign(FCombo->Font());
    HDC dc = c->Handle();
    SetBkMode(dc, TRANSPARENT);
    const int rh = RowHeight();
    // Drawing stops at the last item or at the bottom of the client area, whichever comes first,
    // so long lists cost no more than the visible rows.
    for (int i = FTop, y = 0; i < FCombo->Items()->Count() && y < ClientHeight(); ++i, y += rh) {
      RECT r{0, y, ClientWidth(), y + rh};
      const bool hot = i == FHot;
      if (hot) vcl::look::FillSolid(dc, r, ColorToRGB(clHighlight));
      c->Font()->SetColor(hot ? clHighlightText : FCombo->Font()->Color());
      RECT t{r.left + 2, r.top, r.right, r.bottom};
      DrawTextA(dc, FCombo->Items()->Strings(i).c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
  }
  // Links the window's closing back to the combo: TComboBox::CloseUp clears FList and arranges for
  // this object to be deleted.
  void Closed() override { FCombo->CloseUp(); }

private:
  TComboBox* FCombo;
  // An item index, not a position on screen; -1 means no row is highlighted. It becomes the
  // combo's ItemIndex when Pick is called with it.
  int FHot;
};

DEFINE_CLASS(TComboList) {}

DEFINE_CLASS(TComboBox) {
  Def.Property("Align", &TComboBox::Align, &TComboBox::SetAlign).Default(alNone);
  Def.Property("Color", &TComboBox::Color, &TComboBox::SetColor).Type(TypeInfo_TColor()).Default(clWindow);
  Def.Property("DropDownCount", &TComboBox::DropDownCount, &TComboBox::SetDropDownCount).Default(8);
  Def.Property("Enabled", &TComboBox::Enabled, &TComboBox::SetEnabled).Default(true);
  Def.Property("Font", &TComboBox::Font, &TComboBox::SetFont).Stored(&TComboBox::IsFontStored);
  Def.Property("ItemHeight", &TComboBox::ItemHeight, &TComboBox::SetItemHeight);
  // Items is published but ItemIndex is not, so a form stores the entries without the selection.
  Def.Property("Items", &TComboBox::Items, &TComboBox::SetItems);
  Def.Property("ParentFont", &TComboBox::ParentFont, &TComboBox::SetParentFont).Default(true);
  Def.Property("Style", &TComboBox::Style, &TComboBox::SetStyle).Default(csDropDown);
  Def.Property("TabOrder", &TComboBox::TabOrder, &TComboBox::SetTabOrder).Default(-1);
  Def.Property("TabStop", &TComboBox::TabStop, &TComboBox::SetTabStop).Default(true);
  Def.Property("Visible", &TComboBox::Visible, &TComboBox::SetVisible).Default(true);
  Def.Property("OnChange", &TComboBox::OnChange, &TComboBox::SetOnChange);
  Def.Property("OnClick", &TComboBox::OnClick, &TComboBox::SetOnClick);
  Def.Property("OnDropDown", &TComboBox::OnDropDown, &TComboBox::SetOnDropDown);
  Def.Property("OnEnter", &TComboBox::OnEnter, &TComboBox::SetOnEnter);
  Def.Property("OnExit", &TComboBox::OnExit, &TComboBox::SetOnExit);
  Def.Property("OnKeyDown", &TComboBox::OnKeyDown, &TComboBox::SetOnKeyDown);
}

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner), FItems(new TStringList()) {
  // Click is raised by Pick when an entry is chosen, not by pressing the box, which just opens or
  // closes the list.
  SetControlStyle(ControlStyle() - TControlStyle{csClickEvents});
  FWidth = 145;
  FHeight = 21;
  FTabStop = true;
  SetColor(clWindow);
}

TComboBox::~TComboBox() {
  // An open list is deleted at once, because the message CloseUp posts would need a living combo
  // to handle it. It goes before FItems, which it reads through the combo.
  delete FList;
  FList = nullptr;
  delete FItems;
}

void TComboBox::SetItems(TStrings* Value) {
  // The strings are assigned into the combo's own list, so the FItems pointer stays the same for
  // its whole life. FItemIndex is not adjusted, which is why GetText checks it against the count.
  if (Value) FItems->Assign(Value);
}

void TComboBox::SetItemIndex(Integer Value) {
  // Any index out of range means no selection, stored as -1. This setter repaints but does not
  // fire OnChange; Pick does that.
  if (Value < -1 || Value >= FItems->Count()) Value = -1;
  if (Value == FItemIndex) return;
  FItemIndex = Value;
  Invalidate();
}

String TComboBox::GetText() const {
  return (FItemIndex >= 0 && FItemIndex < FItems->Count()) ? FItems->Strings(FItemIndex) : TWinControl::GetText();
}

void TComboBox::Change() {
  if (FOnChange) FOnChange(this);
}

// Defined here because the header just forward-declares TComboList, and converting it to
// TWinControl needs the full class.
TWinControl* TComboBox::DropDownList() const { return FList; }

void TComboBox::SetDroppedDown(bool Value) {
  if (Value == DroppedDown()) return;
  if (!Value) {
    // Closing runs through the list's Closed and back into TComboBox::CloseUp, which resets FList.
    FList->CloseUp();
    return;
  }
  // The handler runs before the list is built and the items are counted, so entries it adds are
  // included in the size.
  if (FOnDropDown) FOnDropDown(this);
  FList = new TComboList(this);
  // With a DropDownCount of 8, 3 items give 3 rows, 20 give 8 and none gives 1. Eight rows of 15
  // pixels make a window 122 high, including a border pixel at top and bottom.
  const int rows = std::max(1, std::min(FDropDownCount, FItems->Count()));
  // The offsets of 2 undo the border from NonClientInset, so the list lines up with the outer left
  // edge and starts right below the box.
  const TPoint p = ClientToScreen(TPoint(-2, ClientHeight() + 2));
  FList->SetBounds(p.X, p.Y, Width(), rows * FList->RowHeight() + 2);
  // Scrolls so that the selected item is the last visible row: for item 10 with 8 rows, FTop is 3
  // and items 3 to 10 show.
  if (FItemIndex >= FDropDownCount) FList->FTop = FItemIndex - FDropDownCount + 1;
  FList->PopupAt(p.X, p.Y);
  Invalidate();  // the box paints differently while its list is open
}

void TComboBox::CloseUp() {
  // Called by the list when it closes; the list goes once the current message is done.
  TComboList* l = FList;
  FList = nullptr;
  // Deletion is put off because the call may come from inside the list's own Dispatch, by way of
  // Pick. The pointer travels in WParam to the CM_RELEASE case of DefaultHandler; a second call
  // finds FList null and posts nothing.
  if (l) PostMessageA(Handle(), CM_RELEASE, reinterpret_cast<WPARAM>(l), 0);
  Invalidate();
}

// A pick from the list is a choice even of the entry shown already: OnChange fires for it,
// as users re-pick an entry to have it taken again. Stepping with the arrow keys picks only
// a different entry.
void TComboBox::Pick(Integer Index) {
  // The index is set and the list closed before any event fires, so handlers see the new selection
  // and a closed combo. OnChange comes before the click.
  SetItemIndex(Index);
  if (FList) FList->CloseUp();
  Change();
  Click();
}

void TComboBox::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case CM_RELEASE: delete reinterpret_cast<TComboList*>(Message.WParam); return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: SetDroppedDown(!DroppedDown()); return;
    case WM_KEYDOWN: {
      const int n = FItems->Count();
      // GetKeyState returns a negative value while the key is held down.
      const bool alt = GetKeyState(VK_MENU) < 0;
      if (Message.WParam == VK_F4 || (alt && (Message.WParam == VK_DOWN || Message.WParam == VK_UP))) {
        SetDroppedDown(!DroppedDown());
        return;
      }
      // With the list open, arrows move just the highlight; the selection changes when Return
      // picks the row. Escape closes without picking, and other keys are swallowed here.
      if (FList) {
        switch (Message.WParam) {
          case VK_UP: FList->SetHot(std::max(0, FList->Hot() - 1)); return;
          case VK_DOWN: FList->SetHot(std::min(n - 1, FList->Hot() + 1)); return;
          case VK_RETURN:
            if (FList->Hot() >= 0)
              Pick(FList->Hot());
            else
              FList->CloseUp();
            return;
          case VK_ESCAPE: FList->CloseUp(); return;
          default: return;
        }
      }
      // With the list closed, keys change the selection directly, stopping at both ends. From -1,
      // Up and Down both go to item 0. An empty list can give i = 0 for Home, which is why n is
      // tested before Pick.
      int i = FItemIndex;
      // clang-format off
      switch (Message.WParam) {
        case VK_UP: case VK_LEFT: i = std::max(0, i - 1); break;
        case VK_DOWN: case VK_RIGHT: i = std::min(n - 1, i + 1); break;
        case VK_HOME: i = 0; break;
        case VK_END: i = n - 1; break;
        default: TWinControl::DefaultHandler(Message); return;
      }
      // clang-format on
      if (n > 0 && i != FItemIndex) Pick(i);
      return;
    }
    case WM_KILLFOCUS: Invalidate(); break;
    case WM_SETFOCUS: Invalidate(); break;
    default: break;
  }
  TWinControl::DefaultHandler(Message);
}

void TComboBox::PaintNonClient(HDC WindowDC) {
  // Drawn in window coordinates around the full control, filling the 2 pixels that NonClientInset
  // keeps out of the client area.
  vcl::look::DrawEdge(WindowDC, RECT{0, 0, Width(), Height()}, vcl::look::Edge::Sunken);
}

void TComboBox::PaintWindow(HDC DC) {
  const int bw = vcl::look::kScrollBarSize;
  const RECT btn{ClientWidth() - bw, 0, ClientWidth(), ClientHeight()};
  vcl::look::DrawComboButton(DC, btn, DroppedDown());
  // The highlight leaves the box while the list is open, where the hot row carries it instead.
  const bool focused = Focused() && !DroppedDown();
  RECT t{1, 1, ClientWidth() - bw - 1, ClientHeight() - 1};
  if (focused) vcl::look::FillSolid(DC, t, ColorToRGB(clHighlight));
  TCanvas c;
  c.SetHandle(DC);
  c.Font()->Assign(Font());
  c.Font()->SetColor(focused ? clHighlightText : Enabled() ? Font()->Color() : clGrayText);
  SetBkMode(c.Handle(), TRANSPARENT);
  RECT tt{t.left + 1, t.top, t.right, t.bottom};
  DrawTextA(c.Handle(), GetText().c_str(), -1, &tt, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (focused) ::DrawFocusRect(c.Handle(), &t);
  c.SetHandle(nullptr);
}
