/*
 * Draws the classic raised and sunken look of controls, and does the geometry of a vertical scroll
 * bar. Frames, faces and arrows come down to solid fills through FillSolid; the scroll track adds
 * single pixels, and the check box is left to DrawFrameControl. VScrollThumb is the common ground
 * for painting, hit testing and dragging, so a change there shifts all three together. Nothing is
 * kept between calls: the caller passes the rectangle and scroll state each time.
 */
#include "vcl/gfx/Painter.h"

#include <algorithm>

namespace vcl::look {
namespace {

COLORREF Sys(int index) { return GetSysColor(index); }

void HLine(HDC dc, int x1, int x2, int y, COLORREF c) { FillSolid(dc, RECT{x1, y, x2, y + 1}, c); }
void VLine(HDC dc, int x, int y1, int y2, COLORREF c) { FillSolid(dc, RECT{x, y1, x + 1, y2}, c); }

// One ring of a frame: `tl` on the top and left, `br` on the bottom and right.
void Ring(HDC dc, const RECT& r, COLORREF tl, COLORREF br) {
  if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
  HLine(dc, r.left, r.right - 1, r.top, tl);
  VLine(dc, r.left, r.top, r.bottom - 1, tl);
  HLine(dc, r.left, r.right, r.bottom - 1, br);
  VLine(dc, r.right - 1, r.top, r.bottom - 1, br);
}

RECT Shrink(const RECT& r, int n) { return RECT{r.left + n, r.top + n, r.right - n, r.bottom - n}; }

}  // namespace

// Must match the number of rings DrawEdge paints, since DrawEdge uses it to return the interior.
int EdgeWidth(Edge e) { return (e == Edge::Raised || e == Edge::Sunken) ? 2 : 1; }

void FillSolid(HDC dc, const RECT& r, COLORREF color) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  // The brush lives for this one fill and is deleted here, or each call would leak a handle.
  HBRUSH b = CreateSolidBrush(color);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// Returns what is left inside the frame: a Raised edge on (0, 0, 20, 20) gives (2, 2, 18, 18).
RECT DrawEdge(HDC dc, const RECT& r, Edge e) {
  switch (e) {
    case Edge::Raised:
      Ring(dc, r, Sys(COLOR_3DLIGHT), Sys(COLOR_3DDKSHADOW));
      Ring(dc, Shrink(r, 1), Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW));
      break;
    case Edge::Sunken:
      Ring(dc, r, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
      Ring(dc, Shrink(r, 1), Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT));
      break;
    case Edge::BevelRaised: Ring(dc, r, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW)); break;
    case Edge::BevelLowered: Ring(dc, r, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT)); break;
    case Edge::Flat: Ring(dc, r, Sys(COLOR_WINDOWFRAME), Sys(COLOR_WINDOWFRAME)); break;
  }
  return Shrink(r, EdgeWidth(e));
}

void DrawButtonFace(HDC dc, const RECT& r, bool pressed) {
  FillSolid(dc, r, Sys(COLOR_BTNFACE));
  if (pressed) {
    // Not the same as Edge::Sunken: here the darkest shadow is on the outer ring and the lighter
    // one inside.
    Ring(dc, r, Sys(COLOR_3DDKSHADOW), Sys(COLOR_BTNHIGHLIGHT));
    Ring(dc, Shrink(r, 1), Sys(COLOR_BTNSHADOW), Sys(COLOR_3DLIGHT));
  } else {
    DrawEdge(dc, r, Edge::Raised);
  }
}

void DrawArrow(HDC dc, const RECT& r, bool up, bool enabled) {
  // A triangle 7 pixels wide and 4 high, its point towards `up`.
  const int cx = (r.left + r.right) / 2;
  const int top = (r.top + r.bottom) / 2 - 2;
  const COLORREF c = enabled ? Sys(COLOR_BTNTEXT) : Sys(COLOR_GRAYTEXT);
  for (int i = 0; i < 4; ++i) {
    // Going up, the rows are 1, 3, 5 and 7 pixels wide; going down, the reverse.
    const int half = up ? i : 3 - i;
    HLine(dc, cx - half, cx + half + 1, top + i, c);
  }
}

