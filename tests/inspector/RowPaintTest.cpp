// Row painting in real pixels: a shown form with an inspector over a table on a .dbf file,
// painted by the list box's own owner-draw dispatch. Lines, separator, frame, label place,
// value cell colours, the judging of every painted row, FValueRect and what the canvas keeps.
#include <functional>

#include "InspectorFixture.h"
#include "bde/DBTables.h"
#include "db/DBCtrls.h"
#include "inspector/Attributes.h"
#include "vcl/Edit.h"

namespace {

TTableSpec RowsTable() {
  return {"rows",
          {{"NAME", 'C', 20}, {"CITY", 'C', 20}, {"AGE", 'N', 5, 0}, {"ZIP", 'C', 8}},
          {{std::string("Anna"), std::string("Oslo"), int64_t{42}, std::string("0150")},
           {std::string("Bert"), std::string("Bergen"), int64_t{7}, std::string("5003")}}};
}

constexpr Integer Sep = 80;
constexpr TColor Highlight = clYellow;  // HighLightAttr's colour, unlike any line colour
constexpr TColor Readonly = clAqua;     // ReadonlyAttr's colour, unlike the label column

vcl::Pixel Px(TColor C) { return vcl::PixelFromColorRef(ColorToRGB(C)); }

struct TJudged {
  std::string Field;
  std::string Text;
  bool AllowEditIn;
  bool ErrorIn;
};

class RowPaint : public ::testing::Test {
protected:
  void SetUp() override {
    WriteTable(Dir.Path(), RowsTable());
    F = std::make_unique<TInspectorForm>(Dir.Path(), "rows.dbf");
    Other = new TEdit(F->Form);
    Other->SetParent(F->Form);
    Other->SetBounds(320, 10, 60, 20);
    Insp()->HighLightAttr()->setcolor(Highlight);
    Insp()->ReadonlyAttr()->setcolor(Readonly);
    F->Table->Open();
    ASSERT_EQ(Insp()->Items()->Count(), 4);
    F->Form->Show();
    Pump();
    Other->SetFocus();
    Pump();
    Access::SetSepPos(Insp(), Sep);
    Judge();
  }
  void TearDown() override { F.reset(); }

  TXelRowscope* Insp() const { return F->Inspector; }
  void Pump() {
    for (int i = 0; i < 5; ++i) Application->ProcessMessages();
  }
  // Records every judging; a field named in ErrorField is judged wrong.
  void Judge() {
    Insp()->SetOnEditChange(
        TOnChangeEdit::FromFunction([this](TObject*, TField* Field, String Text, bool& AllowEdit, bool& Error) {
          Judged.push_back({Field->FieldName(), Text, AllowEdit, Error});
          Error = Field->FieldName() == ErrorField;
          AllowEdit = true;  // not looked at
        }));
  }
  void Paint() { Insp()->Repaint(); }
  // A pixel of the inspector's client area.
  vcl::Pixel At(int X, int Y) const {
    const TPoint P = F->Form->ScreenToClient(Insp()->ClientToScreen(TPoint(X, Y)));
    return F->Form->Surface().At(P.X, P.Y);
  }
  // The pixels of a client rectangle, row by row.
  std::vector<vcl::Pixel> Pixels(const TRect& R) const {
    std::vector<vcl::Pixel> Out;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) Out.push_back(At(x, y));
    return Out;
  }
  // The smallest rectangle within R holding every pixel that is not Back (empty if none).
  TRect Ink(const TRect& R, vcl::Pixel Back) const {
    TRect I(1 << 20, 1 << 20, -1, -1);
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x)
        if (At(x, y) != Back) {
          I.Left = std::min(I.Left, x);
          I.Top = std::min(I.Top, y);
          I.Right = std::max(I.Right, x + 1);
          I.Bottom = std::max(I.Bottom, y + 1);
        }
    return I.Right < 0 ? TRect() : I;
  }
  // The smallest rectangle within R holding the pixels of exactly colour C.
  TRect Only(const TRect& R, vcl::Pixel C) const {
    TRect I(1 << 20, 1 << 20, -1, -1);
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x)
        if (At(x, y) == C) {
          I.Left = std::min(I.Left, x);
          I.Top = std::min(I.Top, y);
          I.Right = std::max(I.Right, x + 1);
          I.Bottom = std::max(I.Bottom, y + 1);
        }
    return I.Right < 0 ? TRect() : I;
  }
  int Width() const { return Insp()->ClientWidth(); }
  // The text height of a font, measured on a canvas of its own.
  static Integer TextHeightIn(TFont* Font) {
    TBitmap B;
    B.SetSize(8, 8);
    B.Canvas()->SetFont(Font);
    return B.Canvas()->TextHeight("Ag");
  }
  static Integer TextWidthIn(TFont* Font, const String& Text) {
    TBitmap B;
    B.SetSize(8, 8);
    B.Canvas()->SetFont(Font);
    return B.Canvas()->TextWidth(Text);
  }

  TTempDir Dir;
  std::unique_ptr<TInspectorForm> F;
  TEdit* Other = nullptr;
  std::vector<TJudged> Judged;
  std::string ErrorField;
};

