// The main form's handlers of the inspector's events, called as the inspector calls them.
#include <memory>

#include "DemoFixture.h"

namespace {

std::unique_ptr<TField> MakeField(TFieldType Type, const char* Name) {
  std::unique_ptr<TField> F;
  if (Type == ftFmtMemo || Type == ftTypedBinary) {
    auto* B = new TBlobField(nullptr);
    B->SetBlobType(Type);
    F.reset(B);
  } else {
    F.reset(DefaultFieldClass(Type).Create(nullptr));
  }
  F->SetFieldName(Name);
  return F;
}

struct TIntegerCase {
  const char* Text;
  bool Error;
};

// The framework's conversion decides: blanks before, never after; a sign or one of the
// hexadecimal prefixes, not both; the 32-bit range.
TEST_F(MainFormTest, IntegerCheckFlagsTextThatIsNoInteger) {
  const TIntegerCase Cases[] = {
      {"12", false},
      {" 12", false},
      {"  -7", false},
      {"+12", false},
      {"12 ", true},
      {"", true},
      {" ", true},
      {"1.5", true},
      {"1,5", true},
      {"1e3", true},
      {"abc", true},
      {"$1F", false},
      {"$ff", false},
      {"0x1f", false},
      {"0X1F", false},
      {"x1F", false},
      {"X1f", false},
      {"-$1F", true},
      {"+0x1", true},
      {"$", true},
      {"0x", true},
      {"$1G", true},
      {"2147483647", false},
      {"2147483648", true},
      {"-2147483648", false},
      {"-2147483649", true},
      {"$FFFFFFFF", false},
      {"$100000000", true},
  };
  auto Field = MakeField(ftInteger, "COUNT");
  for (const auto& C : Cases) {
    bool AllowEdit = true, Error = false;
    Form1->xelRowscope1EditChange(Form1->XelRowscope1, Field.get(), C.Text, AllowEdit, Error);
    EXPECT_EQ(Error, C.Error) << "'" << C.Text << "'";
    EXPECT_TRUE(AllowEdit) << "'" << C.Text << "'";
  }
}

// Only ftInteger fields are judged, and the check never clears a flag it did not set.
TEST_F(MainFormTest, IntegerCheckJudgesNothingElseAndClearsNothing) {
  for (TFieldType Type : {ftString, ftSmallint, ftWord, ftAutoInc, ftLargeint, ftFloat, ftMemo}) {
    auto Field = MakeField(Type, "X");
    bool AllowEdit = true, Error = false;
    Form1->xelRowscope1EditChange(Form1->XelRowscope1, Field.get(), "no number", AllowEdit, Error);
    EXPECT_FALSE(Error) << static_cast<int>(Type);
  }
  auto Field = MakeField(ftInteger, "COUNT");
  bool AllowEdit = false, Error = true;
  Form1->xelRowscope1EditChange(Form1->XelRowscope1, Field.get(), "42", AllowEdit, Error);
  EXPECT_TRUE(Error);
  EXPECT_FALSE(AllowEdit);
}

// Also for the types a dBASE table cannot carry; none leaves the kind to the inspector.
TEST_F(MainFormTest, GetShowClassChoosesPicturesAndHeights) {
  struct {
    TFieldType Type;
    const char* Name;
    bool Picture;
    int Height;
  } Cases[] = {
      {ftBlob, "DATA", true, 60},     {ftGraphic, "PHOTO", true, 100},   {ftMemo, "NOTES", false, 60},
      {ftFmtMemo, "TEXT", false, 60}, {ftTypedBinary, "RAW", false, 60}, {ftString, "BMP", true, 100},
      {ftInteger, "BMP", true, 100},  {ftMemo, "BMP", true, 60},         {ftFmtMemo, "BMP", true, 60},
      {ftBlob, "BMP", true, 60},      {ftString, "bmp", false, 22},      {ftString, "Bmp", false, 22},
      {ftBoolean, "FLAG", false, 22}, {ftInteger, "SIZE", false, 22},    {ftDate, "SEEN", false, 22},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name + std::string(" of type ") + std::to_string(C.Type));
    auto Field = MakeField(C.Type, C.Name);
    ASSERT_EQ(Field->DataType(), C.Type);
    Integer Height = 22;
    TBaseInspectorControlClass Kind = Form1->XelRowscope1GetShowClass(Form1->XelRowscope1, Field.get(), Height);
    EXPECT_EQ(Kind == TPictureInspectorControl::StaticClass(), C.Picture);
    EXPECT_EQ(Kind == nullptr, !C.Picture);
    EXPECT_EQ(Height, C.Height);
  }
}

// The pop-up menu opens at the screen point of a right press; other notifications open
// nothing, and its one item does nothing.
TEST_F(MainFormTest, ItemNotifyOpensTheMenuOnARightPressOnly) {
  TField* Picture = Form1->Table1->FieldByName("BMP");
  for (TRowscopeItemEvent Event : {rscleftmouse, RSCDblClick}) {
    Form1->XelRowscope1ItemNotify(Form1->XelRowscope1, Picture, Event, 300, 200);
    EXPECT_FALSE(Form1->PopupMenu1->IsOpen()) << static_cast<int>(Event);
  }
  const TPoint Origin = Form1->ClientOrigin();
  Form1->XelRowscope1ItemNotify(Form1->XelRowscope1, Picture, rscrightmouse, Origin.X + 300, Origin.Y + 200);
  ASSERT_TRUE(Form1->PopupMenu1->IsOpen());
  EXPECT_EQ(Form1->PopupMenu1->MenuWindow()->Left(), Origin.X + 300);
  EXPECT_EQ(Form1->PopupMenu1->MenuWindow()->Top(), Origin.Y + 200);
  Replay("click PopupMenu1 10 8\n");
  EXPECT_FALSE(Form1->PopupMenu1->IsOpen());
  EXPECT_TRUE(Form1->Table1->Active());
  EXPECT_EQ(Form1->Table1->State(), dsBrowse);
  EXPECT_EQ(Form1->Table1->FieldByName("NAME")->AsString(), "Red Fox");
  EXPECT_TRUE(Reported.empty());
}

}  // namespace
