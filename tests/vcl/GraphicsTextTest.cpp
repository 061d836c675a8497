// Text on device contexts: face matching, measuring, and DrawText's layout (alignment,
// clipping, line breaks, word wrap, mnemonic prefixes, vertical centring, measuring only).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "GraphicsFonts.h"
#include "vcl/gfx/Gdi.h"
#include "vcl/gfx/TextRender.h"

namespace {

constexpr vcl::Pixel kWhite = 0xFFFFFF;

struct InkBox {
  // The start values make the first ink pixel set all four sides through min and max. One pixel at
  // (5, 7) gives 5, 7, 6, 8. An untouched box keeps right at -1, which is what Empty tests.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right/bottom exclusive
  bool Empty() const { return right < 0; }
};

// A white surface with a context holding "MS Sans Serif" at -11, black, transparent.
struct TextBoard {
  // The context is created on the address of s, so a board must stay where it was built. A copy's
  // dc would still draw into the first board, and both destructors would delete the same handles.
  vcl::Surface s;
  HDC dc;
  HFONT font;
  explicit TextBoard(int w = 200, int h = 100, int height = -11, const char* face = "MS Sans Serif",
                     int weight = FW_NORMAL)
      : s(w, h, kWhite) {
    // Pinning comes before the font is created, because exact figures such as the width of 57
    // below hold for one particular face.
    PinTestFonts();
    dc = CreateSurfaceDC(&s);
    LOGFONTA lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    font = CreateFontIndirectA(&lf);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
  }
  // The context goes first because the font is still selected into it, and GDI does not allow
  // deleting a font that a live context holds.
  ~TextBoard() {
    DeleteDC(dc);
    DeleteObject(font);
  }
  // Returns the bounds of all pixels in the area that are not white. The area is clamped to the
  // surface, so the large default means the whole board. Any shade counts as ink, including the
  // pale edge pixels of smoothed glyphs.
  InkBox Ink(RECT area = {0, 0, 1 << 20, 1 << 20}) const {
    InkBox b;
    for (int y = std::max<int>(0, area.top); y < std::min<int>(s.Height(), area.bottom); ++y)
      for (int x = std::max<int>(0, area.left); x < std::min<int>(s.Width(), area.right); ++x)
        if (s.At(x, y) != kWhite) {
          b.left = std::min(b.left, x);
          b.top = std::min(b.top, y);
          b.right = std::max(b.right, x + 1);
          b.bottom = std::max(b.bottom, y + 1);
        }
    return b;
  }
  int Width(const char* text) {
    SIZE sz;
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &sz);
    return sz.cx;
  }
  // Rows of the surface holding ink, as bands of consecutive rows.
  int InkBands() const {
    // A band is counted at each change from a blank row to an inked one. Two text lines count as
    // two only if at least one blank row lies between them, so texts for this check need glyphs
    // that leave such a gap.
    int bands = 0;
    bool prev = false;
    for (int y = 0; y < s.Height(); ++y) {
      bool any = false;
      for (int x = 0; x < s.Width() && !any; ++x) any = s.At(x, y) != kWhite;
      if (any && !prev) ++bands;
      prev = any;
    }
    return bands;
  }
};

TEST(GraphicsText, MsSansSerifResolvesToAnInstalledSansFace) {
  // The machine's own configuration: whatever it holds, a sans face comes back.
  auto f = vcl::AcquireFont({"MS Sans Serif", -11});
  ASSERT_TRUE(f->HasFace());
  EXPECT_NE(f->Family().find("Sans"), std::string::npos) << f->Family();
  EXPECT_EQ(f->Family().find("Mono"), std::string::npos) << f->Family();
  EXPECT_EQ(f, vcl::AcquireFont({"MS Sans Serif", -11})) << "instances are shared";
  auto none = vcl::AcquireFont({"No Such Face At All", -11});
  EXPECT_TRUE(none->HasFace()) << "an unknown name falls back to an installed face";
}

