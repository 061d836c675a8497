// Each row kind's value painting, in real pixels on a bitmap's canvas, for fields of a real
// table.
#include "InspectorFixture.h"
#include "bde/DBTables.h"

namespace {

// The canvas's background: a colour that neither text, check box nor picture uses.
constexpr vcl::Pixel Back = 0x336699;

std::string RedBitmap(int W, int H, vcl::Pixel Colour = 0xFF0000) { return SolidBitmap(W, H, Colour); }

TTableSpec PaintTable() {
  return {"paint",
          {{"NAME", 'C', 40}, {"NOTES", 'M'}, {"ACTIVE", 'L'}, {"PHOTO", 'G'}, {"RAW", 'B'}},
          {{std::string("Anna"), std::string("one two three four five six seven a&&b"), true, RedBitmap(100, 50),
            std::string("no bitmap at all")},
           {std::string("A rather long name that does not fit"), std::string(""), dbf::Value{}, dbf::Value{},
            dbf::Value{}},
           {std::string("C"), std::string("x"), false, dbf::Value{}, dbf::Value{}}}};
}

class ValuePaint : public ::testing::Test {
protected:
  void SetUp() override {
    WriteTable(Dir.Path(), PaintTable());
    F = std::make_unique<TInspectorForm>(Dir.Path(), "paint.dbf");
    F->Table->Open();
    ASSERT_EQ(F->Inspector->Items()->Count(), 5);
  }
  // A fresh canvas of 240 x 120 in the background colour, with the framework's default font in black.
  std::unique_ptr<TBitmap> Canvas() const {
    auto B = std::make_unique<TBitmap>();
    B->SetSize(240, 120);
    B->Image().Fill(RECT{0, 0, 240, 120}, Back);
    B->Canvas()->Font()->SetColor(clBlack);
    B->Canvas()->Brush()->SetStyle(bsClear);
    return B;
  }
  std::unique_ptr<TBitmap> Paint(int Row, const TRect& Cell, bool Selected = false) const {
    auto B = Canvas();
    Access::Presenter(F->Inspector, Row)->DrawValue(B->Canvas(), Cell, Selected);
    return B;
  }
  // The smallest rectangle holding every pixel not in the background colour, or an empty one.
  static TRect Ink(const TBitmap& B) {
    TRect R(1 << 20, 1 << 20, -1, -1);
    for (int y = 0; y < B.Height(); ++y)
      for (int x = 0; x < B.Width(); ++x)
        if (B.Image().At(x, y) != Back) {
          R.Left = std::min(R.Left, x);
          R.Top = std::min(R.Top, y);
          R.Right = std::max(R.Right, x + 1);
          R.Bottom = std::max(R.Bottom, y + 1);
        }
    return R.Right < 0 ? TRect() : R;
  }

