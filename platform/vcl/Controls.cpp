// TControl: position, font, colour, cursor, visibility and the mouse methods. The windowed
// half (TWinControl) is in WinControl.cpp, painting in ControlPaint.cpp.
#include "vcl/Controls.h"

#include <algorithm>

#include "vcl/Display.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "win/Windows.h"

namespace {

const TIdentMapEntry CursorNames[] = {
    {crDefault, "crDefault"},     {crNone, "crNone"},           {crArrow, "crArrow"},
    {crCross, "crCross"},         {crIBeam, "crIBeam"},         {crSizeNESW, "crSizeNESW"},
    {crSizeNS, "crSizeNS"},       {crSizeNWSE, "crSizeNWSE"},   {crSizeWE, "crSizeWE"},
    {crUpArrow, "crUpArrow"},     {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
    {crNoDrop, "crNoDrop"},       {crHSplit, "crHSplit"},       {crVSplit, "crVSplit"},
    {crMultiDrag, "crMultiDrag"}, {crSQLWait, "crSQLWait"},     {crNo, "crNo"},
    {crAppStart, "crAppStart"},   {crHelp, "crHelp"},           {crHandPoint, "crHandPoint"},
    {crSizeAll, "crSizeAll"},
};

}  // namespace

PTypeInfo TypeInfo_TCursor() {
  // The limits are those of the 16-bit TCursor. Both statics are set up on the first call only, so
  // the names are registered once, and `Info` lives on for the registry that holds its address.
  static const TTypeInfo Info = TTypeInfo::MakeInteger("TCursor", -32768, 32767);
  // The reader and writer find the cursor names (crHSplit ...) through the type.
  static const bool Registered = (RegisterIntegerConsts(&Info, CursorNames), true);
  (void)Registered;
  return &Info;
}

TShiftState KeysToShiftState(WPARAM Keys) {
  TShiftState s;
  if (Keys & MK_SHIFT) s.Include(ssShift);
  if (Keys & MK_CONTROL) s.Include(ssCtrl);
  if (Keys & MK_LBUTTON) s.Include(ssLeft);
  if (Keys & MK_RBUTTON) s.Include(ssRight);
  if (Keys & MK_MBUTTON) s.Include(ssMiddle);
  // Mouse messages carry no flag for Alt, so it is read from the keyboard; a negative key state
  // means the key is down.
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

TShiftState KeyboardShiftState() {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

// ---- TControl ---------------------------------------------------------------------------

DEFINE_CLASS(TControl) {
  Def.Property("Left", &TControl::Left, &TControl::SetLeft);
  Def.Property("Top", &TControl::Top, &TControl::SetTop);
  Def.Property("Width", &TControl::Width, &TControl::SetWidth);
  Def.Property("Height", &TControl::Height, &TControl::SetHeight);
  Def.Property("Cursor", &TControl::Cursor, &TControl::SetCursor).Type(TypeInfo_TCursor()).Default(crDefault);
  Def.Property("Hint", &TControl::Hint, &TControl::SetHint);
  Def.Property("HelpContext", &TControl::HelpContext, &TControl::SetHelpContext).Default(0);
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  FFont = new TFont();
  // Any later change of the font reaches FontChangedThunk, which decides whether the control still
  // follows its parent's font.
  FFont->SetOnChange(TNotifyEvent(this, &TControl::FontChangedThunk));
}

TControl::~TControl() {
  if (Screen) Screen->ControlDestroyed(this);
  // The parent must drop its pointer to this control before the fields go away.
  if (FParent) FParent->RemoveControl(this);
  delete FFont;
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* Value) {
  // A null or windowless value is ignored, so this path never detaches a control from its parent.
  if (Value && Is<TWinControl>(Value)) SetParent(static_cast<TWinControl*>(Value));
}

void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  // The old parent lets go before the new one takes the control, so it is never in two child
  // lists. FParent is not set here: the three Apply calls read it, so they have to come after
  // InsertControl. A null parent only detaches.
  if (FParent) FParent->RemoveControl(this);
  if (AParent) {
    AParent->InsertControl(this);
    ApplyParentFont();
    ApplyParentColor();
    ApplyParentShowHint();
  }
}

void TControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  if (AWidth < 0) AWidth = 0;
  if (AHeight < 0) AHeight = 0;
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  // The old rectangle is kept because both places need repainting: where the control was, and
  // where it is now.
  const TRect old = BoundsRect();
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  BoundsChanged();
  if (FParent) {
    InvalidateInParent(old);
    InvalidateInParent(BoundsRect());
    if (FAlign != alNone) RequestAlign();
  }
}

TRect TControl::ClientRect() const { return TRect(0, 0, FWidth, FHeight); }

// Width less client width is what the frame takes, and it is added to the wanted size. With a
// width of 100 and a client width of 96, asking for 200 sets the width to 204.
void TControl::SetClientWidth(Integer V) { SetWidth(FWidth - ClientWidth() + V); }
void TControl::SetClientHeight(Integer V) { SetHeight(FHeight - ClientHeight() + V); }

TPoint TControl::ClientOrigin() const { return TPoint(FLeft, FTop); }

TPoint TControl::ClientToScreen(const TPoint& P) const {
  // A window asks the window system; otherwise the positions are summed up to the top.
  if (Is<TWinControl>(this)) {
    auto* w = const_cast<TWinControl*>(static_cast<const TWinControl*>(this));
    if (w->HandleAllocated()) {
      const TPoint in = w->ClientInWindow();
      POINT pt{P.X + in.X, P.Y + in.Y};
      ::ClientToScreen(w->Handle(), &pt);
      return TPoint(pt);
    }
  }
  // Without a window, the point is moved into the parent's client area and the parent is asked in
  // turn. The walk ends at the first ancestor that has a window, or at the top.
  const TPoint o = ClientOrigin();
  if (!FParent) return TPoint(P.X + o.X, P.Y + o.Y);
  return FParent->ClientToScreen(TPoint(P.X + o.X, P.Y + o.Y));
}

TPoint TControl::ScreenToClient(const TPoint& P) const {
  // The two systems differ only by a shift, so the screen position of the client origin is enough
  // to convert back.
  const TPoint o = ClientToScreen(TPoint(0, 0));
  return TPoint(P.X - o.X, P.Y - o.Y);
}

void TControl::SetAlign(TAlign Value) {
  if (FAlign == Value) return;
  FAlign = Value;
  RequestAlign();
}

void TControl::RequestAlign() {
  // Nothing is laid out while the control is loading from a resource, when its properties are
  // still arriving one by one.
  if (FParent && !(ComponentState().Contains(csLoading))) FParent->Realign();
}

void TControl::SetVisible(bool Value) {
  if (FVisible == Value) return;
  // This hook still sees the old value; the message below is sent with the new one in place.
  VisibleChanging();
  FVisible = Value;
  Perform(CM_VISIBLECHANGED, Value, 0);
  if (FParent) {
    // The parent is invalidated directly because Invalidate does nothing for a hidden control, and
    // the place it leaves must be repainted.
    InvalidateInParent(BoundsRect());
    if (FAlign != alNone) RequestAlign();
  }
}

void TControl::Show() {
  // The parents are made visible first, all the way up, since a control in a hidden parent would
  // not be seen.
  if (FParent) FParent->Show();
  SetVisible(true);
}
void TControl::Hide() { SetVisible(false); }

bool TControl::Showing() const { return FVisible && FParent && FParent->Showing(); }

void TControl::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Perform(CM_ENABLEDCHANGED, 0, 0);
  Invalidate();
}

