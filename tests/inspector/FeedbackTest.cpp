// Editing feedback (OnEditChange through the presenters' hooks) and item notification
// (OnItemNotify from the picture editor's mouse hooks), on real editors in a real message
// loop. The hooks are attached by hand here, the way editor activation attaches them.
#include "InspectorFixture.h"
#include "bde/DBTables.h"
#include "db/DBCtrls.h"
#include "vcl/Edit.h"
#include "win/Input.h"

namespace {

TTableSpec FeedbackTable() {
  return {"feedback",
          {{"NAME", 'C', 20}, {"NOTES", 'M'}, {"ACTIVE", 'L'}, {"PHOTO", 'G'}, {"SCAN", 'G'}},
          {{std::string("Anna"), std::string("first"), true, dbf::Value{}, dbf::Value{}}}};
}

struct TJudgement {
  TObject* Sender = nullptr;
  TField* Field = nullptr;
  std::string Text;
  bool AllowEditIn = false;
  bool ErrorIn = true;
};

struct TNotice {
  TObject* Sender;
  TField* Field;
  TRowscopeItemEvent Event;
  Integer X, Y;
};

class Feedback : public ::testing::Test {
protected:
  void SetUp() override {
    WriteTable(Dir.Path(), FeedbackTable());
    F = std::make_unique<TInspectorForm>(Dir.Path(), "feedback.dbf");
    F->Table->Open();
    ASSERT_EQ(Insp()->Items()->Count(), 5);
  }
  void TearDown() override {
    F.reset();
    win::ResetInput();
  }
  TXelRowscope* Insp() const { return F->Inspector; }
  TBaseInspectorControl* Row(int I) const { return Access::Presenter(Insp(), I); }
  // Input needs the form on the screen.
  void ShowForm() {
    F->Form->Show();
    Pump();
  }
  void Pump() {
    for (int i = 0; i < 5; ++i) Application->ProcessMessages();
  }
  // A handler that records each editor's call, marks texts holding "x" wrong and refuses
  // "no". Painting judges every row it paints too, with AllowEdit False: not recorded here.
  void Judge() {
    Insp()->SetOnEditChange(TOnChangeEdit::FromFunction(
        [this](TObject* Sender, TField* Field, String Text, bool& AllowEdit, bool& Error) {
          if (AllowEdit) Calls.push_back({Sender, Field, Text, AllowEdit, Error});
          Error = Text.find('x') != String::npos;
          AllowEdit = Text.find("no") == String::npos;
        }));
  }
  void Listen() {
    Insp()->SetOnItemNotify(TOnItemNotify::FromFunction(
        [this](TObject* Sender, TField* Field, TRowscopeItemEvent Event, Integer X, Integer Y) {
          Notices.push_back({Sender, Field, Event, X, Y});
        }));
  }
  // An editor of the framework bound to row I as activation would bind it.
  template <class E>
  E* Bind(int I) {
    auto* Editor = new E(Row(I));
    Editor->SetParent(Insp());
    Editor->SetBounds(60, 2, 100, 20);
    Access::EditorList(Insp())->Add(Editor);
    Access::Control(Row(I)) = Editor;
    return Editor;
  }
  void Type(TWinControl* Editor, const char* Text) {
    Editor->SetFocus();
    Pump();
    for (const char* c = Text; *c; ++c) {
      win::InjectChar(static_cast<unsigned char>(*c));
      Pump();
    }
  }

