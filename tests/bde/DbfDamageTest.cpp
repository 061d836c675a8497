// Damaged tables: every fault is an error that names the file and the fault, never a
// crash, and a table found damaged is never written.
#include <gtest/gtest.h>

#include <functional>

#include "bde/DbfTable.h"
#include "support/TempDir.h"

using dbf::Table;

namespace {

// A healthy table of three records with a memo each.
void MakeTable(const std::filesystem::path& path) {
  // The cases below patch fixed offsets, so field order and widths here must stay in step with
  // kHeader, kRecord and the offsets in kCases. NOTE gives no size, yet takes 10 bytes in the
  // record as its block pointer.
  Table::Create(path, {{"NAME", 'C', 8}, {"NUM", 'N', 4}, {"NOTE", 'M'}});
  auto t = Table::Open(path, true);
  for (int i = 0; i < 3; ++i) {
    auto r = t->NewRecord();
    t->SetValue(r, 0, std::string("n") + std::to_string(i));
    t->SetValue(r, 1, int64_t(i));
    // Short notes take one 512-byte block each after the header block, so record 0's memo starts
    // at byte 512 of the memo file, where the memo cases patch it.
    t->SetValue(r, 2, std::string("note ") + std::to_string(i));
    t->Append(r);
  }
}

// 32 bytes of file header, 32 for each of three field descriptors and one terminator byte make
// 129, so the terminator stands at kHeader - 1.
constexpr size_t kHeader = 32 + 3 * 32 + 1;  // header length of MakeTable's table
// Deletion flag, NAME, NUM and the memo pointer make 23 bytes. Within a record NAME starts at 1,
// NUM at 9 and NOTE at 13, hence kHeader + 9 and kHeader + 13 in the cases.
constexpr size_t kRecord = 1 + 8 + 4 + 10;

// Overwrites in place: as many bytes go out as come in, so the file keeps its length as long as
// the patch ends inside it. Bytes containing zeros need a std::string built with an explicit
// length, or the literal would stop at the first zero.
void Patch(std::string& bytes, size_t at, const std::string& with) { bytes.replace(at, with.size(), with); }

struct DamageCase {
  const char* Name;
  // This need not be the file that was edited: MemoPointerBeyondFile changes the pointer in the
  // table, but the block it asks for is absent from the memo file, so the error names the latter.
  const char* DamagedFile;  // "dbf" or "dbt": the file the error must name
  std::function<void(std::string& dbf, std::string& dbt)> Damage;
  const char* Fault;  // part of the error text
  bool AtOpen;        // found while opening, else while reading the records
};

// Descriptors start at byte 32, so 32 + 11 is the type of the first field and 32 + 64 + 16 the
// size of the third. TruncatedRecords keeps 129 + 23 + 5 = 157 bytes, one record and a piece of
// the second, while the header still counts three.
const DamageCase kCases[] = {
    {"TooShort", "dbf", [](std::string& d, std::string&) { d.resize(20); }, "too short", true},
    {"TruncatedRecords", "dbf", [](std::string& d, std::string&) { d.resize(kHeader + kRecord + 5); }, "truncated",
     true},
    {"RecordLengthMismatch", "dbf", [](std::string& d, std::string&) { Patch(d, 10, std::string("\x20\x00", 2)); },
     "does not match", true},
    {"HeaderLengthBeyondFile", "dbf", [](std::string& d, std::string&) { Patch(d, 8, "\xFF\x7F"); },
     "header length", true},
    {"UnterminatedFields", "dbf", [](std::string& d, std::string&) { d[kHeader - 1] = 'X'; }, "not terminated",
     true},
    {"UnknownVersion", "dbf", [](std::string& d, std::string&) { d[0] = char(0x30); }, "version byte", true},
    {"UnknownFieldType", "dbf", [](std::string& d, std::string&) { d[32 + 11] = 'Q'; }, "unsupported type", true},
    {"BadFieldSize", "dbf", [](std::string& d, std::string&) { d[32 + 64 + 16] = 9; }, "invalid size", true},
    {"UnknownLanguageDriver", "dbf", [](std::string& d, std::string&) { d[29] = char(0xEE); }, "language driver",
     true},
    {"MissingMemoFile", "dbt", [](std::string&, std::string& m) { m.clear(); }, "does not exist", true},
    {"TruncatedMemoHeader", "dbt", [](std::string&, std::string& m) { m.resize(10); }, "too short", true},
    {"MemoPointerBeyondFile", "dbt", [](std::string& d, std::string&) { Patch(d, kHeader + 13, "      9999"); },
     "beyond the end", false},
    {"MemoPointerNotANumber", "dbf", [](std::string& d, std::string&) { Patch(d, kHeader + 13, "     12ab3"); },
     "bad memo pointer", false},
    {"MemoBlockHeaderGone", "dbt", [](std::string&, std::string& m) { Patch(m, 512, std::string(4, '\0')); },
     "no block header", false},
    {"MemoLengthBeyondFile", "dbt",
     [](std::string&, std::string& m) { Patch(m, 512 + 4, std::string("\x00\x00\x10\x00", 4)); },
     "runs past the end", false},
    {"TruncatedMemoData", "dbt", [](std::string&, std::string& m) { m.resize(512 + 4); }, "truncated", false},
    {"BadNumber", "dbf", [](std::string& d, std::string&) { Patch(d, kHeader + 9, "1x2 "); }, "bad number", false},
    {"StrayCharacters", "dbf", [](std::string& d, std::string&) { Patch(d, kHeader + 9, "  -+"); }, "bad number",
     false},
};

}  // namespace

