// The framework's graphics classes on real pixels: colours and their names, fonts, pens and
// brushes with change notification and form-resource values, the canvas's selection of its
// objects into the device context, bitmaps and pictures.
#include <gtest/gtest.h>

#include <string>

#include "GraphicsFonts.h"
#include "vcl/Graphics.h"
#include "vcl/Streaming.h"
#include "vcl/gfx/BmpCodec.h"

// A component with the graphics values a control publishes.
class TGfxHolder : public TComponent {
  DECLARE_CLASS(TGfxHolder, TComponent)
public:
  // The holder creates both objects and deletes them in its destructor, so the pointers from
  // Font() and Pen() are good for exactly as long as the holder lives.
  explicit TGfxHolder(TComponent* AOwner) : TComponent(AOwner), FFont(new TFont), FPen(new TPen) {}
  ~TGfxHolder() override {
    delete FFont;
    delete FPen;
  }
  TFont* Font() const { return FFont; }
  // Copies the values into the owned font instead of keeping the pointer, so the caller still owns
  // Value and the holder's destructor never deletes a foreign font.
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  TPen* Pen() const { return FPen; }
  void SetPen(TPen* Value) { FPen->Assign(Value); }
  // Must stay the same colour as the Default given in the class definition below: a value equal to
  // the declared default is left out of the form text, so an untouched holder has to start with
  // it.
  TColor FColor = clWindow;

private:
  TFont* FFont;
  TPen* FPen;
};

DEFINE_CLASS(TGfxHolder) {
  // The field itself serves as getter and setter, and the TColor type info lets the form text
  // carry a name such as clBtnFace instead of a number.
  Def.Property("Color", &TGfxHolder::FColor, &TGfxHolder::FColor).Type(TypeInfo_TColor()).Default(clWindow);
  Def.Property("Font", &TGfxHolder::Font, &TGfxHolder::SetFont);
  Def.Property("Pen", &TGfxHolder::Pen, &TGfxHolder::SetPen);
}

