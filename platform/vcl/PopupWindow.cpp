/*
 * Runs a pop-up that paints into its own surface and tells the display when it is shown, changed
 * or hidden. PopupAt opens it and takes the mouse capture, Dispatch watches for presses outside,
 * and CloseUp undoes the opening. FOpen ties these together: changes reach the display only while
 * it is set.
 */
#include "vcl/PopupWindow.h"

#include "vcl/Display.h"
#include "vcl/gfx/Painter.h"

DEFINE_CLASS(TPopupWindow) {}

TPopupWindow::TPopupWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  SetVisibleField(false);
  SetColor(clWindow);
}

// Does not go through CloseUp, so Closed is not called during destruction.
TPopupWindow::~TPopupWindow() {
  if (FOpen) {
    FOpen = false;
    if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
  }
  vcl::display::WindowHidden(this);
}

void TPopupWindow::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style = WS_POPUP | WS_CLIPCHILDREN;
  Params.ExStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  Params.X = Left();
  Params.Y = Top();
}

void TPopupWindow::CreateHandleDone() { FSurface.Resize(Width(), Height()); }

void TPopupWindow::BoundsChanged() {
  if (FSurface.Width() != Width() || FSurface.Height() != Height()) FSurface.Resize(Width(), Height());
  TCustomControl::BoundsChanged();
  if (FOpen) vcl::display::WindowChanged(this);
}

void TPopupWindow::SurfaceChanged() {
  if (FOpen) vcl::display::SurfaceDirty(this);
}

void TPopupWindow::PopupAt(Integer X, Integer Y) {
  SetBounds(X, Y, Width(), Height());
  HandleNeeded();
  // Set before the window is shown and painted, because Showing and SurfaceChanged depend on it.
  FOpen = true;
  SetVisibleField(true);
  ShowWindow(Handle(), SW_SHOWNA);
  vcl::display::WindowShown(this);
  PaintNow();
  SetCapture(Handle());
}

void TPopupWindow::CloseUp() {
  if (!FOpen) return;
  // Cleared first, so a nested CloseUp returns at once and Dispatch does not take the capture
  // back.
  FOpen = false;
  SetVisibleField(false);
  if (HandleAllocated()) {
    if (GetCapture() == Handle()) ReleaseCapture();
    ShowWindow(Handle(), SW_HIDE);
  }
  vcl::display::WindowHidden(this);
  Closed();
}

const vcl::Surface& TPopupWindow::Snapshot() {
  HandleNeeded();
  PaintNow();
  return FSurface;
}

void TPopupWindow::PaintNonClient(HDC WindowDC) {
  vcl::look::DrawEdge(WindowDC, RECT{0, 0, Width(), Height()}, vcl::look::Edge::Flat);
}

void TPopupWindow::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A press outside the window closes it.
      const short x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
      if (x < 0 || y < 0 || x >= Width() || y >= Height()) {
        CloseUp();
        return;
      }
      break;
    }
    // Returns before the code below that would take the capture back.
    case WM_CAPTURECHANGED: return;
    default: break;
  }
  TCustomControl::Dispatch(Message);
  // The capture stays with an open pop-up (a release inside it must not end it).
  if (FOpen && HandleAllocated() && GetCapture() != Handle()) SetCapture(Handle());
}
