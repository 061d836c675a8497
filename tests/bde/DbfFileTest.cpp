// The dBASE file layer on real files: values of every kind survive a round trip, deleted
// records stay marked, text follows the language driver, and memo blocks hold any bytes.
#include <gtest/gtest.h>

#include "bde/DbfTable.h"
#include "support/TempDir.h"

using dbf::Date;
using dbf::FieldKind;
using dbf::Table;
using dbf::Value;

namespace {

// Three rounds give 768 bytes, more than one 512-byte memo block, so the data also has to survive
// crossing a block boundary.
std::string AllBytes() {
  std::string s;
  for (int round = 0; round < 3; ++round)
    for (int b = 0; b < 256; ++b) s += char(b);
  return s;  // holds 0x00, 0x1A and 0x1F, which end memos in other formats
}

// The order matters: SampleRow lists its values in this order, and tests address fields by number,
// such as 7 for NOTES, 8 for DATA and 9 for PIC.
const std::vector<dbf::NewField> kFields = {
    {"NAME", 'C', 12}, {"COUNT", 'N', 6}, {"BIG", 'N', 12}, {"PRICE", 'N', 9, 2}, {"RATIO", 'F', 10, 3},
    {"OK", 'L'},       {"DAY", 'D'},      {"NOTES", 'M'},   {"DATA", 'B'},        {"PIC", 'G'}};

std::vector<Value> SampleRow(int i) {
  return {std::string("Row ") + std::to_string(i),
          int64_t(i * 7 - 3),
          double(i) * 1e9,
          12.5 + i,
          -0.125 * i,
          (i % 2) == 0,
          Date{2000 + i, 1 + i % 12, 1 + i % 28},
          std::string("Memo text of row ") + std::to_string(i) + "\r\nsecond line",
          AllBytes().substr(size_t(i)),
          std::string(1000 + size_t(i), char('A' + i % 26))};
}

}  // namespace

TEST(DbfFile, EveryKindSurvivesReopening) {
  TTempDir dir;
  Table::Create(dir / "t.dbf", kFields);
  {
    // The inner scope closes the writer, so the checks after it read from a freshly opened table.
    auto t = Table::Open(dir / "t.dbf", true);
    std::vector<FieldKind> kinds;
    for (auto& f : t->Fields()) kinds.push_back(f.Kind);
    // Whole-number columns do not all come back as integers: COUNT with width 6 does, BIG with
    // width 12 is a Float, which is why SampleRow gives it a double.
    EXPECT_EQ(kinds,
              (std::vector<FieldKind>{FieldKind::String, FieldKind::Integer, FieldKind::Float, FieldKind::Float,
                                      FieldKind::Float, FieldKind::Boolean, FieldKind::Date, FieldKind::Memo,
                                      FieldKind::Blob, FieldKind::Graphic}));
    for (int i = 0; i < 5; ++i) {
      auto r = t->NewRecord();
      auto row = SampleRow(i);
      for (size_t f = 0; f < row.size(); ++f) t->SetValue(r, f, row[f]);
      EXPECT_EQ(t->Append(r), uint32_t(i));
    }
    // A record with no value set must read back as null in every field, not as zero, false or an
    // empty string.
    auto blank = t->NewRecord();
    t->Append(blank);
  }
  auto t = Table::Open(dir / "t.dbf", false);
  ASSERT_EQ(t->RecordCount(), 6u);
  for (uint32_t i = 0; i < 5; ++i) {
    const uint8_t* rec = t->ReadRecord(i);
    auto row = SampleRow(int(i));
    for (size_t f = 0; f < row.size(); ++f)
      EXPECT_EQ(t->GetValue(rec, f, i), row[f]) << "record " << i << " field " << f;
  }
  const uint8_t* rec = t->ReadRecord(5);
  for (size_t f = 0; f < kFields.size(); ++f) EXPECT_EQ(t->GetValue(rec, f, 5), Value(std::monostate{})) << f;
}