struct TPixelCase {
  const char* What;
  int Row;
  int X, Y;  // in the row: X from the left (>= 0) or from the separator (Sep + n); Y from its top
  TColor Colour;
};

// Row 0 plain, row 1 selected, row 2 erroneous; W is the client width, H a row's height.
TEST_F(RowPaint, PixelsOfPlainSelectedAndErroneousRows) {
  ErrorField = "AGE";
  Insp()->SetItemIndex(1);
  Paint();
  const int W = Width(), H = 22;
  const TPixelCase Cases[] = {
      {"plain: background", 0, 1, 1, clBtnFace},
      {"plain: no top line", 0, 5, 0, clBtnFace},
      {"plain: bottom line", 0, 0, H - 1, clBtnShadow},
      {"plain: bottom line at the right", 0, W - 1, H - 1, clBtnShadow},
      {"plain: separator shadow", 0, Sep, 0, clBtnShadow},
      {"plain: separator light", 0, Sep + 1, 5, clBtnHighlight},
      {"plain: separator light over the bottom line", 0, Sep + 1, H - 1, clBtnHighlight},
      {"plain: value cell not filled", 0, W - 1, 5, clBtnFace},
      {"plain: value cell left edge", 0, Sep + 2, 5, clBtnFace},
      {"selected: outer top", 1, 5, 0, clBtnShadow},
      {"selected: outer top at the right", 1, W - 1, 0, clBtnShadow},
      {"selected: outer left", 1, 0, 10, clBtnShadow},
      {"selected: outer left over the bottom line", 1, 0, H - 1, clBtnShadow},
      {"selected: inner top", 1, 5, 1, clBlack},
      {"selected: inner top at the right", 1, W - 1, 1, clBlack},
      {"selected: inner left", 1, 1, 10, clBlack},
      {"selected: inner left stops above the bottom", 1, 1, H - 1, clBtnHighlight},
      {"selected: light bottom line", 1, 5, H - 1, clBtnHighlight},
      {"selected: label column", 1, 3, 3, clBtnFace},
      {"selected: label column to the separator", 1, Sep - 1, 10, clBtnFace},
      {"selected: inner separator", 1, Sep + 1, 2, clBtnShadow},
      {"selected: inner separator at the bottom", 1, Sep + 1, H - 1, clBtnShadow},
      {"selected: inner separator under the frame", 1, Sep + 1, 1, clBlack},
      {"selected: value cell's top left", 1, Sep + 2, 2, Highlight},
      {"selected: value cell to the right and bottom edges", 1, W - 1, H - 1, Highlight},
      {"erroneous: error fill", 2, Sep + 3, 1, clRed},
      {"erroneous: error fill to the right", 2, W - 1, H - 2, clRed},
      {"erroneous: a pixel left of the fill", 2, Sep + 2, 5, clBtnFace},
      {"erroneous: a pixel above the fill", 2, Sep + 3, 0, clBtnFace},
      {"erroneous: bottom line below the fill", 2, Sep + 3, H - 1, clBtnShadow},
      {"erroneous: separator", 2, Sep + 1, 5, clBtnHighlight},
  };
  for (const TPixelCase& c : Cases) {
    SCOPED_TRACE(c.What);
    const TRect R = Insp()->ItemRect(c.Row);
    EXPECT_EQ(At(R.Left + c.X, R.Top + c.Y), Px(c.Colour));
  }
}

