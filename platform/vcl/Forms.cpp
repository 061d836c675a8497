// TCustomForm: the top-level window of a form, its focus, dialog keys and close sequence.
#include "vcl/Forms.h"

#include <algorithm>

#include "vcl/Display.h"
#include "vcl/Resources.h"
#include "vcl/StdCtrls.h"
#include "vcl/Streaming.h"
#include "vcl/gfx/PngWriter.h"

// Carries out a form's life: filling it from its resource, showing, focusing and closing it, and
// freeing it. The form keeps an outer rectangle with a frame around it, while its OS window and
// its drawing surface cover only the client area, so size changes go through BoundsChanged.
// Visibility changes arrive as a message in Dispatch and end in ShowingChanged, which moves the
// window, the display's record, the screen's active form and the focus together. Close asks its
// handlers and then hides, releases or ends the program, and ShowModal runs a nested message loop
// until a result appears.
DEFINE_CLASS(TCustomForm) {}

// Published properties are the ones a form resource can set by name. Each Default should equal
// what a new form starts with, such as clBtnFace from the constructor or bsSizeable from the
// field, or a saved form would read back differently.
DEFINE_CLASS(TForm) {
  Def.Property("Caption", &TForm::Caption, &TForm::SetCaption);
  Def.Property("ClientHeight", &TForm::ClientHeight, &TForm::SetClientHeight).Stored(false);
  Def.Property("ClientWidth", &TForm::ClientWidth, &TForm::SetClientWidth).Stored(false);
  Def.Property("Color", &TForm::Color, &TForm::SetColor).Type(TypeInfo_TColor()).Default(clBtnFace);
  Def.Property("Font", &TForm::Font, &TForm::SetFont);
  Def.Property("BorderStyle", &TForm::BorderStyle, &TForm::SetBorderStyle).Default(bsSizeable);
  Def.Property("Position", &TForm::Position, &TForm::SetPosition).Default(poDesigned);
  Def.Property("KeyPreview", &TForm::KeyPreview, &TForm::SetKeyPreview).Default(false);
  Def.Property("ActiveControl", &TForm::ActiveControl, &TForm::SetActiveControl);
  Def.Property("Visible", &TForm::Visible, &TForm::SetVisible).Default(false);
  Def.Property("OldCreateOrder", &TForm::OldCreateOrder, &TForm::SetOldCreateOrder);
  Def.Property("OnCreate", &TForm::OnCreate, &TForm::SetOnCreate);
  Def.Property("OnDestroy", &TForm::OnDestroy, &TForm::SetOnDestroy);
  Def.Property("OnShow", &TForm::OnShow, &TForm::SetOnShow);
  Def.Property("OnPaint", &TForm::OnPaint, &TForm::SetOnPaint);
  Def.Property("OnClose", &TForm::OnClose, &TForm::SetOnClose);
  Def.Property("OnCloseQuery", &TForm::OnCloseQuery, &TForm::SetOnCloseQuery);
  Def.Property("OnKeyDown", &TForm::OnKeyDown, &TForm::SetOnKeyDown);
  Def.Property("OnKeyPress", &TForm::OnKeyPress, &TForm::SetOnKeyPress);
  Def.Property("OnClick", &TForm::OnClick, &TForm::SetOnClick);
  Def.Property("OnMouseDown", &TForm::OnMouseDown, &TForm::SetOnMouseDown);
  Def.Property("PixelsPerInch", &TForm::PixelsPerInch, &TForm::SetPixelsPerInch);
  Def.Property("TextHeight", &TForm::TextHeight, &TForm::SetTextHeight);
}

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
  // A form starts hidden at the designer's default size, in the button face colour.
  SetVisibleField(false);
  SetColor(clBtnFace);
  // The bounds are written straight to the fields, so BoundsChanged does not run here;
  // CreateHandleDone gives the surface its size later.
  FLeft = 0;
  FTop = 0;
  FWidth = 320;
  FHeight = 240;
  if (Screen) Screen->AddForm(this);
}

void TCustomForm::BeforeDestruction() {
  // OnDestroy runs while the whole form, its derived class included, is still there.
  if (FOnDestroy) {
    try {
      // An exception from the handler is reported and goes no further, so destruction still
      // completes.
      FOnDestroy(this);
    } catch (...) {
      HandleControlException(this);
    }
  }
  TWinControl::BeforeDestruction();
}

