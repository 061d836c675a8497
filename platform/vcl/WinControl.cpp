// TWinControl: the window of a control, its children, focus, the key path and alignment.
//
// Sections: the window procedure and the handle map - construction and handles - children
// and alignment - focus and tab order - message dispatch and the key path - helpers.
#include <algorithm>
#include <map>
#include <set>

#include "vcl/Controls.h"
#include "vcl/Display.h"
#include "vcl/Forms.h"

namespace {

// Windows of this process that belong to a control. Never destroyed: a control freed while
// the program ends still unregisters here.
std::map<HWND, TWinControl*>& HandleMap() {
  // Built on the first call, so a control created during static initialisation already finds the
  // map.
  static auto* m = new std::map<HWND, TWinControl*>;
  return *m;
}

// The control being created: its window procedure sees messages before CreateWindowEx
// returns the handle.
TWinControl* CreationControl = nullptr;

}  // namespace

// Uses find and not the index operator, so asking about a foreign window adds no empty entry.
// Callers rely on the null result to tell such windows from those of controls.
TWinControl* FindControl(HWND Handle) {
  if (!Handle) return nullptr;
  auto& m = HandleMap();
  auto it = m.find(Handle);
  return it == m.end() ? nullptr : it->second;
}

// Climbs to the topmost ancestor and tests just that one. A form placed inside another control is
// therefore passed over in favour of the root, and a form without a parent is its own parent form.
TCustomForm* GetParentForm(const TControl* Control) {
  const TControl* c = Control;
  while (c && c->Parent()) c = c->Parent();
  return Is<TCustomForm>(c) ? const_cast<TCustomForm*>(static_cast<const TCustomForm*>(c)) : nullptr;
}

// Every message of a control's window passes here: the guard reports what a handler raises
// through the application and keeps the message loop alive.
LRESULT ControlWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  TWinControl* c = FindControl(hwnd);
  // The first message for an unknown handle binds it to the control in creation, so handlers that
  // run inside CreateWindowEx can already use FHandle.
  if (!c && CreationControl) {
    c = CreationControl;
    c->FHandle = hwnd;
    HandleMap()[hwnd] = c;
  }
  // With csDestroying set, derived parts of the object may already be gone. Messages sent while
  // its window is torn down go to the system default and not into its virtual methods.
  if (!c || c->ComponentState().Contains(csDestroying)) return DefWindowProcA(hwnd, msg, wp, lp);
  TMessage m;
  m.Msg = msg;
  m.WParam = wp;
  m.LParam = lp;
  c->MainWndProc(m);
  return m.Result;
}

// An exception must not unwind through the system code that called the window procedure. After
// one, Message.Result keeps what it held at that moment, and ControlWindowProc returns it.
void TWinControl::MainWndProc(TMessage& Message) {
  try {
    WndProc(Message);
  } catch (...) {
    HandleControlException(this);
  }
}

// ---- construction and handles ----------------------------------------------------------

DEFINE_CLASS(TWinControl) {}

// The brush belongs to the control and is freed in the destructor. It is given the current colour
// here because ColorChanged passes on later changes.
TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner), FBrush(new TBrush()) {
  FBrush->SetColor(Color());
}

TWinControl::~TWinControl() {
  // The form is told while the parent link still stands, since GetParentForm climbs along it.
  if (Parent()) {
    TCustomForm* f = GetParentForm(this);
    if (f) f->ControlRemoving(this);
  }
  DestroyHandleTree();
  // Child controls go with their parent.
  while (!FControls.empty()) {
    // RemoveControl takes the child out of FControls, which is what ends the loop. It also clears
    // the child's parent, so the child's own destructor does not notify the form a second time.
    TControl* c = FControls.back();
    RemoveControl(c);
    delete c;
  }
  delete FBrush;
}

