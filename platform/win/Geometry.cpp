// Window positions and sizes, coordinate mapping, visibility, enabling, focus and capture.
#include <algorithm>

#include "win/Internal.h"

using namespace win::detail;

namespace {

// Reads and changes the position, size, stacking, visibility, enabled state, focus and capture of
// this process's windows. Geometry and style live in TWindow, focus and capture in the calling
// thread's TQueue. A change is written there, the areas to repaint are marked through the
// Invalidate helpers, and the window procedure hears of it through CallProc. That procedure may
// destroy the window, so code that needs the window after such a call looks the handle up again.
// MoveWindow goes through SetWindowPos, which leaves showing and hiding to ShowWindow.
TWindow* Local(HWND h) {
  TWindow* w = FindLocal(h);
  if (!w) SetError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// Recurses because each window keeps its own update area: marking the parent alone would leave its
// children unpainted.
void InvalidateSubtree(TWindow* w) {
  InvalidateLocal(w, nullptr);
  for (HWND c : w->Children)
    if (TWindow* k = FindLocal(c)) InvalidateSubtree(k);
}

// Marks the area the window covers in its parent. X and Y are already in the parent's client
// coordinates, so the rectangle needs no mapping. Without a parent there is nothing to mark.
void InvalidateInParent(TWindow* w) {
  if (!w->Parent) return;
  if (TWindow* p = FindLocal(w->Parent)) {
    RECT r{w->X, w->Y, w->X + w->W, w->Y + w->H};
    InvalidateLocal(p, &r);
  }
}

}  // namespace

namespace win::detail {

// The deepest visible, enabled window under a point given in `w`'s client coordinates.
HWND HitTest(TWindow* w, POINT p) {
  // Children are kept topmost first, so the first match is the one seen at that point.
  for (HWND c : w->Children) {
    TWindow* k = FindLocal(c);
    // A hidden or disabled child is skipped with its whole subtree, and the point falls through to
    // a lower sibling or to the window itself.
    if (!k || !(k->Style & WS_VISIBLE) || (k->Style & WS_DISABLED)) continue;
    // The right and bottom edges are exclusive: a child with X 10 and W 5 takes 10 to 14, and 15
    // belongs to its neighbour.
    if (p.x >= k->X && p.x < k->X + k->W && p.y >= k->Y && p.y < k->Y + k->H)
      return HitTest(k, POINT{p.x - k->X, p.y - k->Y});
  }
  return w->Handle;
}

}  // namespace win::detail

BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  TWindow* w = Local(h);
  if (!w) return FALSE;
  bool moved = !(flags & SWP_NOMOVE) && (x != w->X || y != w->Y);
  // Compared after clamping, so a width of -5 on a window already 0 wide is no change and sends no
  // WM_SIZE.
  bool sized = !(flags & SWP_NOSIZE) && (std::max(0, cx) != w->W || std::max(0, cy) != w->H);
  bool visible = (w->Style & WS_VISIBLE) != 0;
  // Must run before X, Y, W and H change: it marks the old area, which the parent has to repaint
  // once the window has left it.
  if ((moved || sized) && visible && !(flags & SWP_NOREDRAW)) InvalidateInParent(w);
  if (moved) {
    w->X = x;
    w->Y = y;
  }
  if (sized) {
    w->W = std::max(0, cx);
    w->H = std::max(0, cy);
  }
  // Reorders child windows within the parent's list; a window without a parent keeps its place.
  if (!(flags & SWP_NOZORDER) && w->Parent) {
    if (TWindow* p = FindLocal(w->Parent)) {
      auto& v = p->Children;
      // An `after` that is not a sibling leaves the order as it was, while the rest of the call
      // still takes effect.
      if (after == HWND_BOTTOM || after == HWND_TOP || std::find(v.begin(), v.end(), after) != v.end()) {
        std::erase(v, h);
        if (after == HWND_TOP)
          v.insert(v.begin(), h);
        else if (after == HWND_BOTTOM)
          v.push_back(h);
        else
          v.insert(std::find(v.begin(), v.end(), after) + 1, h);
      }
    }
  }
  if ((moved || sized) && visible && !(flags & SWP_NOREDRAW)) {
    // Now the new area, from the updated fields.
    InvalidateInParent(w);
    InvalidateLocal(w, nullptr);
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(h, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(h, SW_HIDE);
  // Looked up again because ShowWindow and the handlers can destroy the window. The message
  // carries the fields as they are now, so a move made by a handler is included.
  if (moved && (w = FindLocal(h))) CallProc(h, WM_MOVE, 0, MAKELPARAM(w->X, w->Y));
  if (sized && (w = FindLocal(h))) CallProc(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->W, w->H));
  return TRUE;
}

BOOL MoveWindow(HWND h, int x, int y, int cx, int cy, BOOL repaint) {
  // SWP_NOZORDER makes the 0 passed for `after` irrelevant.
  return SetWindowPos(h, 0, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND h, LPRECT r) {
  TWindow* w = Local(h);
  if (!w || !r) return FALSE;
  // The rectangle starts at the client origin and has the client size, so window and client area
  // coincide here.
  POINT o = ClientOrigin(w);
  *r = RECT{o.x, o.y, o.x + w->W, o.y + w->H};
  return TRUE;
}

BOOL GetClientRect(HWND h, LPRECT r) {
  TWindow* w = Local(h);
  if (!w || !r) return FALSE;
  *r = RECT{0, 0, w->W, w->H};
  return TRUE;
}

BOOL ClientToScreen(HWND h, LPPOINT p) {
  TWindow* w = Local(h);
  if (!w || !p) return FALSE;
  POINT o = ClientOrigin(w);
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND h, LPPOINT p) {
  TWindow* w = Local(h);
  if (!w || !p) return FALSE;
  POINT o = ClientOrigin(w);
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT n) {
  // A null handle stands for the screen, whose origin stays (0, 0).
  POINT a{0, 0}, b{0, 0};
  if (from) {
    TWindow* w = Local(from);
    if (!w) return 0;
    a = ClientOrigin(w);
  }
  if (to) {
    TWindow* w = Local(to);
    if (!w) return 0;
    b = ClientOrigin(w);
  }
  // With `from` at (100, 50) and `to` at (30, 20) the offset is (70, 30), so point (5, 5) becomes
  // (75, 35).
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; pts && i < n; ++i) {
    pts[i].x += dx;
    pts[i].y += dy;
  }
  // A zero offset also returns 0; clearing the error lets the caller tell that from a failed
  // lookup.
  SetError(ERROR_SUCCESS);
  return static_cast<int>(MAKELPARAM(dx, dy));
}

HWND WindowFromPoint(POINT pt) {
  // The search covers the calling thread's windows; a thread without a queue finds none.
  TQueue* q = ExistingQueue();
  if (!q) return 0;
  // Later top-level windows lie above earlier ones.
  for (auto it = q->Windows.rbegin(); it != q->Windows.rend(); ++it) {
    TWindow* w = FindLocal(*it);
    if (!w || !w->TopLevel() || !(w->Style & WS_VISIBLE) || (w->Style & WS_DISABLED)) continue;
    if (pt.x >= w->X && pt.x < w->X + w->W && pt.y >= w->Y && pt.y < w->Y + w->H)
      return HitTest(w, POINT{pt.x - w->X, pt.y - w->Y});
  }
  return 0;
}

BOOL ShowWindow(HWND h, int cmd) {
  TWindow* w = Local(h);
  if (!w) return FALSE;
  bool was = (w->Style & WS_VISIBLE) != 0;
  // Every command but SW_HIDE simply shows the window.
  bool show = cmd != SW_HIDE;
  if (was == show) return was;
  // Sent before the style changes, so the handler still sees the old visibility.
  CallProc(h, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  if (!(w = FindLocal(h))) return was;
  if (show) {
    w->Style |= WS_VISIBLE;
    InvalidateSubtree(w);
  } else {
    w->Style &= ~WS_VISIBLE;
    InvalidateInParent(w);
  }
  return was;
}

BOOL IsWindowVisible(HWND h) {
  TWindow* w = FindLocal(h);
  while (w) {
    if (!(w->Style & WS_VISIBLE)) return FALSE;
    if (!w->Parent) return TRUE;
    // A window counts as visible when its whole parent chain is; a hidden ancestor or a parent
    // that can't be found gives FALSE.
    w = FindLocal(w->Parent);
  }
  return FALSE;
}

BOOL EnableWindow(HWND h, BOOL enable) {
  TWindow* w = Local(h);
  if (!w) return FALSE;
  bool wasDisabled = (w->Style & WS_DISABLED) != 0;
  // Nothing to do when the state already fits: enabling an enabled window compares false with
  // false and sends no message. The result tells whether the window was disabled before.
  if (wasDisabled == !enable) return wasDisabled;
  if (enable)
    w->Style &= ~WS_DISABLED;
  else
    w->Style |= WS_DISABLED;
  CallProc(h, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND h) {
  TWindow* w = FindLocal(h);
  // Looks at the window's own flag; a disabled parent does not count.
  return w && !(w->Style & WS_DISABLED);
}

HWND SetFocus(HWND h) {
  TQueue* q = CurrentQueue();
  if (!q) return 0;
  // A null handle skips these checks and takes the focus away from the thread's windows.
  if (h) {
    TWindow* w = Local(h);
    if (!w) return 0;
    if (w->ThreadId != q->ThreadId()) {
      SetError(ERROR_WINDOW_OF_OTHER_THREAD);
      return 0;
    }
  }
  HWND old = q->Focus;
  if (old == h) return old;
  // The focus moves first: while the old window hears WM_KILLFOCUS it no longer has it, so
  // what it draws then shows it unfocused. A handler that moved the focus elsewhere wins.
  q->Focus = h;
  if (old && FindLocal(old)) {
    CallProc(old, WM_KILLFOCUS, h, 0);
    if (q->Focus != h) return old;
  }
  // The WM_KILLFOCUS handler may have destroyed the new window, hence the second lookup.
  if (h && FindLocal(h)) CallProc(h, WM_SETFOCUS, old, 0);
  return old;
}

HWND GetFocus() {
  TQueue* q = ExistingQueue();
  return q ? q->Focus : 0;
}

HWND SetCapture(HWND h) {
  TQueue* q = CurrentQueue();
  if (!q) return 0;
  TWindow* w = Local(h);
  if (!w) return 0;
  HWND old = q->Capture;
  if (old == h) return old;
  // Set before the old holder is told, so GetCapture in its handler already returns the new one.
  q->Capture = h;
  if (old && FindLocal(old)) CallProc(old, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(h));
  return old;
}

BOOL ReleaseCapture() {
  TQueue* q = ExistingQueue();
  if (!q || !q->Capture) return TRUE;
  HWND old = q->Capture;
  // Cleared before the message, so a ReleaseCapture from within the handler returns at once
  // instead of sending it again.
  q->Capture = 0;
  if (FindLocal(old)) CallProc(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  TQueue* q = ExistingQueue();
  return q ? q->Capture : 0;
}