// The value's text: navy on the row in a plain row; in the selected row the highlight text
// colour on a band of the system highlight colour as tall as the font's text.
TEST_F(RowPaint, ValueTextColours) {
  Insp()->SetItemIndex(1);
  Paint();
  const vcl::Pixel Band = vcl::PixelFromColorRef(GetSysColor(COLOR_HIGHLIGHT));
  const TRect Plain = Insp()->ItemRect(0);
  const TRect PlainCell(Sep + 2, Plain.Top, Width(), Plain.Bottom - 1);
  EXPECT_FALSE(Only(PlainCell, Px(clNavy)).IsEmpty());
  EXPECT_TRUE(Only(PlainCell, Px(clHighlightText)).IsEmpty());

  const TRect Sel = Insp()->ItemRect(1);
  const TRect Cell(Sep + 2, Sel.Top + 2, Width(), Sel.Bottom);
  const TRect B = Only(Cell, Band);
  ASSERT_FALSE(B.IsEmpty());
  EXPECT_EQ(B.Left, Sep + 4);
  EXPECT_EQ(B.Top, Sel.Top + 4);
  EXPECT_EQ(B.Height(), TextHeightIn(Access::HighlightFont(Insp())));
  EXPECT_FALSE(Only(B, Px(clHighlightText)).IsEmpty());
}

// Read-only by the field or by the inspector: the selected row's cell in ReadonlyAttr's
// colour and its font's size, the text still in the highlight text colour; an error fills it
// in ErrorColor all the same. Rows that are not selected look the same either way.
TEST_F(RowPaint, ReadOnlyAndErroneousSelectedCell) {
  // Rows tall enough for the larger font.
  Insp()->SetOnGetShowClass(
      TOnGetShowClass::FromFunction([](TObject*, TField*, Integer& H) -> TBaseInspectorControlClass {
        H = 40;
        return nullptr;
      }));
  F->Table->Refresh();
  Access::SetSepPos(Insp(), Sep);
  auto* Big = new TFont();
  Big->SetSize(16);
  Insp()->ReadonlyAttr()->setfont(Big);
  delete Big;
  const vcl::Pixel Band = vcl::PixelFromColorRef(GetSysColor(COLOR_HIGHLIGHT));
  auto Cell = [&] {
    const TRect Sel = Insp()->ItemRect(1);
    return TRect(Sep + 2, Sel.Top + 2, Width(), Sel.Bottom);
  };
  Insp()->SetItemIndex(1);
  Paint();
  const auto PlainRow = Pixels(Insp()->ItemRect(0));

  struct Case {
    const char* What;
    bool FieldReadOnly, InspectorReadOnly;
    const char* ErrorField;
    TColor Fill;
    TFont* BandFont;
  };
  const Case Cases[] = {
      {"editable", false, false, "", Highlight, Access::HighlightFont(Insp())},
      {"field read-only", true, false, "", Readonly, Access::ReadonlyFont(Insp())},
      {"inspector read-only", false, true, "", Readonly, Access::ReadonlyFont(Insp())},
      {"read-only and erroneous", true, false, "CITY", clRed, Access::ReadonlyFont(Insp())},
      {"editable and erroneous", false, false, "CITY", clRed, Access::HighlightFont(Insp())},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.What);
    F->Table->FieldByName("CITY")->SetReadOnly(c.FieldReadOnly);
    Insp()->SetReadOnly(c.InspectorReadOnly);
    Access::SetSepPos(Insp(), Sep);  // a change of the field's read-only state rebuilds
    ErrorField = c.ErrorField;
    Insp()->SetItemIndex(1);
    Paint();
    const TRect C = Cell();
    EXPECT_EQ(At(C.Right - 1, C.Bottom - 1), Px(c.Fill));
    EXPECT_EQ(At(C.Left, C.Top), Px(c.Fill));
    const TRect B = Only(C, Band);
    ASSERT_FALSE(B.IsEmpty());
    EXPECT_EQ(B.Height(), TextHeightIn(c.BandFont));
    EXPECT_FALSE(Only(B, Px(clHighlightText)).IsEmpty());
    EXPECT_TRUE(Pixels(Insp()->ItemRect(0)) == PlainRow);
  }
  EXPECT_NE(TextHeightIn(Access::ReadonlyFont(Insp())), TextHeightIn(Access::HighlightFont(Insp())));
}