// The screen and the display both hold pointers to the form. Removing them here also covers a form
// deleted while it is still visible.
TCustomForm::~TCustomForm() {
  if (Screen) Screen->RemoveForm(this);
  vcl::display::WindowHidden(this);
}

void TCustomForm::InitFromResource() {
  TClass cls = ClassType();
  std::vector<std::uint8_t> data;
  // The resource of the nearest class that has one (a form class derived from a form
  // class without its own resource reads its parent's).
  for (TClass c = cls; c && c != TForm::StaticClass() && c != TCustomForm::StaticClass(); c = c->ClassParent()) {
    if (FindResourceData(FindClassHInstance(c), rtRCData, UpperCase(c->ClassName()), data)) break;
  }
  // Without any resource the form keeps its constructor state, and OnCreate may still run.
  if (!data.empty()) {
    ReadComponentResText(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), this);
  }
  // This is tested after reading because the resource can set both OldCreateOrder and the OnCreate
  // handler itself.
  if (!FOldCreateOrder) DoCreate();
}

void TCustomForm::Loaded() {
  TWinControl::Loaded();
  Realign();
}

void TCustomForm::DoCreate() {
  if (!FOnCreate) return;
  try {
    // A failing OnCreate is reported, and the form stays alive with whatever the handler had done
    // so far.
    FOnCreate(this);
  } catch (...) {
    HandleControlException(this);
  }
}

// ---- geometry -----------------------------------------------------------------------------

TSize TCustomForm::FrameSize() const {
  switch (FBorderStyle) {
    case bsNone: return TSize{0, 0};
    case bsToolWindow:
    case bsSizeToolWin: return TSize{8, 23};
    default: return TSize{8, 27};
  }
}

TRect TCustomForm::ClientRect() const {
  const TSize f = FrameSize();
  // A form smaller than its frame gets an empty client area, never a negative size.
  return TRect(0, 0, std::max(0, Width() - f.cx), std::max(0, Height() - f.cy));
}

TPoint TCustomForm::ClientOrigin() const {
  const TSize f = FrameSize();
  return TPoint(Left() + f.cx / 2, Top() + f.cy - f.cx / 2);
}

TPoint TCustomForm::WindowExtent() const {
  const TRect r = ClientRect();
  return TPoint(r.Right, r.Bottom);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  // The outer bounds stay as they are, but another frame changes the client area, so surface,
  // window and aligned controls must all follow.
  BoundsChanged();
  Realign();
}

void TCustomForm::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  const TSize f = FrameSize();
  // The system draws no frame of its own around a popup placed at the client origin. A sizeable
  // form at Left 100, Top 50 gets its window at 104, 73, the same sum as in ClientOrigin and
  // BoundsChanged; the three must agree.
  Params.Style = WS_POPUP | WS_CLIPCHILDREN | (FBorderStyle == bsNone ? 0 : WS_CAPTION);
  Params.X = Left() + f.cx / 2;
  Params.Y = Top() + f.cy - f.cx / 2;
  const TPoint e = WindowExtent();
  Params.Width = e.X;
  Params.Height = e.Y;
  Params.WndParent = 0;
}

void TCustomForm::CreateHandleDone() {
  const TPoint e = WindowExtent();
  FSurface.Resize(e.X, e.Y, vcl::PixelFromColorRef(ColorToRGB(Color())));
}

void TCustomForm::BoundsChanged() {
  const TPoint e = WindowExtent();
  // A mere move keeps the surface and its pixels. The surface is resized before the handle test,
  // so it follows the bounds even when no window exists yet.
  if (FSurface.Width() != e.X || FSurface.Height() != e.Y)
    FSurface.Resize(e.X, e.Y, vcl::PixelFromColorRef(ColorToRGB(Color())));
  if (!HandleAllocated()) return;
  const TSize f = FrameSize();
  SetWindowPos(Handle(), 0, Left() + f.cx / 2, Top() + f.cy - f.cx / 2, e.X, e.Y, SWP_NOZORDER | SWP_NOACTIVATE);
  Invalidate();
  if (Visible()) vcl::display::WindowChanged(this);
}