namespace {

// Surface pixels are 0xRRGGBB, while TColor and COLORREF keep red in the low byte. White reads the
// same in both, but clRed is 0x0000FF as a colour and 0xFF0000 as a pixel; the checks below depend
// on which of the two they read.
constexpr vcl::Pixel kWhite = 0xFFFFFF;

// Counts OnChange calls of whatever it is attached to.
class TCounter : public TObject {
public:
  int Count = 0;
  void Bump(TObject*) { ++Count; }
  // The event is bound to this very object, so the counter has to stay alive and in place for as
  // long as something may call it.
  TNotifyEvent Event() { return TNotifyEvent(this, &TCounter::Bump); }
};

// A white surface, a device context on it and a canvas bound to that context. The surface is
// declared first because the context draws into it, so it also goes away last.
struct CanvasBoard {
  vcl::Surface s;
  HDC dc;
  TCanvas canvas;
  explicit CanvasBoard(int w = 80, int h = 40) : s(w, h, kWhite) {
    // Comes before the context and any text call, since the font setup is taken from an
    // environment variable that must be in place when fonts are first looked up.
    PinTestFonts();
    dc = CreateSurfaceDC(&s);
    canvas.SetHandle(dc);
  }
  ~CanvasBoard() {
    // The canvas member is destroyed only after this body has run, so it must let go of the
    // context before DeleteDC makes the handle stale.
    canvas.SetHandle(nullptr);
    DeleteDC(dc);
  }
};

TEST(GraphicsColors, SystemColoursAndNames) {
  struct {
    TColor color;
    COLORREF rgb;
  } cases[] = {
      {clBtnFace, 0xC0C0C0},   {clBtnShadow, 0x808080},     {clBtnHighlight, 0xFFFFFF},
      {clHighlight, 0x800000}, {clHighlightText, 0xFFFFFF}, {clWindowText, 0x000000},
      {clRed, 0x0000FF},       {clNavy, 0x800000},          {0x00123456, 0x123456},
  };
  // The expected values are COLORREFs with blue in the high byte, hence navy as 0x800000. The last
  // case is a plain colour without the system flag and comes back unchanged.
  for (auto& c : cases) EXPECT_EQ(ColorToRGB(c.color), c.rgb) << ColorToString(c.color);
  // A system colour is the top bit plus the index GetSysColor takes: 0x0F is 15 for COLOR_BTNFACE
  // and 0x0E is 14 for COLOR_HIGHLIGHTTEXT.
  EXPECT_EQ(static_cast<std::uint32_t>(clBtnFace), 0x8000000Fu);
  EXPECT_EQ(static_cast<std::uint32_t>(clHighlightText), 0x8000000Eu);

  TColor c = 0;
  // Names are matched without regard to case.
  EXPECT_TRUE(IdentToColor("CLBTNFACE", c));
  EXPECT_EQ(c, clBtnFace);
  Integer v = 0;
  EXPECT_TRUE(FindIdentToInt(TypeInfo_TColor(), "clHighlight", v)) << "names registered for TColor";
  EXPECT_EQ(v, clHighlight);
  String name;
  EXPECT_TRUE(FindIntToIdent(TypeInfo_TFontCharset(), DEFAULT_CHARSET, name));
  EXPECT_EQ(name, "DEFAULT_CHARSET");
  EXPECT_EQ(ColorToString(clLime), "clLime");
  // A colour that has no name is written as a dollar sign and eight hex digits, and StringToColor
  // reads the same form back.
  EXPECT_EQ(ColorToString(0x00FF8080), "$00FF8080");
  EXPECT_EQ(StringToColor("$000000FF"), clRed);
  EXPECT_THROW(StringToColor("clNoSuchColour"), EConvertError);
}

TEST(GraphicsObjects, FontValuesAssignAndChangeNotification) {
  TFont f;
  EXPECT_EQ(f.Name(), "MS Sans Serif");
  // A negative height measures the characters without the extra leading. Size is derived from it
  // at 96 dots per inch: 11 * 72 / 96 = 8.25, which gives 8. The other way round, size 12 gives 12
  // * 96 / 72 = 16 and so height -16.
  EXPECT_EQ(f.Height(), -11);
  EXPECT_EQ(f.Size(), 8);
  EXPECT_EQ(f.Color(), clWindowText);
  EXPECT_EQ(f.Charset(), DEFAULT_CHARSET);
  EXPECT_TRUE(f.Style().Empty());
  f.SetSize(12);
  EXPECT_EQ(f.Height(), -16);

  TCounter counter;
  // Attached only after SetSize above, so the count starts at zero for the checks that follow.
  f.SetOnChange(counter.Event());
  f.SetColor(f.Color());
  f.SetName("");
  EXPECT_EQ(counter.Count, 0) << "no change, no notification";
  f.SetStyle({fsBold});
  EXPECT_EQ(counter.Count, 1);

  TFont g;
  g.SetName("Courier New");
  g.SetHeight(-20);
  g.SetColor(clRed);
  g.SetStyle({fsItalic, fsUnderline});
  g.SetCharset(ANSI_CHARSET);
  g.SetPitch(fpFixed);
  // Clears the one notification from SetStyle. Font g has no handler, so setting it up counted
  // nothing and what is counted next comes from f alone.
  counter.Count = 0;
  f.Assign(&g);
  EXPECT_EQ(counter.Count, 1) << "one notification for the whole assignment";
  EXPECT_EQ(f.Name(), "Courier New");
  EXPECT_EQ(f.Height(), -20);
  EXPECT_EQ(f.Color(), clRed) << "assignment copies the colour too";
  // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(f.Style(), (TFontStyles{fsItalic, fsUnderline}));
  EXPECT_EQ(f.Charset(), ANSI_CHARSET);
  EXPECT_EQ(f.Pitch(), fpFixed);

  TPen pen;
  try {
    // Caught by hand rather than with EXPECT_THROW because the message, which names both classes,
    // is checked as well.
    f.Assign(&pen);
    FAIL() << "a pen is no font";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TPen to a TFont");
  }
}

TEST(GraphicsObjects, PublishedValuesInFormResources) {
  std::vector<String> names;
  // The list is compared as a whole, so publishing another font property, or changing the order,
  // makes this fail.
  for (const TPropInfo* p : GetPropList(TFont::StaticClass())) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<String>{"Charset", "Color", "Height", "Name", "Pitch", "Size", "Style"}));

  const char* text =
      "object Holder: TGfxHolder\n"
      "  Color = clBtnFace\n"
      "  Font.Charset = ANSI_CHARSET\n"
      "  Font.Color = clHighlightText\n"
      "  Font.Height = -13\n"
      "  Font.Name = 'Arial'\n"
      "  Font.Style = [fsItalic]\n"
      "  Pen.Mode = pmXor\n"
      "end\n";
  // The class is found by the name in the text, and the cast relies on that name being TGfxHolder.
  // The caller owns the result and deletes it at the end.
  TGfxHolder* h = static_cast<TGfxHolder*>(ReadComponentResText(text));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->FColor, clBtnFace);
  // A dotted name such as Font.Color reaches through the holder's property into the font it
  // already owns.
  EXPECT_EQ(h->Font()->Color(), clHighlightText);
  EXPECT_EQ(h->Font()->Charset(), ANSI_CHARSET);
  EXPECT_EQ(h->Font()->Height(), -13);
  EXPECT_EQ(h->Font()->Name(), "Arial");
  EXPECT_EQ(h->Font()->Style(), TFontStyles{fsItalic});
  EXPECT_EQ(h->Pen()->Mode(), pmXor);
  // Writes the component back, so the values have to survive the whole round trip from text to
  // objects and to text again.
  const String out = WriteComponentResText(h);
  for (const char* line :
       {"Color = clBtnFace", "Font.Charset = ANSI_CHARSET", "Font.Color = clHighlightText", "Font.Height = -13",
        "Font.Name = 'Arial'", "Font.Style = [fsItalic]", "Pen.Mode = pmXor"})
    EXPECT_NE(out.find(line), String::npos) << line << "\n" << out;
  // Size only restates Height, so storing it would give the same value twice. The other three were
  // never touched and still have their defaults.
  for (const char* absent : {"Font.Size", "Font.Pitch", "Pen.Width", "Pen.Color"})
    EXPECT_EQ(out.find(absent), String::npos) << absent << " is not stored\n" << out;
  delete h;
}