// The label by LabelAlignment, in a plain row and in the same row selected, where it stands
// one pixel right and one lower.
TEST_F(RowPaint, LabelPlaceByAlignment) {
  const vcl::Pixel Back = Px(clBtnFace);
  const Integer Spaces = TextWidthIn(Access::LabelFont(Insp()), "  ");
  const Integer Whole = TextWidthIn(Access::LabelFont(Insp()), "  NAME");
  struct Case {
    TAlignment Alignment;
    // Where the label's ink may start or end in a plain row (a glyph's bearings aside).
    Integer LeftAtLeast, RightAtMost;
  };
  // DrawText puts the text box at X: 0, Sep - 5 - Whole, or centred in the column.
  const Integer Right = Sep - 5 - Whole, Centre = (Sep - Whole) / 2;
  const Case Cases[] = {
      {taLeftJustify, Spaces, Whole},
      {taRightJustify, Right + Spaces, Right + Whole},
      {taCenter, Centre + Spaces, Centre + Whole},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(static_cast<int>(c.Alignment));
    Insp()->setlabelalignment(c.Alignment);
    Insp()->SetItemIndex(-1);
    Paint();
    const TRect R = Insp()->ItemRect(0);
    const TRect Plain = Ink(TRect(0, R.Top, Sep, R.Bottom - 1), Back);
    ASSERT_FALSE(Plain.IsEmpty());
    EXPECT_GE(Plain.Left, c.LeftAtLeast);
    EXPECT_LE(Plain.Left, c.LeftAtLeast + 3);
    EXPECT_LE(Plain.Right, c.RightAtMost);
    EXPECT_GE(Plain.Right, c.RightAtMost - 3);
    EXPECT_GE(Plain.Top, R.Top + 1);
    Insp()->SetItemIndex(0);
    Paint();
    const TRect Sel = Ink(TRect(2, R.Top + 2, Sep, R.Bottom - 1), Back);
    EXPECT_EQ(Sel, TRect(Plain.Left + 1, Plain.Top + 1, Plain.Right + 1, Plain.Bottom + 1));
  }
}

// On the focused inspector the selected row shows no focus rectangle (its own and the list
// box's inversions cancel); with no row selected the first row shows the list box's.
TEST_F(RowPaint, FocusRectangle) {
  Insp()->SetItemIndex(1);
  Paint();
  const auto Unfocused = Pixels(Insp()->ItemRect(1));
  Insp()->SetFocus();
  Pump();
  ASSERT_TRUE(Insp()->Focused());
  Paint();
  EXPECT_TRUE(Pixels(Insp()->ItemRect(1)) == Unfocused);
  Insp()->SetItemIndex(-1);
  Paint();
  EXPECT_EQ(At(0, 0), Px(clBtnFace) ^ 0xFFFFFF);
  EXPECT_EQ(At(0, Insp()->ItemRect(1).Top), Px(clBtnFace));
}

