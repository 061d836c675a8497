// The in-place editors' own keys, on editors opened in a shown inspector: Tab and Shift+Tab
// hide the editor and move the inspector's selection, Return and Escape close it where it
// is, F2 moves the caret to the end of a selected text.
#include "EditingFixture.h"

namespace {

// An inspector that notes the key data of every Tab it is notified of.
class TTabSpy : public TXelRowscope {
  DECLARE_CLASS(TTabSpy, TXelRowscope)
public:
  using TXelRowscope::TXelRowscope;
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == CN_KEYDOWN && Message.WParam == VK_TAB) KeyData.push_back(Message.LParam);
    inherited::Dispatch(Message);
  }
  std::vector<LPARAM> KeyData;
};
DEFINE_CLASS(TTabSpy) {}

class InplaceEditors : public EditingTest {
public:
  // Opens row I's editor with a click into its value cell.
  TWinControl* Open(int I) {
    SelectRow(I);
    const TRect C = Cell(I);
    Click(C.Left + 10, C.Top + 5);
    return Active();
  }
  // A key typed into the focused editor, with a real Shift press around it when asked.
  void EditorKey(int VK, bool Shift) {
    if (Shift) {
      win::InjectKey(VK_SHIFT, true);
      Pump();
    }
    Key(VK);
    if (Shift) {
      win::InjectKey(VK_SHIFT, false);
      Pump();
    }
  }
};

TEST_F(InplaceEditors, SingleLineEditorStartsHiddenUnlessDesigning) {
  auto* RunTime = new TInplaceEdit(F->Form);
  EXPECT_FALSE(RunTime->Visible());
  auto* Memo = new TInplaceMemo(F->Form);
  EXPECT_TRUE(Memo->Visible());
  F->Form->SetDesigning(true);
  auto* DesignTime = new TInplaceEdit(F->Form);
  EXPECT_TRUE(DesignTime->Visible());
  F->Form->SetDesigning(false);
}

// Every editor alike: Tab and Shift+Tab hide it, give the focus back and move one row
// (wrapping at the ends) without opening an editor there; Return and Escape close it on
// its row.
TEST_F(InplaceEditors, CloseKeysInEveryEditor) {
  struct Case {
    int Row;
    int VK;
    bool Shift;
    int Then;  // the selected row afterwards
  };
  const Case Cases[] = {
      {kName, VK_TAB, false, kCity},        {kName, VK_TAB, true, kScan},       {kNotes, VK_TAB, false, kActive},
      {kNotes, VK_TAB, true, kCity},        {kActive, VK_TAB, true, kNotes},    {kPhoto, VK_TAB, false, kScan},
      {kPhoto, VK_TAB, true, kActive},      {kName, VK_RETURN, false, kName},   {kNotes, VK_RETURN, false, kNotes},
      {kActive, VK_ESCAPE, false, kActive}, {kPhoto, VK_ESCAPE, false, kPhoto}, {kCity, VK_ESCAPE, true, kCity},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.Row << " key " << c.VK << " shift " << c.Shift);
    TWinControl* E = Open(c.Row);
    ASSERT_NE(E, nullptr);
    ASSERT_TRUE(E->Focused());
    EditorKey(c.VK, c.Shift);
    EXPECT_FALSE(E->Visible());
    EXPECT_TRUE(Insp()->Focused());
    EXPECT_EQ(Insp()->ItemIndex(), c.Then);
    EXPECT_EQ(VisibleEditors(), 0);
    Settle();
  }
  // From an editor on the last row Tab wraps to the first.
  Field("SCAN")->SetVisible(false);
  ASSERT_EQ(Insp()->Items()->Count(), 5);
  ASSERT_NE(Open(kPhoto), nullptr);
  EditorKey(VK_TAB, false);
  EXPECT_EQ(Insp()->ItemIndex(), kName);
  EXPECT_EQ(VisibleEditors(), 0);
}

// The Tab an editor hands on carries the key data of the Tab typed into it: the same as
// that of a Tab typed into the inspector.
TEST_F(InplaceEditors, TabIsHandedOnWithItsKeyData) {
  delete F->Inspector;
  auto* Spy = new TTabSpy(F->Form);
  F->Inspector = Spy;
  Spy->SetParent(F->Form);
  Spy->SetBounds(0, 0, 300, 400);
  Spy->SetDataSource(F->Source);
  Spy->SetFocus();
  Pump();
  SelectRow(kName);
  Key(VK_TAB);
  ASSERT_EQ(Spy->KeyData.size(), 1u);
  ASSERT_NE(Open(kCity), nullptr);
  Key(VK_TAB);
  ASSERT_EQ(Spy->KeyData.size(), 2u);
  EXPECT_NE(Spy->KeyData[1], 0);
  EXPECT_EQ(Spy->KeyData[1], Spy->KeyData[0]);
  EXPECT_EQ(Spy->ItemIndex(), kNotes);
}

// What was typed stays when the editor closes, also with Escape, and reaches the field.
TEST_F(InplaceEditors, EscapeKeepsWhatWasTyped) {
  auto* E = static_cast<TCustomEdit*>(Open(kCity));
  ASSERT_NE(E, nullptr);
  Key(VK_END);
  Type("e");
  EXPECT_EQ(E->Text(), "Berne");
  Key(VK_ESCAPE);
  EXPECT_FALSE(E->Visible());
  EXPECT_EQ(E->Text(), "Berne");
  EXPECT_EQ(Field("CITY")->AsString(), "Berne");
}

// Return closes a memo without starting a new line.
TEST_F(InplaceEditors, ReturnClosesTheMemoWithoutANewLine) {
  auto* Memo = static_cast<TCustomMemo*>(Open(kNotes));
  ASSERT_NE(Memo, nullptr);
  Key(VK_END);
  Type("!");
  Key(VK_RETURN);
  EXPECT_FALSE(Memo->Visible());
  EXPECT_EQ(Memo->Text(), "first line!");
  EXPECT_EQ(Field("NOTES")->AsString(), "first line!");
}

// F2 in the text editors: a selection gives way to the caret at the end; with nothing
// selected the caret stays. In the check box and the image F2 does nothing of its own.
TEST_F(InplaceEditors, F2MovesTheCaretToTheEndOfASelection) {
  struct Case {
    int Row;
    bool SelectAll;
    int SelStart;  // afterwards; -1: where it was
  };
  const Case Cases[] = {{kName, true, 9}, {kName, false, -1}, {kNotes, true, 10}, {kNotes, false, -1}};
  for (const Case& c : Cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.Row << " select " << c.SelectAll);
    auto* E = static_cast<TCustomEdit*>(Open(c.Row));
    ASSERT_NE(E, nullptr);
    if (c.SelectAll)
      E->SelectAll();
    else
      E->SetSelStart(3);
    Key(VK_F2);
    EXPECT_EQ(E->SelLength(), 0);
    EXPECT_EQ(E->SelStart(), c.SelStart >= 0 ? c.SelStart : 3);
    EXPECT_TRUE(E->Visible());
    EXPECT_TRUE(E->Focused());
    Key(VK_ESCAPE);
    Settle();
  }
  for (int Row : {kActive, kPhoto}) {
    TWinControl* E = Open(Row);
    ASSERT_NE(E, nullptr);
    Key(VK_F2);
    EXPECT_TRUE(E->Visible());
    EXPECT_TRUE(E->Focused());
    Key(VK_ESCAPE);
    Settle();
  }
}

}  // namespace