void TWinControl::CreateParams(TCreateParams& Params) {
  Params = TCreateParams();
  Params.Caption = GetText();
  Params.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  Params.Width = Width();
  Params.Height = Height();
  if (Parent()) {
    Params.Style |= WS_CHILD;
    // A child's window covers just its client area; the frame around it lies in the parent's
    // window. With Left 10, Width 100, an inset of 2 on each side and a parent whose client area
    // starts at 0, X is 12 and the window is 96 wide.
    const TPoint pc = Parent()->ClientInWindow();
    const TRect in = NonClientInset();
    const TRect cr = ClientRect();
    Params.X = pc.X + Left() + in.Left;
    Params.Y = pc.Y + Top() + in.Top;
    Params.Width = cr.Right;
    Params.Height = cr.Bottom;
    Params.WndParent = Parent()->Handle();
  } else {
    Params.Style |= WS_POPUP;
    Params.X = Left();
    Params.Y = Top();
  }
  // A window without a parent is created hidden, whatever Visible says.
  if (Visible() && Parent()) Params.Style |= WS_VISIBLE;
  if (!Enabled()) Params.Style |= WS_DISABLED;
  if (FTabStop) Params.Style |= WS_TABSTOP;
  Params.WinClassName = ClassName();
  if (ControlStyle().Contains(csDoubleClicks)) Params.ClassStyle |= CS_DBLCLKS;
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
  static auto* registered = new std::set<String>;  // lives as long as the process
  // Double clicks are a property of the window class, not of the window, so one control type may
  // need two classes: its plain name with CS_DBLCLKS and the name plus ".nodbl" without. Other
  // ClassStyle bits are not part of the name; they count when the name is first registered.
  const String cls = Params.WinClassName + (Params.ClassStyle & CS_DBLCLKS ? "" : ".nodbl");
  if (!registered->count(cls)) {
    WNDCLASSA wc;
    wc.style = Params.ClassStyle;
    wc.lpfnWndProc = &ControlWindowProc;
    wc.lpszClassName = cls.c_str();
    RegisterClassA(&wc);  // an existing class (another module) is fine too
    registered->insert(cls);
  }
  // Creating a window runs handlers, and these may create another control's window. The nested
  // call puts the outer control back when it is done. The restore also comes before the failure
  // check, so an exception leaves no stale CreationControl behind.
  TWinControl* saved = CreationControl;
  CreationControl = this;
  HWND h = CreateWindowExA(Params.ExStyle, cls.c_str(), Params.Caption.c_str(), Params.Style, Params.X, Params.Y,
                           Params.Width, Params.Height, Params.WndParent, 0, 0, Params.Param);
  CreationControl = saved;
  if (!h) throw EInvalidOperation("Error creating window for " + ClassName());
  FHandle = h;
  HandleMap()[h] = this;
  EndApplicationWithThisThread();
}

void TWinControl::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  CreateWindowHandle(p);
}

// The map entry and FHandle go before the window does. Messages that DestroyWindow sends then no
// longer find the control in the map, and a nested call returns at the first test.
void TWinControl::DestroyWnd() {
  if (!FHandle) return;
  HWND h = FHandle;
  HandleMap().erase(h);
  FHandle = 0;
  DestroyWindow(h);
}

// A child window needs its parent's window, so the call climbs to the topmost control without a
// handle first. CreateHandleTree there builds the windows of everything below it, and each level
// on the way back usually returns at the second test.
void TWinControl::HandleNeeded() {
  if (FHandle) return;
  if (Parent()) Parent()->HandleNeeded();
  if (FHandle) return;  // the parent made it while making its children
  CreateHandleTree();
}

// The control's own window comes first because the children name it as their parent. csCreating
// covers CreateWnd alone and is cleared on failure too. CreateHandleDone runs once the windowed
// children have their handles; an exception from a child passes through and skips it.
void TWinControl::CreateHandleTree() {
  IncludeControlState(csCreating);
  try {
    CreateWnd();
  } catch (...) {
    ExcludeControlState(csCreating);
    throw;
  }
  ExcludeControlState(csCreating);
  for (TControl* c : FControls)
    if (Is<TWinControl>(c) && !static_cast<TWinControl*>(c)->FHandle)
      static_cast<TWinControl*>(c)->CreateHandleTree();
  CreateHandleDone();
}

// Children go first. Destroying the parent's window would take the child windows with it in the
// system, but leave their FHandle and map entries pointing at dead handles.
void TWinControl::DestroyHandleTree() {
  for (TControl* c : FControls)
    if (Is<TWinControl>(c)) static_cast<TWinControl*>(c)->DestroyHandleTree();
  DestroyWnd();
}

HWND TWinControl::Handle() {
  HandleNeeded();
  return FHandle;
}

// Without a window there is nothing to do, as the next creation reads the current properties
// anyway. Focus is noted before the old window goes, because destroying it loses the focus. Just
// the control's own focus is restored, not that of a child.
void TWinControl::RecreateWnd() {
  if (!FHandle) return;
  const bool focused = Focused();
  DestroyHandleTree();
  CreateHandleTree();
  if (focused && CanFocus()) ::SetFocus(FHandle);
  Invalidate();
}