// OnDrawItem replaces all of the painting: the control draws nothing, judges nothing and
// leaves FValueRect alone.
TEST_F(RowPaint, OnDrawItemReplacesEverything) {
  Insp()->SetColor(clLime);  // the erased background; the rows' own colour stays
  std::vector<std::pair<Integer, bool>> Calls;
  Insp()->SetOnDrawItem(TDrawItemEvent::FromFunction(
      [&](TWinControl* Control, Integer Index, const TRect& Rect, TOwnerDrawState State) {
        EXPECT_EQ(Control, Insp());
        EXPECT_EQ(Rect, Insp()->ItemRect(Index));
        Calls.push_back({Index, State.Contains(odSelected)});
      }));
  Access::ValueRect(Insp()) = TRect(1, 2, 3, 4);
  Insp()->SetItemIndex(1);
  Judged.clear();
  Calls.clear();
  Paint();
  EXPECT_EQ(Calls, (std::vector<std::pair<Integer, bool>>{{0, false}, {1, true}, {2, false}, {3, false}}));
  EXPECT_TRUE(Judged.empty());
  EXPECT_EQ(Access::ValueRect(Insp()), TRect(1, 2, 3, 4));
  const TRect Rows(0, 0, Width(), Insp()->ItemRect(3).Bottom);
  EXPECT_TRUE(Ink(Rows, Px(clLime)).IsEmpty());
}

// Every paint judges every painted row once, with its display text, AllowEdit and Error False;
// a change of selection judges the two rows concerned, a change of focus the focused row.
TEST_F(RowPaint, EveryPaintedRowIsJudgedOnce) {
  ErrorField = "ZIP";
  Judged.clear();
  Paint();
  ASSERT_EQ(Judged.size(), 4u);
  const char* Names[] = {"NAME", "CITY", "AGE", "ZIP"};
  const char* Texts[] = {"Anna", "Oslo", "42", "0150"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Judged[i].Field, Names[i]);
    EXPECT_EQ(Judged[i].Text, Texts[i]);
    EXPECT_FALSE(Judged[i].AllowEditIn);
    EXPECT_FALSE(Judged[i].ErrorIn);
  }
  Insp()->SetItemIndex(1);
  Judged.clear();
  Insp()->SetItemIndex(2);
  ASSERT_EQ(Judged.size(), 2u);
  EXPECT_EQ(Judged[0].Field, "CITY");
  EXPECT_EQ(Judged[1].Field, "AGE");
  Judged.clear();
  Insp()->SetFocus();
  Pump();
  ASSERT_EQ(Judged.size(), 1u);
  EXPECT_EQ(Judged[0].Field, "AGE");
}

// FValueRect follows the selected row wherever it stands and wherever the separator is; with
// no row selected, and across a rebuild, it keeps what it held.
TEST_F(RowPaint, ValueRectFollowsTheSelectedRow) {
  auto Expected = [&](int Row) {
    const TRect R = Insp()->ItemRect(Row);
    return TRect(Access::SepPos(Insp()) + 2, R.Top + 2, R.Right, R.Bottom);
  };
  EXPECT_EQ(Access::ValueRect(Insp()), TRect());  // before any selected row was painted
  Insp()->SetItemIndex(2);
  EXPECT_EQ(Access::ValueRect(Insp()), Expected(2));
  Access::SetSepPos(Insp(), 120);
  Paint();
  EXPECT_EQ(Access::ValueRect(Insp()), Expected(2));
  // A short inspector: selecting the last row scrolls it into view.
  Insp()->SetHeight(50);
  Pump();
  Insp()->SetItemIndex(3);
  Paint();
  ASSERT_GT(Insp()->TopIndex(), 0);
  EXPECT_EQ(Access::ValueRect(Insp()), Expected(3));
  const TRect Held = Access::ValueRect(Insp());
  Insp()->SetItemIndex(-1);
  Paint();
  EXPECT_EQ(Access::ValueRect(Insp()), Held);
  Insp()->SetItemIndex(0);
  const TRect Before = Access::ValueRect(Insp());
  F->Table->Next();  // a rebuild: no row selected
  Paint();
  EXPECT_EQ(Insp()->ItemIndex(), -1);
  EXPECT_EQ(Access::ValueRect(Insp()), Before);
}

