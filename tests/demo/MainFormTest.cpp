// The main form as the program makes it, on a copy of the sample database: what its form
// resource creates, what start-up shows, the table chooser and the navigator, driven by
// scripted input through the real message loop.
#include "DemoFixture.h"
#include "inspector/InspectorFixture.h"

namespace {

using TRows = std::vector<std::pair<std::string, int>>;

TEST_F(MainFormTest, ResourceMakesTheComponentsInOrderBoundToEachOther) {
  struct {
    const char* Name;
    const char* Class;
    TComponent* Field;
    const char* Parent;
  } Expected[] = {
      {"Panel1", "TPanel", Form1->Panel1, "Form1"},
      {"Label1", "TLabel", Form1->Label1, "Panel1"},
      {"ComboBox1", "TComboBox", Form1->ComboBox1, "Panel1"},
      {"DBNavigator1", "TDBNavigator", Form1->DBNavigator1, "Panel1"},
      {"XelRowscope1", "TXelRowscope", Form1->XelRowscope1, "Form1"},
      {"DataSource1", "TDataSource", Form1->DataSource1, nullptr},
      {"Table1", "TTable", Form1->Table1, nullptr},
      {"PopupMenu1", "TPopupMenu", Form1->PopupMenu1, nullptr},
      {"Edit1", "TMenuItem", Form1->Edit1, nullptr},
      {"Database1", "TDatabase", Form1->Database1, nullptr},
  };
  ASSERT_EQ(Form1->ComponentCount(), 10);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(Expected[i].Name);
    TComponent* C = Form1->Components(i);
    EXPECT_EQ(C->Name(), Expected[i].Name);
    EXPECT_EQ(C->ClassName(), Expected[i].Class);
    EXPECT_EQ(C, Expected[i].Field);
    if (Expected[i].Parent) {
      ASSERT_TRUE(Is<TControl>(C));
      EXPECT_EQ(static_cast<TControl*>(C)->Parent()->Name(), Expected[i].Parent);
    }
  }
  EXPECT_EQ(Form1->Caption(), "Form1");
  EXPECT_EQ(Form1->DataSource1->DataSet(), Form1->Table1);
  EXPECT_EQ(Form1->XelRowscope1->DataSource(), Form1->DataSource1);
  EXPECT_EQ(Form1->DBNavigator1->DataSource(), Form1->DataSource1);
  EXPECT_EQ(Form1->PopupMenu1->Items()->Count(), 1);
  EXPECT_EQ(Form1->PopupMenu1->Items()->Items(0), Form1->Edit1);
  EXPECT_EQ(Form1->Edit1->Caption(), "&Load...");
  EXPECT_FALSE(Form1->Edit1->OnClick());
  EXPECT_EQ(Form1->ComboBox1->OnChange(), TNotifyEvent(Form1, &TForm1::ComboBox1Change));
  TXelRowscope* R = Form1->XelRowscope1;
  EXPECT_EQ(R->OnEditChange(), TOnChangeEdit(Form1, &TForm1::xelRowscope1EditChange));
  EXPECT_EQ(R->OnItemNotify(), TOnItemNotify(Form1, &TForm1::XelRowscope1ItemNotify));
  EXPECT_EQ(R->OnGetShowClass(), TOnGetShowClass(Form1, &TForm1::XelRowscope1GetShowClass));
  EXPECT_EQ(R->EditColor(), clLime);
  EXPECT_EQ(R->ErrorColor(), clRed);
  EXPECT_EQ(R->ItemHeight(), 22);
  EXPECT_EQ(R->HighLightAttr()->getfont()->Style(), TFontStyles{fsItalic});
  EXPECT_EQ(Form1->Database1->AliasName(), "DBDEMOS");
  EXPECT_EQ(Form1->Table1->DatabaseName(), "inspector");
  // At run time the inspector fills the form below the bar, whatever its stored bounds.
  EXPECT_EQ(R->Align(), alClient);
  EXPECT_EQ(R->Left(), 0);
  EXPECT_EQ(R->Top(), Form1->Panel1->Height());
  EXPECT_EQ(R->Width(), Form1->ClientWidth());
  EXPECT_EQ(R->Top() + R->Height(), Form1->ClientHeight());
}