TEST(GraphicsCanvas, FillsWithTheBrushAsItIsWhenDrawing) {
  CanvasBoard b;
  b.canvas.Brush()->SetColor(clRed);
  b.canvas.FillRect(Rect(0, 0, 10, 10));
  b.canvas.Brush()->SetColor(clBtnFace);  // after the brush was selected once
  b.canvas.FillRect(Rect(10, 0, 20, 10));
  // Right and bottom edges are left out, so the first fill ends at (9,9), the second begins at x =
  // 10, and row 10 stays white.
  EXPECT_EQ(b.s.At(9, 9), 0xFF0000u);
  EXPECT_EQ(b.s.At(10, 9), 0xC0C0C0u);
  EXPECT_EQ(b.s.At(10, 10), kWhite);
  // The canvas reports a TColor, so the pixel stored as 0xFF0000 comes back as 0x0000FF.
  EXPECT_EQ(b.canvas.Pixels(0, 0), clRed);
}

TEST(GraphicsCanvas, HandleSelectsFontPenAndBrush) {
  CanvasBoard b;
  b.canvas.Font()->SetColor(clRed);
  b.canvas.Brush()->SetColor(clBlue);
  b.canvas.Pen()->SetMode(pmXor);
  // Handle() returns the context the canvas was given, with font, pen and brush already selected,
  // so the settings can be read straight from it.
  HDC h = b.canvas.Handle();
  EXPECT_EQ(h, b.dc);
  EXPECT_EQ(GetTextColor(h), 0x0000FFu);
  EXPECT_EQ(GetBkColor(h), 0xFF0000u);
  EXPECT_EQ(GetBkMode(h), OPAQUE) << "a solid brush makes the background opaque";
  EXPECT_EQ(GetROP2(h), R2_XORPEN);
  // Changed straight on the context, the mode stays until the brush is selected again.
  SetBkMode(b.canvas.Handle(), TRANSPARENT);
  EXPECT_EQ(GetBkMode(b.canvas.Handle()), TRANSPARENT);
  // Changing the brush causes it to be selected again at the next Handle() call, which overrides
  // the mode set by hand above.
  b.canvas.Brush()->SetColor(clYellow);
  EXPECT_EQ(GetBkMode(b.canvas.Handle()), OPAQUE);
  b.canvas.Brush()->SetStyle(bsClear);
  EXPECT_EQ(GetBkMode(b.canvas.Handle()), TRANSPARENT) << "a clear brush draws no background";

  TCanvas unbound;
  // A canvas without a context refuses to draw with an exception instead of doing nothing.
  EXPECT_THROW(unbound.FillRect(Rect(0, 0, 1, 1)), EInvalidOperation);
}