// ---- geometry ---------------------------------------------------------------------------

TRect TWinControl::NonClientInset() const { return TRect(0, 0, 0, 0); }

// Tells where the client area starts inside the window. A child's window is the client area
// itself, so that is (0, 0); a root's window includes the frame, so the client area starts at the
// inset.
TPoint TWinControl::ClientInWindow() const {
  if (Parent()) return TPoint(0, 0);
  const TRect in = NonClientInset();
  return TPoint(in.Left, in.Top);
}

// A new inset moves and resizes a child's window although the control's bounds stay the same. A
// root's window spans the outer bounds and needs no move, just new alignment and painting.
void TWinControl::InsetChanged() {
  if (FHandle && Parent()) Parent()->UpdateChildWindowPos(this);
  Realign();
  Invalidate();
}

// Clamped so that a control smaller than its frame has an empty client area: Width 3 with insets
// of 2 and 2 gives 0, not -1.
TRect TWinControl::ClientRect() const {
  const TRect in = NonClientInset();
  return TRect(0, 0, std::max(0, Width() - in.Left - in.Right), std::max(0, Height() - in.Top - in.Bottom));
}

TPoint TWinControl::ClientOrigin() const {
  const TRect in = NonClientInset();
  return TPoint(Left() + in.Left, Top() + in.Top);
}

void TWinControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // Compared before the inherited call stores the new size. A mere move needs no realignment,
  // since children are placed relative to the client area.
  const bool sized = AWidth != Width() || AHeight != Height();
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (sized) Realign();
}