TEST(DbfFile, UpdateAndDeleteStayOnDisk) {
  TTempDir dir;
  Table::Create(dir / "t.dbf", kFields);
  {
    auto t = Table::Open(dir / "t.dbf", true);
    for (int i = 0; i < 3; ++i) {
      auto r = t->NewRecord();
      auto row = SampleRow(i);
      for (size_t f = 0; f < row.size(); ++f) t->SetValue(r, f, row[f]);
      t->Append(r);
    }
    // Starts from the stored record, so fields not set again keep their contents, including the
    // pointer to the PIC memo.
    auto r = t->LoadRecord(1);
    t->SetValue(r, 0, std::string("Changed"));
    // The old text of 31 bytes fitted one block. The new one has 2014 and needs several, so it
    // cannot simply go where the old one was.
    t->SetValue(r, 7, std::string("A longer memo ") + std::string(2000, 'x'));
    t->SetValue(r, 8, std::monostate{});
    t->Update(1, r);
    // Deleting only marks the record: the count below stays 3 and record 2 can still be read.
    t->Delete(2);
  }
  auto t = Table::Open(dir / "t.dbf", false);
  ASSERT_EQ(t->RecordCount(), 3u);
  const uint8_t* rec = t->ReadRecord(1);
  EXPECT_FALSE(Table::IsDeleted(rec));
  EXPECT_EQ(t->GetValue(rec, 0, 1), Value(std::string("Changed")));
  EXPECT_EQ(t->GetValue(rec, 7, 1), Value(std::string("A longer memo ") + std::string(2000, 'x')));
  EXPECT_EQ(t->GetValue(rec, 8, 1), Value(std::monostate{}));
  EXPECT_EQ(t->GetValue(rec, 9, 1), SampleRow(1)[9]);  // untouched memo keeps its block
  EXPECT_TRUE(Table::IsDeleted(t->ReadRecord(2)));
  EXPECT_FALSE(Table::IsDeleted(t->ReadRecord(0)));
}

// Text is UTF-8 in the program, as the literals in this source are, while Bytes is the same text
// in the single-byte code page that Driver selects.
struct DriverCase {
  uint8_t Driver;
  std::string Text;
  std::string Bytes;  // the text as it must stand in the file
};

TEST(DbfFile, TextFollowsTheLanguageDriver) {
  // The first byte string is split before its last letter because a hex escape takes every hex
  // digit that follows, so the e would be read as part of it.
  const DriverCase cases[] = {
      {0x57, "Crème brûlée",
       "Cr\xE8me br\xFBl\xE9"
       "e"},
      {0x65, "Привет", "\x8F\xE0\xA8\xA2\xA5\xE2"},  // cp866
      {0xC9, "Привет", "\xCF\xF0\xE8\xE2\xE5\xF2"},  // cp1251
      {0x02, "Zürich", "Z\x81rich"},                 // cp850
      {0xC8, "Łódź", "\xA3\xF3\x64\x9F"},            // cp1250
  };
  for (const auto& c : cases) {
    TTempDir dir;
    Table::Create(dir / "t.dbf", {{"TEXT", 'C', 20}, {"MEMO", 'M'}}, c.Driver);
    {
      auto t = Table::Open(dir / "t.dbf", true);
      auto r = t->NewRecord();
      t->SetValue(r, 0, c.Text);
      t->SetValue(r, 1, c.Text);
      t->Append(r);
    }
    // Checking the raw bytes matters: a round trip alone would also pass if the text were stored
    // unconverted.
    std::string raw = ReadBytes(dir / "t.dbf");
    EXPECT_NE(raw.find(c.Bytes), std::string::npos) << int(c.Driver);
    // Byte 29 of the header holds the language driver, from which a later open learns the code
    // page.
    EXPECT_EQ(uint8_t(raw[29]), c.Driver);
    EXPECT_NE(ReadBytes(dir / "t.dbt").find(c.Bytes), std::string::npos) << int(c.Driver);
    auto t = Table::Open(dir / "t.dbf", false);
    EXPECT_EQ(t->GetValue(t->ReadRecord(0), 0, 0), Value(c.Text)) << int(c.Driver);
    EXPECT_EQ(t->GetValue(t->ReadRecord(0), 1, 0), Value(c.Text)) << int(c.Driver);
  }
}