TEST(GraphicsText, PinnedFaceMeasuresAsTheFrameworkDefault) {
  TextBoard b;
  EXPECT_EQ(b.Width("Hallo Welt"), 57);
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(b.dc, &tm));
  EXPECT_EQ(tm.tmHeight, 13) << "the cell of an 11-pixel font";
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
  SIZE sz;
  GetTextExtentPoint32A(b.dc, "", 0, &sz);
  // Empty text has no width but still reports the height of one line.
  EXPECT_EQ(sz.cx, 0);
  EXPECT_EQ(sz.cy, 13);
  TextBoard bold(200, 100, -11, "MS Sans Serif", FW_BOLD);
  EXPECT_GT(bold.Width("Hallo Welt"), 57);
}

TEST(GraphicsText, NegativeHeightIsCharacterHeightPositiveIsCell) {
  // The same number with opposite signs: -40 asks for a character height of 40, +40 for a whole
  // cell of 40. The cell is the character height plus the internal leading, so subtracting the
  // leading from the first font's cell must give 40 again.
  TextBoard em(200, 100, -40), cell(200, 100, 40);
  TEXTMETRICA a, b;
  GetTextMetricsA(em.dc, &a);
  GetTextMetricsA(cell.dc, &b);
  EXPECT_EQ(b.tmHeight, 40);
  EXPECT_GT(a.tmHeight, 40) << "the cell is taller than the character height";
  EXPECT_EQ(a.tmHeight - a.tmInternalLeading, 40);
  TextOutA(em.dc, 0, 0, "H", 1);
  const InkBox h = em.Ink();
  // Capitals in DejaVu Sans are about 0.73 of the character height, and 40 * 0.73 is about 29. The
  // tolerance of one row allows for rounding and smoothing.
  EXPECT_NEAR(h.bottom - h.top, 29, 1) << "capital height of a 40-pixel DejaVu Sans";
  // The bottom is exclusive, so the last inked row of the H is tmAscent - 1.
  EXPECT_EQ(h.bottom, a.tmAscent) << "glyphs stand on the baseline, ascent below the top";
}

TEST(GraphicsText, TextOutDrawsInTextColourAndOpaqueCell) {
  TextBoard b;
  // RGB builds a COLORREF with red in the low byte, while surface pixels are 0xRRGGBB. The same
  // red is therefore compared as 0xFF0000 below.
  SetTextColor(b.dc, RGB(255, 0, 0));
  SetBkMode(b.dc, OPAQUE);
  SetBkColor(b.dc, RGB(0, 0, 128));
  TextOutA(b.dc, 10, 20, "Hg", 2);
  const int w = b.Width("Hg");
  int red = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      // The cell is as wide as the measured text and 13 rows high, from row 20 up to but not
      // including row 33.
      const bool inCell = x >= 10 && x < 10 + w && y >= 20 && y < 33;
      const vcl::Pixel p = b.s.At(x, y);
      if (!inCell) {
        EXPECT_EQ(p, kWhite) << x << "," << y;
      } else {
        // Only pixels wholly covered by a glyph have the pure text colour. Edge pixels may be
        // blends with the background, so the test counts exact matches and asks for just a few.
        red += p == 0xFF0000;
        EXPECT_NE(p, kWhite) << "the whole cell is filled: " << x << "," << y;
      }
    }
  EXPECT_GT(red, 3) << "fully covered pixels have the text colour";
}

struct AlignCase {
  UINT format;
  const char* name;
};

