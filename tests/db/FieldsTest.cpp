// Fields on a real table: values of each type as text, conversions and their errors, and
// edits that are on disk when read back through a fresh table.

#include "DbFixture.h"
#include "vcl/Graphics.h"

// Checks what fields return, accept and refuse, how the dataset moves through its records, and
// what reaches the disk. Nearly all tests use TableFixture, which writes the records Ann, Bob and
// Cyd anew for each test and leaves opening the table to the test. Values can be set only between
// Edit or Append and the Post or Cancel that ends it, and most tests follow that cycle. Where
// stored data matters, a second TTable from Reopen reads the file independently. The last test
// works on the sample animals table instead.
TEST_F(TableFixture, FieldsFollowTheTypeMapping) {
  Table->Open();
  // Asserted, because the loop below indexes eight fields.
  ASSERT_EQ(Table->FieldCount(), 8);
  struct Want {
    const char* Name;
    TFieldType Type;
    TClass Class;
  };
  // In the order of the table's columns, since the loop compares by position.
  const Want want[] = {
      {"NAME", ftString, TStringField::StaticClass()}, {"NUM", ftInteger, TIntegerField::StaticClass()},
      {"PRICE", ftFloat, TFloatField::StaticClass()},  {"FLAG", ftBoolean, TBooleanField::StaticClass()},
      {"DAY", ftDate, TDateField::StaticClass()},      {"NOTE", ftMemo, TMemoField::StaticClass()},
      {"DATA", ftBlob, TBlobField::StaticClass()},     {"PIC", ftGraphic, TGraphicField::StaticClass()}};
  for (int i = 0; i < 8; ++i) {
    TField* f = Table->Fields()->Fields(i);
    EXPECT_EQ(f->FieldName(), want[i].Name);
    EXPECT_EQ(f->DisplayLabel(), want[i].Name);  // no label set: the field name
    EXPECT_EQ(f->DataType(), want[i].Type) << want[i].Name;
    // Compares the exact class, whereas Is<TBlobField> further down also accepts the memo and
    // graphic classes derived from it.
    EXPECT_EQ(f->ClassType(), want[i].Class) << want[i].Name;
    EXPECT_TRUE(f->Visible());
    EXPECT_FALSE(f->ReadOnly());
    EXPECT_TRUE(f->CanModify());
  }
  // Field names are found whatever their case, and Size is the width of 12 given at creation.
  EXPECT_EQ(Table->FieldByName("name")->Size(), 12);
  // The two lookups differ only in failure: FindField returns nullptr, FieldByName throws.
  EXPECT_EQ(Table->FindField("nothere"), nullptr);
  EXPECT_THROW(Table->FieldByName("nothere"), EDatabaseError);
  EXPECT_TRUE(Is<TBlobField>(Table->FieldByName("NOTE")));
  EXPECT_TRUE(Is<TBlobField>(Table->FieldByName("PIC")));
}

TEST_F(TableFixture, TextsOfTheFirstRecord) {
  Table->Open();
  struct Want {
    const char* Field;
    const char* DisplayText;
    const char* AsString;
  };
  // For memo, blob and graphic fields DisplayText gives only the kind in brackets, while AsString
  // gives the contents. DATA and PIC were never written, so their contents are empty.
  const Want want[] = {{"NAME", "Ann", "Ann"},
                       {"NUM", "10", "10"},
                       {"PRICE", "1.25", "1.25"},
                       {"FLAG", "True", "True"},
                       {"DAY", "2020-01-10", "2020-01-10"},
                       {"NOTE", "(MEMO)", "note of Ann"},
                       {"DATA", "(blob)", ""},
                       {"PIC", "(graphic)", ""}};
  for (const Want& w : want) {
    TField* f = Table->FieldByName(w.Field);
    EXPECT_EQ(f->DisplayText(), w.DisplayText) << w.Field;
    EXPECT_EQ(f->AsString(), w.AsString) << w.Field;
  }
  EXPECT_TRUE(Table->FieldByName("FLAG")->AsBoolean());
  EXPECT_EQ(Table->FieldByName("NUM")->AsInteger(), 10);
  EXPECT_DOUBLE_EQ(Table->FieldByName("PRICE")->AsFloat(), 1.25);
  EXPECT_TRUE(Table->FieldByName("DATA")->IsNull());
  // An integer field has no reading as a boolean and refuses even a nonzero value.
  EXPECT_THROW(Table->FieldByName("NUM")->AsBoolean(), EDatabaseError);
}

