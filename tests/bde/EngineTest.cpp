// The engine's components: aliases from the alias file, databases, table listings, and
// tables whose files are missing or damaged.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "bde/DBTables.h"
#include "bde/DbfTable.h"
#include "support/TempDir.h"

namespace {

// Exercises sessions, databases and tables, partly on the sample tables and partly on files
// written into temporary directories. MakeTable writes an intact table, AliasFile points the
// process environment at an alias file, and Names turns a string list into a vector that compares
// in one step. The environment outlives a single test, so tests that need the built-in alias alone
// unset DB_ALIASES and redirect XDG_CONFIG_HOME first. The failure tests damage copies byte by
// byte, then check both the exception's type and the text it carries.
std::vector<String> Names(TStrings* list) {
  std::vector<String> out;
  for (int i = 0; i < list->Count(); ++i) out.push_back(list->Strings(i));
  return out;
}

// The memo column matters: with it a .dbt file stands beside the .dbf, and the damage tests below
// cut, copy or leave out either one. A record takes 19 bytes: one deletion flag, 8 for NAME and 10
// for the memo reference.
void MakeTable(const std::filesystem::path& path) {
  dbf::Table::Create(path, {{"NAME", 'C', 8}, {"NOTE", 'M'}});
  auto t = dbf::Table::Open(path, true);
  auto r = t->NewRecord();
  t->SetValue(r, 0, std::string("one"));
  t->SetValue(r, 1, std::string("a note"));
  t->Append(r);
}

// Points DB_ALIASES at a file of our own for one test.
class AliasFile {
public:
  explicit AliasFile(const std::string& text) {
    FPath = FDir / "aliases.conf";
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and the
    // file closed before the variable names it.
    std::ofstream(FPath) << text;
    setenv("DB_ALIASES", FPath.c_str(), 1);
  }
  // Removes the variable instead of restoring an earlier value. The body runs before the members
  // are destroyed, so the variable is gone before FDir is.
  ~AliasFile() { unsetenv("DB_ALIASES"); }
  const TTempDir& Dir() const { return FDir; }

private:
  TTempDir FDir;
  std::filesystem::path FPath;
};

}  // namespace

TEST(Session, DefaultSessionListsTheSampleTables) {
  unsetenv("DB_ALIASES");
  setenv("XDG_CONFIG_HOME", "/nonexistent-config", 1);  // no alias file: DBDEMOS alone
  TSession* s = Session();
  EXPECT_EQ(s->SessionName(), "Default");
  EXPECT_EQ(FindSession("Default"), s);
  // An empty name stands for the default session, while an unknown name gives nullptr and no
  // exception.
  EXPECT_EQ(FindSession(""), s);
  EXPECT_EQ(FindSession("Other"), nullptr);
  TStringList list;
  s->GetAliasNames(&list);
  EXPECT_EQ(Names(&list), std::vector<String>{"DBDEMOS"});
  // The list still holds the alias from the call above; the exact comparison shows that the call
  // replaces old entries.
  s->GetTableNames("DBDEMOS", "", true, false, &list);
  EXPECT_EQ(Names(&list), (std::vector<String>{"animals.dbf", "recipes.dbf", "sightings.dbf", "stations.dbf"}));
}

TEST(Session, TableNamesByPattern) {
  TTempDir dir;
  for (const char* name : {"animals.dbf", "Apples.DBF", "birds.dbf", "ant.dbf"}) MakeTable(dir / name);
  // Neither this file nor the .dbt memo files that MakeTable leaves in the directory may turn up
  // in a listing.
  std::ofstream(dir / "notes.txt") << "not a table";
  struct Case {
    const char* Pattern;
    bool Extensions;
    std::vector<String> Want;
  };
  // Matching and sorting both ignore case: "a*" finds Apples.DBF, which sorts after ant.dbf, where
  // plain byte order would put the capital first. A pattern without an extension is held against
  // the bare name, so "*s" finds animals.dbf. The Extensions flag changes only what is returned,
  // not what matches.
  const Case cases[] = {
      {"", true, {"animals.dbf", "ant.dbf", "Apples.DBF", "birds.dbf"}},
      {"", false, {"animals", "ant", "Apples", "birds"}},
      {"a*", true, {"animals.dbf", "ant.dbf", "Apples.DBF"}},
      {"A*.DBF", false, {"animals", "ant", "Apples"}},
      {"?nt", true, {"ant.dbf"}},
      {"*s", true, {"animals.dbf", "Apples.DBF", "birds.dbf"}},
      {"x*", true, {}},
  };
  TStringList list;
  // Must be gone after the first case; the later cases reuse the list in the same way.
  list.Add("left over");
  for (const Case& c : cases) {
    Session()->GetTableNames(dir.Path().string(), c.Pattern, c.Extensions, false, &list);
    EXPECT_EQ(Names(&list), c.Want) << "'" << c.Pattern << "'";
  }
}

