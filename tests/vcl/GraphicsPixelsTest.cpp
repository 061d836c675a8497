// The raster rules of device contexts, pixel by pixel: lines, fills, focus rectangles, raster
// operations, clipping and origin, block transfers, check boxes.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "vcl/gfx/Gdi.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;
constexpr vcl::Pixel kWhite = 0xFFFFFF;

// A 16 x 16 white surface with a context and a 1-pixel black pen.
struct Board {
  // Has to be declared before the context, since members are initialised in this order and the
  // context is made from the surface's address.
  vcl::Surface s{16, 16, kWhite};
  HDC dc = CreateSurfaceDC(&s);
  ~Board() { DeleteDC(dc); }
  // Compares with white only, so a pixel drawn in white, or drawn and then restored, does not show
  // up.
  Pixels Changed() const {
    Pixels p;
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x)
        if (s.At(x, y) != kWhite) p.insert({x, y});
    return p;
  }
};

// Both ends belong to the box, unlike a RECT, whose right and bottom are left out: Span(1, 1, 3,
// 2) is what filling RECT{1, 1, 4, 3} gives.
Pixels Span(int x0, int y0, int x1, int y1) {  // inclusive box
  Pixels p;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) p.insert({x, y});
  return p;
}

// Union of two sets; a pixel in both, such as a shared corner, is kept once.
Pixels operator+(Pixels a, const Pixels& b) {
  a.insert(b.begin(), b.end());
  return a;
}

struct LineCase {
  const char* name;
  std::vector<POINT> path;  // MoveTo the first, LineTo the rest
  Pixels expected;
};

TEST(GraphicsPixels, LinesCoverFirstPointAndStopBeforeTheLast) {
  // The direction decides which end is missing: from 2 to 6 the line covers 2 to 5, but from 6 to
  // 2 it covers 3 to 6.
  const LineCase cases[] = {
      {"horizontal", {{2, 3}, {6, 3}}, Span(2, 3, 5, 3)},
      {"horizontal backwards", {{6, 3}, {2, 3}}, Span(3, 3, 6, 3)},
      {"vertical", {{4, 1}, {4, 5}}, Span(4, 1, 4, 4)},
      {"vertical upwards", {{4, 5}, {4, 1}}, Span(4, 2, 4, 5)},
      {"diagonal", {{0, 0}, {3, 3}}, {{0, 0}, {1, 1}, {2, 2}}},
      {"zero length", {{5, 5}, {5, 5}}, {}},
      {"one step", {{5, 5}, {6, 5}}, {{5, 5}}},
      // Drawing on continues from the end point, which the next segment covers.
      {"continued", {{1, 1}, {5, 1}, {5, 4}}, Span(1, 1, 4, 1) + Span(5, 1, 5, 3)},
      {"frame", {{10, 10}, {1, 10}, {1, 15}}, Span(2, 10, 10, 10) + Span(1, 10, 1, 14)},
  };
  for (const LineCase& c : cases) {
    Board b;
    MoveToEx(b.dc, c.path[0].x, c.path[0].y, nullptr);
    // Each LineTo starts where the one before ended, so a path needs just one MoveToEx.
    for (std::size_t i = 1; i < c.path.size(); ++i) LineTo(b.dc, c.path[i].x, c.path[i].y);
    EXPECT_EQ(b.Changed(), c.expected) << c.name;
    POINT pos;
    GetCurrentPositionEx(b.dc, &pos);
    // The position moves to the end point although that pixel was not drawn, which is why a
    // continued line has no gap.
    EXPECT_EQ(pos.x, c.path.back().x) << c.name;
    EXPECT_EQ(pos.y, c.path.back().y) << c.name;
  }
}

TEST(GraphicsPixels, ContinuedLinesPlotEveryPixelOnce) {
  // With XOR a pixel drawn twice would come back white.
  Board b;
  SetROP2(b.dc, R2_XORPEN);
  // A white pen on the white board gives 0xFFFFFF xor 0xFFFFFF = 0, so a pixel hit once is black
  // and one hit twice is white again.
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  SelectObject(b.dc, pen);
  MoveToEx(b.dc, 2, 2, nullptr);
  LineTo(b.dc, 8, 2);
  LineTo(b.dc, 8, 8);
  LineTo(b.dc, 2, 8);
  // Closes the frame at (2,2), which the first segment already drew; leaving out the end point
  // keeps that corner from being inverted back.
  LineTo(b.dc, 2, 2);
  Pixels frame = Span(2, 2, 8, 2) + Span(8, 2, 8, 8) + Span(2, 8, 8, 8) + Span(2, 2, 2, 8);
  EXPECT_EQ(b.Changed(), frame);
  for (auto [x, y] : frame) EXPECT_EQ(b.s.At(x, y), 0x000000u);
  DeleteObject(pen);
}