TEST_F(TableFixture, FieldWithoutValueReadsEmptyAndFalse) {
  Table->Open();
  Table->Append();
  // Only NAME is filled in; the other fields are posted without a value.
  Table->FieldByName("NAME")->SetAsString("Empty");
  Table->Post();
  for (const char* name : {"NUM", "PRICE", "FLAG", "DAY"}) {
    TField* f = Table->FieldByName(name);
    EXPECT_TRUE(f->IsNull()) << name;
    EXPECT_EQ(f->DisplayText(), "") << name;
  }
  // A null flag reads as false, so IsNull is needed to tell it from a stored False.
  EXPECT_FALSE(Table->FieldByName("FLAG")->AsBoolean());
  // Small letters mark an empty memo; Ann's, which has text, shows as "(MEMO)".
  EXPECT_EQ(Table->FieldByName("NOTE")->DisplayText(), "(memo)");
}

struct TextCase {
  const char* Field;
  const char* Text;
  const char* Stored;  // AsString afterwards; nullptr when the text is refused
  // Read only when Stored is nullptr, so it has no effect in the accepted cases.
  bool ConvertError;   // refused with EConvertError (else EDatabaseError)
};

TEST_F(TableFixture, TextIntoFieldsTakesWhatTheFieldCanHold) {
  // Integers may have leading blanks but no trailing ones, and hexadecimal is accepted: "$1F" is 1
  // * 16 + 15 = 31. 2147483648 is one more than a 32-bit integer holds. Flags take a shortened
  // True or False in any case, so "Tr" is enough. Empty text clears a number or a flag. February
  // 29 exists in 2024 but not in 2023. Text that is too long is cut without an error, here to the
  // 12 characters of NAME.
  const TextCase cases[] = {
      {"NUM", "42", "42", false},
      {"NUM", "  -7", "-7", false},
      {"NUM", "$1F", "31", false},
      {"NUM", "0x10", "16", false},
      {"NUM", "12 ", nullptr, true},
      {"NUM", "1.5", nullptr, true},
      {"NUM", "abc", nullptr, true},
      {"NUM", "", "", false},
      {"NUM", "2147483648", nullptr, true},
      {"PRICE", "3.5", "3.5", false},
      {"PRICE", "-0.25", "-0.25", false},
      {"PRICE", "1,5", nullptr, true},
      {"FLAG", "t", "True", false},
      {"FLAG", "FALSE", "False", false},
      {"FLAG", "Tr", "True", false},
      {"FLAG", "yes", nullptr, false},
      {"FLAG", "", "", false},
      {"DAY", "2024-02-29", "2024-02-29", false},
      {"DAY", "2023-02-29", nullptr, true},
      {"DAY", "soon", nullptr, true},
      {"NAME", "A much longer name than fits", "A much longe", false},
  };
  Table->Open();
  // All cases work on the same record and build on each other: when "12 " is refused, the field
  // must still hold the 16 stored by the case before.
  for (const TextCase& c : cases) {
    Table->Edit();
    TField* f = Table->FieldByName(c.Field);
    String before = f->AsString();
    if (c.Stored) {
      f->SetText(c.Text);
      Table->Post();
      // Read after Post, so this is the value the record kept and not just the text handed in.
      EXPECT_EQ(f->AsString(), c.Stored) << c.Field << " <- '" << c.Text << "'";
    } else {
      if (c.ConvertError)
        EXPECT_THROW(f->SetText(c.Text), EConvertError) << c.Field << " <- '" << c.Text << "'";
      else
        EXPECT_THROW(f->SetText(c.Text), EDatabaseError) << c.Field << " <- '" << c.Text << "'";
      EXPECT_EQ(f->AsString(), before);
      // Ends the edit without storing, so the next case can start its own.
      Table->Cancel();
    }
  }
}