TEST(Session, AliasesComeFromTheAliasFile) {
  // Covers both comment signs, blanks around names and values, a relative and an absolute
  // directory, and an entry that replaces the built-in DBDEMOS.
  AliasFile file("# our tables\nMYDATA = data\n; a comment\n  Other=/nonexistent/place  \nDBDEMOS=data\n");
  // The alias says just "data", so finding mine.dbf here shows that relative paths start at the
  // alias file's directory, not at the working directory.
  std::filesystem::create_directory(file.Dir() / "data");
  MakeTable(file.Dir() / "data" / "mine.dbf");
  TStringList list;
  Session()->GetAliasNames(&list);
  // Sorted by name: the file itself has MYDATA, Other, DBDEMOS.
  EXPECT_EQ(Names(&list), (std::vector<String>{"DBDEMOS", "MYDATA", "Other"}));
  EXPECT_TRUE(Session()->IsAlias("mydata"));
  Session()->GetTableNames("DBDEMOS", "", true, false, &list);  // the file overrides the sample
  EXPECT_EQ(Names(&list), std::vector<String>{"mine.dbf"});

  TDatabase db(nullptr);
  // An alias to a missing directory is listed and accepted here; the error comes only on
  // connecting and must name the directory.
  db.SetAliasName("Other");
  try {
    db.SetConnected(true);
    FAIL() << "connected to a directory that does not exist";
  } catch (const EDBEngineError& e) {
    EXPECT_NE(String(e.what()).find("/nonexistent/place"), String::npos) << e.what();
  }
  // The failed attempt left the database closed, so the alias can be changed. An unknown alias,
  // too, is refused only on connecting.
  db.SetAliasName("NoSuchAlias");
  try {
    db.SetConnected(true);
    FAIL();
  } catch (const EDBEngineError& e) {
    EXPECT_NE(String(e.what()).find("Unknown alias 'NoSuchAlias'"), String::npos) << e.what();
  }
  EXPECT_FALSE(db.Connected());
}

TEST(Session, MalformedAliasFileNamesFileAndLine) {
  AliasFile file("GOOD=.\nthis line has no equals sign\n");
  TStringList list;
  try {
    Session()->GetAliasNames(&list);
    FAIL();
  } catch (const EDBEngineError& e) {
    EXPECT_NE(String(e.what()).find("aliases.conf: line 2"), String::npos) << e.what();
  }
}

TEST(Database, TableFindsItsDatabaseByName) {
  unsetenv("DB_ALIASES");
  setenv("XDG_CONFIG_HOME", "/nonexistent-config", 1);
  // Owns the database and the table created below and frees both when the test ends.
  TComponent owner(nullptr);
  auto* db = new TDatabase(&owner);
  db->SetAliasName("DBDEMOS");
  // This name is all that ties the two together: the table is given the same string and no
  // pointer.
  db->SetDatabaseName("inspector");
  db->SetConnected(true);
  db->SetConnected(true);  // an open database stays open
  EXPECT_TRUE(db->Connected());
  EXPECT_EQ(db->Session(), Session());
  auto* table = new TTable(&owner);
  table->SetDatabaseName("inspector");
  table->SetTableName("animals.dbf");
  table->SetActive(true);
  EXPECT_EQ(table->RecordCount(), 8);
  std::vector<String> fields;
  for (int i = 0; i < table->FieldCount(); ++i) fields.push_back(table->Fields()->Fields(i)->FieldName());
  EXPECT_EQ(fields, (std::vector<String>{"NAME", "SIZE", "WEIGHT", "AREA", "BMP"}));
  EXPECT_EQ(table->FieldByName("BMP")->DataType(), ftBlob);
  EXPECT_THROW(table->SetTableName("other.dbf"), EDatabaseError);  // not while open
  db->SetConnected(false);                                         // closes its tables
  EXPECT_FALSE(table->Active());
  // The extension may be left out; this opens stations.dbf.
  table->SetTableName("stations");
  table->Open();  // connects the database again
  EXPECT_TRUE(db->Connected());
  EXPECT_EQ(table->FieldByName("__SYNCID")->AsString(), "HF-0001");
}