void TCustomForm::SetText(const String& Value) {
  TWinControl::SetText(Value);
  // The caption is part of the frame, which the display draws, so a visible form has to tell it
  // about new text.
  if (Visible()) vcl::display::WindowChanged(this);
}

void TCustomForm::SurfaceChanged() {
  if (Visible()) vcl::display::SurfaceDirty(this);
}

void TCustomForm::PaintWindow(HDC DC) {
  if (!FOnPaint) return;
  // The canvas is tied to this DC only while the binding lives, that is, for the duration of the
  // handler.
  TCanvasBinding binding(*FCanvas, DC);
  FOnPaint(this);
}

const vcl::Surface& TCustomForm::Snapshot() {
  // Creating the handle sizes the surface, so this must come before painting. The reference
  // returned is to the live surface, and later painting or resizing changes what it shows.
  HandleNeeded();
  PaintNow();
  return FSurface;
}

void TCustomForm::SaveToPng(const String& FileName) { vcl::WritePng(Snapshot(), FileName); }

// ---- showing and closing ------------------------------------------------------------------

void TCustomForm::Show() {
  SetVisible(true);
  BringToFront();
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::ShowingChanged() {
  HandleNeeded();
  if (Visible()) {
    // Centring happens at each showing, so a form moved by the user returns to the middle. A 320
    // by 240 form on a 1024 by 768 screen goes to 352, 264.
    if (FPosition == poScreenCenter || FPosition == poDesktopCenter || FPosition == poMainFormCenter) {
      const TSize s = vcl::display::ScreenSize();
      SetBounds((s.cx - Width()) / 2, (s.cy - Height()) / 2, Width(), Height());
    }
    ShowWindow(Handle(), SW_SHOW);
    if (Screen) Screen->SetActiveForm(this);
    Realign();
    vcl::display::WindowShown(this);
    Invalidate();
    // OnShow runs before the focus is chosen, so a handler can still set ActiveControl and have it
    // respected below.
    if (FOnShow) FOnShow(this);
    // The focus goes to the active control, else to the first control in tab order.
    TWinControl* c = FActiveControl;
    if (!c || !c->CanFocus()) c = FindNextControl(nullptr, true, true, false);
    if (c && c->CanFocus())
      FocusControl(c);
    else
      ::SetFocus(Handle());
  } else {
    if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
    vcl::display::WindowHidden(this);
    // Another form may have become active already, and hiding this one must not clear that.
    if (Screen && Screen->ActiveForm() == this) Screen->SetActiveForm(nullptr);
  }
}

bool TCustomForm::CloseQuery() {
  bool can = true;
  if (FOnCloseQuery) FOnCloseQuery(this, can);
  return can;
}

void TCustomForm::DoClose(TCloseAction& Action) {
  if (FOnClose) FOnClose(this, Action);
}

void TCustomForm::Close() {
  // A modal form is not hidden here. The result ends the loop in ShowModal, which then does the
  // hiding.
  if (FInModal) {
    if (!CloseQuery()) return;
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  // This is only the proposal; OnClose may replace it, and caNone keeps the form open. For the
  // main form, every other action ends the program.
  TCloseAction action = (Application && Application->MainForm() == this) ? caFree : caHide;
  DoClose(action);
  if (action == caNone) return;
  if (Application && Application->MainForm() == this) {
    // Closing the main form ends the program.
    Hide();
    Application->Terminate();
    return;
  }
  if (action == caHide || action == caMinimize)
    Hide();
  else if (action == caFree)
    Release();
}

void TCustomForm::Release() {
  Hide();
  // Deletion waits for the posted message, so a handler of this very form can call Release and
  // return through a living object.
  PostMessageA(Handle(), CM_RELEASE, 0, 0);
}

TModalResult TCustomForm::ShowModal() {
  // A result left from an earlier run would end the loop before the first message.
  FModalResult = mrNone;
  FInModal = true;
  // This is read before Show, because showing makes this form the active one.
  TCustomForm* previous = Screen ? Screen->ActiveForm() : nullptr;
  Show();
  try {
    // Hiding the form or ending the application also stops the loop. The result is then still
    // mrNone, and the caller gets mrCancel.
    while (FModalResult == mrNone && Visible() && Application && !Application->Terminated())
      Application->HandleMessage();
  } catch (...) {
    FInModal = false;
    Hide();
    throw;
  }
  FInModal = false;
  Hide();
  if (previous && previous != this && Screen) {
    Screen->SetActiveForm(previous);
    if (previous->ActiveControl() && previous->ActiveControl()->CanFocus())
      previous->FocusControl(previous->ActiveControl());
  }
  return FModalResult == mrNone ? mrCancel : FModalResult;
}

// ---- focus and dialog keys ----------------------------------------------------------------

void TCustomForm::SetActiveControl(TWinControl* Control) {
  if (FActiveControl == Control) return;
  // A control on another form is refused, while null passes and clears the active control.
  if (Control && GetParentForm(Control) != this) return;
  FActiveControl = Control;
  if (Control) Control->FreeNotification(this);
  // On a hidden form the control is only remembered; ShowingChanged gives it the focus later.
  if (Control && Visible() && Control->CanFocus() && !Control->Focused()) ::SetFocus(Control->Handle());
}

void TCustomForm::FocusControl(TWinControl* Control) {
  if (!Control) return;
  // Unlike SetActiveControl, this does not stop when the control is already active, so it can
  // bring back a focus that went elsewhere.
  FActiveControl = Control;
  Control->FreeNotification(this);
  if (Control->CanFocus()) ::SetFocus(Control->Handle());
}

// Records a focus change that has already happened, and so does not set the focus again. Focus on
// the form itself leaves the remembered control in place.
void TCustomForm::FocusArrived(TWinControl* Control) {
  if (Control == this) return;
  FActiveControl = Control;
  Control->FreeNotification(this);
  if (Screen) Screen->SetActiveForm(this);
}

void TCustomForm::ControlRemoving(TWinControl* Control) {
  // Removing a container also takes away the active control somewhere inside it.
  if (FActiveControl && (FActiveControl == Control || Control->ContainsControl(FActiveControl)))
    FActiveControl = nullptr;
  auto drop = [Control](std::vector<TButton*>& v) {
    v.erase(
        std::remove_if(v.begin(), v.end(), [Control](TButton* b) { return static_cast<TControl*>(b) == Control; }),
        v.end());
  };
  drop(FDefaultButtons);
  drop(FCancelButtons);
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  // The FreeNotification calls above ask for this message, which keeps FActiveControl from
  // outliving its control.
  if (Operation == opRemove && AComponent == FActiveControl) FActiveControl = nullptr;
}

void TCustomForm::SetDefaultButton(TButton* B, bool Default) {
  // Erasing first keeps a button in the list at most once; setting it again moves it to the end,
  // behind the other candidates.
  FDefaultButtons.erase(std::remove(FDefaultButtons.begin(), FDefaultButtons.end(), B), FDefaultButtons.end());
  if (Default) FDefaultButtons.push_back(B);
}

void TCustomForm::SetCancelButton(TButton* B, bool Cancel) {
  FCancelButtons.erase(std::remove(FCancelButtons.begin(), FCancelButtons.end(), B), FCancelButtons.end());
  if (Cancel) FCancelButtons.push_back(B);
}

bool TCustomForm::DialogKey(Word Key) {
  switch (Key) {
    case VK_TAB: {
      // GetKeyState is negative while a key is down. Ctrl+Tab is left to others, and Shift turns
      // the direction round.
      if (GetKeyState(VK_CONTROL) < 0) return false;
      TWinControl* cur = FActiveControl;
      TWinControl* next = FindNextControl(cur, GetKeyState(VK_SHIFT) >= 0, true, false);
      if (next) FocusControl(next);
      return true;
    }
    case VK_RETURN:
    case VK_ESCAPE: {
      auto& list = Key == VK_RETURN ? FDefaultButtons : FCancelButtons;
      for (TButton* b : list) {
        if (b->Visible() && b->Enabled()) {
          b->Click();
          // Returning at once matters, as the click handler may change the list this loop walks
          // over.
          return true;
        }
      }
      return false;
    }
    default: return false;
  }
}

void TCustomForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DIALOGKEY: Message.Result = DialogKey(static_cast<Word>(Message.WParam)) ? 1 : 0; return;
    case WM_CLOSE: Close(); return;
    // The object is gone after the delete, so nothing may touch a member from here on.
    case CM_RELEASE: delete this; return;
    case CM_VISIBLECHANGED: ShowingChanged(); return;
    default: TWinControl::Dispatch(Message);
  }
}