TEST(GraphicsText, DrawTextAlignsWithinTheRectangle) {
  const RECT r{20, 10, 180, 40};
  for (AlignCase c : {AlignCase{DT_LEFT, "left"}, AlignCase{DT_CENTER, "center"}, AlignCase{DT_RIGHT, "right"}}) {
    TextBoard b;
    // DrawTextA takes a pointer to a rectangle it may change, so each round passes a fresh copy.
    RECT rr = r;
    const int w = b.Width("Wide text");
    const int h = DrawTextA(b.dc, "Wide text", -1, &rr, c.format);
    EXPECT_EQ(h, 13) << c.name;
    const InkBox ink = b.Ink();
    ASSERT_FALSE(ink.Empty()) << c.name;
    // The rectangle is 160 wide, from 20 to 180. Centred text leaves half of the spare width on
    // each side, right-aligned text ends at 180. The checks allow one pixel because a glyph's ink
    // need not start exactly at its origin.
    const int start = c.format == DT_LEFT ? 20 : c.format == DT_CENTER ? 20 + (160 - w) / 2 : 180 - w;
    EXPECT_NEAR(ink.left, start, 1) << c.name;
    EXPECT_LE(ink.right, start + w + 1) << c.name;
    EXPECT_GE(ink.top, 10) << "no vertical centring without DT_SINGLELINE|DT_VCENTER";
    // One line of 13 rows from the top at 10 ends at 23, though the rectangle goes on to 40.
    EXPECT_LE(ink.bottom, 23) << c.name;
  }
}

TEST(GraphicsText, DrawTextClipsToTheRectangleUnlessNoClip) {
  TextBoard b;
  // The box is 30 wide and 6 high, less than the text in both directions, so the right and bottom
  // edges both have to cut.
  RECT r{10, 10, 40, 16};
  DrawTextA(b.dc, "A label much wider than its box", -1, &r, DT_LEFT);
  const InkBox ink = b.Ink();
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 40);
  EXPECT_LE(ink.bottom, 16);
  TextBoard n;
  RECT r2 = r;
  DrawTextA(n.dc, "A label much wider than its box", -1, &r2, DT_LEFT | DT_NOCLIP);
  EXPECT_GT(n.Ink().right, 100);
}

TEST(GraphicsText, LineBreaksAndWordWrap) {
  // "\r\n" counts as one break, and a lone "\n" or "\r" as one each, so the first text has four
  // lines. DT_SINGLELINE ignores breaks. A word wider than the box is not split: it takes a line
  // of its own and "next" goes to the second. Hard breaks and wrapping add up in the last case:
  // one line, then two.
  struct {
    const char* text;
    UINT format;
    int width;
    int lines;
  } cases[] = {
      {"one\r\ntwo\nthree\rfour", DT_LEFT, 180, 4},
      {"one\r\ntwo", DT_SINGLELINE, 180, 1},
      {"alpha beta gamma delta", DT_WORDBREAK, 45, 4},
      {"alpha beta gamma delta", DT_WORDBREAK, 180, 1},
      {"alpha beta gamma delta", DT_LEFT, 45, 1},  // no wrap without DT_WORDBREAK
      {"unbreakablewordthatiswide next", DT_WORDBREAK, 40, 2},
      {"para one\nalpha beta gamma", DT_WORDBREAK, 70, 3},
  };
  for (auto& c : cases) {
    // A new board for each case, so that InkBands sees only this text. Its 120 rows hold the
    // tallest case, 4 * 13 = 52.
    TextBoard b(200, 120);
    RECT r{0, 0, c.width, 120};
    const int h = DrawTextA(b.dc, c.text, -1, &r, c.format);
    EXPECT_EQ(h, 13 * c.lines) << c.text;
    EXPECT_EQ(b.InkBands(), c.lines) << c.text;
    // The height starts at 0, so the 13 * lines found in calc.bottom must come from measuring the
    // text and not from the rectangle passed in.
    RECT calc{0, 0, c.width, 0};
    EXPECT_EQ(DrawTextA(b.dc, c.text, -1, &calc, c.format | DT_CALCRECT), 13 * c.lines) << c.text;
    EXPECT_EQ(calc.bottom, 13 * c.lines) << c.text;
    // The width check leaves out texts with hard breaks and the unbreakable word, which is wider
    // than its box of 40. Of the table, only the wrap into four lines at width 45 reaches it.
    if (c.format & DT_WORDBREAK && c.lines > 1 && std::strchr(c.text, '\n') == nullptr &&
        std::strncmp(c.text, "unbreak", 7) != 0) {
      EXPECT_LE(calc.right, c.width) << "wrapped lines fit: " << c.text;
    }
  }
}

