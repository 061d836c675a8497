// The real program as a process: start-up on good and bad databases, its command line and
// its scripts.
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>

#include "DemoFixture.h"
#include "bde/DBTables.h"
#include "support/PngRead.h"

namespace fs = std::filesystem;

namespace {

// True when every pixel of the inspector's part of the snapshot (below the bar, inside its
// frame) has one colour: no row is painted there.
bool InspectorEmpty(const vcl::Surface& Shot) {
  if (Shot.Empty()) return false;
  for (int y = 50; y < Shot.Height() - 4; ++y)
    for (int x = 5; x < Shot.Width() - 4; ++x)
      if (Shot.At(x, y) != Shot.At(5, 50)) return false;
  return true;
}

struct TStartCase {
  const char* Name;
  std::function<void(TSampleCopy&)> Prepare;
  int Status;
  const char* InError;    // a text the error output holds; "" for none at all
  bool Png;               // the snapshot is written
  bool EmptyInspector;    // and its inspector shows no rows (else it shows some)
  const char* Untouched;  // a file that must keep its bytes
};

TEST(Program, StartUpOnGoodAndBadDatabases) {
  const TStartCase Cases[] = {
      {"the sample database", [](TSampleCopy&) {}, 0, "", true, false, "animals.dbf"},
      {"a missing table",
       [](TSampleCopy& S) {
         fs::remove(S.File("animals.dbf"));
         fs::remove(S.File("animals.dbt"));
       },
       0, "animals.dbf", true, true, ""},
      {"a damaged table", [](TSampleCopy& S) { fs::resize_file(S.File("animals.dbf"), 20); }, 0, "animals.dbf",
       true, true, "animals.dbf"},
      {"a table that is no dBASE file",
       [](TSampleCopy& S) { WriteBytes(S.File("animals.dbf"), std::string(600, '\x7f')); }, 0, "animals.dbf", true,
       true, "animals.dbf"},
      {"a damaged memo file",
       [](TSampleCopy& S) { WriteBytes(S.File("animals.dbt"), ReadBytes(S.File("animals.dbt")).substr(0, 700)); },
       0, "animals.dbt", true, false, "animals.dbt"},
      {"pictures that cannot be decoded", WriteUndecodablePictures, 0, "", true, false, "animals.dbf"},
      {"an alias whose directory is gone", [](TSampleCopy& S) { S.SetAliasDirectory(S.Temp("gone")); }, 1, "gone",
       false, false, "animals.dbf"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSampleCopy Sample;
    C.Prepare(Sample);
    const std::string Before = *C.Untouched ? ReadBytes(Sample.File(C.Untouched)) : "";
    const fs::path Shot = Sample.Temp("shot.png");
    const TProgramRun Run = RunDemo({"--snapshot", Shot.string()}, Sample.Aliases());
    EXPECT_EQ(Run.Status, C.Status) << Run.Err;
    if (*C.InError) {
      EXPECT_NE(Run.Err.find(C.InError), std::string::npos) << Run.Err;
    } else {
      EXPECT_EQ(Run.Err, "");
    }
    EXPECT_EQ(fs::exists(Shot), C.Png);
    if (C.Png) {
      // The main form's client area at its stored size.
      const vcl::Surface Pixels = ReadPngFile(Shot.string());
      EXPECT_EQ(Pixels.Width(), 775);
      EXPECT_EQ(Pixels.Height(), 513);
      EXPECT_EQ(InspectorEmpty(Pixels), C.EmptyInspector);
    }
    if (*C.Untouched) {
      EXPECT_EQ(ReadBytes(Sample.File(C.Untouched)), Before);
    }
  }
}

TEST(Program, CommandLineAndScriptMistakesEndWithAMessage) {
  TSampleCopy Sample;
  WriteBytes(Sample.Temp("bad.txt"), "wait 10\nclik XelRowscope1 1 1\n");
  WriteBytes(Sample.Temp("nosuch.txt"), "click NoSuchControl 1 1\n");
  WriteBytes(Sample.Temp("nokey.txt"), "key Return Hyper+Q\n");
  WriteBytes(Sample.Temp("notable.txt"), "choose-table nosuch.dbf\n");
  const struct {
    std::vector<std::string> Args;
    std::map<std::string, std::string> Env;
    int Status;
    std::string InError;
  } Cases[] = {
      {{"--bogus"}, {}, 2, "usage: rowscdemo"},
      {{"--snapshot"}, {}, 2, "usage: rowscdemo"},
      {{"--snapshot", "/nonexistent-dir/shot.png"},
       {},
       2,
       "rowscdemo: --snapshot: Cannot write /nonexistent-dir/shot.png"},
      {{"--script", Sample.Temp("none.txt").string()}, {}, 2, "cannot read the script"},
      {{"--script", Sample.Temp("bad.txt").string()}, {}, 2, "bad.txt:2: unknown command 'clik'"},
      {{"--script", Sample.Temp("nokey.txt").string()}, {}, 2, "nokey.txt:1: unknown key 'Hyper+Q'"},
      {{"--script", Sample.Temp("nosuch.txt").string()},
       {},
       2,
       "nosuch.txt:1: the main form has no control 'NoSuchControl'"},
      {{"--script", Sample.Temp("notable.txt").string()},
       {},
       2,
       "notable.txt:1: the table chooser lists no 'nosuch.dbf'"},
      {{}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, 1, "no display"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.InError);
    const TProgramRun Run = RunDemo(C.Args, Sample.Aliases(), C.Env);
    EXPECT_EQ(Run.Status, C.Status) << Run.Err;
    EXPECT_NE(Run.Err.find(C.InError), std::string::npos) << Run.Err;
    EXPECT_EQ(std::count(Run.Err.begin(), Run.Err.end(), '\n'), C.Args.size() == 1 ? 3 : 1) << Run.Err;
  }
}

// A session as a user has it: another table, a few moves, the chooser open in a snapshot,
// the window closed.
TEST(Program, ScriptDrivesTheProgramAndSnapshotsWhatIsOpen) {
  TSampleCopy Sample;
  const fs::path Closed = Sample.Temp("closed.png"), Open = Sample.Temp("open.png");
  WriteBytes(Sample.Temp("session.txt"),
             "choose-table stations.dbf\n"
             "click DBNavigator1 60 12   # next\n"
             "key Tab Shift+Tab\n"
             "snapshot " +
                 Closed.string() +
                 "\n"
                 "click ComboBox1 10 10\n"
                 "snapshot " +
                 Open.string() +
                 "\n"
                 "key Escape\n"
                 "move XelRowscope1 10 10\n"
                 "clock\n"
                 "close\n"
                 "wait 5000  # not reached: closing the main form ends the program\n");
  const TProgramRun Run = RunDemo({"--script", Sample.Temp("session.txt").string()}, Sample.Aliases());
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Err, "");
  EXPECT_GT(std::atoll(Run.Out.c_str()), 0) << Run.Out;  // the clock, in nanoseconds
  const vcl::Surface Before = ReadPngFile(Closed.string()), After = ReadPngFile(Open.string());
  ASSERT_EQ(Before.Width(), 775);
  ASSERT_EQ(Before.Height(), 513);
  ASSERT_EQ(After.Width(), 775);
  // The open list covers the four rows below the chooser and nothing else changed.
  int Changed = 0, Outside = 0;
  for (int y = 0; y < Before.Height(); ++y)
    for (int x = 0; x < Before.Width(); ++x)
      if (Before.At(x, y) != After.At(x, y)) {
        ++Changed;
        if (x < 70 || x > 230 || y > 100) ++Outside;
      }
  EXPECT_GT(Changed, 1000);
  EXPECT_EQ(Outside, 0);
}

// What /usr/bin/python3 with dbfread reads in a field of each record of a table.
std::vector<std::string> ReadByDbfread(const fs::path& Table, const std::string& Field) {
  const std::string Command =
      "/usr/bin/python3 -c \"import dbfread, sys\n"
      "for r in dbfread.DBF(sys.argv[1]): print(r[sys.argv[2]])\" '" +
      Table.string() + "' " + Field;
  std::vector<std::string> Values;
  FILE* Pipe = popen(Command.c_str(), "r");
  if (!Pipe) return Values;
  char Line[512];
  while (fgets(Line, sizeof Line, Pipe)) Values.emplace_back(std::string(Line).substr(0, std::strlen(Line) - 1));
  pclose(Pipe);
  return Values;
}

// An edit typed into the inspector and posted with the navigator is in the file once the
// program has ended: the engine and an independent reader both read it back.
TEST(Program, PostedEditIsInTheFileAfterTheProgramEnded) {
  TSampleCopy Sample;
  // The AREA row's value cell (rows are 22 pixels tall, values right of the labels) and the
  // navigator's post button (the eighth of ten, 24 pixels each).
  WriteBytes(Sample.Temp("edit.txt"),
             "click XelRowscope1 300 77\n"
             "click XelRowscope1 300 77\n"
             "key End Backspace Backspace Backspace Backspace Backspace\n"
             "text \"rides\"\n"
             "click DBNavigator1 180 12\n");
  const TProgramRun Run = RunDemo({"--script", Sample.Temp("edit.txt").string()}, Sample.Aliases());
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Err, "");