TEST(GraphicsCanvas, TextOutInTheFontColourMovesThePen) {
  CanvasBoard b;
  // With a clear brush only the characters are painted, so the pixels counted below come from the
  // text itself.
  b.canvas.Brush()->SetStyle(bsClear);
  b.canvas.Font()->SetColor(clBlack);
  b.canvas.TextOut(3, 4, "Hallo Welt");
  // The text is 57 pixels wide in the pinned font at the default height, so the pen goes from x =
  // 3 to 60 and keeps its y.
  EXPECT_EQ(b.canvas.PenPos(), Point(3 + 57, 4));
  EXPECT_EQ(b.canvas.TextWidth("Hallo Welt"), 57);
  EXPECT_EQ(b.canvas.TextHeight("Hg"), 13);
  b.canvas.Font()->SetColor(clRed);  // selected anew for the next call
  b.canvas.TextOut(3, 20, "Hallo Welt");
  int black = 0, red = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) {
      // Text is 13 pixels high, so the first line fills rows 4 to 16 and the second rows 20 to 32;
      // row 18 lies between them. Only pixels of the full colour count, not the blended edges.
      black += b.s.At(x, y) == 0x000000u && y < 18;
      red += b.s.At(x, y) == 0xFF0000u && y >= 18;
    }
  EXPECT_GT(black, 5);
  EXPECT_GT(red, 5);
}