void TWinControl::BoundsChanged() {
  if (!FHandle) return;
  if (Parent()) {
    Parent()->UpdateChildWindowPos(this);
  } else {
    // A root window takes the outer bounds as they are, unlike a child in UpdateChildWindowPos.
    // The flags keep a move from changing the stacking order or the active window.
    SetWindowPos(FHandle, 0, Left(), Top(), Width(), Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  InvalidateRect(FHandle, nullptr, TRUE);
}

void TWinControl::UpdateChildWindowPos(TWinControl* Child) {
  if (!Child->FHandle) return;
  const TPoint pc = ClientInWindow();
  const TRect in = Child->NonClientInset();
  const TRect cr = Child->ClientRect();
  SetWindowPos(Child->FHandle, 0, pc.X + Child->Left() + in.Left, pc.Y + Child->Top() + in.Top, cr.Right,
               cr.Bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Hidden ancestors hide the control. The climb ends in false at a control without a parent, even a
// visible one.
bool TWinControl::Showing() const {
  if (!Visible()) return false;
  return Parent() ? Parent()->Showing() : false;
}

// A child with a frame repaints through its parent, which draws the frame around it.
void TWinControl::Invalidate() {
  if (!FHandle) return;
  const TRect in = NonClientInset();
  const bool framed = in.Left || in.Top || in.Right || in.Bottom;
  InvalidateRect(FHandle, nullptr, TRUE);
  if (Parent() && framed && Parent()->FHandle) {
    const TPoint pc = Parent()->ClientInWindow();
    RECT r{pc.X + Left(), pc.Y + Top(), pc.X + Left() + Width(), pc.Y + Top() + Height()};
    InvalidateRect(Parent()->FHandle, &r, TRUE);
  }
}

void TWinControl::Update() {
  if (!FHandle) return;
  // The parent paints first because it draws the frame around this control. UpdateWindow does
  // nothing for a window with no pending update region.
  if (Parent() && Parent()->FHandle) UpdateWindow(Parent()->FHandle);
  UpdateWindow(FHandle);
}

void TWinControl::SetText(const String& Value) {
  TControl::SetText(Value);
  if (FHandle) SetWindowTextA(FHandle, Value.c_str());
}

void TWinControl::SetCtl3D(bool Value) {
  // Setting the value directly ends the link to the parent, even when the value is already the
  // same. Children that still follow their parent then take the new value, and pass it on in turn.
  FParentCtl3D = false;
  if (FCtl3D == Value) return;
  FCtl3D = Value;
  Ctl3DChanged();
  for (TControl* c : FControls)
    if (Is<TWinControl>(c)) static_cast<TWinControl*>(c)->ApplyParentCtl3D();
}

void TWinControl::SetParentCtl3D(bool Value) {
  if (FParentCtl3D == Value) return;
  FParentCtl3D = Value;
  ApplyParentCtl3D();
}

void TWinControl::ApplyParentCtl3D() {
  if (!FParentCtl3D || !Parent() || Parent()->Ctl3D() == FCtl3D) return;
  SetCtl3D(Parent()->Ctl3D());
  // SetCtl3D has just cleared the flag as for a direct setting; here the value came from the
  // parent, so the link is put back.
  FParentCtl3D = true;
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  for (TControl* c : FControls) c->ApplyParentFont();
}

void TWinControl::ColorChanged() {
  FBrush->SetColor(Color());
  TControl::ColorChanged();
  for (TControl* c : FControls) c->ApplyParentColor();
}

// ---- children and alignment -------------------------------------------------------------

void TWinControl::InsertControl(TControl* AControl) {
  // Inserting the same control twice is ignored, which keeps FControls and FTabList free of
  // duplicates; FixupTabList depends on that. A new child goes to the end, so ControlAtPos finds
  // it first and it is last in the tab order.
  if (std::find(FControls.begin(), FControls.end(), AControl) != FControls.end()) return;
  FControls.push_back(AControl);
  // Must be set before the window is made, because CreateParams reads the parent for position,
  // style and parent handle.
  AControl->FParent = this;
  if (Is<TWinControl>(AControl)) {
    auto* w = static_cast<TWinControl*>(AControl);
    FTabList.push_back(w);
    w->ApplyParentCtl3D();
    // While this control has no window the child gets none either; CreateHandleTree makes it later
    // along with the others.
    if (FHandle && !w->FHandle)
      w->CreateHandleTree();
    else if (FHandle && w->FHandle)
      UpdateChildWindowPos(w);
  }
  AControl->Invalidate();
  if (AControl->Align() != alNone) Realign();
}

// Detaches the control without freeing it; whoever calls keeps that duty, as the destructor does.
// A control that is not a child here is ignored.
void TWinControl::RemoveControl(TControl* AControl) {
  auto it = std::find(FControls.begin(), FControls.end(), AControl);
  if (it == FControls.end()) return;
  // Comes before the parent link is cut: a framed child reaches the area to repaint through
  // Parent().
  AControl->Invalidate();
  FControls.erase(it);
  if (Is<TWinControl>(AControl)) {
    auto* w = static_cast<TWinControl*>(AControl);
    FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), w), FTabList.end());
    if (TCustomForm* f = GetParentForm(this)) f->ControlRemoving(w);
    w->DestroyHandleTree();
  }
  AControl->FParent = nullptr;
  if (AControl->Align() != alNone) Realign();
}

// A control contains itself, and null is contained nowhere.
bool TWinControl::ContainsControl(const TControl* Control) const {
  for (const TControl* c = Control; c; c = c->Parent())
    if (c == this) return true;
  return false;
}

TControl* TWinControl::ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls) const {
  // Searches from the last child to the first, so where children overlap the one inserted last
  // wins. Pos is in client coordinates and is tested against the outer bounds, so a hit on a
  // child's frame counts.
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (!AllowWinControls && Is<TWinControl>(c)) continue;
    if (!c->Visible() || (!AllowDisabled && !c->Enabled())) continue;
    const TRect r = c->BoundsRect();
    if (Pos.X >= r.Left && Pos.X < r.Right && Pos.Y >= r.Top && Pos.Y < r.Bottom) return c;
  }
  return nullptr;
}

