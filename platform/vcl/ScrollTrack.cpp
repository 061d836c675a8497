/*
 * Turns mouse messages into a new scroll position for a bar the control draws. A press on the
 * thumb starts a drag whose start point is kept between calls; until release, messages belong to
 * the bar wherever the mouse is.
 */
#include "vcl/ScrollTrack.h"

#include <algorithm>

#include "win/Windows.h"

namespace vcl {

bool VScrollTrack::Mouse(HWND wnd, UINT msg, int x, int y, const RECT& r, bool visible, const look::ScrollState& s,
                         int& pos, bool& repaint) {
  repaint = false;
  if (FDragging) {
    if (msg == WM_MOUSEMOVE) {
      // Measured from the press, not the last move: pressed at 40 and now at 55 gives 15, so
      // rounding does not add up.
      pos = look::VScrollPosFromDrag(r, s, FStartPos, y - FStartY);
      repaint = true;
    } else if (msg == WM_LBUTTONUP) {
      FDragging = false;
      ReleaseCapture();
    }
    return true;
  }
  if (!visible || x < r.left || x >= r.right || y < r.top || y >= r.bottom) return false;
  // Moves and releases over the bar belong to it too.
  if (msg != WM_LBUTTONDOWN && msg != WM_LBUTTONDBLCLK) return true;
  // A page of 0 still moves by one.
  const int page = std::max(1, s.page);
  switch (look::VScrollHit(r, s, y)) {
    case look::ScrollHit::LineUp: pos -= 1; break;
    case look::ScrollHit::LineDown: pos += 1; break;
    case look::ScrollHit::PageUp: pos -= page; break;
    case look::ScrollHit::PageDown: pos += page; break;
    case look::ScrollHit::Thumb:
      FDragging = true;
      FStartY = y;
      FStartPos = pos;
      SetCapture(wnd);
      break;
  }
  repaint = true;
  return true;
}

}  // namespace vcl