  TTable Table(nullptr);
  Table.SetDatabaseName(Sample.Dir().string());
  Table.SetTableName("animals.dbf");
  Table.Open();
  EXPECT_EQ(Table.FieldByName("AREA")->AsString(), "Woodland rides");
  Table.Next();
  EXPECT_EQ(Table.FieldByName("AREA")->AsString(), "Farm barns");
  Table.Close();
  const std::vector<std::string> Areas = ReadByDbfread(Sample.File("animals.dbf"), "AREA");
  ASSERT_EQ(Areas.size(), 8u);
  EXPECT_EQ(Areas[0], "Woodland rides");
  EXPECT_EQ(Areas[7], "Antarctic coasts");
}

// The units of the linked libraries initialise in dependency order, the drawing layer's and
// the framework's first and the pack's with its transport last, and finalise in the reverse
// order, as the loader reports it.
TEST(Program, LinkedUnitsInitialiseInDependencyOrderAndFinaliseInReverse) {
  TSampleCopy Sample;
  const TProgramRun Run =
      RunDemo({"--snapshot", Sample.Temp("shot.png").string()}, Sample.Aliases(), {{"LD_DEBUG", "files"}});
  EXPECT_EQ(Run.Status, 0);
  std::vector<std::string> Inits, Finis;
  std::istringstream In(Run.Err);
  for (std::string Line; std::getline(In, Line);) {
    for (const auto& [Tag, List] : {std::pair{"calling init: ", &Inits}, std::pair{"calling fini: ", &Finis}}) {
      const auto At = Line.find(Tag);
      if (At == std::string::npos) continue;
      const std::string Name = fs::path(Line.substr(At + std::strlen(Tag))).filename().string();
      if (Name.rfind("libplatform_", 0) == 0 || Name.rfind("libtransport", 0) == 0)
        List->push_back(Name.substr(0, Name.find(".so")));
    }
  }
  const std::vector<std::string> Order = {"libplatform_gfx", "libplatform_win", "libplatform_vcl",
                                          "libplatform_db",  "libplatform_bde", "libplatform_pack",
                                          "libtransport"};
  EXPECT_EQ(Inits, Order);
  EXPECT_EQ(Finis, std::vector<std::string>(Order.rbegin(), Order.rend()));
}

}  // namespace