void TControl::SetColor(TColor Value) {
  // An equal colour still goes through while ParentColor is set, because writing the colour must
  // end the following of the parent.
  if (FColor == Value && !FParentColor) return;
  FColor = Value;
  FParentColor = false;
  ColorChanged();
}

void TControl::SetParentColor(bool Value) {
  if (FParentColor == Value) return;
  FParentColor = Value;
  ApplyParentColor();
}

void TControl::ApplyParentColor() {
  if (FParentColor && FParent && FParent->Color() != FColor) {
    FColor = FParent->Color();
    ColorChanged();
  }
}

void TControl::ColorChanged() { Invalidate(); }

void TControl::SetFont(TFont* Value) {
  // The contents are copied; the control keeps its own font object and the caller keeps `Value`.
  if (Value) FFont->Assign(Value);
}

void TControl::SetParentFont(bool Value) {
  if (FParentFont == Value) return;
  FParentFont = Value;
  ApplyParentFont();
}

void TControl::ApplyParentFont() {
  if (!FParentFont || !FParent) return;
  // Assign sets off FontChangedThunk, which would take the parent's font for one set by hand and
  // clear FParentFont. The flag tells the two apart, and it is reset on an exception as well, or
  // later changes by hand would go unnoticed.
  FSettingParentFont = true;
  try {
    FFont->Assign(FParent->Font());
  } catch (...) {
    FSettingParentFont = false;
    throw;
  }
  FSettingParentFont = false;
}

void TControl::FontChangedThunk(TObject*) {
  if (!FSettingParentFont) FParentFont = false;
  FontChanged();
}

void TControl::FontChanged() { Invalidate(); }