// A focused editor over the selected row's cell: the row is judged and gets its lines, but
// its cell, FValueRect and the editor are left alone. Once the editor has lost the focus the
// next paint hides it and draws the value.
TEST_F(RowPaint, FocusedEditorKeepsTheCell) {
  auto* Edit = new TDBEdit(Insp());
  Edit->SetParent(Insp());
  Edit->SetBounds(Sep + 2, 200, 100, 20);  // out of the rows, so the cell stays in sight
  Edit->SetDataSource(F->Source);
  Edit->SetDataField("CITY");
  Insp()->SetItemIndex(1);
  Edit->SetFocus();
  Pump();
  ASSERT_TRUE(Edit->Focused());
  Access::ActiveEditor(Insp()) = Edit;
  Insp()->SetColor(clLime);  // what shows where the row draws nothing
  Access::ValueRect(Insp()) = TRect(1, 2, 3, 4);
  Judged.clear();
  Paint();
  const TRect R = Insp()->ItemRect(1);
  EXPECT_TRUE(Edit->Visible());
  EXPECT_EQ(Access::ValueRect(Insp()), TRect(1, 2, 3, 4));
  EXPECT_EQ(Judged.size(), 4u);
  EXPECT_EQ(At(5, R.Top), Px(clBtnShadow));            // the frame
  EXPECT_EQ(At(Width() - 1, R.Top + 10), Px(clLime));  // no value cell
  EXPECT_EQ(Insp()->Canvas()->Font()->Color(), clNavy);

  Insp()->SetFocus();
  Pump();
  ASSERT_FALSE(Edit->Focused());
  Paint();
  EXPECT_FALSE(Edit->Visible());
  EXPECT_EQ(Access::ActiveEditor(Insp()), Edit);
  EXPECT_EQ(Access::ValueRect(Insp()), TRect(Sep + 2, R.Top + 2, R.Right, R.Bottom));
  EXPECT_EQ(At(Width() - 1, R.Bottom - 1), Px(Highlight));
}

