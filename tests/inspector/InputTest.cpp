// The inspector's own mouse and keys on a shown form: where a press drags the separator or
// opens the editor, how far the separator goes, the cursor over it, which keys open the
// editor and Tab between rows. Input is injected and goes through the message loop.
#include "EditingFixture.h"
#include "vcl/Edit.h"

namespace {

class Input : public EditingTest {
public:
  int Sep() const { return Access::SepPos(Insp()); }
  // A press of any button straight to the inspector's window at a client point, so that
  // points on the client area's own edges can be pressed too.
  void PressAt(UINT Down, int X, int Y) {
    SendMessageA(Insp()->Handle(), Down, Down == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(X, Y));
    Pump();
  }
  void ReleaseAt(UINT Up, int X, int Y) {
    SendMessageA(Insp()->Handle(), Up, 0, MAKELPARAM(X, Y));
    Pump();
  }
  void CloseEditor() {
    if (Active() && Active()->Visible()) Key(VK_ESCAPE);
  }
};

// With the value cell (L, T, R, B) and L = separator + 2: the grab band of 7 columns comes
// first, then the cell with all four bounds inclusive. Right presses do not select a row,
// so the cell stays where it was.
TEST_F(Input, PressDragsTheSeparatorOrOpensTheEditor) {
  enum Outcome { Drag, Editor, Nothing };
  SelectRow(kCity);
  const TRect C = Cell(kCity);
  const int S = Sep();
  ASSERT_EQ(C.Left, S + 2);
  struct Case {
    const char* What;
    int X, Y;
    UINT Down;
    Outcome Then;
  };
  const Case Cases[] = {
      {"band left end", S - 3, C.Top, WM_LBUTTONDOWN, Drag},
      {"band right end", S + 3, C.Top, WM_RBUTTONDOWN, Drag},
      {"band below the rows", S, 390, WM_MBUTTONDOWN, Drag},
      {"band over the label", S - 2, C.Top - 30, WM_RBUTTONDOWN, Drag},
      {"cell's first column", C.Left, C.Top, WM_RBUTTONDOWN, Drag},
      {"cell's second column", C.Left + 1, C.Top, WM_RBUTTONDOWN, Drag},
      {"past the band", S + 4, C.Top, WM_RBUTTONDOWN, Editor},
      {"cell's top", C.Left + 2, C.Top, WM_RBUTTONDOWN, Editor},
      {"cell's corner", C.Right, C.Bottom, WM_RBUTTONDOWN, Editor},
      {"right of the cell", C.Right + 1, C.Bottom, WM_RBUTTONDOWN, Nothing},
      {"below the cell", C.Right, C.Bottom + 1, WM_RBUTTONDOWN, Nothing},
      {"above the cell", C.Left + 2, C.Top - 1, WM_RBUTTONDOWN, Nothing},
      {"label column", 5, C.Top + 5, WM_RBUTTONDOWN, Nothing},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.What);
    Access::ValueRect(Insp()) = C;
    PressAt(c.Down, c.X, c.Y);
    EXPECT_EQ(Access::SizingSep(Insp()), c.Then == Drag);
    EXPECT_EQ(VisibleEditors(), c.Then == Editor ? 1 : 0);
    EXPECT_EQ(Insp()->ItemIndex(), kCity);
    ReleaseAt(c.Down + 1, c.X, c.Y);
    EXPECT_FALSE(Access::SizingSep(Insp()));
    EXPECT_EQ(Sep(), S);
    CloseEditor();
    Settle();
  }
}

// A drag keeps the separator 20 pixels from the right edge, then 20 from the left, and the
// left bound wins in a narrow control.
TEST_F(Input, SeparatorDragStaysWithinTheMargins) {
  struct Case {
    int ClientWidth;
    int To;
    int Sep;
  };
  const Case Cases[] = {
      {30, 5, 20},   {30, 25, 20}, {30, 400, 20},   {40, 5, 20},     {40, 25, 20},
      {40, 400, 20}, {296, 5, 20}, {296, 150, 150}, {296, 400, 276},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.ClientWidth << " to " << c.To);
    Insp()->SetClientWidth(c.ClientWidth);
    ASSERT_EQ(Insp()->ClientWidth(), c.ClientWidth);
    Access::SetSepPos(Insp(), 10);
    Mouse(WM_LBUTTONDOWN, 10, 5);
    ASSERT_TRUE(Access::SizingSep(Insp()));
    Mouse(WM_MOUSEMOVE, c.To, 5);
    EXPECT_EQ(Sep(), c.Sep);
    Mouse(WM_LBUTTONUP, c.To, 5);
    EXPECT_FALSE(Access::SizingSep(Insp()));
    // Moves after the release drag nothing.
    Mouse(WM_MOUSEMOVE, 25, 5);
    EXPECT_EQ(Sep(), c.Sep);
    Settle();
  }
}