void TControl::SetShowHint(bool Value) {
  // Cleared before the comparison, so that writing even the same value stops the following of the
  // parent.
  FParentShowHint = false;
  if (FShowHint == Value) return;
  FShowHint = Value;
  // The new value runs down the tree through ApplyParentShowHint, and stops at children that have
  // a setting of their own or already agree.
  if (Is<TWinControl>(this))
    for (TControl* c : static_cast<TWinControl*>(this)->FControls) c->ApplyParentShowHint();
}

void TControl::SetParentShowHint(bool Value) {
  if (FParentShowHint == Value) return;
  FParentShowHint = Value;
  ApplyParentShowHint();
}

void TControl::ApplyParentShowHint() {
  if (!FParentShowHint || !FParent || FParent->ShowHint() == FShowHint) return;
  SetShowHint(FParent->ShowHint());
  // SetShowHint has just cleared the flag, so it is set again to keep following the parent.
  FParentShowHint = true;
}

void TControl::SetCursor(TCursor Value) {
  if (FCursor == Value) return;
  FCursor = Value;
  Perform(CM_CURSORCHANGED, 0, 0);
  if (Screen) Screen->CursorChanged(this);
}

void TControl::SetPopupMenu(TPopupMenu* Value) {
  if (FPopupMenu == Value) return;
  FPopupMenu = Value;
  // Asks the menu to report its destruction, upon which Notification clears the pointer.
  if (Value) Value->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::SetText(const String& Value) {
  if (FText == Value) return;
  FText = Value;
  Perform(CM_TEXTCHANGED, 0, 0);
  Invalidate();
}

bool TControl::MouseCapture() const {
  // A windowless control captures through its parent's window, so this is also true for it when
  // the parent or a sibling took the capture.
  const TWinControl* w = Is<TWinControl>(this) ? static_cast<const TWinControl*>(this) : FParent;
  return w && w->HandleAllocated() && GetCapture() == const_cast<TWinControl*>(w)->Handle();
}

void TControl::SetMouseCapture(bool Value) {
  TWinControl* w = Is<TWinControl>(this) ? static_cast<TWinControl*>(this) : FParent;
  if (!w) return;
  if (Value)
    SetCapture(w->Handle());
  else if (MouseCapture())
    ReleaseCapture();
}

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m;
  m.Msg = Msg;
  m.WParam = WParam;
  m.LParam = LParam;
  // The message runs through WndProc before this returns, without passing the message queue, so
  // the result is ready to hand back.
  WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& Message) { Dispatch(Message); }

void TControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK: WMMouse(Message); return;
    default: DefaultHandler(Message);
  }
}

// A windowless control has no window class behind it, so there is no default behaviour to run.
void TControl::DefaultHandler(TMessage&) {}

// The framework's mouse sequence: the control's own (window-class) handling first, then the
// capture, then the dynamic methods. A second press within the double-click time arrives as
// a double-click message: the left button gives DblClick and then a press marked ssDouble,
// the other buttons only the press marked ssDouble.
void TControl::WMMouse(TMessage& Message) {
  // The coordinates are signed: with the mouse captured, a point left of or above the control is
  // negative. A low word of 0xFFFB is -5, not 65531.
  const short x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
  TShiftState shift = KeysToShiftState(Message.WParam);
  const UINT msg = Message.Msg;
  // Moves are left out here because their case below passes them on itself; each message gets
  // there once.
  if (msg != WM_MOUSEMOVE) DefaultHandler(Message);
  switch (msg) {
    case WM_MOUSEMOVE:
      DefaultHandler(Message);
      if (Screen) Screen->SetCursorControl(this);
      MouseMove(shift, x, y);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // With the capture, the release arrives here even when the button goes up outside the
      // control.
      if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
      // Remembers that the press began on this control; only then can the release count as a
      // click.
      if (FControlStyle.Contains(csClickEvents)) FControlState.Include(csClicked);
      if (msg == WM_LBUTTONDBLCLK) {
        if (FControlStyle.Contains(csClickEvents)) DblClick();
        shift.Include(ssDouble);
      }
      MouseDown(mbLeft, shift, x, y);
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
      if (msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK) shift.Include(ssDouble);
      MouseDown((msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK) ? mbRight : mbMiddle, shift, x, y);
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      const TMouseButton b = msg == WM_LBUTTONUP ? mbLeft : msg == WM_RBUTTONUP ? mbRight : mbMiddle;
      // Capture lasts while any button is held.
      if ((Message.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0) SetMouseCapture(false);
      // The flag is read and then cleared before Click runs, so one press gives at most one click.
      const bool clicked = msg == WM_LBUTTONUP && FControlState.Contains(csClicked);
      if (msg == WM_LBUTTONUP) FControlState.Exclude(csClicked);
      if (clicked) {
        const TRect r = ClientRect();
        // A release outside the client area is no click. The right and bottom edges are outside:
        // at a width of 80, x = 79 clicks and x = 80 does not.
        if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) Click();
      }
      // The release is reported after the click, and the context menu comes last, once the
      // handlers are done.
      MouseUp(b, shift, x, y);
      if (msg == WM_RBUTTONUP) DoContextPopup(x, y);
      break;
    }
    default: break;
  }
}

