// The data-aware controls on a form, driven through the real message loop with injected
// mouse and keys, editing a real table that is read back after reopening.
#include <cstdlib>

#include "DbFixture.h"
#include "db/DBCtrls.h"
#include "vcl/Forms.h"
#include "win/Input.h"

namespace {

// Builds a form with five field controls and a navigator on one data source, injects input, and
// checks controls, dataset and file against each other. SetUp binds everything while the table is
// closed and then opens it, so a test starts on Ann's record, browsing. Click, Key and Type run
// the message loop after injecting, so their effects can be checked as soon as they return.
// Exceptions raised inside the loop are collected in Errors, while direct calls such as
// Table->Post() throw to the test. Checks of the stored data close the table and read through
// Reopen.
class ControlsFixture : public TableFixture {
protected:
  void SetUp() override {
    // A station of our own for this process, so no other test process sees its windows.
    static const TTempDir station;
    setenv("WINSTATION_DIR", (station.Path() / "station").c_str(), 1);
    TableFixture::SetUp();
    win::ResetInput();
    Application->SetOnException(
        TExceptionEvent::FromFunction([this](TObject*, Exception* E) { Errors.push_back(E->Message()); }));
    Source = new TDataSource(nullptr);
    Source->SetDataSet(Table);
    // Has no owner, so TearDown deletes it; the controls are owned by the form and go with it.
    Form = new TForm(nullptr);
    Form->SetBounds(50, 50, 500, 400);
    Name = Add<TDBEdit>(8, 8, 150, 21, "NAME");
    Num = Add<TDBEdit>(8, 36, 150, 21, "NUM");
    Note = Add<TDBMemo>(8, 64, 150, 80, "NOTE");
    Flag = Add<TDBCheckBox>(8, 150, 150, 17, "FLAG");
    Pic = Add<TDBImage>(200, 8, 100, 80, "PIC");
    Nav = new TDBNavigator(Form);
    Nav->SetParent(Form);
    Nav->SetBounds(8, 300, 240, 25);
    Nav->SetDataSource(Source);
    Table->Open();
    Form->Show();
    Pump();
  }
  void TearDown() override {
    // The form goes first because its controls are linked to Source, then Source because it refers
    // to Table, which the base TearDown deletes last.
    delete Form;
    delete Source;
    // The handler captured this fixture, so it must not outlive it.
    Application->SetOnException(nullptr);
    win::ResetInput();
    TableFixture::TearDown();
  }
  template <class C>
  C* Add(int X, int Y, int W, int H, const char* FieldName) {
    C* c = new C(Form);
    c->SetParent(Form);
    c->SetBounds(X, Y, W, H);
    // The source is bound before the field name; both come before the table is opened, so a field
    // is looked up only later.
    c->SetDataSource(Source);
    c->SetDataField(FieldName);
    return c;
  }
  static void Pump() { Application->ProcessMessages(); }
  void Click(TControl* C, int X, int Y) {
    // X and Y are relative to the control, but the mouse is injected into the form's window. For
    // Name, placed at (8, 8), the point (40, 5) becomes (48, 13), any border aside.
    const TPoint f = Form->ScreenToClient(C->ClientToScreen(TPoint(X, Y)));
    win::InjectMouse(Form->Handle(), WM_LBUTTONDOWN, f.X, f.Y);
    win::InjectMouse(Form->Handle(), WM_LBUTTONUP, f.X, f.Y);
    Pump();
  }
  static void Key(int Vk) {
    win::InjectKey(Vk, true);
    win::InjectKey(Vk, false);
    Pump();
  }
  // Letters and digits go in as key presses, whose codes equal the capital letter or digit. Case
  // is therefore lost: "I" and "i" press the same key, and without Shift the control receives "i".
  // Other characters, such as a blank, are injected as characters.
  static void Type(const std::string& S) {
    for (char c : S) {
      // The cast keeps bytes above 127 from reaching isalnum as negative values, for which it is
      // undefined.
      if (std::isalnum(static_cast<unsigned char>(c)))
        Key(std::toupper(static_cast<unsigned char>(c)));
      else
        win::InjectChar(static_cast<unsigned char>(c)), Pump();
    }
  }

  TDataSource* Source = nullptr;
  TForm* Form = nullptr;
  TDBEdit* Name = nullptr;
  TDBEdit* Num = nullptr;
  TDBMemo* Note = nullptr;
  TDBCheckBox* Flag = nullptr;
  TDBImage* Pic = nullptr;
  TDBNavigator* Nav = nullptr;
  std::vector<String> Errors;
};

}  // namespace