TEST_F(MainFormTest, StartUpListsTheTablesAndShowsTheFirstAnimal) {
  EXPECT_TRUE(Reported.empty());
  EXPECT_TRUE(Form1->Database1->Connected());
  TStrings* Items = Form1->ComboBox1->Items();
  std::vector<std::string> Names;
  for (int i = 0; i < Items->Count(); ++i) Names.push_back(Items->Strings(i));
  EXPECT_EQ(Names, (std::vector<std::string>{"animals.dbf", "recipes.dbf", "sightings.dbf", "stations.dbf"}));
  EXPECT_EQ(Form1->ComboBox1->ItemIndex(), 0);
  ASSERT_TRUE(Form1->Table1->Active());
  EXPECT_EQ(Form1->Table1->FieldByName("NAME")->AsString(), "Red Fox");
  // The blob named BMP is a picture row, 60 pixels tall.
  EXPECT_EQ(Rows(), (TRows{{"TBaseInspectorControl", 22},
                           {"TBaseInspectorControl", 22},
                           {"TBaseInspectorControl", 22},
                           {"TBaseInspectorControl", 22},
                           {"TPictureInspectorControl", 60}}));
}

// Every row a dBASE table can carry, in sightings.dbf: a string field named BMP is a
// picture 100 tall, a binary field one 60 tall, a graphic 100, a memo 60.
TEST_F(MainFormTest, ChoosingAnotherTableShowsItsRowsByFieldType) {
  Replay("choose-table sightings.dbf\n");
  EXPECT_EQ(Form1->ComboBox1->ItemIndex(), 2);
  EXPECT_EQ(Form1->Table1->TableName(), "sightings.dbf");
  ASSERT_TRUE(Form1->Table1->Active());
  EXPECT_EQ(Form1->Table1->FieldByName("ANIMAL")->AsString(), "Red Fox");
  EXPECT_EQ(Rows(), (TRows{{"TBaseInspectorControl", 22},         // ANIMAL
                           {"TBaseInspectorControl", 22},         // SEEN
                           {"TBaseInspectorControl", 22},         // PLACE
                           {"TBaseInspectorControl", 22},         // COUNT
                           {"TBoolInspectorControl", 22},         // CONFIRMED
                           {"TMemoInspectorControl", 60},         // NOTES
                           {"TPictureInspectorControl", 100},     // PHOTO
                           {"TPictureInspectorControl", 60},      // SKETCH
                           {"TPictureInspectorControl", 100}}));  // BMP
  EXPECT_TRUE(Reported.empty());
}

// Picking the open table again closes and reopens it: the first record shows again.
TEST_F(MainFormTest, ChoosingTheSameTableAgainReopensIt) {
  Replay("click DBNavigator1 " + NavigatorPoint(nbNext) + "\nclick DBNavigator1 " + NavigatorPoint(nbNext) + "\n");
  EXPECT_EQ(Form1->Table1->FieldByName("NAME")->AsString(), "Hedgehog");
  Replay("choose-table animals.dbf\n");
  EXPECT_EQ(Form1->ComboBox1->ItemIndex(), 0);
  EXPECT_TRUE(Form1->Table1->Active());
  EXPECT_EQ(Form1->Table1->FieldByName("NAME")->AsString(), "Red Fox");
}

// A table name that the listing does not hold selects nothing; the table still opens.
TEST_F(MainFormTest, StoredNameMissingFromTheListingSelectsNothing) {
  Form1->Table1->SetActive(false);
  Form1->Table1->SetTableName("stations");
  Form1->FormCreate(Form1);
  EXPECT_EQ(Form1->ComboBox1->ItemIndex(), -1);
  EXPECT_EQ(Form1->ComboBox1->Items()->Count(), 4);
  ASSERT_TRUE(Form1->Table1->Active());
  EXPECT_EQ(Form1->Table1->TableName(), "stations");
  EXPECT_EQ(Form1->Table1->FieldByName("NAME")->AsString(), "Hollow Fell");
  EXPECT_TRUE(Reported.empty());
}