void TWinControl::Realign() {
  if (FAligning || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  TRect r = ClientRect();
  // Turns away calls that come back here while the children are being placed. It has to be cleared
  // on an exception too, or the control would not align its children again.
  FAligning = true;
  try {
    AlignControls(nullptr, r);
  } catch (...) {
    FAligning = false;
    throw;
  }
  FAligning = false;
}

void TWinControl::AlignControls(TControl*, TRect& Rect) {
  // Top and bottom bars first, then left and right, then the rest goes to alClient; each
  // group in the order of the controls' positions.
  auto place = [&](TAlign a) {
    std::vector<TControl*> list;
    for (TControl* c : FControls)
      if (c->Align() == a && c->Visible()) list.push_back(c);
    // Within a group the control nearest the border comes first: of two alBottom bars ending at
    // 280 and 300, the one at 300 is placed first and stays lowest. The sort is stable, so equal
    // positions keep the order of FControls. The list is fixed before any SetBounds changes the
    // positions it was sorted by.
    std::stable_sort(list.begin(), list.end(), [a](TControl* x, TControl* y) {
      switch (a) {
        case alTop: return x->Top() < y->Top();
        case alBottom: return x->Top() + x->Height() > y->Top() + y->Height();
        case alLeft: return x->Left() < y->Left();
        case alRight: return x->Left() + x->Width() > y->Left() + y->Width();
        default: return false;
      }
    });
    for (TControl* c : list) {
      // Bars that overfill the area can push the edges of Rect past each other; the later controls
      // then get size 0 and not a negative one.
      const int w = std::max(0, Rect.Right - Rect.Left), h = std::max(0, Rect.Bottom - Rect.Top);
      switch (a) {
        case alTop:
          // Each bar takes its strip off Rect. In a client area of 200 by 100, a top bar 20 high
          // leaves Top at 20, a left bar 50 wide then gets height 80, and an alClient control ends
          // up at (50, 20) with 150 by 80. The height is read again after SetBounds, so a control
          // that adjusts its own height takes just what it uses.
          c->SetBounds(Rect.Left, Rect.Top, w, c->Height());
          Rect.Top += c->Height();
          break;
        case alBottom:
          c->SetBounds(Rect.Left, Rect.Bottom - c->Height(), w, c->Height());
          Rect.Bottom -= c->Height();
          break;
        case alLeft:
          c->SetBounds(Rect.Left, Rect.Top, c->Width(), h);
          Rect.Left += c->Width();
          break;
        case alRight:
          c->SetBounds(Rect.Right - c->Width(), Rect.Top, c->Width(), h);
          Rect.Right -= c->Width();
          break;
        // Rect is not reduced here, so several alClient controls all get the same area.
        case alClient: c->SetBounds(Rect.Left, Rect.Top, w, h); break;
        default: break;
      }
    }
  };
  place(alTop);
  place(alBottom);
  place(alLeft);
  place(alRight);
  place(alClient);
}

// The controls first; a root then writes the components it owns that have no parent (data
// sources, tables, menus), as the component base does.
void TWinControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  const std::vector<TControl*> controls = FControls;  // a callback must not see it change
  for (TControl* c : controls)
    if (c->Owner() == Root) Proc(c);
  TComponent::GetChildren(Proc, Root);
}

void TWinControl::Notification(TComponent* AComponent, TOperation Operation) {
  TControl::Notification(AComponent, Operation);
}

// ---- focus and tab order ----------------------------------------------------------------

Integer TWinControl::TabOrder() const {
  // The tab order is the place in the parent's FTabList and not a stored number, so moving one
  // sibling renumbers the others.
  if (!Parent()) return -1;
  const auto& l = Parent()->FTabList;
  auto it = std::find(l.begin(), l.end(), this);
  return it == l.end() ? -1 : static_cast<Integer>(it - l.begin());
}

void TWinControl::SetTabOrder(Integer Value) {
  // While a form resource is read, a sibling stored with a lower tab order may come later;
  // the parent's Loaded puts everyone in place.
  if (ComponentState().Contains(csReading)) FReadTabOrder = Value;
  if (!Parent()) return;
  auto& l = Parent()->FTabList;
  auto it = std::find(l.begin(), l.end(), this);
  if (it == l.end()) return;
  l.erase(it);
  // The control has already left the list, so the upper limit is the last place. With four
  // siblings the size is now 3, and a Value of 9 puts it at index 3.
  const auto pos = std::clamp<Integer>(Value, 0, static_cast<Integer>(l.size()));
  l.insert(l.begin() + pos, this);
}

std::vector<TWinControl*> TWinControl::TabList() const { return FTabList; }

// A parent read from the same resource was loaded before its children and has used their
// tab orders already.
void TWinControl::Loaded() {
  TControl::Loaded();
  FixupTabList();
  FReadTabOrder = -1;
}

