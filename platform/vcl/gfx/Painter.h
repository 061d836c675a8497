// The look of the standard controls, in one place: 3-D edges, button faces, scroll bars, check
// boxes, drop-down buttons and menu rows in the classic scheme. Controls say what they draw
// (an edit's sunken border, a list box's scroll bar); these routines say how, on a device
// context, in its logical coordinates.
#pragma once
#include "vcl/gfx/Gdi.h"

namespace vcl::look {

// Width of a vertical scroll bar and height of its arrow buttons.
constexpr int kScrollBarSize = 16;
// Height of one row of a pop-up menu.
constexpr int kMenuRowHeight = 18;

enum class Edge {
  Raised,        // two pixels: a button or a raised frame
  Sunken,        // two pixels: the client edge of an edit, a memo or a list box
  BevelRaised,   // one pixel: light top and left, shadow bottom and right
  BevelLowered,  // one pixel: the reverse
  Flat,          // one pixel: a single dark frame (a pop-up list)
};

// Border width that `DrawEdge` draws for an edge kind.
int EdgeWidth(Edge e);

void FillSolid(HDC dc, const RECT& r, COLORREF color);
// Draws the edge on the outside of `r` and returns the rectangle left inside it.
RECT DrawEdge(HDC dc, const RECT& r, Edge e);
// A push button: face, raised edge (sunken when pressed).
void DrawButtonFace(HDC dc, const RECT& r, bool pressed);
// A small filled triangle pointing down (up when `up`), centred in `r`.
void DrawArrow(HDC dc, const RECT& r, bool up, bool enabled);

// A vertical scroll bar over `r`: arrow buttons, track and a thumb placed for a range of
// 0..max with `page` units visible and `pos` the first visible unit.
struct ScrollState {
  int pos = 0;
  int page = 1;
  int max = 0;  // last unit; the bar has max + 1 units
};
void DrawVScrollBar(HDC dc, const RECT& r, const ScrollState& s);
// The thumb's rectangle within the bar `r`; empty when everything is visible.
RECT VScrollThumb(const RECT& r, const ScrollState& s);
// The parts of a vertical scroll bar a press can fall on, top to bottom.
enum class ScrollHit { LineUp, PageUp, Thumb, PageDown, LineDown };
// Where a press at `y` falls on the bar; a bar without a thumb (everything visible) has
// only arrows and the thumb's place.
ScrollHit VScrollHit(const RECT& r, const ScrollState& s, int y);
// The position a thumb dragged by `dy` pixels from `startPos` stands for.
int VScrollPosFromDrag(const RECT& r, const ScrollState& s, int startPos, int dy);

// A check box of 13 by 13 pixels at the left of `r`, vertically centred: state 0 unchecked,
// 1 checked, 2 grayed.
void DrawCheckBox(HDC dc, const RECT& r, int state, bool enabled);
// The drop-down button of a combo box.
void DrawComboButton(HDC dc, const RECT& r, bool pressed);

}  // namespace vcl::look