// Every move of the navigator rebuilds the rows from an empty list: no row stays selected.
TEST_F(MainFormTest, NavigatorMovesRebuildTheRows) {
  struct {
    TNavigateBtn Button;
    const char* Name;
  } Moves[] = {{nbLast, "Penguin"}, {nbPrior, "Frog"}, {nbFirst, "Red Fox"}, {nbNext, "Barn Owl"}};
  for (const auto& M : Moves) {
    SCOPED_TRACE(M.Name);
    Form1->XelRowscope1->SetItemIndex(2);
    Replay("click DBNavigator1 " + NavigatorPoint(M.Button) + "\n");
    EXPECT_EQ(Form1->Table1->FieldByName("NAME")->AsString(), M.Name);
    EXPECT_EQ(Form1->XelRowscope1->ItemIndex(), -1);
    EXPECT_EQ(Rows().size(), 5u);
  }
}

// The chooser's pick of a table that cannot be opened: the framework shows the error, the
// table stays closed and the inspector empty.
TEST_F(MainFormTest, ChoosingATableThatIsGoneShowsTheErrorAndEmptiesTheInspector) {
  std::filesystem::remove(Sample.File("recipes.dbf"));
  Replay("choose-table recipes.dbf\n");
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_NE(Reported[0].find("recipes.dbf"), std::string::npos) << Reported[0];
  EXPECT_FALSE(Form1->Table1->Active());
  EXPECT_EQ(Form1->XelRowscope1->Items()->Count(), 0);
}

// The integer check at work in painting: the hedgehog's count is empty, so its value cell
// shows in the error colour; the fox's count of 2 does not.
TEST_F(MainFormTest, EmptyIntegerFieldIsPaintedInTheErrorColour) {
  auto ValuePixel = [](int Row) {
    TXelRowscope* R = Form1->XelRowscope1;
    const TRect Cell = R->ItemRect(Row);
    const TPoint At = R->ClientToScreen(TPoint(Cell.Right - 20, (Cell.Top + Cell.Bottom) / 2));
    const TPoint Origin = Form1->ClientOrigin();
    return Form1->Snapshot().At(At.X - Origin.X, At.Y - Origin.Y);
  };
  const vcl::Pixel Red = vcl::PixelFromColorRef(ColorToRGB(clRed));
  Replay("choose-table sightings.dbf\n");
  ASSERT_EQ(Form1->Table1->Fields()->Fields(3)->FieldName(), "COUNT");
  EXPECT_NE(ValuePixel(3), Red);
  Replay("click DBNavigator1 " + NavigatorPoint(nbNext) + "\nclick DBNavigator1 " + NavigatorPoint(nbNext) + "\n");
  ASSERT_EQ(Form1->Table1->FieldByName("ANIMAL")->AsString(), "Hedgehog");
  EXPECT_EQ(ValuePixel(3), Red);
  EXPECT_NE(ValuePixel(2), Red);
}

// An edit typed into the inspector: the editor opens on a click into the selected row's
// value cell, judges integer text as it is typed, and the navigator posts the record.
TEST_F(MainFormTest, EditTypedIntoTheInspectorIsJudgedAndPosted) {
  TXelRowscope* R = Form1->XelRowscope1;
  const std::string Size = ValuePoint(1);
  Replay("click XelRowscope1 " + Size + "\nclick XelRowscope1 " + Size + "\n");
  TWinControl* Editor = Access::ActiveEditor(R);
  ASSERT_NE(Editor, nullptr);
  EXPECT_EQ(Editor->ClassName(), "TInplaceEdit");
  EXPECT_EQ(Editor->Color(), clLime);
  Replay("key End\ntext \"x\"\n");
  EXPECT_EQ(Editor->Color(), clRed);
  EXPECT_EQ(Editor->Text(), "70x");
  Replay("key Backspace\ntext \"2 \"\n");
  EXPECT_EQ(Editor->Color(), clRed);  // a trailing blank is no integer
  Replay("key Backspace\n");
  EXPECT_EQ(Editor->Color(), clLime);
  Replay("click DBNavigator1 " + NavigatorPoint(nbPost) + "\n");
  EXPECT_EQ(Form1->Table1->State(), dsBrowse);
  EXPECT_EQ(Form1->Table1->FieldByName("SIZE")->AsString(), "702");
  EXPECT_TRUE(Reported.empty());
}