  TTempDir Dir;
  std::unique_ptr<TInspectorForm> F;
  std::vector<TJudgement> Calls;
  std::vector<TNotice> Notices;
};

TEST_F(Feedback, EditChangedWithoutHandlerKeepsTheFlags) {
  bool AllowEdit = true, Error = false;
  Insp()->EditChanged(nullptr, "x", AllowEdit, Error);
  EXPECT_TRUE(AllowEdit);
  EXPECT_FALSE(Error);
  AllowEdit = false;
  Error = true;
  Insp()->EditChanged(nullptr, "x", AllowEdit, Error);
  EXPECT_FALSE(AllowEdit);
  EXPECT_TRUE(Error);
}

// The judging of the single-line and memo editors, one call at a time.
TEST_F(Feedback, JudgingColoursTheEditorOrRefusesSilently) {
  struct Case {
    const char* What;
    int Row;  // 0: plain text, 1: memo
    const char* Text;
    TColor Colour;  // what the editor shows afterwards
    bool Aborts;
  };
  const Case Cases[] = {
      {"plain, right", 0, "Anna", clLime, false},
      {"plain, wrong", 0, "Annax", clFuchsia, false},
      {"plain, right again", 0, "Ann", clLime, false},
      {"plain, refused keeps the colour", 0, "no", clLime, true},
      {"memo, wrong", 1, "line x", clFuchsia, false},
      {"memo, refused keeps the colour", 1, "no x", clFuchsia, true},
      {"memo, right", 1, "line", clLime, false},
  };
  Judge();
  Insp()->SetEditColor(clLime);
  Insp()->SetErrorColor(clFuchsia);
  TWinControl* Editors[] = {Bind<TEdit>(0), Bind<TMemo>(1)};
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.What);
    TWinControl* E = Editors[c.Row];
    E->SetTextProp(c.Text);
    Calls.clear();
    if (c.Aborts)
      EXPECT_THROW(Row(c.Row)->DBEditOnchange(E), EAbort);
    else
      Row(c.Row)->DBEditOnchange(E);
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Sender, Insp());
    EXPECT_EQ(Calls[0].Field, Access::Field(Row(c.Row)));
    EXPECT_EQ(Calls[0].Text, c.Text);
    EXPECT_TRUE(Calls[0].AllowEditIn);
    EXPECT_FALSE(Calls[0].ErrorIn);
    EXPECT_EQ(E->Color(), c.Colour);
    EXPECT_EQ(E->Text(), c.Text);
  }
}

TEST_F(Feedback, WithoutHandlerTheEditorTakesTheEditColour) {
  TEdit* E = Bind<TEdit>(0);
  E->SetColor(clGray);
  Row(0)->DBEditOnchange(E);
  EXPECT_EQ(E->Color(), clWhite);
  // A changed EditColor reaches the open editor at its next judging only.
  Insp()->SetEditColor(clYellow);
  EXPECT_EQ(E->Color(), clWhite);
  Row(0)->DBEditOnchange(E);
  EXPECT_EQ(E->Color(), clYellow);
}

// Typing into a data-aware edit bound to the row's field, whose change hook is the
// presenter's: each change is judged, a refusal leaves the typed character and the colour
// and shows no message.
TEST_F(Feedback, TypingIsJudgedAtEveryChange) {
  Judge();
  Insp()->SetEditColor(clLime);
  TDBEdit* E = Bind<TDBEdit>(0);
  E->SetDataSource(F->Source);
  E->SetDataField("NAME");
  ASSERT_EQ(E->Text(), "Anna");
  E->SetOnChange(TNotifyEvent(Row(0), &TBaseInspectorControl::DBEditOnchange));
  ShowForm();
  E->SetFocus();
  E->SetSelStart(4);
  E->SetSelLength(0);
  Calls.clear();
  Type(E, "x");
  EXPECT_EQ(E->Text(), "Annax");
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Text, "Annax");
  EXPECT_EQ(Calls[0].Field, F->Table->FieldByName("NAME"));
  EXPECT_EQ(E->Color(), Insp()->ErrorColor());
  Type(E, "n");
  Type(E, "o");  // "Annaxno": refused
  EXPECT_EQ(E->Text(), "Annaxno");
  EXPECT_EQ(E->Color(), Insp()->ErrorColor());
  EXPECT_EQ(Application->LastExceptionText(), "");
  // A right text turns the editor back.
  for (int i = 0; i < 3; ++i) {
    win::InjectKey(VK_BACK, true);
    win::InjectKey(VK_BACK, false);
    Pump();
  }
  EXPECT_EQ(E->Text(), "Anna");
  EXPECT_EQ(E->Color(), clLime);
}