TEST_F(TableFixture, EditsThroughFieldsAreOnDiskAfterReopening) {
  std::string blob;
  // As 7 and 256 share no factor, every run of 256 bytes holds each byte value once. Zeros and end
  // marks are therefore among the data, and 2000 bytes span several 512-byte blocks, so a copy
  // that stops early would show.
  for (int i = 0; i < 2000; ++i) blob += char(i * 7 % 256);
  Table->Open();
  Table->Next();  // Bob
  Table->Edit();
  Table->FieldByName("NAME")->SetAsString("Bobby");
  Table->FieldByName("NUM")->SetAsInteger(-99);
  Table->FieldByName("PRICE")->SetAsFloat(1234.5);
  Table->FieldByName("FLAG")->SetAsBoolean(true);
  Table->FieldByName("DAY")->SetAsString("1999-12-31");
  Table->FieldByName("NOTE")->SetAsString("A new note\r\nwith two lines");
  // SetValue belongs to TBlobField, hence the cast; it takes the bytes as they are.
  As<TBlobField>(Table->FieldByName("DATA"))->SetValue(blob);
  Table->Post();
  Table->Append();
  Table->FieldByName("NAME")->SetAsString("Dee");
  Table->FieldByName("NUM")->SetAsInteger(4);
  Table->Post();
  // The new record goes behind the three existing ones and stays current after Post.
  EXPECT_EQ(Table->RecNo(), 4);
  Table->First();
  Table->Delete();  // Ann
  // Closed before reopening, so the checks below can only see what was written to the file.
  Table->Close();

  auto t = Reopen();
  // Three records, one appended and one deleted. With Ann gone, the fresh table starts on Bobby.
  EXPECT_EQ(t->RecordCount(), 3);
  EXPECT_EQ(t->FieldByName("NAME")->AsString(), "Bobby");
  EXPECT_EQ(t->FieldByName("NUM")->AsInteger(), -99);
  EXPECT_DOUBLE_EQ(t->FieldByName("PRICE")->AsFloat(), 1234.5);
  EXPECT_TRUE(t->FieldByName("FLAG")->AsBoolean());
  EXPECT_EQ(t->FieldByName("DAY")->AsString(), "1999-12-31");
  EXPECT_EQ(t->FieldByName("NOTE")->AsString(), "A new note\r\nwith two lines");
  EXPECT_EQ(As<TBlobField>(t->FieldByName("DATA"))->Value(), blob);
  t->Last();
  EXPECT_EQ(t->FieldByName("NAME")->AsString(), "Dee");
  // Dee was posted without a note, which must come back as null.
  EXPECT_TRUE(t->FieldByName("NOTE")->IsNull());
}

TEST_F(TableFixture, ReadOnlyFieldsAndTablesRefuseEdits) {
  Table->Open();
  Table->FieldByName("NUM")->SetReadOnly(true);
  EXPECT_FALSE(Table->FieldByName("NUM")->CanModify());
  // The table as a whole can still be edited; only the one field refuses.
  Table->Edit();
  EXPECT_THROW(Table->FieldByName("NUM")->SetAsInteger(1), EDatabaseError);
  Table->Cancel();
  EXPECT_THROW(Table->FieldByName("NAME")->SetAsString("x"), EDatabaseError);  // not editing
  // Closed first, then switched to read-only, so the new setting applies from the next opening.
  Table->Close();
  Table->SetReadOnly(true);
  Table->Open();
  EXPECT_FALSE(Table->CanModify());
  EXPECT_FALSE(Table->FieldByName("NAME")->CanModify());
  EXPECT_THROW(Table->Edit(), EDatabaseError);
  EXPECT_THROW(Table->Append(), EDatabaseError);
}

