// The list box's owner-draw dispatch: what DrawItem finds on the canvas, which rows it is
// called for, and the focus rectangle inverted after it.
#include <gtest/gtest.h>

#include <vector>

#include "GraphicsFonts.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

struct TSeen {
  Integer Index;
  bool Bound;
  TColor Brush;
  TColor FontColor;
  String FontName;
  TOwnerDrawState State;
};

constexpr TColor kFill = 0x00336699;

class TProbeList : public TCustomListBox {
  DECLARE_CLASS(TProbeList, TCustomListBox)
public:
  explicit TProbeList(TComponent* AOwner) : TCustomListBox(AOwner) {}
  std::vector<TSeen> Seen;

protected:
  void DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State) override {
    TCanvas* c = Canvas();
    Seen.push_back(
        TSeen{Index, c->HandleAllocated(), c->Brush()->Color(), c->Font()->Color(), c->Font()->Name(), State});
    // A plain fill, so what the dispatch adds afterwards shows.
    c->Brush()->SetColor(kFill);
    c->FillRect(Rect);
  }
};
DEFINE_CLASS(TProbeList) {}

class OwnerDraw : public ::testing::Test {
protected:
  void SetUp() override {
    PinTestFonts();
    Form = new TForm(nullptr);
    Form->SetClientWidth(200);
    Form->SetClientHeight(150);
    List = new TProbeList(Form);
    List->SetParent(Form);
    List->SetBounds(10, 10, 150, 120);
    List->SetStyle(lbOwnerDrawFixed);
    List->SetItemHeight(20);
    List->SetColor(clYellow);
    List->Font()->SetName("DejaVu Sans");
    List->Font()->SetColor(clBlue);
    Form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override { delete Form; }
  // A pixel of the list's client area.
  vcl::Pixel At(int X, int Y) {
    const TPoint s = List->ClientToScreen(TPoint(X, Y));
    const TPoint f = Form->ScreenToClient(s);
    return Form->Surface().At(f.X, f.Y);
  }
  TForm* Form = nullptr;
  TProbeList* List = nullptr;
};

TEST_F(OwnerDraw, CanvasIsPresetForEachRowAndUnboundAfter) {
  for (const char* s : {"a", "b", "c"}) List->Items()->Add(s);
  List->SetItemIndex(1);
  List->Seen.clear();
  List->Repaint();
  ASSERT_EQ(List->Seen.size(), 3u);
  for (const TSeen& s : List->Seen) {
    SCOPED_TRACE(s.Index);
    EXPECT_TRUE(s.Bound);
    EXPECT_EQ(s.FontName, "DejaVu Sans");
    const bool selected = s.Index == 1;
    EXPECT_EQ(s.State.Contains(odSelected), selected);
    EXPECT_EQ(s.Brush, selected ? clHighlight : clYellow);
    EXPECT_EQ(s.FontColor, selected ? clHighlightText : clBlue);
  }
  EXPECT_FALSE(List->Canvas()->HandleAllocated());
}

TEST_F(OwnerDraw, FocusedRowGetsTheInvertedFocusRectangleAfterDrawItem) {
  for (const char* s : {"a", "b"}) List->Items()->Add(s);
  List->SetFocus();
  List->SetItemIndex(0);
  List->Repaint();
  const vcl::Pixel fill = vcl::PixelFromColorRef(kFill);
  const vcl::Pixel inverted = fill ^ 0xFFFFFF;
  // The focused row: its corner inverted, its inside as DrawItem left it.
  EXPECT_EQ(At(0, 0), inverted);
  EXPECT_EQ(At(10, 10), fill);
  // The other row has no focus rectangle.
  EXPECT_EQ(At(0, 20), fill);
}

TEST_F(OwnerDraw, EmptyFocusedListFillsItsFocusRowWithoutDrawItem) {
  List->SetFocus();
  List->Seen.clear();
  List->Repaint();
  EXPECT_TRUE(List->Seen.empty());
  const vcl::Pixel yellow = vcl::PixelFromColorRef(ColorToRGB(clYellow));
  EXPECT_EQ(At(0, 0), yellow ^ 0xFFFFFF);  // the focus rectangle of the empty row
  EXPECT_EQ(At(10, 10), yellow);
}

// Ctl3D follows the form until the list box is given its own; without it the frame is one
// flat line and the client area grows by a pixel at each side.
TEST_F(OwnerDraw, BorderFollowsTheParentsCtl3D) {
  auto FormPixel = [&](int X, int Y) { return Form->Surface().At(X, Y); };
  EXPECT_TRUE(List->Ctl3D());
  EXPECT_EQ(List->ClientWidth(), 146);
  List->Repaint();
  EXPECT_EQ(FormPixel(11, 12), vcl::PixelFromColorRef(ColorToRGB(cl3DDkShadow)));

  Form->SetCtl3D(false);
  EXPECT_FALSE(List->Ctl3D());
  EXPECT_TRUE(List->ParentCtl3D());
  EXPECT_EQ(List->ClientWidth(), 148);
  EXPECT_EQ(List->ClientToScreen(TPoint(0, 0)), Form->ClientToScreen(TPoint(11, 11)));
  Form->Repaint();
  Application->ProcessMessages();
  EXPECT_EQ(FormPixel(10, 10), vcl::PixelFromColorRef(ColorToRGB(clWindowFrame)));
  // Just inside the frame (below the focus rectangle's dotted top line) the list's colour.
  EXPECT_EQ(FormPixel(11, 12), vcl::PixelFromColorRef(ColorToRGB(clYellow)));

  List->SetCtl3D(true);
  Form->SetCtl3D(true);
  Form->SetCtl3D(false);
  EXPECT_TRUE(List->Ctl3D());
  EXPECT_FALSE(List->ParentCtl3D());
  EXPECT_EQ(List->ClientWidth(), 146);
}

// ShowHint follows the parent in the same way.
TEST(ControlHints, ShowHintFollowsTheParentUntilSetOnTheControl) {
  TForm Form(nullptr);
  auto* List = new TListBox(&Form);
  List->SetParent(&Form);
  EXPECT_FALSE(List->ShowHint());
  Form.SetShowHint(true);
  EXPECT_TRUE(List->ShowHint());
  EXPECT_TRUE(List->ParentShowHint());
  List->SetShowHint(false);
  EXPECT_FALSE(List->ParentShowHint());
  Form.SetShowHint(false);
  Form.SetShowHint(true);
  EXPECT_FALSE(List->ShowHint());
  List->SetParentShowHint(true);
  EXPECT_TRUE(List->ShowHint());
}

// Rows of varying heights added, inserted in the middle, deleted and measured again: the
// geometry always equals the sum of the heights above a row.
class TVariableRows : public TCustomListBox {
  DECLARE_CLASS(TVariableRows, TCustomListBox)
public:
  explicit TVariableRows(TComponent* AOwner) : TCustomListBox(AOwner) { SetStyle(lbOwnerDrawVariable); }
  int NextHeight = 0;  // 0: from the text's length

protected:
  void MeasureItem(Integer Index, Integer& Height) override {
    (void)Index;
    Height = NextHeight;
  }
};
DEFINE_CLASS(TVariableRows) {}

TEST(ListBoxGeometry, RowPositionsFollowEveryChangeOfTheRows) {
  TForm Form(nullptr);
  Form.SetClientWidth(200);
  Form.SetClientHeight(200);
  auto* List = new TVariableRows(&Form);
  List->SetParent(&Form);
  List->SetBounds(0, 0, 150, 104);  // 100 pixels of client height
  std::vector<int> Heights;
  auto Add = [&](int At, int H) {
    List->NextHeight = H;
    if (At < 0) {
      List->Items()->Add("r");
      Heights.push_back(H);
    } else {
      List->Items()->Insert(At, "r");
      Heights.insert(Heights.begin() + At, H);
    }
  };
  auto Check = [&](const char* Step) {
    SCOPED_TRACE(Step);
    ASSERT_EQ(List->Items()->Count(), static_cast<int>(Heights.size()));
    const int Top = List->TopIndex();
    int Y = 0;
    for (int i = Top - 1; i >= 0; --i) Y -= Heights[static_cast<std::size_t>(i)];
    for (int i = 0; i < static_cast<int>(Heights.size()); ++i) {
      const int H = Heights[static_cast<std::size_t>(i)];
      EXPECT_EQ(List->ItemRect(i), TRect(0, Y, List->ClientWidth(), Y + H)) << i;
      if (i >= Top && H > 0) {
        EXPECT_EQ(List->ItemAtPos(TPoint(3, Y), true), i) << i;
        EXPECT_EQ(List->ItemAtPos(TPoint(3, Y + H - 1), true), i) << i;
      }
      Y += H;
    }
    EXPECT_EQ(List->ItemAtPos(TPoint(3, Y), true), -1);
  };
  for (int i = 0; i < 12; ++i) Add(-1, 10 + (i * 7) % 23);
  Check("added");
  Add(3, 40);
  Add(0, 0);  // a row of no height takes no point
  Check("inserted");
  List->Items()->Delete(5);
  Heights.erase(Heights.begin() + 5);
  Check("deleted");
  // The last row selected scrolls into view: the first top row from which it fits whole.
  const int Count = List->Items()->Count();
  List->SetItemIndex(Count - 1);
  const int Top = List->TopIndex();
  ASSERT_GT(Top, 0);
  const TRect Last = List->ItemRect(Count - 1);
  EXPECT_LE(Last.Bottom, List->ClientHeight());
  EXPECT_GT(Last.Bottom + Heights[static_cast<std::size_t>(Top) - 1], List->ClientHeight());
  Check("scrolled");
  List->SetItemIndex(0);
  EXPECT_EQ(List->TopIndex(), 0);
  Check("back at the top");
  List->Items()->Clear();
  Heights.clear();
  Add(-1, 30);
  Check("refilled");
}

}  // namespace
