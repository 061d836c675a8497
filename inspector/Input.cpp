// Mouse, keyboard and separator: a press near the separator drags it, a press into the
// selected row's value cell opens the editor there, any key but the list box's own
// row-moving keys opens the editor and goes into it, and Tab and Shift+Tab move one row
// down or up with wrap-around. The framework calls these after the list box's own handling
// of the press (which has already selected and painted the row under it).
#include <cstdlib>

#include "inspector/Rowscope.h"

namespace {

// A press or move this close to the separator belongs to it, at any height.
constexpr Integer GrabDistance = 3;
// A dragged separator stays this far from both edges of the client area.
constexpr Integer DragMargin = 20;

bool OnSeparator(Integer X, Integer SepPos) { return std::abs(X - SepPos) <= GrabDistance; }

}  // namespace

// Every button alike, a double click's second press too. The grab band comes first: the
// value cell's first two columns start a drag, not the editor. The cell's bounds are all
// inclusive.
void TXelRowscope::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  (void)Button;
  (void)Shift;
  if (OnSeparator(X, FSepPos)) {
    FSizingSep = true;
    return;
  }
  if (FValueRect.Left <= X && X <= FValueRect.Right && FValueRect.Top <= Y && Y <= FValueRect.Bottom) {
    SetCursor(crDefault);
    ActivateEditor(ItemIndex(), TPoint(X, Y));
  }
}

// The left bound is applied last and wins: a client area narrower than 40 pixels keeps the
// separator at 20. An open editor is not moved.
void TXelRowscope::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  (void)Shift;
  (void)Y;
  if (FSizingSep) {
    Integer x = X;
    if (x > ClientWidth() - DragMargin) x = ClientWidth() - DragMargin;
    if (x < DragMargin) x = DragMargin;
    FSepPos = x;
    Invalidate();
    return;
  }
  SetCursor(OnSeparator(X, FSepPos) ? crHSplit : crDefault);
}

void TXelRowscope::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  (void)Button;
  (void)Shift;
  (void)X;
  (void)Y;
  FSizingSep = false;
}

// The row-moving keys go to the list box. Any other key opens the editor and is posted into
// it, so it arrives there as if typed; without an editor (a read-only row) it goes to the
// list box after all.
void TXelRowscope::KeyDown(Word& Key, TShiftState Shift) {
  (void)Shift;
  switch (Key) {
    case VK_TAB:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN: return;
    default: break;
  }
  ActivateEditor(ItemIndex(), TPoint(0, 0));
  if (FActiveEditor) {
    PostMessageA(FActiveEditor->Handle(), WM_KEYDOWN, Key, 0);
    Key = 0;
  }
}

// Tab never leaves the control. Shift is read as it is now, not from the key data, so a Tab
// that an editor hands back goes up while Shift is still held.
void TXelRowscope::cnkeydown(TWMKey& Message) {
  if (Message.CharCode != VK_TAB) {
    CNKeyDown(Message);
    return;
  }
  Message.Result = 1;
  const Integer Last = Items()->Count() - 1;
  if (GetAsyncKeyState(VK_SHIFT) & 0x8000)
    SetItemIndex(ItemIndex() > 0 ? ItemIndex() - 1 : Last);
  else
    SetItemIndex(ItemIndex() < Last ? ItemIndex() + 1 : 0);
}