TEST(GraphicsPixels, FarOffCoordinatesAreClippedNotWalked) {
  Board b;
  // Moves the line's right end to 2147483647 + 1000, more than 32 bits hold, so the shift must not
  // wrap round. On the board the line still has to cover row 7 from edge to edge.
  SetViewportOrgEx(b.dc, 1000, 0, nullptr);
  MoveToEx(b.dc, -2000000000, 7, nullptr);
  LineTo(b.dc, 2147483647, 7);
  EXPECT_EQ(b.Changed(), Span(0, 7, 15, 7));
  // A steep line between far-off points crosses the board where its equation says.
  Board d;
  // Both coordinates are equal all along the line, so it must meet the board in the pixels (k,k).
  // The span of four billion steps does not fit a 32-bit int either.
  MoveToEx(d.dc, -2000000000, -2000000000, nullptr);
  LineTo(d.dc, 2000000000, 2000000000);
  EXPECT_EQ(
      d.Changed(), Span(0, 0, 0, 0) + Span(1, 1, 1, 1) + Span(15, 15, 15, 15) + [] {
        // Supplies the diagonal from 2 to 14; the three single spans before it add 0, 1 and 15.
        Pixels p;
        for (int k = 2; k < 15; ++k) p.insert({k, k});
        return p;
      }());
  // Fills, focus rectangles, text and check boxes with extreme rectangles.
  Board e;
  SetViewportOrgEx(e.dc, -5, -5, nullptr);
  // The smallest int is written as a subtraction because 2147483648 is too large for an int
  // literal. Width and height of this rectangle exceed the int range as well.
  RECT huge{-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647};
  HBRUSH br = CreateSolidBrush(0);
  FillRect(e.dc, &huge, br);
  // All 16 x 16 pixels. The calls after this have no pixel checks; they only have to return in
  // reasonable time with such coordinates.
  EXPECT_EQ(e.Changed().size(), 256u);
  DrawFocusRect(e.dc, &huge);
  DrawFocusRect(e.dc, &huge);
  DrawFrameControl(e.dc, &huge, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  DrawTextA(e.dc, "far", -1, &huge, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  TextOutA(e.dc, 2147483647, -2147483647 - 1, "far", 3);
  DeleteObject(br);
}

TEST(GraphicsPixels, FillLeavesOutRightColumnAndBottomRow) {
  struct {
    RECT r;
    Pixels expected;
  } cases[] = {
      {{1, 1, 4, 3}, Span(1, 1, 3, 2)},
      {{5, 5, 6, 6}, {{5, 5}}},
      {{5, 5, 5, 9}, {}},                  // no width
      {{9, 9, 3, 3}, {}},                  // inverted
      {{-5, -5, 2, 2}, Span(0, 0, 1, 1)},  // clipped to the surface
  };
  for (auto& c : cases) {
    Board b;
    HBRUSH br = CreateSolidBrush(RGB(0, 0, 255));
    // With {1, 1, 4, 3} this fills columns 1 to 3 and rows 1 to 2, six pixels in all.
    FillRect(b.dc, &c.r, br);
    EXPECT_EQ(b.Changed(), c.expected) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
    if (!c.expected.empty()) {
      // The set is ordered by x and then y, so this is the topmost pixel of the leftmost column.
      auto [x, y] = *c.expected.begin();
      EXPECT_EQ(b.s.At(x, y), 0x0000FFu);  // COLORREF blue is pixel 0x0000FF
    }
    DeleteObject(br);
  }
}

TEST(GraphicsPixels, OriginAndClipApplyToEveryCall) {
  Board b;
  // Set before the clip rectangle, which is given in logical units and shifted by the origin in
  // force at that moment.
  SetViewportOrgEx(b.dc, 4, 2, nullptr);
  IntersectClipRect(b.dc, 0, 0, 3, 3);  // device (4,2)..(7,5)
  HBRUSH br = CreateSolidBrush(0);
  RECT all{-10, -10, 20, 20};
  // The rectangle reaches past the board on all sides, so what gets painted is decided by the clip
  // alone: device columns 4 to 6 and rows 2 to 4.
  FillRect(b.dc, &all, br);
  EXPECT_EQ(b.Changed(), Span(4, 2, 6, 4));
  RECT box;
  EXPECT_EQ(GetClipBox(b.dc, &box), SIMPLEREGION);
  // The clip box comes back in logical units, so its left is 0 although it lies at device column
  // 4.
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 3);

  Board c;
  // The returned level identifies this state for RestoreDC, which undoes both changes made after
  // it.
  const int saved = SaveDC(c.dc);
  SetViewportOrgEx(c.dc, 8, 8, nullptr);
  IntersectClipRect(c.dc, 0, 0, 1, 1);
  RestoreDC(c.dc, saved);
  FillRect(c.dc, &all, br);
  EXPECT_EQ(c.Changed().size(), 256u) << "restoring gives back origin and clip";

  // A context for part of a surface, as a window's is for its client area.
  vcl::Surface s(16, 16, kWhite);
  // The part is 4 x 2 pixels with its origin at (2,3), so the oversized fill below may change
  // exactly 8 pixels.
  HDC part = CreateSurfaceDC(&s, RECT{2, 3, 6, 5});
  FillRect(part, &all, br);
  int count = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (s.At(x, y) != kWhite) {
        ++count;
        EXPECT_TRUE(x >= 2 && x < 6 && y >= 3 && y < 5);
      }
  EXPECT_EQ(count, 8);
  EXPECT_EQ(GetPixel(part, 0, 0), 0u) << "logical (0,0) is the part's top left";
  DeleteDC(part);
  DeleteObject(br);
}

TEST(GraphicsPixels, RasterOperationsOfPens) {
  struct {
    int rop;
    vcl::Pixel expected;  // on a 0x336699 pixel with a 0x0F0F0F (COLORREF) pen
  } cases[] = {
      {R2_COPYPEN, 0x0F0F0F},  {R2_NOT, 0xCC9966},     {R2_XORPEN, 0x3C6996},
      {R2_BLACK, 0x000000},    {R2_WHITE, 0xFFFFFF},   {R2_NOP, 0x336699},
      {R2_MERGEPEN, 0x3F6F9F}, {R2_MASKPEN, 0x030609}, {R2_NOTCOPYPEN, 0xF0F0F0},
  };
  for (auto& c : cases) {
    // A fresh surface for each operation, since the result depends on the pixel that was there
    // before.
    vcl::Surface s(4, 1, 0x336699);
    HDC dc = CreateSurfaceDC(&s);
    // All three channels are equal, so the different byte order of COLORREF and pixel does not
    // matter here.
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0x0F, 0x0F, 0x0F));
    SelectObject(dc, pen);
    // For the first byte, 0x33 with pen 0x0F: xor gives 0x3C, merge (or) 0x3F, mask (and) 0x03,
    // and R2_NOT ignores the pen and gives 0xCC.
    SetROP2(dc, c.rop);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 1, 0);
    EXPECT_EQ(s.At(0, 0), c.expected) << "rop " << c.rop;
    EXPECT_EQ(s.At(1, 0), 0x336699u) << "rop " << c.rop;
    // The context goes first, so the pen is no longer selected anywhere when it is deleted.
    DeleteDC(dc);
    DeleteObject(pen);
  }
}