TEST(GraphicsText, WrappedTextIsCutAtTheBottom) {
  TextBoard b(200, 100);
  RECT r{0, 0, 45, 20};  // room for one line and a half
  DrawTextA(b.dc, "alpha beta gamma delta", -1, &r, DT_WORDBREAK);
  EXPECT_LE(b.Ink().bottom, 20);
  // The first line takes rows 0 to 12, and the second starts at 13 and is cut at 20. The cut line
  // is still drawn in part, hence two bands; a third would start at 26, outside the box.
  EXPECT_EQ(b.InkBands(), 2);
}

TEST(GraphicsText, MnemonicPrefixes) {
  // "&&" draws one ampersand: the same pixels as the plain text with one.
  TextBoard a, plain;
  RECT r{0, 0, 200, 20};
  DrawTextA(a.dc, "Tom && Jerry", -1, &r, DT_LEFT);
  // TextOutA gives "&" no special meaning, which makes it the plain reference to compare
  // DrawTextA's prefix handling with.
  TextOutA(plain.dc, 0, 0, "Tom & Jerry", 11);
  EXPECT_EQ(a.s, plain.s);

  // "&F" underlines the F and draws no ampersand.
  TextBoard m, f;
  RECT r2{0, 0, 200, 20};
  DrawTextA(m.dc, "&File", -1, &r2, DT_LEFT);
  TextOutA(f.dc, 0, 0, "File", 4);
  TEXTMETRICA tm;
  GetTextMetricsA(m.dc, &tm);
  const int wF = f.Width("F");
  int differing = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 200; ++x)
      if (m.s.At(x, y) != f.s.At(x, y)) {
        ++differing;
        // The baseline lies under row tmAscent - 1, so the first row that may differ is tmAscent.
        EXPECT_GT(y, tm.tmAscent - 1) << "only the underline differs, below the baseline";
        EXPECT_LT(x, wF) << "under the F only";
      }
  // Without this lower bound the loop would also pass if no underline were drawn at all. One row
  // nearly as wide as the F is enough.
  EXPECT_GE(differing, wF - 1);

  // DT_NOPREFIX draws the ampersand as it stands.
  TextBoard np, lit;
  RECT r3{0, 0, 200, 20};
  DrawTextA(np.dc, "&File", -1, &r3, DT_NOPREFIX);
  TextOutA(lit.dc, 0, 0, "&File", 5);
  EXPECT_EQ(np.s, lit.s);

  // Measuring leaves the prefix characters out.
  RECT calc{0, 0, 0, 0};
  // The first two ampersands make one literal "&" and the third marks the F, so the visible text
  // is "&File". Width measures through GetTextExtentPoint32A, which counts the ampersand as an
  // ordinary character.
  DrawTextA(m.dc, "&&&File", -1, &calc, DT_CALCRECT);
  EXPECT_EQ(calc.right, m.Width("&File"));
}

TEST(GraphicsText, SingleLineVerticalCentre) {
  TextBoard b;
  // The height of 53 leaves 53 - 13 = 40 spare rows, 20 above the line and 20 below, so the ink
  // must lie in rows 20 to 32.
  RECT r{0, 0, 200, 53};
  const int ret = DrawTextA(b.dc, "Middle", -1, &r, DT_SINGLELINE | DT_VCENTER);
  EXPECT_EQ(ret, 20 + 13);  // offset of the line (40 / 2) plus its height
  const InkBox ink = b.Ink();
  EXPECT_GE(ink.top, 20);
  EXPECT_LE(ink.bottom, 33);
}