// The check box passes its value text whole, a greyed box counting as checked, colours
// itself and never refuses.
TEST_F(Feedback, CheckBoxKindJudgesItsValueText) {
  struct Case {
    TCheckBoxState State;
    const char* Text;
  };
  const Case Cases[] = {{cbUnchecked, "Nein"}, {cbChecked, "Ja;J"}, {cbGrayed, "Ja;J"}};
  Insp()->SetOnEditChange(TOnChangeEdit::FromFunction(
      [this](TObject* Sender, TField* Field, String Text, bool& AllowEdit, bool& Error) {
        Calls.push_back({Sender, Field, Text, AllowEdit, Error});
        AllowEdit = false;  // not looked at
        Error = Text == "Nein";
      }));
  auto* Box = Bind<TDBCheckBox>(2);
  Box->SetAllowGrayed(true);
  Box->SetValueChecked("Ja;J");
  Box->SetValueUnchecked("Nein");
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Text);
    Box->SetState(c.State);
    Calls.clear();
    bool AllowEdit = true, Error = false;
    Row(2)->Firemessage(AllowEdit, Error);
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Text, c.Text);
    EXPECT_EQ(Calls[0].Field, F->Table->FieldByName("ACTIVE"));
    EXPECT_EQ(Box->Color(), c.State == cbUnchecked ? Insp()->ErrorColor() : Insp()->EditColor());
  }
}

TEST_F(Feedback, PictureKindJudgesNothing) {
  Judge();
  // The picture kind judges nothing.
  bool AllowEdit = true, Error = false;
  Row(3)->Firemessage(AllowEdit, Error);
  EXPECT_TRUE(Calls.empty());
  EXPECT_TRUE(AllowEdit);
  EXPECT_FALSE(Error);
}

TEST_F(Feedback, ExitHookHidesTheEditor) {
  TEdit* E = Bind<TEdit>(0);
  ASSERT_TRUE(E->Visible());
  Row(0)->DBEditOnExit(E);
  EXPECT_FALSE(E->Visible());
  EXPECT_EQ(Access::EditorList(Insp())->Items(0), E);  // alive and still bound
  EXPECT_EQ(Access::Control(Row(0)), E);
}

// The picture editor's mouse hook, one press at a time.
TEST_F(Feedback, MouseHookReportsPressesInScreenCoordinates) {
  struct Case {
    const char* What;
    TMouseButton Button;
    TShiftState Shift;
    bool Reported;
    TRowscopeItemEvent Event;
  };
  const Case Cases[] = {
      {"left", mbLeft, {}, true, rscleftmouse},
      {"right", mbRight, {ssRight}, true, rscrightmouse},
      {"left double", mbLeft, {ssDouble}, true, RSCDblClick},
      {"right double", mbRight, {ssDouble}, true, RSCDblClick},
      {"middle double", mbMiddle, {ssDouble}, true, RSCDblClick},
      {"middle single", mbMiddle, {}, false, rscleftmouse},
  };
  Listen();
  auto* Image = Bind<TCustomControl>(4);
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.What);
    Notices.clear();
    Row(4)->DBMouseDown(Image, c.Button, c.Shift, 7, 9);
    if (!c.Reported) {
      EXPECT_TRUE(Notices.empty());
      continue;
    }
    ASSERT_EQ(Notices.size(), 1u);
    const TPoint P = Image->ClientToScreen(TPoint(7, 9));
    EXPECT_EQ(Notices[0].Sender, Insp());
    EXPECT_EQ(Notices[0].Field, F->Table->FieldByName("SCAN"));
    EXPECT_EQ(Notices[0].Event, c.Event);
    EXPECT_EQ(Notices[0].X, P.X);
    EXPECT_EQ(Notices[0].Y, P.Y);
  }
  Notices.clear();
  Row(4)->dbdblclick(Image);
  ASSERT_EQ(Notices.size(), 1u);
  EXPECT_EQ(Notices[0].Event, RSCDblClick);
  EXPECT_EQ(Notices[0].X, 0);
  EXPECT_EQ(Notices[0].Y, 0);
}

// A handler taken away again hears nothing, and a press without one raises nothing.
TEST_F(Feedback, WithoutHandlerPressesReportNothing) {
  Listen();
  Insp()->SetOnItemNotify(TOnItemNotify());
  auto* Image = Bind<TCustomControl>(3);
  EXPECT_NO_THROW(Row(3)->DBMouseDown(Image, mbRight, {}, 1, 1));
  EXPECT_NO_THROW(Row(3)->dbdblclick(Image));
  EXPECT_TRUE(Notices.empty());
}