TEST(GraphicsCanvas, ContextTakenBeforeAFontChangeDrawsInTheNewFont) {
  // Paint code takes the context once and then changes the font between rows, drawing
  // straight on the context: each row must come out in the font as it is then.
  CanvasBoard b(120, 40);
  // The handle is not asked for again before the text is drawn, so the font changes below must
  // reach the context by themselves.
  HDC dc = b.canvas.Handle();
  SetBkMode(dc, TRANSPARENT);
  b.canvas.Font()->SetColor(clRed);
  b.canvas.Font()->SetHeight(-16);
  RECT r{0, 0, 120, 40};
  DrawTextA(dc, "Hallo Welt", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
  // DT_CALCRECT draws nothing and stores the measured size in the rectangle. The width must exceed
  // the 57 pixels that the same text takes at the default height.
  RECT calc{0, 0, 0, 0};
  DrawTextA(dc, "Hallo Welt", -1, &calc, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
  EXPECT_EQ(calc.right, b.canvas.TextWidth("Hallo Welt")) << "the new height is in the context";
  EXPECT_GT(calc.right, 57);
  int red = 0, notRed = 0;
  for (const vcl::Pixel p : b.s.Pixels()) {
    red += p == 0xFF0000u;
    // White, red and their blends such as 0xFF8080 all have 0xFF in the top byte. A blend with
    // black, for instance 0x808080, would be counted.
    notRed += (p >> 16) != 0xFF;  // red blended with white keeps its red part whole
  }
  EXPECT_GT(red, 20);
  EXPECT_EQ(notRed, 0) << "no character in the colour the context had before";
}

TEST(GraphicsCanvas, ValueOnTheHighlightBandOfTheSelectedRow) {
  // The selected row's value: cell filled, text background set straight on the context,
  // then the font colour changed and the text drawn with the canvas.
  CanvasBoard b(120, 30);
  const TRect cell(40, 2, 120, 24);
  b.canvas.Brush()->SetColor(clWhite);
  b.canvas.FillRect(cell);
  // Both settings bypass the brush, which is still white. The font change that follows must not
  // select the brush again, or the band would turn white.
  SetBkColor(b.canvas.Handle(), GetSysColor(COLOR_HIGHLIGHT));
  SetBkMode(b.canvas.Handle(), OPAQUE);
  b.canvas.Font()->SetColor(clHighlightText);
  b.canvas.TextOut(cell.Left + 2, cell.Top + 2, "Value");
  // Bounds takes a width and a height, not a corner, and 13 is the line height of this font.
  const TRect band = Bounds(cell.Left + 2, cell.Top + 2, b.canvas.TextWidth("Value"), 13);
  int navy = 0, white = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x) {
      const vcl::Pixel p = b.s.At(x, y);
      if (band.Contains(Point(x, y))) {
        navy += p == 0x000080u;
        white += p == kWhite;
      } else {
        // The cell was filled with white on a white surface, so anything else outside the band
        // would be text or background that spilled over.
        EXPECT_EQ(p, kWhite) << x << "," << y;
      }
    }
  EXPECT_GT(navy, 100) << "the band behind the characters is the highlight colour";
  EXPECT_GT(white, 3) << "the characters are in clHighlightText";
}

TEST(GraphicsCanvas, PenModesAndFocusRectangleUndoThemselves) {
  CanvasBoard b(30, 30);
  b.canvas.Brush()->SetColor(clTeal);
  b.canvas.FillRect(Rect(0, 0, 30, 30));
  const vcl::Surface before = b.s;
  for (TPenMode mode : {pmXor, pmNot}) {
    b.canvas.Pen()->SetMode(mode);
    // The colour matters for pmXor only. Yellow 0xFFFF00 on teal 0x008080 gives 0xFF7F80, and the
    // second pass turns that back into 0x008080.
    b.canvas.Pen()->SetColor(clYellow);
    for (int k = 0; k < 2; ++k) {
      b.canvas.MoveTo(5, 2);
      b.canvas.LineTo(5, 28);
    }
    EXPECT_EQ(b.s, before) << GetEnumName(TypeInfoOf<TPenMode>(), mode);
  }
  b.canvas.DrawFocusRect(Rect(2, 2, 20, 20));
  // Shows that the first call drew something; otherwise the comparison after the second one would
  // prove nothing.
  EXPECT_NE(b.s, before);
  b.canvas.DrawFocusRect(Rect(2, 2, 20, 20));
  EXPECT_EQ(b.s, before);
}

TEST(GraphicsCanvas, BitmapsDrawAndStretchExactly) {
  TBitmap bmp;
  bmp.SetSize(100, 50);
  bmp.Canvas()->Brush()->SetColor(clRed);
  bmp.Canvas()->FillRect(Rect(0, 0, 100, 50));
  bmp.Canvas()->Brush()->SetColor(clBlue);
  // Covers the left half again, so the bitmap has a sharp edge between x = 49 and x = 50.
  bmp.Canvas()->FillRect(Rect(0, 0, 50, 50));
  EXPECT_TRUE(bmp.Modified());
  CanvasBoard b(200, 100);
  // The target is 196 x 98 pixels, a factor of 1.96 both ways, so the edge at 50 must land exactly
  // on 50 * 1.96 = 98.
  b.canvas.StretchDraw(Rect(0, 1, 196, 99), &bmp);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      vcl::Pixel want = kWhite;
      if (x < 196 && y >= 1 && y < 99) want = x < 98 ? 0x0000FFu : 0xFF0000u;
      // Stops at the first wrong pixel, as a shifted image could otherwise report thousands.
      ASSERT_EQ(b.s.At(x, y), want) << x << "," << y;
    }
  CanvasBoard d(120, 60);
  d.canvas.Draw(7, 3, &bmp);
  EXPECT_EQ(d.s.At(7, 3), 0x0000FFu);
  // Drawn unscaled at (7,3), the 100 x 50 bitmap ends at 7 + 99 = 106 and 3 + 49 = 52; the pixels
  // just beyond stay white.
  EXPECT_EQ(d.s.At(106, 52), 0xFF0000u);
  EXPECT_EQ(d.s.At(107, 52), kWhite);
  EXPECT_EQ(d.s.At(106, 53), kWhite);
  // Resizing gives the canvas a context of the new size.
  bmp.SetSize(120, 10);
  bmp.Canvas()->Brush()->SetColor(clLime);
  bmp.Canvas()->FillRect(Rect(0, 0, 120, 10));
  // Column 119 did not exist at the old width of 100, so it is reached only if the canvas draws
  // into the resized image.
  EXPECT_EQ(bmp.Image().At(119, 9), 0x00FF00u);
}