TEST_F(TableFixture, NavigationKeepsBofEofAndRecNo) {
  Table->Open();
  EXPECT_TRUE(Table->Bof());
  EXPECT_FALSE(Table->Eof());
  EXPECT_EQ(Table->RecNo(), 1);
  EXPECT_EQ(Table->RecordCount(), 3);
  int seen = 0;
  // The Next on the third record finds nothing further and only sets Eof, which is why RecNo is
  // still 3 afterwards.
  for (Table->First(); !Table->Eof(); Table->Next()) ++seen;
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(Table->RecNo(), 3);
  // Returns the distance really moved: five back from record 3 gets only to record 1, so -2, and
  // Bof is set.
  EXPECT_EQ(Table->MoveBy(-5), -2);
  EXPECT_TRUE(Table->Bof());
  Table->Last();
  // Last sets Eof at once while the last record stays current and readable.
  EXPECT_TRUE(Table->Eof());
  EXPECT_EQ(Table->FieldByName("NAME")->AsString(), "Cyd");
  Table->SetRecNo(2);
  EXPECT_EQ(Table->FieldByName("NAME")->AsString(), "Bob");
  Table->Close();
  EXPECT_EQ(Table->FieldCount(), 0);  // the fields go with the closing
  EXPECT_THROW(Table->Next(), EDatabaseError);
}

TEST_F(TableFixture, DeletedRecordsAreSkipped) {
  {
    // Held in its own block, so this handle is gone before the table is opened through TTable.
    auto t = dbf::Table::Open(Dir.Path() / "people.dbf", true);
    // Counts from zero here, so 1 is Bob, while RecNo on a TTable starts at one.
    t->Delete(1);
  }
  Table->Open();
  EXPECT_EQ(Table->RecordCount(), 2);
  Table->Next();
  EXPECT_EQ(Table->FieldByName("NAME")->AsString(), "Cyd");
}

TEST_F(TableFixture, RefreshSeesRecordsAnotherWriterAdded) {
  Table->Open();
  auto other = Reopen();
  other->Append();
  other->FieldByName("NAME")->SetAsString("Eve");
  other->Post();
  // The open table keeps the count it knew until it is refreshed, even though the other one has
  // already posted.
  EXPECT_EQ(Table->RecordCount(), 3);
  Table->Refresh();
  EXPECT_EQ(Table->RecordCount(), 4);
  Table->Last();
  EXPECT_EQ(Table->FieldByName("NAME")->AsString(), "Eve");
}

TEST(BlobToPicture, AnimalPicturesLoadIntoAPicture) {
  TTable table(nullptr);
  table.SetDatabaseName(RI_DBDEMOS_DIR);
  table.SetTableName("animals.dbf");
  table.Open();
  EXPECT_EQ(table.RecordCount(), 8);  // the dodo is deleted
  // One picture serves the whole loop, so each Assign must replace what was loaded before.
  TPicture picture;
  for (table.First(); !table.Eof(); table.Next()) {
    picture.Assign(table.FieldByName("BMP"));
    EXPECT_EQ(picture.Width(), 96) << table.FieldByName("NAME")->AsString();
    EXPECT_EQ(picture.Height(), 64);
  }
  table.Edit();
  table.FieldByName("BMP")->Clear();
  picture.Assign(table.FieldByName("BMP"));  // an empty blob empties the picture
  EXPECT_EQ(picture.Graphic(), nullptr);
  // Drops the cleared blob; posting it would change the sample table that other tests read.
  table.Cancel();
}