TEST(GraphicsPixels, NullPenDrawsNothingWidePenIsCentred) {
  Board b;
  SelectObject(b.dc, GetStockObject(NULL_PEN));
  MoveToEx(b.dc, 0, 5, nullptr);
  LineTo(b.dc, 10, 5);
  EXPECT_TRUE(b.Changed().empty());
  HPEN wide = CreatePen(PS_SOLID, 3, 0);
  SelectObject(b.dc, wide);
  MoveToEx(b.dc, 4, 8, nullptr);
  LineTo(b.dc, 8, 8);
  // The centre line covers x = 4 to 7 on row 8, and the pen adds one pixel on every side, also at
  // the ends: columns 3 to 8, rows 7 to 9.
  EXPECT_EQ(b.Changed(), Span(3, 7, 8, 9));
  DeleteObject(wide);
}

TEST(GraphicsPixels, FocusRectangleInvertsAlternatePixelsAndTwiceRestores) {
  vcl::Surface s(20, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) s.Set(x, y, static_cast<vcl::Pixel>(x * 0x010203 + y * 0x100501));
  const vcl::Surface before = s;
  HDC dc = CreateSurfaceDC(&s);
  const RECT r{2, 1, 17, 10};
  DrawFocusRect(dc, &r);
  int changed = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) {
      // Right and bottom are exclusive, so the frame runs along columns 2 and 16 and rows 1 and 9.
      // That makes 2 * 15 + 2 * 7 = 44 pixels, of which about 22 should change.
      const bool border = (y == 1 || y == 9) ? (x >= 2 && x < 17) : (y > 1 && y < 9 && (x == 2 || x == 16));
      if (s.At(x, y) != before.At(x, y)) {
        ++changed;
        EXPECT_TRUE(border) << x << "," << y;
        // The complement also sets the unused top byte, which the mask removes before comparing.
        EXPECT_EQ(s.At(x, y), ~before.At(x, y) & 0xFFFFFFu);
      }
    }
  EXPECT_GT(changed, 15);
  EXPECT_LT(changed, 30);  // every other pixel of a 44-pixel frame
  DrawFocusRect(dc, &r);
  EXPECT_EQ(s, before);
  // Also for frames of one row or one column, where sides coincide.
  for (RECT thin : {RECT{3, 3, 12, 4}, RECT{5, 2, 6, 11}, RECT{7, 7, 8, 8}}) {
    // If a side were drawn twice within one call it would cancel itself; either way the second
    // call must restore the image. The last rectangle is a single pixel.
    DrawFocusRect(dc, &thin);
    DrawFocusRect(dc, &thin);
    EXPECT_EQ(s, before);
  }
  DeleteDC(dc);
}

