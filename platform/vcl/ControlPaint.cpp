// Painting of windowed controls. Every window draws on the surface of its top-level window:
// a device context covers the window's rectangle there, clipped to what its parents leave
// visible and to the dirty rectangle. A window paints its frame, its background, itself,
// its graphic children, then its windowed children, so a parent never covers a child.
#include <algorithm>

#include "vcl/Controls.h"

namespace {

// Two rectangles that don't meet would give a right edge left of the left edge; the size is then
// cut to zero instead of going negative. Spans 50..80 and 10..30 give left 50 and right 30, and
// right becomes 50, which Empty reports as nothing to draw.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
RECT Offset(const RECT& r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// A device context that is deleted when the scope ends, also by an exception.
struct ScopedDC {
  HDC dc;
  explicit ScopedDC(HDC d) : dc(d) {}
  ~ScopedDC() {
    if (dc) DeleteDC(dc);
  }
  ScopedDC(const ScopedDC&) = delete;
  ScopedDC& operator=(const ScopedDC&) = delete;
};

// A window without a parent is its own top, so the result is never null.
const TWinControl* TopOf(const TWinControl* c) {
  while (c->Parent()) c = c->Parent();
  return c;
}

}  // namespace

// The loop stops before the top-level window, so that window's own Visible flag plays no part in
// the answer.
bool TWinControl::VisibleInTop() const {
  for (const TWinControl* c = this; c->Parent(); c = c->Parent())
    if (!c->Visible()) return false;
  return true;
}

// Each level adds the control's position and the inset of its parent, because Left and Top count
// from the parent's client area. A child at (10, 20) in a parent with an inset of 2, itself at
// (100, 50) in a frameless top-level window, starts at (112, 72). The top-level window starts at
// (0, 0).
RECT TWinControl::WindowRectInTop() const {
  int x = 0, y = 0;
  for (const TWinControl* c = this; c->Parent(); c = c->Parent()) {
    const TRect in = c->Parent()->NonClientInset();
    x += c->Left() + in.Left;
    y += c->Top() + in.Top;
  }
  const TPoint ext = WindowExtent();
  return RECT{x, y, x + ext.X, y + ext.Y};
}

// Cuts the window by the client area of every ancestor, so a child never draws over a parent's
// frame. Siblings that overlap it are not taken out. The result can be empty.
RECT TWinControl::VisibleRectInTop() const {
  RECT r = WindowRectInTop();
  for (const TWinControl* p = Parent(); p; p = p->Parent()) {
    const RECT pw = p->WindowRectInTop();
    const TRect in = p->NonClientInset();
    const TRect cr = p->ClientRect();
    r = Intersect(
        r, RECT{pw.left + in.Left, pw.top + in.Top, pw.left + in.Left + cr.Right, pw.top + in.Top + cr.Bottom});
  }
  return r;
}

HDC TWinControl::GetWindowDC() {
  auto* top = const_cast<TWinControl*>(TopOf(this));
  vcl::Surface* s = top->TopLevelSurface();
  if (!s || !VisibleInTop()) return nullptr;
  const RECT w = WindowRectInTop();
  HDC dc = CreateSurfaceDC(s, w);
  // The context has its origin at the window's corner, so the clip must be moved there from
  // top-level coordinates.
  const RECT vis = Offset(VisibleRectInTop(), -w.left, -w.top);
  IntersectClipRect(dc, vis.left, vis.top, vis.right, vis.bottom);
  return dc;
}

HDC TWinControl::GetClientDC() {
  auto* top = const_cast<TWinControl*>(TopOf(this));
  vcl::Surface* s = top->TopLevelSurface();
  if (!s || !VisibleInTop()) return nullptr;
  const RECT w = WindowRectInTop();
  const TRect in = NonClientInset();
  const TRect cr = ClientRect();
  const RECT c{w.left + in.Left, w.top + in.Top, w.left + in.Left + cr.Right, w.top + in.Top + cr.Bottom};
  HDC dc = CreateSurfaceDC(s, c);
  // Narrowing to the client area keeps drawing through this context off the control's own frame.
  const RECT vis = Offset(Intersect(VisibleRectInTop(), c), -c.left, -c.top);
  IntersectClipRect(dc, vis.left, vis.top, vis.right, vis.bottom);
  // The caller draws only after this returns and reports nothing itself, so the change is
  // announced when the context is handed out.
  top->SurfaceChanged();
  return dc;
}

void TWinControl::EraseBackground(HDC DC, const RECT& R) {
  if (ControlStyle().Contains(csOpaque)) return;
  HBRUSH b = CreateSolidBrush(ColorToRGB(Color()));
  FillRect(DC, &R, b);
  DeleteObject(b);
}

void TWinControl::PaintWindow(HDC) {}
void TWinControl::PaintNonClient(HDC) {}

void TWinControl::PaintControls(HDC DC, const RECT& Update) {
  for (TControl* c : FControls) {
    if (Is<TWinControl>(c) || !c->Visible()) continue;
    const RECT b = c->BoundsRect();
    if (Empty(Intersect(b, Update))) continue;
    const int saved = SaveDC(DC);
    // The origin moves first, so the clip below can be given in the child's own coordinates, from
    // (0, 0) to its size.
    OffsetViewportOrgEx(DC, b.left, b.top, nullptr);
    IntersectClipRect(DC, 0, 0, b.right - b.left, b.bottom - b.top);
    try {
      c->PaintTo(DC);
    } catch (...) {
      // The context is shared with the next siblings and the caller, so the shift and clip are
      // undone on the exception path too.
      RestoreDC(DC, saved);
      throw;
    }
    RestoreDC(DC, saved);
  }
}

// `Update` is in this window's coordinates.
void TWinControl::PaintHandler(const RECT& Update) {
  auto* top = const_cast<TWinControl*>(TopOf(this));
  vcl::Surface* s = top->TopLevelSurface();
  if (!s || !VisibleInTop()) return;
  const RECT win = WindowRectInTop();
  const RECT u = Intersect(Offset(Update, win.left, win.top), VisibleRectInTop());
  if (Empty(u)) return;
  const TRect in = NonClientInset();
  if (in.Left || in.Top || in.Right || in.Bottom) {
    ScopedDC w(CreateSurfaceDC(s, win));
    // From here on the dirty part is measured from the window's corner; the client pass below
    // measures it from the client corner.
    const RECT lu = Offset(u, -win.left, -win.top);
    IntersectClipRect(w.dc, lu.left, lu.top, lu.right, lu.bottom);
    PaintNonClient(w.dc);
  }
  const TRect cr = ClientRect();
  const RECT client{win.left + in.Left, win.top + in.Top, win.left + in.Left + cr.Right,
                    win.top + in.Top + cr.Bottom};
  const RECT cu = Intersect(u, client);
  if (!Empty(cu)) {
    ScopedDC c(CreateSurfaceDC(s, client));
    const RECT lu = Offset(cu, -client.left, -client.top);
    IntersectClipRect(c.dc, lu.left, lu.top, lu.right, lu.bottom);
    EraseBackground(c.dc, lu);
    // Whatever PaintWindow changes in the context, such as the origin or the clip, is undone
    // before the graphic children draw with it.
    const int saved = SaveDC(c.dc);
    PaintWindow(c.dc);
    RestoreDC(c.dc, saved);
    PaintControls(c.dc, lu);
  }
  for (TControl* ctl : FControls) {
    if (!Is<TWinControl>(ctl) || !ctl->Visible()) continue;
    auto* w = static_cast<TWinControl*>(ctl);
    const RECT cw = w->WindowRectInTop();
    // The whole dirty part is passed on, not just what lies in the client area; the child's own
    // PaintHandler cuts it by VisibleRectInTop.
    const RECT part = Intersect(u, cw);
    if (Empty(part)) continue;
    const RECT local = Offset(part, -cw.left, -cw.top);
    if (w->FHandle) {
      const TRect win = w->NonClientInset();
      // A child's system window starts at its client area, while `local` starts at its frame. With
      // an inset of 2, (0, 0, 50, 20) becomes (-2, -2, 48, 18). Validating it keeps the window
      // system from asking for the same area again.
      const RECT inWindow = Offset(local, -win.Left, -win.Top);
      ValidateRect(w->FHandle, &inWindow);
    }
    w->PaintHandler(local);
  }
  top->SurfaceChanged();
}

void TWinControl::PaintNow() {
  HandleNeeded();
  // The whole window is marked valid and then painted in full, whatever part of it was invalid.
  ValidateRect(FHandle, nullptr);
  const TPoint ext = WindowExtent();
  PaintHandler(RECT{0, 0, ext.X, ext.Y});
}