  TTempDir Dir;
  std::unique_ptr<TInspectorForm> F;
};

TEST_F(ValuePaint, PlainTextStartsTwoPixelsInAndIsNotClipped) {
  const TRect Cell(30, 20, 90, 42);
  auto B = Paint(0, Cell);
  auto Ref = Canvas();
  Ref->Canvas()->TextOut(32, 22, "Anna");
  EXPECT_TRUE(B->Image() == Ref->Image());
  const TRect I = Ink(*B);
  EXPECT_GE(I.Left, 32);
  EXPECT_GE(I.Top, 22);
  // A text wider than the cell runs on past it.
  F->Table->Next();
  auto Long = Paint(0, Cell);
  EXPECT_GT(Ink(*Long).Right, Cell.Right);
}

// The plain kind shows the display text: a blob's is its type name, never its bytes.
TEST_F(ValuePaint, PlainKindShowsTheDisplayText) {
  ASSERT_EQ(Access::Presenter(F->Inspector, 4)->ClassType(), TBaseInspectorControl::StaticClass());
  const TRect Cell(30, 20, 230, 42);
  auto Ref = Canvas();
  Ref->Canvas()->TextOut(32, 22, "(BLOB)");
  EXPECT_TRUE(Paint(4, Cell)->Image() == Ref->Image());
}

TEST_F(ValuePaint, MemoWrapsAtWordsAndIsClippedToTheCell) {
  const TRect Cell(10, 10, 80, 40);
  auto B = Paint(1, Cell);
  const TRect I = Ink(*B);
  ASSERT_FALSE(I.IsEmpty());
  EXPECT_GE(I.Left, Cell.Left);
  EXPECT_LE(I.Right, Cell.Right);
  EXPECT_GE(I.Top, Cell.Top);
  EXPECT_LE(I.Bottom, Cell.Bottom);
  // More than one line of text within the cell: ink in the band of a second line.
  const Integer LineHeight = B->Canvas()->TextHeight("Ag");
  bool SecondLine = false;
  for (int x = Cell.Left; x < Cell.Right; ++x)
    for (int y = Cell.Top + LineHeight; y < std::min(Cell.Bottom, Cell.Top + 2 * LineHeight); ++y)
      SecondLine |= B->Image().At(x, y) != Back;
  EXPECT_TRUE(SecondLine);
  // A cell tall enough for everything: "a&&b" ends the text as "a&b".
  auto Tall = Paint(1, TRect(0, 0, 240, 120));
  auto Ref = Canvas();
  RECT R{0, 0, 240, 120};
  const char* Text = "one two three four five six seven a&&b";
  DrawText(Ref->Canvas()->Handle(), Text, -1, &R, DT_WORDBREAK);
  EXPECT_TRUE(Tall->Image() == Ref->Image());
}

TEST_F(ValuePaint, BooleanBoxIsFifteenPixelsAtItsPlace) {
  for (TRect Cell : {TRect(20, 10, 200, 32), TRect(20, 10, 200, 100)}) {
    auto B = Paint(2, Cell);
    EXPECT_EQ(Ink(*B), TRect(Cell.Left + 1, Cell.Top + 3, Cell.Left + 16, Cell.Top + 18));
  }
  const TRect Cell(20, 10, 200, 32);
  auto Ticked = Paint(2, Cell);
  F->Table->Next();  // no value: an empty box
  auto Empty = Paint(2, Cell);
  F->Table->Next();  // False: the same empty box
  auto False = Paint(2, Cell);
  EXPECT_FALSE(Ticked->Image() == Empty->Image());
  EXPECT_TRUE(Empty->Image() == False->Image());
}

TEST_F(ValuePaint, PictureIsFittedAndStandsAtTheCellsLeftEdge) {
  auto B = Paint(3, TRect(0, 0, 200, 100));
  EXPECT_EQ(Ink(*B), TRect(0, 1, 196, 99));
  EXPECT_EQ(B->Image().At(100, 50), 0xFF0000u);
  auto* P = As<TPictureInspectorControl>(Access::Presenter(F->Inspector, 3));
  EXPECT_EQ(Access::Picture(P)->Width(), 100);
  EXPECT_EQ(P->GetDrawRect(TRect(0, 0, 200, 100)), TRect(2, 1, 198, 99));
  EXPECT_EQ(P->GetDrawRect(TRect(0, 0, 150, 60)), TRect(17, 1, 133, 59));
}

// A changed or cleared picture shows at the next paint: nothing of the old one is kept, and
// no rebuild is needed for it.
TEST_F(ValuePaint, PictureIsDecodedAtEveryPaint) {
  TBaseInspectorControl* Row = Access::Presenter(F->Inspector, 3);
  auto* Photo = As<TBlobField>(F->Table->FieldByName("PHOTO"));
  const TRect Cell(0, 0, 200, 100);
  EXPECT_EQ(Paint(3, Cell)->Image().At(100, 50), 0xFF0000u);
  F->Table->Edit();
  Photo->SetValue(RedBitmap(50, 50, 0x00FF00));
  ASSERT_EQ(Access::Presenter(F->Inspector, 3), Row);
  auto Green = Paint(3, Cell);
  EXPECT_EQ(Green->Image().At(50, 50), 0x00FF00u);
  EXPECT_EQ(Ink(*Green), TRect(0, 1, 98, 99));
  Photo->Clear();
  ASSERT_EQ(Access::Presenter(F->Inspector, 3), Row);
  EXPECT_TRUE(Ink(*Paint(3, Cell)).IsEmpty());
  F->Table->Cancel();
}

// A picture row on a field that is no blob, an empty blob, or a blob that holds no bitmap:
// nothing drawn, nothing raised.
TEST_F(ValuePaint, PictureRowsWithoutAPictureDrawNothing) {
  F->Inspector->SetOnGetShowClass(
      TOnGetShowClass::FromFunction([](TObject*, TField*, Integer&) -> TBaseInspectorControlClass {
        return TPictureInspectorControl::StaticClass();
      }));
  F->Table->Next();
  F->Table->First();
  const TRect Cell(0, 0, 200, 100);
  EXPECT_TRUE(Ink(*Paint(0, Cell)).IsEmpty());  // a string field
  EXPECT_TRUE(Ink(*Paint(4, Cell)).IsEmpty());  // a blob that is no bitmap
  F->Table->Next();
  EXPECT_TRUE(Ink(*Paint(3, Cell)).IsEmpty());  // an empty graphic
}

TEST_F(ValuePaint, SelectedMakesNoDifference) {
  for (int Row = 0; Row < 4; ++Row) {
    SCOPED_TRACE(Row);
    const TRect Cell(5, 5, 200, 70);
    EXPECT_TRUE(Paint(Row, Cell, true)->Image() == Paint(Row, Cell, false)->Image());
  }
}

}  // namespace