// Each child read with a tab order in range takes that place; the others fill the rest in
// their present order.
void TWinControl::FixupTabList() {
  const int n = static_cast<int>(FTabList.size());
  std::vector<TWinControl*> slots(static_cast<std::size_t>(n), nullptr);
  bool any = false;
  // Uses up the stored orders, so a second run changes nothing. With A read as 2, B without an
  // order and C as 0, C takes slot 0, A slot 2, and B fills slot 1. When two children claim one
  // place, the earlier in the list gets it and the other joins the rest.
  for (TWinControl* c : FTabList) {
    const Integer t = c->FReadTabOrder;
    c->FReadTabOrder = -1;
    if (t >= 0 && t < n && !slots[static_cast<std::size_t>(t)]) {
      slots[static_cast<std::size_t>(t)] = c;
      any = true;
    }
  }
  if (!any) return;
  std::vector<TWinControl*> rest;
  for (TWinControl* c : FTabList)
    if (std::find(slots.begin(), slots.end(), c) == slots.end()) rest.push_back(c);
  auto next = rest.begin();
  // Each child is either in a slot or in rest, so there are exactly as many left over as empty
  // slots and next cannot run past the end.
  for (auto& s : slots)
    if (!s) s = *next++;
  FTabList = slots;
}

namespace {
// Lists a container's children depth first, each directly followed by its own descendants. Hidden
// and disabled controls are included; FindNextControl filters them.
void CollectTabOrder(const TWinControl* Container, std::vector<TWinControl*>& Out) {
  for (TWinControl* c : Container->TabList()) {
    Out.push_back(c);
    CollectTabOrder(c, Out);
  }
}
}  // namespace

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) const {
  std::vector<TWinControl*> list;
  CollectTabOrder(this, list);
  if (list.empty()) return nullptr;
  const int n = static_cast<int>(list.size());
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (list[static_cast<std::size_t>(i)] == CurControl) start = i;
  // When CurControl is null or not in the list, start is -1. Going forward the first candidate is
  // then index 0; going back it is n - 1, the same step that wraps from 0. The loop makes at most
  // n steps, and coming round to CurControl gives null, so a sole candidate is not returned as its
  // own successor.
  int i = start;
  for (int step = 0; step < n; ++step) {
    if (GoForward)
      i = (i + 1) % n;
    else
      i = (i <= 0 ? n : i) - 1;
    TWinControl* c = list[static_cast<std::size_t>(i)];
    if (c == CurControl) return nullptr;
    if ((!CheckTabStop || c->TabStop()) && (!CheckParent || c->Parent() == this) && c->CanFocus()) return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  if (TWinControl* c = FindNextControl(CurControl, GoForward, CheckTabStop, false)) c->SetFocus();
}

// The control and its ancestors must all be visible and enabled, and the topmost one must be a
// form that is showing. The loop stops on the root itself, so c is still set for that last test.
bool TWinControl::CanFocus() const {
  const TWinControl* c = this;
  for (; c; c = c->Parent()) {
    if (!c->Visible() || !c->Enabled()) return false;
    if (!c->Parent()) break;
  }
  return c && Is<TCustomForm>(c) ? static_cast<const TCustomForm*>(c)->Showing() : false;
}

bool TWinControl::Focused() const { return FHandle && GetFocus() == FHandle; }

void TWinControl::SetFocus() {
  if (TCustomForm* f = GetParentForm(this)) {
    f->FocusControl(this);
  } else if (CanFocus()) {
    ::SetFocus(Handle());
  }
}

void TWinControl::DoEnter() {
  if (FOnEnter) FOnEnter(this);
}
void TWinControl::DoExit() {
  if (FOnExit) FOnExit(this);
}

// ---- message dispatch and the key path --------------------------------------------------

void TWinControl::KeyDown(Word& Key, TShiftState Shift) {
  if (FOnKeyDown) FOnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(Word& Key, TShiftState Shift) {
  if (FOnKeyUp) FOnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(char& Key) {
  if (FOnKeyPress) FOnKeyPress(this, Key);
}

// True when the key was taken (set to 0) on the way.
bool TWinControl::DoKeyDown(TWMKey& Message) {
  TCustomForm* f = GetParentForm(this);
  // A form with KeyPreview sees the key before the control does. The test against this keeps the
  // form from calling itself without end. If the form changes the key but does not take it, the
  // control receives the changed code, because it was written back to Message.
  if (f && f != this && f->KeyPreview() && f->DoKeyDown(Message)) return true;
  Word key = Message.CharCode;
  KeyDown(key, KeyboardShiftState());
  Message.CharCode = key;
  return key == 0;
}

bool TWinControl::DoKeyUp(TWMKey& Message) {
  Word key = Message.CharCode;
  KeyUp(key, KeyboardShiftState());
  Message.CharCode = key;
  return key == 0;
}

bool TWinControl::DoKeyPress(TWMKey& Message) {
  TCustomForm* f = GetParentForm(this);
  if (f && f != this && f->KeyPreview() && f->DoKeyPress(Message)) return true;
  char ch = static_cast<char>(Message.CharCode);
  KeyPress(ch);
  // The cast keeps characters above 127 from being sign-extended: a char of -23 becomes 233.
  Message.CharCode = static_cast<unsigned char>(ch);
  return ch == 0;
}

// The inherited handling of the key notification: the form's dialog keys (Tab, arrows,
// Return, Escape) for keys the control does not keep for itself. A taken key leaves
// Result 1 and is neither translated nor dispatched.
void TWinControl::CNKeyDown(TWMKey& Message) {
  Message.Result = 1;
  // The mask is the WM_GETDLGCODE bit with which a control claims the key. A control that answers
  // DLGC_WANTARROWS keeps VK_LEFT for itself. For other keys, such as letters, the mask stays 0
  // and the form is not asked.
  LRESULT mask = 0;
  // clang-format off
  switch (Message.CharCode) {
    case VK_TAB: mask = DLGC_WANTTAB; break;
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: mask = DLGC_WANTARROWS; break;
    case VK_RETURN: case VK_ESCAPE: case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
    default: break;
  }
  // clang-format on
  if (mask != 0 && (Perform(CM_WANTSPECIALKEY, Message.CharCode, 0) == 0) &&
      ((Perform(WM_GETDLGCODE, 0, 0) & mask) == 0)) {
    if (TCustomForm* f = GetParentForm(this))
      if (f->Perform(CM_DIALOGKEY, Message.CharCode, Message.KeyData) != 0) return;
  }
  Message.Result = 0;
}

// Zero means not taken, so IsKeyMsg returns false for the character.
void TWinControl::CNChar(TWMKey& Message) { Message.Result = 0; }

// The system sends owner-draw requests to the parent window, though the control knows how to draw
// its items. The request is handed back to it as a notification offset by CN_BASE, but just for a
// direct child; anything else gets the default handling.
void TWinControl::ReflectOwnerDraw(TMessage& Message) {
  HWND item = 0;
  if (Message.Msg == WM_DRAWITEM)
    item = reinterpret_cast<PDrawItemStruct>(Message.LParam)->hwndItem;
  else
    item = static_cast<HWND>(reinterpret_cast<PMeasureItemStruct>(Message.LParam)->CtlID);
  TWinControl* c = FindControl(item);
  if (c && c->Parent() == this) {
    Message.Result = c->Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  DefaultHandler(Message);
}

void TWinControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PAINT: {
      RECT upd{};
      const TRect in = NonClientInset();
      const TPoint cw = ClientInWindow();
      if (GetUpdateRect(FHandle, &upd, FALSE)) {
        // Window coordinates to the control's outer ones.
        const int dx = in.Left - cw.X, dy = in.Top - cw.Y;
        // For a child with an inset of 2, the window's (0, 0) becomes (2, 2). For a root the two
        // offsets cancel out, as its window already starts at the outer corner.
        upd = RECT{upd.left + dx, upd.top + dy, upd.right + dx, upd.bottom + dy};
      } else {
        upd = RECT{0, 0, WindowExtent().X, WindowExtent().Y};
      }
      // Comes after GetUpdateRect, which would otherwise find nothing, and before painting, so
      // that an area invalidated by a paint handler stays pending for the next WM_PAINT.
      ValidateRect(FHandle, nullptr);
      PaintHandler(upd);
      return;
    }
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_SETFOCUS:
      // The form hears of the new focus before OnEnter runs, whether it came from SetFocus, a
      // click or the system.
      if (TCustomForm* f = GetParentForm(this)) f->FocusArrived(this);
      DoEnter();
      DefaultHandler(Message);
      return;
    case WM_KILLFOCUS:
      DoExit();
      DefaultHandler(Message);
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      Crack<TWMKey>(Message, [&](TWMKey& K) {
        if (!DoKeyDown(K)) {
          // The default handling gets a copy carrying the key as the handlers left it, so a
          // replaced key takes effect. A key set to 0 does not get here; taking Alt+F4 that way
          // keeps the system from closing the window.
          TMessage m = Message;
          m.WParam = K.CharCode;
          DefaultHandler(m);
          K.Result = m.Result;
        }
      });
      return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      Crack<TWMKey>(Message, [&](TWMKey& K) {
        if (!DoKeyUp(K)) {
          TMessage m = Message;
          m.WParam = K.CharCode;
          DefaultHandler(m);
        }
      });
      return;
    case WM_CHAR:
      Crack<TWMKey>(Message, [&](TWMKey& K) {
        if (!DoKeyPress(K)) {
          TMessage m = Message;
          m.WParam = K.CharCode;
          DefaultHandler(m);
        }
      });
      return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: Crack<TWMKey>(Message, [&](TWMKey& K) { CNKeyDown(K); }); return;
    case CN_CHAR:
    case CN_SYSCHAR: Crack<TWMKey>(Message, [&](TWMKey& K) { CNChar(K); }); return;
    case CN_KEYUP: Message.Result = 0; return;
    case WM_GETDLGCODE: Message.Result = DialogCode(); return;
    case WM_DRAWITEM:
    case WM_MEASUREITEM: ReflectOwnerDraw(Message); return;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK: {
      // The window system reports window coordinates; handlers work in client ones, the
      // frame (scroll bars) in outer ones.
      const TRect in = NonClientInset();
      const TPoint cw = ClientInWindow();
      // The coordinates are signed: with the mouse captured, a point left of or above the window
      // is negative.
      const short wx = GET_X_LPARAM(Message.LParam), wy = GET_Y_LPARAM(Message.LParam);
      const TPoint p(wx - cw.X, wy - cw.Y);
      if (NonClientMouse(Message.Msg, TPoint(p.X + in.Left, p.Y + in.Top))) return;
      // A point on a windowed child's frame reaches this window: it belongs to the child.
      if (!MouseCapture()) {
        if (TControl* c = ControlAtPos(p, false, true); c && Is<TWinControl>(c)) {
          auto* w = static_cast<TWinControl*>(c);
          if (w->NonClientMouse(Message.Msg, TPoint(p.X - w->Left(), p.Y - w->Top()))) return;
        }
      }
      // A press on a focusable control takes the focus, as the standard controls do.
      if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK || Message.Msg == WM_RBUTTONDOWN) &&
          FTabStop && !Focused() && CanFocus())
        SetFocus();
      TMessage m = Message;
      m.LParam = MAKELPARAM(p.X, p.Y);
      TControl* target = this;
      // Controls without a window get no messages of their own, so this window finds the one under
      // the mouse and passes the message on in that control's coordinates. A point at (50, 30)
      // over a control at (40, 25) arrives as (10, 5).
      if (TControl* g = ControlAtPos(p, false)) target = g;
      if (target != this) {
        const TRect gb = target->BoundsRect();
        m.LParam = MAKELPARAM(p.X - gb.Left, p.Y - gb.Top);
        target->WMMouse(m);
      } else {
        WMMouse(m);
      }
      Message.Result = m.Result;
      return;
    }
    case CM_VISIBLECHANGED:
      // The window follows, so a hidden control takes no input.
      if (FHandle && Parent()) ShowWindow(FHandle, Visible() ? SW_SHOWNA : SW_HIDE);
      return;
    case CM_ENABLEDCHANGED:
      if (FHandle) EnableWindow(FHandle, Enabled() ? TRUE : FALSE);
      return;
    case WM_CLOSE: DefaultHandler(Message); return;
    default: TControl::Dispatch(Message);
  }
}

// Without a window nothing is called and Result stays as it was.
void TWinControl::DefaultHandler(TMessage& Message) {
  if (FHandle) Message.Result = DefWindowProcA(FHandle, Message.Msg, Message.WParam, Message.LParam);
}

// The message loop's key path. Key messages go first, as a control notification, to the
// control of the window they are addressed to (or the nearest control above it).
bool IsKeyMsg(MSG& Msg) {
  if (Msg.message < WM_KEYFIRST || Msg.message > WM_KEYLAST) return false;
  // A control's window that holds the mouse capture gets the keys ahead of the addressed one.
  // Otherwise the search climbs from the addressed window, which may be an inner window no control
  // owns, to the first that has a control. If there is none, false leaves the message to its
  // normal course.
  HWND wnd = GetCapture();
  if (!wnd || !FindControl(wnd)) {
    wnd = Msg.hwnd;
    while (wnd && !FindControl(wnd)) wnd = GetParent(wnd);
    if (!wnd) return false;
  }
  // Adding CN_BASE turns WM_KEYDOWN into CN_KEYDOWN, which Dispatch passes to CNKeyDown. A result
  // other than 0 means the key was taken.
  return SendMessageA(wnd, CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0;
}