// The split cursor within the band, the default elsewhere; a drag leaves the cursor alone.
TEST_F(Input, CursorShowsTheSeparator) {
  const int S = Sep();
  struct Case {
    int X;
    TCursor Cursor;
  };
  const Case Cases[] = {{S - 4, crDefault}, {S - 3, crHSplit},  {S, crHSplit},
                        {S + 3, crHSplit},  {S + 4, crDefault}, {5, crDefault}};
  for (const Case& c : Cases) {
    Mouse(WM_MOUSEMOVE, c.X, 5);
    EXPECT_EQ(Insp()->Cursor(), c.Cursor) << c.X;
  }
  Mouse(WM_MOUSEMOVE, S, 5);
  Mouse(WM_LBUTTONDOWN, S, 5);
  Mouse(WM_MOUSEMOVE, S + 40, 5);
  EXPECT_EQ(Insp()->Cursor(), crHSplit);
  Mouse(WM_LBUTTONUP, S + 40, 5);
}

// The list box's row-moving keys move the selection and never open an editor; on an
// editable row every other key opens it and goes into it.
TEST_F(Input, KeysOpenTheEditorExceptTheRowMovingOnes) {
  struct Case {
    const char* What;
    int VK;
    int Row;   // selected before
    int Then;  // selected after
    bool Opens;
  };
  const Case Cases[] = {
      {"Up", VK_UP, kCity, kName, false},          {"Down", VK_DOWN, kCity, kNotes, false},
      {"Page Up", VK_PRIOR, kNotes, kName, false}, {"Page Down", VK_NEXT, kCity, kScan, false},
      {"Home", VK_HOME, kCity, kCity, true},       {"End", VK_END, kCity, kCity, true},
      {"Left", VK_LEFT, kCity, kCity, true},       {"Delete", VK_DELETE, kCity, kCity, true},
      {"Space", VK_SPACE, kActive, kActive, true}, {"F2", VK_F2, kName, kName, true},
      {"letter", 'Q', kNotes, kNotes, true},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.What);
    OpenForm();
    SelectRow(c.Row);
    Key(c.VK);
    EXPECT_EQ(Insp()->ItemIndex(), c.Then);
    EXPECT_EQ(Active() != nullptr, c.Opens);
    if (c.Opens) {
      EXPECT_TRUE(Active()->Focused());
    }
  }
}

// The replayed key acts inside the editor as if typed there.
TEST_F(Input, ReplayedKeysActInTheEditor) {
  SelectRow(kName);
  Key(VK_F2);  // opens with the whole text selected, then the caret goes to the end
  auto* E = static_cast<TCustomEdit*>(Active());
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->SelLength(), 0);
  EXPECT_EQ(E->SelStart(), 9);
  Key(VK_ESCAPE);
  SelectRow(kActive);
  Key(VK_SPACE);  // the check box toggles
  EXPECT_EQ(static_cast<TCustomCheckBox*>(Active())->State(), cbUnchecked);
  Key(VK_ESCAPE);
  SelectRow(kCity);
  Key(VK_RETURN);  // opens and closes at once
  EXPECT_FALSE(Active()->Visible());
  EXPECT_TRUE(Insp()->Focused());
  EXPECT_EQ(Insp()->ItemIndex(), kCity);
}

// Tab and Shift+Tab from the list move one row with wrap-around, never open an editor and
// never move the focus to another control of the form; with no rows nothing is selected.
TEST_F(Input, TabMovesBetweenRowsAndWraps) {
  auto* Other = new TEdit(F->Form);
  Other->SetParent(F->Form);
  Other->SetBounds(310, 10, 100, 20);
  Other->SetTabStop(true);
  struct Case {
    int From;  // -1: no current row
    bool Shift;
    int Then;
  };
  const Case Cases[] = {{kName, false, kCity}, {kScan, false, kName}, {-1, false, kName},
                        {kCity, true, kName},  {kName, true, kScan},  {-1, true, kScan}};
  for (const Case& c : Cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.From << " shift " << c.Shift);
    Insp()->SetItemIndex(c.From);
    Key(VK_TAB, c.Shift);
    EXPECT_EQ(Insp()->ItemIndex(), c.Then);
    EXPECT_TRUE(Insp()->Focused());
    EXPECT_EQ(Active(), nullptr);
  }
  F->Table->Close();
  ASSERT_EQ(Insp()->Items()->Count(), 0);
  for (bool Shift : {false, true}) {
    Key(VK_TAB, Shift);
    EXPECT_EQ(Insp()->ItemIndex(), -1);
    EXPECT_TRUE(Insp()->Focused());
  }
}

// What a user does: type a new name into the inspector, Tab on, post, and the table file
// holds it when it is opened again.
TEST_F(Input, TypedEditReachesTheFile) {
  SelectRow(kName);
  win::InjectKey(VK_SHIFT, true);
  Pump();
  Key('J');  // Shift opened the editor already; the key goes into it
  win::InjectKey(VK_SHIFT, false);
  Pump();
  Type("ohanna");
  ASSERT_NE(Active(), nullptr);
  EXPECT_EQ(Active()->Text(), "Johanna");
  Key(VK_TAB);
  EXPECT_EQ(Insp()->ItemIndex(), kCity);
  EXPECT_EQ(Field("NAME")->AsString(), "Johanna");
  F->Table->Post();
  F->Table->Close();
  F->Table->Open();
  EXPECT_EQ(F->Table->FieldByName("NAME")->AsString(), "Johanna");
  OpenForm();
  EXPECT_EQ(Field("NAME")->AsString(), "Johanna");
  EXPECT_EQ(Field("CITY")->AsString(), "Bern");
}

}  // namespace