TEST(GraphicsPixels, StretchBltSamplesNearestPixels) {
  vcl::Surface src(2, 2);
  src.Set(0, 0, 0x110000);
  src.Set(1, 0, 0x002200);
  src.Set(0, 1, 0x000033);
  src.Set(1, 1, 0x444444);
  vcl::Surface dst(8, 8, kWhite);
  HDC s = CreateSurfaceDC(&src), d = CreateSurfaceDC(&dst);
  // Doubles the size, so each source pixel fills a 2 x 2 block: target columns 2 and 3 take source
  // column 0, columns 4 and 5 take column 1.
  ASSERT_TRUE(StretchBlt(d, 2, 2, 4, 4, s, 0, 0, 2, 2, SRCCOPY));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      vcl::Pixel want = kWhite;
      if (x >= 2 && x < 6 && y >= 2 && y < 6) want = src.At((x - 2) / 2, (y - 2) / 2);
      EXPECT_EQ(dst.At(x, y), want) << x << "," << y;
    }
  ASSERT_TRUE(BitBlt(d, -1, -1, 2, 2, s, 0, 0, SRCCOPY));  // clipped at the top left
  // Of the 2 x 2 block placed at (-1,-1) only source pixel (1,1) lands on the surface. Clipping
  // must advance the source along with the target, or (0,0) would get 0x110000.
  EXPECT_EQ(dst.At(0, 0), 0x444444u);
  DeleteDC(s);
  DeleteDC(d);
}

TEST(GraphicsPixels, CheckBoxFrameControl) {
  for (bool checked : {false, true}) {
    vcl::Surface s(20, 22, 0x123456);
    HDC dc = CreateSurfaceDC(&s);
    RECT box{1, 3, 16, 18};
    // The same box is drawn with and without the mark, so the loop checks that the frame does not
    // depend on the state.
    ASSERT_TRUE(DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (checked ? DFCS_CHECKED : 0)));
    // Nothing outside the 15 x 15 box.
    for (int y = 0; y < 22; ++y)
      for (int x = 0; x < 20; ++x)
        if (x < 1 || x >= 16 || y < 3 || y >= 18) {
          EXPECT_EQ(s.At(x, y), 0x123456u) << x << "," << y;
        }
    EXPECT_EQ(s.At(1, 3), 0x808080u) << "outer top left: button shadow";
    EXPECT_EQ(s.At(15, 17), 0xFFFFFFu) << "outer bottom right: button highlight";
    EXPECT_EQ(s.At(2, 4), 0x000000u) << "inner top left: dark shadow";
    EXPECT_EQ(s.At(14, 16), 0xC0C0C0u) << "inner bottom right: light";
    int black = 0;
    // Inside the two frame lines an 11 x 11 field is left, columns 3 to 13 and rows 5 to 15. It
    // may hold pure white and black only, with no blended pixels.
    for (int y = 5; y < 16; ++y)
      for (int x = 3; x < 14; ++x) {
        const vcl::Pixel p = s.At(x, y);
        EXPECT_TRUE(p == 0xFFFFFFu || p == 0) << x << "," << y;
        black += p == 0;
      }
    // Black must appear when the box is checked and be wholly absent when it is not.
    EXPECT_EQ(black > 0, checked);
    DeleteDC(dc);
  }
}

TEST(GraphicsPixels, SystemColoursAndStaleHandles) {
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(0, 0, 128));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
  EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(128, 128, 128));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  Board b;
  HBRUSH br = CreateSolidBrush(0);
  // The handle value is kept on purpose: the calls below must recognise it as stale, draw nothing
  // and report failure, also for a second delete.
  DeleteObject(br);
  RECT r{0, 0, 4, 4};
  EXPECT_EQ(FillRect(b.dc, &r, br), 0) << "a deleted brush is refused";
  EXPECT_EQ(SelectObject(b.dc, br), nullptr);
  EXPECT_FALSE(DeleteObject(br));
  EXPECT_TRUE(b.Changed().empty());
  // Deleting a stock object reports success but has no effect, so selecting the same pen
  // afterwards still works.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN))) << "stock objects stay";
  EXPECT_NE(SelectObject(b.dc, GetStockObject(BLACK_PEN)), nullptr);
}

}  // namespace