// Positions run from 0 to `max` inclusive, hence the + 1. With a track of 100, max 99 and page 25,
// the thumb is 25 long and position 75, the last one, puts its end on the track's end. An empty
// rectangle means there is nothing to scroll or no room for a track.
RECT VScrollThumb(const RECT& r, const ScrollState& s) {
  const int units = s.max + 1;
  const int track = (r.bottom - r.top) - 2 * kScrollBarSize;
  if (s.page >= units || track <= 0) return RECT{};
  // At least 8 pixels, to stay easy to grab, but never longer than the track.
  int thumb = std::max(8, static_cast<int>(static_cast<long long>(track) * s.page / units));
  thumb = std::min(thumb, track);
  const int range = units - s.page;
  const int pos = std::clamp(s.pos, 0, range);
  const int y =
      r.top + kScrollBarSize + static_cast<int>(static_cast<long long>(track - thumb) * pos / std::max(1, range));
  return RECT{r.left, y, r.right, y + thumb};
}

ScrollHit VScrollHit(const RECT& r, const ScrollState& s, int y) {
  if (y < r.top + kScrollBarSize) return ScrollHit::LineUp;
  if (y >= r.bottom - kScrollBarSize) return ScrollHit::LineDown;
  const RECT t = VScrollThumb(r, s);
  // Without a thumb the whole track answers Thumb, so neither paging result comes up.
  if (t.bottom <= t.top) return ScrollHit::Thumb;
  if (y < t.top) return ScrollHit::PageUp;
  if (y >= t.bottom) return ScrollHit::PageDown;
  return ScrollHit::Thumb;
}

// `dy` is the total movement since the drag began at `startPos`, not a step since the last call.
// With 50 free pixels and a range of 200, start 100 lies at pixel 25; moving 10 gives 35, which
// rounds to position 140.
int VScrollPosFromDrag(const RECT& r, const ScrollState& s, int startPos, int dy) {
  const RECT t = VScrollThumb(r, s);
  const int track = (r.bottom - r.top) - 2 * kScrollBarSize;
  const int free = track - (t.bottom - t.top);
  const int range = s.max + 1 - s.page;
  if (free <= 0 || range <= 0) return startPos;
  const long long start = static_cast<long long>(free) * startPos / range;
  const long long y = std::clamp<long long>(start + dy, 0, free);
  return std::clamp(static_cast<int>((y * range + free / 2) / free), 0, range);
}

void DrawVScrollBar(HDC dc, const RECT& r, const ScrollState& s) {
  const bool enabled = s.page < s.max + 1;
  const RECT upBtn{r.left, r.top, r.right, r.top + kScrollBarSize};
  const RECT downBtn{r.left, r.bottom - kScrollBarSize, r.right, r.bottom};
  // The track is the classic dither of face and highlight.
  const RECT track{r.left, upBtn.bottom, r.right, downBtn.top};
  const COLORREF face = Sys(COLOR_BTNFACE), light = Sys(COLOR_BTNHIGHLIGHT);
  FillSolid(dc, track, face);
  // Lights the pixels whose x + y is even, so the pattern does not depend on where the bar lies.
  for (int y = track.top; y < track.bottom; ++y)
    for (int x = track.left + ((y + track.left) & 1); x < track.right; x += 2) SetPixel(dc, x, y, light);
  DrawButtonFace(dc, upBtn, false);
  DrawArrow(dc, upBtn, true, enabled);
  DrawButtonFace(dc, downBtn, false);
  DrawArrow(dc, downBtn, false, enabled);
  // The thumb comes last because it has to cover the dither.
  const RECT thumb = VScrollThumb(r, s);
  if (thumb.bottom > thumb.top) DrawButtonFace(dc, thumb, false);
}

void DrawCheckBox(HDC dc, const RECT& r, int state, bool enabled) {
  const int top = r.top + ((r.bottom - r.top) - 13) / 2;
  RECT box{r.left, top, r.left + 13, top + 13};
  UINT flags = DFCS_BUTTONCHECK;
  if (state == 1) flags |= DFCS_CHECKED;
  // Both flags are needed, as DrawFrameControl greys the box only when they come together.
  if (state == 2) flags |= DFCS_BUTTON3STATE | DFCS_CHECKED;
  if (!enabled) flags |= DFCS_INACTIVE;
  DrawFrameControl(dc, &box, DFC_BUTTON, flags);
}

void DrawComboButton(HDC dc, const RECT& r, bool pressed) {
  DrawButtonFace(dc, r, pressed);
  RECT a = r;
  // The arrow moves one pixel right and down with the pressed face.
  if (pressed) a = RECT{a.left + 1, a.top + 1, a.right + 1, a.bottom + 1};
  DrawArrow(dc, a, false, true);
}

}  // namespace vcl::look