// Stands for a data-layer object that knows how to put its bytes into a picture.
class TBytesSource : public TPersistent {
public:
  std::vector<std::uint8_t> Data;

protected:
  // TPicture does not know this class, so its Assign hands the work back to the source, which ends
  // up here. Other targets go to the inherited method, which reports the failed assignment.
  void AssignTo(TPersistent* Dest) override {
    if (auto* p = dynamic_cast<TPicture*>(Dest)) {
      p->LoadFromBytes(StripGraphicHeader(Data));
      return;
    }
    TPersistent::AssignTo(Dest);
  }
};

TEST(GraphicsPicture, LoadsFromBlobDataAndCopies) {
  vcl::Surface img(6, 4, 0x00FF00);
  // One differing corner makes the image asymmetric, so a flipped or mirrored decode would show.
  img.Set(0, 0, 0x0000FF);
  std::vector<std::uint8_t> bmp = vcl::EncodeBmp(img, 24);
  TBytesSource blob;
  const std::uint32_t n = static_cast<std::uint32_t>(bmp.size());
  for (std::uint8_t byte : {1, 0, 0, 1}) blob.Data.push_back(byte);  // graphic header: count 1, type 0x0100
  // Lowest byte first: a size of 0x0102 would be stored as 2, 1, 0, 0.
  for (int k = 0; k < 4; ++k) blob.Data.push_back(static_cast<std::uint8_t>(n >> (8 * k)));  // size of the rest
  for (std::uint8_t byte : bmp) blob.Data.push_back(byte);

  TPicture pic;
  TCounter counter;
  pic.SetOnChange(counter.Event());
  pic.Assign(&blob);
  EXPECT_EQ(pic.Width(), 6);
  EXPECT_EQ(pic.Height(), 4);
  EXPECT_EQ(pic.Bitmap()->Image(), img);
  EXPECT_GE(counter.Count, 1);

  TPicture copy;
  copy.Assign(&pic);
  // Paints over the original only; the copy must keep the old pixels.
  pic.Bitmap()->Canvas()->Brush()->SetColor(clBlack);
  pic.Bitmap()->Canvas()->FillRect(Rect(0, 0, 6, 4));
  EXPECT_EQ(copy.Bitmap()->Image(), img) << "a copy, not a share";

  TBitmap b;
  b.Assign(&copy);  // a picture assigns its graphic to a graphic
  EXPECT_EQ(b.Image(), img);

  // The bitmap signature with almost nothing after it: too short for a graphic header, so it goes
  // to the decoder as it is and is rejected there.
  blob.Data = {'B', 'M', 0, 0};
  EXPECT_THROW(copy.Assign(&blob), EInvalidGraphic);
  EXPECT_EQ(copy.Bitmap()->Image(), img) << "damaged data leaves the picture as it was";

  TFont font;
  EXPECT_THROW(copy.Assign(&font), EConvertError);
  copy.Assign(nullptr);
  // Checked before Bitmap() is called, because that call supplies an empty bitmap even when the
  // picture has no graphic.
  EXPECT_EQ(copy.Graphic(), nullptr);
  EXPECT_EQ(copy.Width(), 0);
  EXPECT_TRUE(copy.Bitmap()->Empty());
}

TEST(GraphicsPicture, GraphicHeaderIsStrippedOnlyWhenItFits) {
  const std::vector<std::uint8_t> plain = {'B', 'M', 1, 2, 3, 4, 5, 6, 7};
  // The data does not start with 1, 0, 0, 1, so it is passed through whole.
  EXPECT_EQ(StripGraphicHeader(plain).size(), plain.size());
  const std::vector<std::uint8_t> wrong = {1, 0, 0, 1, 9, 0, 0, 0, 'B'};  // size says 9
  // After the eight header bytes one byte is left, which does not match the stored size of 9, so
  // nothing is cut off.
  EXPECT_EQ(StripGraphicHeader(wrong).size(), wrong.size());
  const std::vector<std::uint8_t> right = {1, 0, 0, 1, 1, 0, 0, 0, 'B'};
  // Here the stored size 1 equals the one byte that follows, so just the header goes.
  EXPECT_EQ(StripGraphicHeader(right).size(), 1u);
}

}  // namespace