TEST_F(ControlsFixture, ControlsShowTheCurrentRecord) {
  EXPECT_EQ(Name->Text(), "Ann");
  EXPECT_EQ(Num->Text(), "10");
  EXPECT_EQ(Note->Text(), "note of Ann");
  EXPECT_EQ(Flag->State(), cbChecked);
  // The people table is created without a value in PIC.
  EXPECT_EQ(Pic->Picture()->Graphic(), nullptr);
  Table->Next();
  EXPECT_EQ(Name->Text(), "Bob");
  EXPECT_EQ(Flag->State(), cbUnchecked);
  // Filling the controls from a record must not count as an edit.
  EXPECT_EQ(Table->State(), dsBrowse);
}

TEST_F(ControlsFixture, TypingEditsAndLeavingWritesTheField) {
  Click(Name, 40, 5);
  // The click puts the caret somewhere inside the text; End moves it behind "Ann", so that "ie"
  // makes "Annie".
  Key(VK_END);
  Type("ie");
  EXPECT_EQ(Table->State(), dsEdit);
  EXPECT_EQ(Table->FieldByName("NAME")->AsString(), "Ann");  // not yet: the control holds it
  Click(Note, 5, 5);                                         // leaving the edit writes its text into the field
  EXPECT_EQ(Table->FieldByName("NAME")->AsString(), "Annie");
  Key(VK_END);
  Type(" more");
  // Called directly, so the focus never leaves the memo and its text has to be fetched by the post
  // itself.
  Nav->BtnClick(nbPost);  // posting takes the memo's text too
  EXPECT_EQ(Table->State(), dsBrowse);
  EXPECT_TRUE(Errors.empty());
  Table->Close();
  auto t = Reopen();
  EXPECT_EQ(t->FieldByName("NAME")->AsString(), "Annie");
  EXPECT_EQ(t->FieldByName("NOTE")->AsString(), "note of Ann more");
}

TEST_F(ControlsFixture, TextTheFieldCannotTakeIsReportedAndKept) {
  Click(Num, 40, 5);
  Key(VK_END);
  Type("x");
  Click(Name, 5, 5);  // leaving: the integer field refuses "10x"
  // Asserted rather than expected, since the next line reads Errors[0].
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], "'10x' is not a valid integer value");
  EXPECT_EQ(Num->Text(), "10x");
  EXPECT_EQ(Table->FieldByName("NUM")->AsInteger(), 10);
  // Thrown straight to the test and so not added to Errors, whose size is still 1 at the end.
  EXPECT_THROW(Table->Post(), EConvertError);  // the text is not lost on the way either
  // Taking the "x" away again leaves "10", which the field accepts without a second report.
  Click(Num, 40, 5);
  Key(VK_END);
  Key(VK_BACK);
  Click(Name, 5, 5);
  EXPECT_EQ(Table->FieldByName("NUM")->AsInteger(), 10);
  EXPECT_EQ(Errors.size(), 1u);
}

TEST_F(ControlsFixture, CheckBoxClickIsPostedToTheFile) {
  // Ann's FLAG is true, so one click clears it and puts the dataset into edit state.
  Click(Flag, 5, 5);
  EXPECT_EQ(Flag->State(), cbUnchecked);
  EXPECT_EQ(Table->State(), dsEdit);
  Nav->BtnClick(nbPost);
  Table->Close();
  EXPECT_FALSE(Reopen()->FieldByName("FLAG")->AsBoolean());
}

TEST_F(ControlsFixture, CheckBoxValuesForATextField) {
  Flag->SetDataField("NAME");
  EXPECT_EQ(Flag->ValueChecked(), "True");
  EXPECT_EQ(Flag->ValueUnchecked(), "False");
  EXPECT_EQ(Flag->State(), cbGrayed);  // "Ann" is neither
  // The value is a list separated by semicolons, and a match with any item checks the box: "Ann"
  // is the second.
  Flag->SetValueChecked("Yes;Ann");
  Flag->SetValueUnchecked("Nobody");
  EXPECT_EQ(Flag->State(), cbChecked);
  // Unchecks the box, which stores the unchecked value "Nobody" in the text field.
  Click(Flag, 5, 5);
  Nav->BtnClick(nbPost);
  EXPECT_EQ(Table->FieldByName("NAME")->AsString(), "Nobody");
}