class DbfDamage : public ::testing::TestWithParam<DamageCase> {};

// The damage is done on byte strings and written back, and those same strings later serve as the
// reference for the check that nothing was written.
TEST_P(DbfDamage, RaisesANamedErrorAndNeverWrites) {
  const DamageCase& c = GetParam();
  TTempDir dir;
  auto dbfPath = dir / "t.dbf", dbtPath = dir / "t.dbt";
  MakeTable(dbfPath);
  std::string dbfBytes = ReadBytes(dbfPath), dbtBytes = ReadBytes(dbtPath);
  c.Damage(dbfBytes, dbtBytes);
  WriteBytes(dbfPath, dbfBytes);
  // An emptied memo string stands for a missing file, which is how MissingMemoFile asks for
  // removal rather than for a file of zero length.
  if (dbtBytes.empty())
    std::filesystem::remove(dbtPath);
  else
    WriteBytes(dbtPath, dbtBytes);
  std::string named = std::string(c.DamagedFile) == "dbf" ? dbfPath.string() : dbtPath.string();

  auto expectFault = [&](const dbf::Error& e) {
    EXPECT_EQ(e.File(), named) << e.what();
    EXPECT_NE(std::string(e.what()).find(c.Fault), std::string::npos) << e.what();
  };
  // Stays null when Open throws, which is what skips the reading part for the faults found at
  // open.
  std::unique_ptr<Table> t;
  try {
    // Opened for writing on purpose: a read-only table would refuse the writes below anyway and
    // prove nothing about damage.
    t = Table::Open(dbfPath, true);
    EXPECT_FALSE(c.AtOpen) << "opened a damaged table";
  } catch (const dbf::Error& e) {
    EXPECT_TRUE(c.AtOpen) << e.what();
    expectFault(e);
  }
  if (t) {
    bool raised = false;
    try {
      // Decodes every field, since a bad number or memo pointer shows up only when its value is
      // asked for. The first error ends the loop.
      for (uint32_t i = 0; i < t->RecordCount(); ++i) {
        const uint8_t* rec = t->ReadRecord(i);
        for (size_t f = 0; f < t->Fields().size(); ++f) t->GetValue(rec, f, i);
      }
    } catch (const dbf::Error& e) {
      raised = true;
      expectFault(e);
    }
    EXPECT_TRUE(raised);
    // The new record is valid in itself and carries a memo, so the refusal has to come from the
    // damage already found, and a missed one would show in either file.
    auto r = t->NewRecord();
    t->SetValue(r, 2, std::string("more"));
    EXPECT_THROW(t->Append(r), dbf::Error);
    EXPECT_THROW(t->Delete(0), dbf::Error);
  }
  // Compared with the damaged bytes, not the healthy ones: an attempt to repair the table would
  // fail here too.
  EXPECT_EQ(ReadBytes(dbfPath), dbfBytes);
  if (!dbtBytes.empty()) {
    EXPECT_EQ(ReadBytes(dbtPath), dbtBytes);
  }
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Cases, DbfDamage, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DamageCase>& i) { return std::string(i.param.Name); });

TEST(DbfDamageMissing, MissingTableNamesTheFile) {
  TTempDir dir;
  try {
    Table::Open(dir / "nothere.dbf", false);
    FAIL();
  } catch (const dbf::Error& e) {
    EXPECT_EQ(e.File(), (dir / "nothere.dbf").string());
    EXPECT_NE(std::string(e.what()).find("does not exist"), std::string::npos);
  }
}

// A memo file whose next-free pointer lies below blocks in use (damaged, or written by
// another program): new memos go past the end of the file, and every memo in use keeps
// its data.
TEST(DbfDamageMemoPointer, NewMemosNeverOverwriteMemosInUse) {
  // Blocks 1, 2 and 3 hold the notes of records 0, 1 and 2, so each value points at a memo in use.
  for (uint32_t nextFree : {1u, 2u, 3u}) {
    SCOPED_TRACE(nextFree);
    TTempDir dir;
    auto dbfPath = dir / "t.dbf", dbtPath = dir / "t.dbt";
    MakeTable(dbfPath);
    std::string dbt = ReadBytes(dbtPath);
    // The pointer is the first four bytes of the memo file, low byte first. One char is enough for
    // values this small.
    Patch(dbt, 0, std::string(1, char(nextFree)) + std::string(3, '\0'));
    WriteBytes(dbtPath, dbt);
    {
      auto t = Table::Open(dbfPath, true);
      auto r = t->NewRecord();
      t->SetValue(r, 2, std::string(700, 'x'));  // two blocks: reaches past a memo in use
      t->Append(r);
      // Editing a memo also needs space for the new text, so this checks the second way a wrong
      // pointer could destroy a neighbour.
      auto first = t->LoadRecord(0);
      t->SetValue(first, 2, std::string("changed"));
      t->Update(0, first);
    }
    auto t = Table::Open(dbfPath, false);
    ASSERT_EQ(t->RecordCount(), 4u);
    // Indexed by record number: record 0 was edited, 1 and 2 must be untouched, and the appended
    // one is number 3.
    const std::string expected[] = {"changed", "note 1", "note 2", std::string(700, 'x')};
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(t->GetValue(t->ReadRecord(i), 2, i), dbf::Value(expected[i])) << i;
  }
}