// A right press on the open picture editor opens the menu where the button went down; left
// presses and double clicks open nothing, and the menu's item does nothing.
TEST_F(MainFormTest, RightClickOnTheOpenPictureOpensTheMenuAtTheMouse) {
  TXelRowscope* R = Form1->XelRowscope1;
  const std::string Picture = ValuePoint(4, 100);
  Replay("click XelRowscope1 " + Picture + "\nclick XelRowscope1 " + Picture + "\n");
  ASSERT_NE(Access::ActiveEditor(R), nullptr);
  EXPECT_EQ(Access::ActiveEditor(R)->ClassName(), "TInplaceImage");
  Replay("click XelRowscope1 " + Picture + "\nclick XelRowscope1 " + Picture + " double\n");
  EXPECT_FALSE(Form1->PopupMenu1->IsOpen());
  Replay("click XelRowscope1 " + ValuePoint(4, 110) + " right\n");
  ASSERT_TRUE(Form1->PopupMenu1->IsOpen());
  const TRect Cell = R->ItemRect(4);
  const TPoint Press = R->ClientToScreen(TPoint(110, (Cell.Top + Cell.Bottom) / 2));
  EXPECT_EQ(Form1->PopupMenu1->MenuWindow()->Left(), Press.X);
  EXPECT_EQ(Form1->PopupMenu1->MenuWindow()->Top(), Press.Y);
  const std::string Before = Form1->Table1->FieldByName("BMP")->AsString();
  Replay("click PopupMenu1 10 8\n");
  EXPECT_FALSE(Form1->PopupMenu1->IsOpen());
  EXPECT_EQ(Form1->Table1->State(), dsBrowse);
  EXPECT_EQ(Form1->Table1->FieldByName("BMP")->AsString(), Before);
  EXPECT_TRUE(Reported.empty());
}

// Pictures that cannot be decoded show as empty cells, without a message, and give no
// editor to open: clicks on them change nothing.
class UndecodablePictureTest : public MainFormTest {
protected:
  void PrepareSample() override { WriteUndecodablePictures(Sample); }
};

TEST_F(UndecodablePictureTest, ShowsNothingAndOpensNothing) {
  const std::string Before = ReadBytes(Sample.File("animals.dbf"));
  EXPECT_EQ(Rows(), (TRows{{"TBaseInspectorControl", 22}, {"TPictureInspectorControl", 60}}));
  const std::string Picture = ValuePoint(1, 100);
  Replay("click XelRowscope1 " + Picture + "\nclick XelRowscope1 " + Picture + "\nclick XelRowscope1 " + Picture +
         " right\nclick DBNavigator1 " + NavigatorPoint(nbNext) + "\n");
  EXPECT_EQ(Access::ActiveEditor(Form1->XelRowscope1), nullptr);
  EXPECT_FALSE(Form1->PopupMenu1->IsOpen());
  EXPECT_EQ(Form1->Table1->FieldByName("NAME")->AsString(), "Griffin");
  EXPECT_TRUE(Reported.empty());
  Replay("click DBNavigator1 " + NavigatorPoint(nbFirst) + "\n");
  EXPECT_EQ(ReadBytes(Sample.File("animals.dbf")), Before);
}

// A table that cannot be opened at start-up: the framework reports the error raised in
// FormCreate and the form opens as far as FormCreate got, the chooser filled, nothing chosen.
class MissingTableTest : public MainFormTest {
protected:
  void PrepareSample() override {
    std::filesystem::remove(Sample.File("animals.dbf"));
    std::filesystem::remove(Sample.File("animals.dbt"));
  }
};

TEST_F(MissingTableTest, FormOpensAsFarAsStartUpGot) {
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_NE(Reported[0].find("animals.dbf"), std::string::npos) << Reported[0];
  EXPECT_TRUE(Form1->Database1->Connected());
  EXPECT_EQ(Form1->ComboBox1->Items()->Count(), 3);
  EXPECT_EQ(Form1->ComboBox1->ItemIndex(), -1);
  EXPECT_FALSE(Form1->Table1->Active());
  EXPECT_EQ(Form1->XelRowscope1->Items()->Count(), 0);
  // The chooser still works.
  Replay("choose-table stations.dbf\n");
  EXPECT_TRUE(Form1->Table1->Active());
  EXPECT_EQ(Form1->Table1->FieldByName("NAME")->AsString(), "Hollow Fell");
  EXPECT_EQ(Reported.size(), 1u);
}

}  // namespace