TEST(GraphicsText, TextIsClippedToTheContext) {
  TextBoard b;
  IntersectClipRect(b.dc, 0, 0, 200, 5);
  TextOutA(b.dc, 0, 0, "Clipped", 7);
  EXPECT_LE(b.Ink().bottom, 5);
  // The bottom check alone would pass on a blank board, since an empty box has bottom -1. This
  // makes sure that the upper rows were drawn.
  EXPECT_FALSE(b.Ink().Empty());
}

TEST(GraphicsText, AnyTextStaysInsideItsRectangleAndMeasuresAsDrawn) {
  // Random texts of words, spaces, breaks and ampersands under random flags.
  std::uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed, so every run repeats the same 200 rounds.
  // Unsigned arithmetic wraps modulo 2^32 by definition. The low 8 bits are dropped because they
  // repeat after short periods in such a generator.
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  const char alphabet[] = "aW &\r\n\xE4.";
  const UINT flags[] = {DT_LEFT,
                        DT_CENTER,
                        DT_RIGHT,
                        DT_WORDBREAK,
                        DT_SINGLELINE | DT_VCENTER,
                        DT_WORDBREAK | DT_CENTER,
                        DT_NOPREFIX | DT_RIGHT,
                        DT_SINGLELINE | DT_BOTTOM};
  for (int round = 0; round < 200; ++round) {
    TextBoard b(160, 120);
    std::string text;
    const std::uint32_t len = next(40);
    // sizeof counts the terminating zero, so one is taken off; a zero in the text would end it
    // early at c_str().
    for (std::uint32_t k = 0; k < len; ++k) text += alphabet[next(sizeof(alphabet) - 1)];
    // The bound must match the number of entries in flags, which is 8.
    const UINT format = flags[next(8)];
    // Left and top are at most 39, right and bottom at least 40, so the rectangle has an area in
    // every round. Right stays below 160 and bottom below 120, inside the board, so ink past those
    // edges would land on the surface and be seen.
    const RECT r{static_cast<LONG>(next(40)), static_cast<LONG>(next(40)), static_cast<LONG>(40 + next(120)),
                 static_cast<LONG>(40 + next(80))};
    RECT draw = r, calc{r.left, r.top, r.right, r.top};
    const int drawn = DrawTextA(b.dc, text.c_str(), -1, &draw, format);
    const int measured = DrawTextA(b.dc, text.c_str(), -1, &calc, format | DT_CALCRECT);
    // Centred and bottom-aligned text is left out because its return value includes the offset of
    // the line, which depends on the height of the rectangle. draw has its real height here and
    // calc has none.
    if (!(format & (DT_VCENTER | DT_BOTTOM))) {
      EXPECT_EQ(drawn, measured) << text;
      EXPECT_EQ(calc.bottom - calc.top, measured) << text;
    }
    const InkBox ink = b.Ink();
    // Texts of length 0 or of blanks alone leave no ink, and the start values of an empty box
    // would fail the comparisons.
    if (!ink.Empty()) {
      EXPECT_GE(ink.left, r.left) << text;
      EXPECT_GE(ink.top, r.top) << text;
      EXPECT_LE(ink.right, r.right) << text;
      EXPECT_LE(ink.bottom, r.bottom) << text;
    }
  }
}

TEST(GraphicsText, EightBitTextIsWindows1252WhereNotUtf8) {
  // E4 opens a three-byte UTF-8 sequence, but only one byte follows. The bytes are then read as
  // Windows-1252, where E4 is U+00E4 and 80 is the euro sign. The next text is valid UTF-8 and
  // gives one character for its first two bytes.
  EXPECT_EQ(vcl::DecodeText("\xE4\x80"), std::u32string(U"\u00E4\u20AC"));
  EXPECT_EQ(vcl::DecodeText("\xC3\xA4x"), std::u32string(U"\u00E4x"));
  EXPECT_EQ(vcl::DecodeText("\xC3"), std::u32string(U"\u00C3")) << "cut sequence";
}

}  // namespace
