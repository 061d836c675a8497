// Points and rectangles of the framework. Same layout as the system's POINT and RECT, and
// convertible both ways; a rectangle excludes its right column and bottom row.
#pragma once
#include "vcl/SysUtils.h"
#include "win/WinTypes.h"

// Integer geometry as plain values, usable in constant expressions. The converting constructors
// and operators let a TPoint or TRect stand where a POINT or RECT value is expected and take one
// back, while a system call that wants a pointer still needs a real RECT. Edges are stored as
// given and not sorted, so Width or Height of an inverted rectangle is negative; IsEmpty is then
// true and Contains finds no point in it.
struct TPoint {
  Integer X = 0;
  Integer Y = 0;
  constexpr TPoint() = default;
  constexpr TPoint(Integer AX, Integer AY) : X(AX), Y(AY) {}
  constexpr TPoint(const POINT& P) : X(P.x), Y(P.y) {}
  constexpr operator POINT() const { return POINT{X, Y}; }
  constexpr bool operator==(const TPoint&) const = default;
};

using TSize = SIZE;  // cx, cy

struct TRect {
  Integer Left = 0;
  Integer Top = 0;
  Integer Right = 0;
  Integer Bottom = 0;
  constexpr TRect() = default;
  constexpr TRect(Integer ALeft, Integer ATop, Integer ARight, Integer ABottom)
      : Left(ALeft), Top(ATop), Right(ARight), Bottom(ABottom) {}
  constexpr TRect(const TPoint& TopLeft, const TPoint& BottomRight)
      : Left(TopLeft.X), Top(TopLeft.Y), Right(BottomRight.X), Bottom(BottomRight.Y) {}
  constexpr TRect(const RECT& R) : Left(R.left), Top(R.top), Right(R.right), Bottom(R.bottom) {}
  constexpr operator RECT() const { return RECT{Left, Top, Right, Bottom}; }
  constexpr Integer Width() const { return Right - Left; }
  constexpr Integer Height() const { return Bottom - Top; }
  constexpr TPoint TopLeft() const { return TPoint(Left, Top); }
  constexpr TPoint BottomRight() const { return TPoint(Right, Bottom); }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  constexpr bool Contains(const TPoint& P) const {
    return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom;
  }
  constexpr bool operator==(const TRect&) const = default;
};

constexpr TPoint Point(Integer X, Integer Y) { return TPoint(X, Y); }
constexpr TRect Rect(Integer Left, Integer Top, Integer Right, Integer Bottom) {
  return TRect(Left, Top, Right, Bottom);
}
// Takes a size where Rect takes edges: Bounds(10, 20, 30, 40) has Right 40 and Bottom 60, and its
// last inner point is (39, 59).
constexpr TRect Bounds(Integer Left, Integer Top, Integer Width, Integer Height) {
  return TRect(Left, Top, Left + Width, Top + Height);
}
constexpr bool PtInRect(const TRect& R, const TPoint& P) { return R.Contains(P); }