TEST(DbfFile, ValuesTheFieldCannotHoldAreRefusedAndNothingIsWritten) {
  TTempDir dir;
  Table::Create(dir / "t.dbf", {{"TEXT", 'C', 4}, {"NUM", 'N', 3}, {"PRICE", 'N', 5, 2}, {"DAY", 'D'}}, 0x57);
  auto t = Table::Open(dir / "t.dbf", true);
  auto r = t->NewRecord();
  EXPECT_THROW(t->SetValue(r, 0, std::string("Привет")), dbf::ValueError);  // no Cyrillic in cp1252
  // Four digits do not fit width 3. Likewise 123.45 below needs six characters and PRICE has five,
  // the point included.
  EXPECT_THROW(t->SetValue(r, 1, int64_t(1000)), dbf::ValueError);
  EXPECT_THROW(t->SetValue(r, 2, 123.45), dbf::ValueError);
  EXPECT_THROW(t->SetValue(r, 3, Date{2023, 2, 29}), dbf::ValueError);
  // A date field wants a Date, and text is refused even when it spells a valid day.
  EXPECT_THROW(t->SetValue(r, 3, std::string("20230101")), dbf::ValueError);
  t->SetValue(r, 0, std::string("abcdefg"));  // a string field keeps its first Size characters
  // The sign counts towards the width, so -99 fills the three characters exactly.
  t->SetValue(r, 1, int64_t(-99));
  // Rounded to two decimals this is 99.99, exactly five characters. 99.996 would round to 100.00
  // and be one too wide.
  t->SetValue(r, 2, 99.994);
  // The same record went through five refusals, so this also shows that a refused value leaves it
  // usable.
  t->Append(r);
  const uint8_t* rec = t->ReadRecord(0);
  EXPECT_EQ(t->GetValue(rec, 0, 0), Value(std::string("abcd")));
  EXPECT_EQ(t->GetValue(rec, 1, 0), Value(int64_t(-99)));
  EXPECT_EQ(t->GetValue(rec, 2, 0), Value(99.99));
}

TEST(DbfFile, ReadOnlyTableRefusesWrites) {
  TTempDir dir;
  Table::Create(dir / "t.dbf", {{"TEXT", 'C', 4}});
  auto t = Table::Open(dir / "t.dbf", false);
  // Building a record in memory is allowed on a read-only table; the refusal comes at Append.
  auto r = t->NewRecord();
  EXPECT_THROW(t->Append(r), dbf::Error);
  EXPECT_EQ(t->RecordCount(), 0u);
}

TEST(DbfFile, AnotherWritersRecordsAppearAfterRefresh) {
  TTempDir dir;
  Table::Create(dir / "t.dbf", {{"N", 'N', 5}});
  auto a = Table::Open(dir / "t.dbf", true);
  // Both are opened while the table is empty, so b's idea of the record count is out of date once
  // a has appended.
  auto b = Table::Open(dir / "t.dbf", true);
  auto r = a->NewRecord();
  a->SetValue(r, 0, int64_t(1));
  a->Append(r);
  // A record made by a can be reused here because both objects have the same field layout.
  b->SetValue(r, 0, int64_t(2));
  b->Append(r);  // must not overwrite the record a just wrote
  // a counted one record after its own Append and learns of b's through Refresh.
  a->Refresh();
  ASSERT_EQ(a->RecordCount(), 2u);
  EXPECT_EQ(a->GetValue(a->ReadRecord(0), 0, 0), Value(int64_t(1)));
  EXPECT_EQ(a->GetValue(a->ReadRecord(1), 0, 1), Value(int64_t(2)));
}