TEST(Table, MissingAndDamagedTablesRaiseNamedErrors) {
  TTempDir dir;
  MakeTable(dir / "good.dbf");
  std::string bytes = ReadBytes(dir / "good.dbf");
  // The header still counts one record, but the last four bytes are missing, which reaches into
  // that record's data.
  WriteBytes(dir / "cut.dbf", bytes.substr(0, bytes.size() - 4));
  // With an intact memo file beside it, truncation is the only fault left to report. nomemo.dbf is
  // the reverse: whole itself, but without its .dbt.
  std::filesystem::copy_file(dir / "good.dbt", dir / "cut.dbt");
  WriteBytes(dir / "nomemo.dbf", bytes);
  // Headers that count more records than a table can hold, on (sparse) files long enough
  // for them: an engine error naming the file, not an index of billions of entries.
  for (std::uint32_t count : {0x80000000u, 0xFFFFFFFFu}) {
    auto path = dir / ("huge" + std::to_string(count) + ".dbf");
    // 97 bytes: the 32-byte file header, a 32-byte descriptor for each of the two fields, and one
    // terminator byte.
    std::string header = bytes.substr(0, 32 + 2 * 32 + 1);
    // The record count sits in bytes 4 to 7, lowest byte first, so 0x80000000 is written as 00 00
    // 00 80.
    for (int k = 0; k < 4; ++k) header[4 + k] = char(count >> (8 * k));
    WriteBytes(path, header);
    // Makes the file as long as its header claims, so that it cannot be refused as truncated
    // instead. For 0x80000000 records that is 97 + 40802189312 + 1 bytes; without the cast the
    // product would wrap at 32 bits.
    std::filesystem::resize_file(path, header.size() + std::uint64_t(count) * 19 + 1);
    std::filesystem::copy_file(dir / "good.dbt", dir / ("huge" + std::to_string(count) + ".dbt"));
  }
  struct Case {
    const char* Table;
    // Path the message must contain. For nomemo it is the memo file, not the table that was asked
    // for.
    std::string Named;
    const char* Fault;
  };
  const Case cases[] = {
      {"missing.dbf", (dir / "missing.dbf").string(), "does not exist"},
      {"cut", (dir / "cut.dbf").string(), "truncated"},
      {"nomemo", (dir / "nomemo.dbt").string(), "does not exist"},
      {"huge2147483648", (dir / "huge2147483648.dbf").string(), "more than a table can hold"},
      {"huge4294967295", (dir / "huge4294967295.dbf").string(), "more than a table can hold"},
  };
  for (const Case& c : cases) {
    TTable t(nullptr);
    // A directory path works as a database name by itself, with no alias or TDatabase.
    t.SetDatabaseName(dir.Path().string());
    t.SetTableName(c.Table);
    try {
      t.Open();
      FAIL() << c.Table << " opened";
    } catch (const EDBEngineError& e) {
      String text = e.what();
      EXPECT_NE(text.find(c.Named), String::npos) << text;
      EXPECT_NE(text.find(c.Fault), String::npos) << text;
    }
    // A failed open must leave nothing half done: the table is closed and has no fields.
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(t.FieldCount(), 0);
  }
  TTable t(nullptr);
  t.SetDatabaseName("NoSuchDatabase");
  t.SetTableName("x.dbf");
  EXPECT_THROW(t.Open(), EDBEngineError);
}

TEST(Table, DamageFoundWhileBrowsingStopsWritesToTheFile) {
  TTempDir dir;
  MakeTable(dir / "t.dbf");
  std::string memo = ReadBytes(dir / "t.dbt");
  // Leaves only 4 bytes after the first 512-byte block.
  memo.resize(516);  // the note's block is cut short
  WriteBytes(dir / "t.dbt", memo);
  std::string table = ReadBytes(dir / "t.dbf");
  TTable t(nullptr);
  t.SetDatabaseName(dir.Path().string());
  t.SetTableName("t.dbf");
  t.Open();
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "one");
  // Opening succeeded and NAME could be read, because the damage shows only when the memo itself
  // is fetched.
  EXPECT_THROW(t.FieldByName("NOTE")->AsString(), EDBEngineError);
  EXPECT_THROW(t.Edit(), EDBEngineError);  // the record's memo cannot be read
  // Starting a record is still allowed; the refusal comes at Post, even though this record has no
  // memo of its own.
  t.Append();
  t.FieldByName("NAME")->SetAsString("two");
  EXPECT_THROW(t.Post(), EDBEngineError);  // nor is a new record written to the damaged table
  t.Cancel();
  // Both files must match byte for byte, so the refused Post may not have touched the record count
  // in the header either.
  EXPECT_EQ(ReadBytes(dir / "t.dbf"), table);
  EXPECT_EQ(ReadBytes(dir / "t.dbt"), memo);
}
