// What the picture control, the panel and the label put on the form's surface.
#include <gtest/gtest.h>

#include "GraphicsFonts.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

// Builds a form that is never explicitly shown, places controls on it and compares single pixels
// of its snapshot with expected colours. At takes a new snapshot at each call, so a property
// changed between two checks appears in the second. The controls are owned by the form, so
// deleting it in TearDown frees them too.
class Painting : public ::testing::Test {
protected:
  void SetUp() override {
    PinTestFonts();
    Form = new TForm(nullptr);
    Form->SetClientWidth(240);
    Form->SetClientHeight(160);
  }
  void TearDown() override { delete Form; }
  vcl::Pixel At(int X, int Y) { return Form->Snapshot().At(X, Y); }
  // GetSysColor gives a COLORREF with red in the low byte, while a Pixel has red in the high byte,
  // hence the conversion.
  static vcl::Pixel Sys(int Index) { return vcl::PixelFromColorRef(GetSysColor(Index)); }
  TForm* Form = nullptr;
};

TEST_F(Painting, PictureStandsAtTheTopLeftCentredOrStretched) {
  TImage* image = new TImage(Form);
  image->SetParent(Form);
  image->SetBounds(0, 0, 40, 30);
  image->SetColor(clWhite);
  TBitmap bmp;
  bmp.SetSize(10, 10);
  bmp.Canvas()->Brush()->SetColor(clRed);
  bmp.Canvas()->FillRect(TRect(0, 0, 10, 10));
  image->Picture()->SetGraphic(&bmp);
  const vcl::Pixel red = 0xFF0000, white = 0xFFFFFF;
  struct Case {
    const char* What;
    bool Stretch, Center;
    int X, Y;
    vcl::Pixel Expect;
  };
  // Centred, the 10 x 10 bitmap starts at ((40 - 10) / 2, (30 - 10) / 2) = (15, 10), so (20, 15)
  // is red and (2, 2) background.
  const Case cases[] = {
      {"plain, inside", false, false, 5, 5, red},          {"plain, beside", false, false, 15, 5, white},
      {"centred, middle", false, true, 20, 15, red},       {"centred, corner", false, true, 2, 2, white},
      {"stretched, far corner", true, false, 38, 28, red},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    image->SetStretch(c.Stretch);
    image->SetCenter(c.Center);
    EXPECT_EQ(At(c.X, c.Y), c.Expect);
  }
  // Relies on the last case leaving Stretch on.
  EXPECT_EQ(image->DestRect(), TRect(0, 0, 40, 30));
}

TEST_F(Painting, PanelBevelsAndLabelSize) {
  TPanel* panel = new TPanel(Form);
  panel->SetParent(Form);
  panel->SetBounds(10, 10, 100, 40);
  TLabel* label = new TLabel(Form);
  label->SetParent(Form);
  label->SetBounds(10, 60, 10, 10);
  label->SetCaption("Table");
  // Raised outer bevel: light top and left, shadow bottom and right.
  EXPECT_EQ(At(10, 10), Sys(COLOR_BTNHIGHLIGHT));
  // The panel covers x 10 to 109 and y 10 to 49, so this is its last pixel.
  EXPECT_EQ(At(109, 49), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(At(50, 12), Sys(COLOR_BTNFACE));
  panel->SetBevelOuter(bvLowered);
  EXPECT_EQ(At(10, 10), Sys(COLOR_BTNSHADOW));
  // An auto-sized label is as wide and high as its text.
  TControlCanvas probe(nullptr);
  probe.Font()->Assign(label->Font());
  // The caption must have replaced the 10 x 10 bounds set above.
  EXPECT_EQ(label->Width(), probe.TextWidth("Table"));
  EXPECT_EQ(label->Height(), probe.TextHeight("Table"));
  probe.FreeOwnHandle();
  // Its text is drawn in the font colour on the parent's colour.
  const vcl::Surface& shot = Form->Snapshot();
  // One pixel off the face colour is enough, whatever the glyph shapes; a label without area would
  // leave this false.
  bool ink = false;
  for (int y = label->Top(); y < label->Top() + label->Height(); ++y)
    for (int x = label->Left(); x < label->Left() + label->Width(); ++x)
      ink = ink || shot.At(x, y) != Sys(COLOR_BTNFACE);
  EXPECT_TRUE(ink);
}

}  // namespace
