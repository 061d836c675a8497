// The mouse on a control's vertical scroll bar, for controls that draw their bar themselves
// (the list box, the memo): a press on an arrow steps one unit, on the track a page, and a
// press on the thumb drags it, with the mouse captured, until the button is released.
#pragma once
#include "vcl/gfx/Painter.h"

namespace vcl {

class VScrollTrack {
public:
  // A mouse message at the window point (x, y) of `wnd` for its bar `r`, which is shown or
  // not (`visible`). False when the message is not the bar's. Otherwise `pos` comes in as the
  // position shown and goes out as the one to show, and `repaint` says whether the control
  // is to be painted again.
  bool Mouse(HWND wnd, UINT msg, int x, int y, const RECT& r, bool visible, const look::ScrollState& s, int& pos,
             bool& repaint);
  bool Dragging() const { return FDragging; }

private:
  bool FDragging = false;
  int FStartY = 0;
  int FStartPos = 0;
};

}  // namespace vcl