// The canvas keeps the font the last painted row left on it, and the next rebuild measures
// the labels in it: a selected row whose value was drawn leaves the read-only or highlight
// font in the highlight text colour, a focused editor's row the highlight font in navy, any
// other row the label font in navy.
TEST_F(RowPaint, CanvasKeepsTheLastRowsFontForRowBuilding) {
  auto SetSize = [](TFont* Font, Integer Size) {
    auto* T = new TFont();
    T->Assign(Font);
    T->SetSize(Size);
    return T;
  };
  TFont* Big = SetSize(Access::ReadonlyFont(Insp()), 20);
  Insp()->ReadonlyAttr()->setfont(Big);
  delete Big;
  TFont* Mid = SetSize(Access::HighlightFont(Insp()), 14);
  Insp()->HighLightAttr()->setfont(Mid);
  delete Mid;
  F->Table->FieldByName("ZIP")->SetReadOnly(true);

  auto* Edit = new TDBEdit(Insp());
  Edit->SetParent(Insp());
  Edit->SetBounds(Sep + 2, 200, 100, 20);
  Edit->SetVisible(false);

  struct Case {
    const char* What;
    int Selected;
    bool EditorFocused;
    TFont* Font;
    TColor Colour;
  };
  const Case Cases[] = {
      {"plain row last", 1, false, Access::LabelFont(Insp()), clNavy},
      {"selected read-only row last", 3, false, Access::ReadonlyFont(Insp()), clHighlightText},
      {"selected row under a focused editor last", 3, true, Access::HighlightFont(Insp()), clNavy},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.What);
    F->Table->Refresh();  // a rebuild: the editor list is emptied, FActiveEditor nil
    Access::SetSepPos(Insp(), Sep);
    Insp()->SetItemIndex(c.Selected);
    if (c.EditorFocused) {
      Access::ActiveEditor(Insp()) = Edit;
      Edit->SetVisible(true);
      Edit->SetFocus();
    } else {
      Other->SetFocus();
    }
    Pump();
    Paint();
    TFont* Kept = Insp()->Canvas()->Font();
    EXPECT_EQ(Kept->Size(), c.Font->Size());
    EXPECT_EQ(Kept->Color(), c.Colour);
    Access::ActiveEditor(Insp()) = nullptr;
    // The rebuild measures the widest label in that font.
    Integer Widest = 0;
    for (const char* L : {"NAME", "CITY", "AGE", "ZIP"}) Widest = std::max(Widest, TextWidthIn(c.Font, L));
    F->Table->Next();
    EXPECT_EQ(Access::SepPos(Insp()), Widest + 10);
    F->Table->Prior();
  }
}

// What a handler, a row kind or a field raises while a row is painted goes to the
// application's exception handling; what was drawn of the row before stays drawn.
TEST_F(RowPaint, ExceptionsWhilePaintingReachTheApplication) {
  struct Case {
    const char* What;
    std::function<void()> Arrange;
    const char* Message;  // a part of the message the application is told
  };
  const Case Cases[] = {
      {"judging",
       [&] {
         Insp()->SetOnEditChange(TOnChangeEdit::FromFunction([](TObject*, TField* Field, String, bool&, bool&) {
           if (Field->FieldName() == "AGE") throw Exception("judging failed");
         }));
       },
       "judging failed"},
      {"boolean kind on a number",
       [&] {
         Insp()->SetOnGetShowClass(
             TOnGetShowClass::FromFunction([](TObject*, TField* Field, Integer&) -> TBaseInspectorControlClass {
               if (Field->FieldName() == "AGE") return TBoolInspectorControl::StaticClass();
               return nullptr;
             }));
         F->Table->Refresh();
       },
       "Boolean"},
      {"a number the file holds damaged",
       [&] {
         F->Table->Close();
         const auto File = Dir.Path() / "rows.dbf";
         std::string Bytes = ReadBytes(File);
         // Header, then the first record: its deletion flag, NAME and CITY, then AGE.
         const size_t Age = 32 + 4 * 32 + 1 + 1 + 20 + 20;
         Bytes.replace(Age, 5, "  4x2");
         WriteBytes(File, Bytes);
         F->Table->Open();
       },
       "rows.dbf"},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.What);
    Judge();
    Insp()->SetOnGetShowClass(TOnGetShowClass());
    c.Arrange();
    Access::SetSepPos(Insp(), Sep);
    String Seen;
    Application->SetOnException(
        TExceptionEvent::FromFunction([&](TObject*, Exception* E) { Seen = E->Message(); }));
    Insp()->SetColor(clLime);
    Insp()->Invalidate();
    Pump();
    Application->SetOnException(TExceptionEvent());
    EXPECT_NE(Seen.find(c.Message), String::npos) << Seen;
    const TRect R = Insp()->ItemRect(2);
    EXPECT_EQ(At(0, R.Bottom - 1), Px(clBtnShadow));  // the row's lines were drawn
    EXPECT_EQ(At(Sep + 1, R.Top + 5), Px(clBtnHighlight));
    EXPECT_FALSE(Insp()->Canvas()->HandleAllocated());
  }
}

}  // namespace
