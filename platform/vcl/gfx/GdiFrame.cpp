// DrawFrameControl: the system's look of a check box, sunken with a tick, in the classic
// colour scheme.
#include <algorithm>

#include "vcl/gfx/GdiInternal.h"

using namespace vcl;
using namespace vcl::gdi;

namespace {

// Fills logical rectangles with system colours straight on the surface. The clip is worked out
// once, in the constructor, so an instance serves one drawing call and must not be kept across a
// change of clip or origin.
class Painter {
public:
  explicit Painter(HDC dc) : dc_(dc), clip_(DeviceClip(dc)) {}
  void Fill(int l, int t, int r, int b, int sysColor) {
    RECT d = Intersect(ToDevice(dc_->state, RECT{l, t, r, b}), clip_);
    if (!IsEmpty(d)) dc_->surface->Fill(d, PixelFromColorRef(GetSysColor(sysColor)));
  }
  // A sunken edge pair: top and left in `tl`, bottom and right in `br`.
  void Edge(int l, int t, int r, int b, int tl, int br) {
    // Top and left stop one pixel short, so the top right and bottom left corners belong to `br`.
    Fill(l, t, r - 1, t + 1, tl);
    Fill(l, t, l + 1, b - 1, tl);
    Fill(l, b - 1, r, b, br);
    Fill(r - 1, t, r, b, br);
  }

private:
  HDC dc_;
  RECT clip_;
};

constexpr const char* kTick[7] = {"......X", ".....XX", "X...XXX", "XX.XXX.", "XXXXX..", ".XXX...", "..X...."};

}  // namespace

BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state) {
  if (!dc || !rect || type != DFC_BUTTON) return FALSE;
  if ((state & 0xFF) != DFCS_BUTTONCHECK && (state & 0xFF) != DFCS_BUTTON3STATE) return FALSE;
  // The box is square, centred in the rectangle (coordinates saturated like any other).
  const RECT box{Saturate(rect->left), Saturate(rect->top), Saturate(rect->right), Saturate(rect->bottom)};
  const int w = box.right - box.left, h = box.bottom - box.top;
  const int side = std::min(w, h);
  if (side <= 0) return TRUE;
  const int l = box.left + (w - side) / 2, t = box.top + (h - side) / 2;
  const int r = l + side, b = t + side;
  Painter p(dc);
  // The third state shows only together with DFCS_CHECKED; DFCS_BUTTON3STATE alone draws an
  // ordinary empty box.
  const bool grayed = (state & 0xFF) == DFCS_BUTTON3STATE && (state & DFCS_CHECKED);
  const bool inactive = state & DFCS_INACTIVE;
  const int inner = (state & (DFCS_PUSHED | DFCS_INACTIVE)) || grayed ? COLOR_BTNFACE : COLOR_WINDOW;
  int il = l + 2, it = t + 2, ir = r - 2, ib = b - 2;
  if (state & DFCS_FLAT) {
    p.Edge(l, t, r, b, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    il = l + 1, it = t + 1, ir = r - 1, ib = b - 1;
  } else {
    p.Edge(l, t, r, b, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    if (side > 2) p.Edge(l + 1, t + 1, r - 1, b - 1, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
  }
  // A sunken box up to 4 pixels wide, or a flat one up to 2, is all border and ends here.
  if (il >= ir || it >= ib) return TRUE;
  p.Fill(il, it, ir, ib, inner);
  if (!(state & DFCS_CHECKED)) return TRUE;
  const int mark = (inactive || grayed) ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT;
  // A 13-pixel sunken box has a 9-pixel interior, so the mark starts (9 - 7) / 2 = 1 pixel in. In
  // a 5-pixel interior it starts at -1, and the bounds test in the loop keeps it off the border.
  const int mx = il + (ir - il - 7) / 2, my = it + (ib - it - 7) / 2;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x)
      if (kTick[y][x] == 'X' && mx + x >= il && mx + x < ir && my + y >= it && my + y < ib)
        p.Fill(mx + x, my + y, mx + x + 1, my + y + 1, mark);
  return TRUE;
}