void TControl::DoContextPopup(Integer X, Integer Y) {
  // The nearest pop-up menu of this control or its parents opens where the button went up.
  for (const TControl* c = this; c; c = c->FParent) {
    // A menu with AutoPopup off is passed over and the search goes on with the parent.
    if (c->FPopupMenu && c->FPopupMenu->AutoPopup()) {
      // The point belongs to the control that was clicked, not to the parent whose menu was found,
      // and that control is also named as the menu's component.
      const TPoint p = ClientToScreen(TPoint(X, Y));
      c->FPopupMenu->SetPopupComponent(const_cast<TControl*>(this));
      c->FPopupMenu->Popup(p.X, p.Y);
      return;
    }
  }
}

void TControl::Click() {
  if (FOnClick) FOnClick(this);
}
void TControl::DblClick() {
  if (FOnDblClick) FOnDblClick(this);
}
void TControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (FOnMouseDown) FOnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (FOnMouseMove) FOnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (FOnMouseUp) FOnMouseUp(this, Button, Shift, X, Y);
}

void TControl::InvalidateInParent(const TRect& R) {
  if (!FParent || !FParent->HandleAllocated()) return;
  // The rectangle is in the parent's client coordinates, while InvalidateRect wants those of its
  // window. Without a window there is nothing to mark.
  const TPoint in = FParent->ClientInWindow();
  RECT r{R.Left + in.X, R.Top + in.Y, R.Right + in.X, R.Bottom + in.Y};
  InvalidateRect(FParent->Handle(), &r, TRUE);
}

void TControl::Invalidate() {
  if (FVisible) InvalidateInParent(BoundsRect());
}

void TControl::Update() {
  if (FParent) FParent->Update();
}

void TControl::BringToFront() {
  if (!FParent) return;
  auto& v = FParent->FControls;
  auto it = std::find(v.begin(), v.end(), this);
  if (it != v.end()) {
    v.erase(it);
    // The end of the list is the top of the z order: PaintControls draws it last, over its
    // siblings.
    v.push_back(this);
  }
  Invalidate();
}

void TControl::PaintTo(HDC) {}

// ---- TCustomControl / TGraphicControl --------------------------------------------------

DEFINE_CLASS(TControlCanvas) {}

TControlCanvas::~TControlCanvas() { FreeOwnHandle(); }

void TControlCanvas::FreeOwnHandle() {
  if (!FOwnDC) return;
  HDC dc = FOwnDC;
  // The canvas forgets the context before it is deleted, so it never holds a dead handle.
  FOwnDC = nullptr;
  SetHandle(nullptr);
  DeleteDC(dc);
}

void TControlCanvas::Bind(HDC DC) {
  FreeOwnHandle();
  // FOwnDC stays null for a bound context, so this canvas never deletes one that belongs to the
  // painter.
  SetHandle(DC);
}

void TControlCanvas::CreateHandle() {
  FreeOwnHandle();
  HDC dc = nullptr;
  if (FControl && Is<TWinControl>(FControl) && static_cast<TWinControl*>(FControl)->HandleAllocated())
    dc = static_cast<TWinControl*>(FControl)->GetClientDC();
  if (!dc) {
    // Made once and kept, since the context draws on it. Graphic controls outside painting end up
    // here too, as they have no window.
    if (FScratch.Empty()) FScratch = vcl::Surface(1, 1);
    dc = CreateSurfaceDC(&FScratch);
  }
  FOwnDC = dc;
  SetHandle(dc);
}

DEFINE_CLASS(TCustomControl) {}
DEFINE_CLASS(TGraphicControl) {}

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this)) {}

void TCustomControl::PaintWindow(HDC DC) {
  // The canvas is bound for the length of Paint only. The context stays the caller's, and the
  // canvas lets go of it even if Paint throws.
  TCanvasBinding binding(*FCanvas, DC);
  Paint();
}

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this)) {}

void TGraphicControl::PaintTo(HDC DC) {
  // PaintControls has already moved the origin and set the clip, so Paint draws from (0, 0) and
  // can't reach outside the control's bounds.
  TCanvasBinding binding(*FCanvas, DC);
  Paint();
}