// Real clicks on a control whose hooks are the picture row's: a left double click gives
// three notifications, a right double click two; the field is that of the row the editor
// was bound for last, whichever row created it.
TEST_F(Feedback, DoubleClicksThroughTheMessageLoop) {
  Listen();
  auto* Image = Bind<TCustomControl>(3);  // created by the first picture row
  Access::Control(Row(4)) = Image;        // and bound for the second
  Image->SetOnMouseDown(TMouseEvent(Row(4), &TBaseInspectorControl::DBMouseDown));
  Image->SetOnDblClick(TNotifyEvent(Row(4), &TBaseInspectorControl::dbdblclick));
  Image->SetBounds(60, 40, 80, 50);
  Image->Show();
  ShowForm();
  const TPoint InImage(70, 50);  // client coordinates of the inspector
  const TPoint OnForm = Insp()->ClientToScreen(InImage);
  const TPoint FormOrigin = F->Form->ClientToScreen(TPoint(0, 0));
  const int X = OnForm.X - FormOrigin.X, Y = OnForm.Y - FormOrigin.Y;
  const TPoint Screen = Image->ClientToScreen(TPoint(10, 10));

  for (UINT Down : {WM_LBUTTONDOWN, WM_LBUTTONDOWN}) {
    win::InjectMouse(F->Form->Handle(), Down, X, Y);
    win::InjectMouse(F->Form->Handle(), Down + 1, X, Y);
    Pump();
  }
  ASSERT_EQ(Notices.size(), 3u);
  EXPECT_EQ(Notices[0].Event, rscleftmouse);
  EXPECT_EQ(Notices[0].X, Screen.X);
  EXPECT_EQ(Notices[0].Y, Screen.Y);
  EXPECT_EQ(Notices[1].Event, RSCDblClick);
  EXPECT_EQ(Notices[1].X, 0);
  EXPECT_EQ(Notices[1].Y, 0);
  EXPECT_EQ(Notices[2].Event, RSCDblClick);
  EXPECT_EQ(Notices[2].X, Screen.X);
  for (const TNotice& n : Notices) EXPECT_EQ(n.Field, F->Table->FieldByName("SCAN"));

  Notices.clear();
  Sleep(600);  // past the double-click time
  for (UINT Down : {WM_RBUTTONDOWN, WM_RBUTTONDOWN}) {
    win::InjectMouse(F->Form->Handle(), Down, X, Y);
    win::InjectMouse(F->Form->Handle(), Down + 1, X, Y);
    Pump();
  }
  ASSERT_EQ(Notices.size(), 2u);
  EXPECT_EQ(Notices[0].Event, rscrightmouse);
  EXPECT_EQ(Notices[1].Event, RSCDblClick);
  EXPECT_EQ(Notices[1].X, Screen.X);
}

// A notification handler that raises, on a real press: the application's exception handling
// reports it and the message loop goes on.
TEST_F(Feedback, RaisingNotificationHandlerReachesTheApplication) {
  int Calls = 0;
  Insp()->SetOnItemNotify(
      TOnItemNotify::FromFunction([&](TObject*, TField*, TRowscopeItemEvent, Integer, Integer) {
        ++Calls;
        throw Exception("notice refused");
      }));
  String Seen;
  Application->SetOnException(TExceptionEvent::FromFunction([&](TObject*, Exception* E) { Seen = E->Message(); }));
  auto* Image = Bind<TCustomControl>(3);
  Image->SetOnMouseDown(TMouseEvent(Row(3), &TBaseInspectorControl::DBMouseDown));
  Image->SetBounds(60, 40, 80, 50);
  Image->Show();
  ShowForm();
  const TPoint At = F->Form->ScreenToClient(Insp()->ClientToScreen(TPoint(70, 50)));
  for (int i = 0; i < 2; ++i) {
    win::InjectMouse(F->Form->Handle(), WM_RBUTTONDOWN, At.X, At.Y);
    win::InjectMouse(F->Form->Handle(), WM_RBUTTONUP, At.X, At.Y);
    Pump();
    Sleep(600);  // no double click
  }
  Application->SetOnException(TExceptionEvent());
  EXPECT_EQ(Calls, 2);
  EXPECT_EQ(Seen, "notice refused");
}

}  // namespace