TEST_F(ControlsFixture, ImageTakesAPictureIntoTheGraphicField) {
  TBitmap bmp;
  // Unequal sides, so swapped width and height would be noticed.
  bmp.SetSize(8, 6);
  Table->Edit();
  Pic->Picture()->Assign(&bmp);
  Nav->BtnClick(nbPost);
  Table->Close();
  auto t = Reopen();
  TPicture back;
  back.Assign(t->FieldByName("PIC"));
  EXPECT_EQ(back.Width(), 8);
  EXPECT_EQ(back.Height(), 6);
}

TEST_F(ControlsFixture, ImageShowsAnimalsAndNothingForDataThatIsNoPicture) {
  Table->Edit();
  // The control reloads on the field change; data it cannot decode must give an empty picture and
  // no reported exception.
  Table->FieldByName("PIC")->SetAsString("this is no bitmap");
  EXPECT_EQ(Pic->Picture()->Graphic(), nullptr);
  EXPECT_TRUE(Errors.empty());
  Table->Cancel();
  TTable animals(nullptr);
  animals.SetDatabaseName(RI_DBDEMOS_DIR);
  animals.SetTableName("animals.dbf");
  TDataSource animalSource(nullptr);
  animalSource.SetDataSet(&animals);
  animals.Open();
  // The animals table has no PIC field, so the name is cleared before the source changes and BMP
  // is set afterwards.
  Pic->SetDataField("");
  Pic->SetDataSource(&animalSource);
  Pic->SetDataField("BMP");
  EXPECT_EQ(Pic->Picture()->Width(), 96);
  EXPECT_EQ(Pic->Picture()->Height(), 64);
  animals.Next();
  EXPECT_EQ(Pic->Picture()->Width(), 96);  // the owl, loaded on the move
  // Pic lives until TearDown, but the table and source it is bound to are locals of this test.
  Pic->SetDataSource(nullptr);
}

TEST_F(ControlsFixture, NavigatorButtonsFollowTheDataset) {
  // One digit per button in navigator order, so a whole state compares as one string.
  auto enabled = [&] {
    std::string s;
    for (int i = 0; i < 10; ++i) s += Nav->Buttons(TNavigateBtn(i))->Enabled() ? '1' : '0';
    return s;
  };
  //                   F P N L I D E P C R
  EXPECT_EQ(enabled(), "0011111001");  // first record: no first/prior, no post/cancel
  Click(Nav->Buttons(nbNext), 5, 5);
  EXPECT_EQ(Name->Text(), "Bob");
  // Bob is in the middle, so all four moves are possible; on the last record Next and Last go dark
  // instead.
  EXPECT_EQ(enabled(), "1111111001");
  Click(Nav->Buttons(nbLast), 5, 5);
  EXPECT_EQ(enabled(), "1100111001");
  Click(Nav->Buttons(nbEdit), 5, 5);
  EXPECT_EQ(Table->State(), dsEdit);
  // Editing turns the Edit button off and Post and Cancel on; the move buttons stay as they were.
  EXPECT_EQ(enabled(), "1100110111");
  Click(Nav->Buttons(nbCancel), 5, 5);
  Table->Close();
  EXPECT_EQ(enabled(), "0000000000");
}

TEST_F(ControlsFixture, NavigatorAsksBeforeDeleting) {
  int answered = 0;
  // The confirmation box runs a modal loop; when it idles, answer with Escape (Cancel) the
  // first time and Return (OK) the second.
  Application->SetOnIdle(TIdleEvent::FromFunction([&](TObject*, bool&) {
    // An active form other than our own means the box is up. Without this test the keys would go
    // to the main form; the limit of two stops further answers.
    if (Screen->ActiveForm() && Screen->ActiveForm() != Form && answered < 2) {
      win::InjectKey(answered == 0 ? VK_ESCAPE : VK_RETURN, true);
      win::InjectKey(answered == 0 ? VK_ESCAPE : VK_RETURN, false);
      ++answered;
    }
  }));
  // Does not return until the box is closed, so the idle handler has to be in place first.
  Nav->BtnClick(nbDelete);
  EXPECT_EQ(Table->RecordCount(), 3);
  Nav->BtnClick(nbDelete);
  EXPECT_EQ(Table->RecordCount(), 2);
  // The handler refers to the local counter and must be removed before the test ends.
  Application->SetOnIdle(nullptr);
  EXPECT_EQ(answered, 2);
  Nav->SetConfirmDelete(false);
  Nav->BtnClick(nbDelete);
  Table->Close();
  // Of three records, one went with the confirmed delete and one with the unasked delete.
  EXPECT_EQ(Reopen()->RecordCount(), 1);
}
