// A writer process killed with SIGKILL at an arbitrary moment loses at most the record it
// was posting: every post it reported as done is on disk, the header counts only whole
// records and every memo pointer leads to a readable block. A Create that fails part way
// leaves nothing or a whole table.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>

#include "bde/DbfTable.h"
#include "support/TempDir.h"

using dbf::Table;
using dbf::Value;

namespace {

std::string MemoFor(int64_t i) {
  std::string s(size_t(1 + (i * 397) % 3000), '\0');
  for (size_t k = 0; k < s.size(); ++k) s[k] = char((i + int64_t(k)) % 251);
  return s;
}

void Fill(Table& t, Table::Record& r, int64_t i) {
  t.SetValue(r, 0, std::string("rec") + std::to_string(i));
  t.SetValue(r, 1, i);
  t.SetValue(r, 2, MemoFor(i));
}

void ExpectRecord(Table& t, uint32_t at, int64_t i) {
  const uint8_t* rec = t.ReadRecord(at);
  EXPECT_EQ(t.GetValue(rec, 0, at), Value(std::string("rec") + std::to_string(i))) << at;
  EXPECT_EQ(t.GetValue(rec, 1, at), Value(i)) << at;
  EXPECT_EQ(t.GetValue(rec, 2, at), Value(MemoFor(i))) << at;
}

enum class Mode { Append, Update };

// Runs a child that posts forever, reporting each finished post through a pipe, kills it
// after `posts` reports plus a random delay, and returns the last number it reported.
int64_t RunAndKill(const std::filesystem::path& path, Mode mode, int posts, unsigned delayUs) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    try {
      auto t = Table::Open(path, true);
      for (int64_t i = int64_t(t->RecordCount());; ++i) {
        if (mode == Mode::Append) {
          auto r = t->NewRecord();
          Fill(*t, r, i);
          t->Append(r);
        } else {
          auto r = t->LoadRecord(0);
          Fill(*t, r, i);
          t->Update(0, r);
        }
        if (write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
      }
    } catch (...) {
      _exit(2);
    }
  }
  close(fds[1]);
  int64_t last = -1, got;
  int seen = 0;
  while (seen < posts && read(fds[0], &got, sizeof got) == sizeof got) {
    last = got;
    ++seen;
  }
  usleep(delayUs);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  while (read(fds[0], &got, sizeof got) == sizeof got) last = got;
  close(fds[0]);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own with " << status;
  return last;
}

}  // namespace

TEST(DbfCrash, KilledAppenderLosesAtMostThePostInFlight) {
  TTempDir dir;
  auto path = dir / "crash.dbf";
  Table::Create(path, {{"NAME", 'C', 12}, {"NUM", 'N', 9}, {"BLOB", 'B'}});
  std::mt19937 rng(7);
  for (int round = 0; round < 30; ++round) {
    int64_t reported = RunAndKill(path, Mode::Append, 3 + int(rng() % 20), rng() % 3000);
    auto t = Table::Open(path, true);
    ASSERT_GE(int64_t(t->RecordCount()), reported + 1) << "a reported post is missing";
    ASSERT_LE(int64_t(t->RecordCount()), reported + 2) << "more records than were posted";
    for (uint32_t i = 0; i < t->RecordCount(); ++i) ExpectRecord(*t, i, i);
    // The table takes new records after the crash.
    auto r = t->NewRecord();
    Fill(*t, r, t->RecordCount());
    t->Append(r);
    ExpectRecord(*t, t->RecordCount() - 1, t->RecordCount() - 1);
  }
}

TEST(DbfCrash, KilledEditorLeavesTheOldOrTheNewRecord) {
  TTempDir dir;
  auto path = dir / "crash.dbf";
  Table::Create(path, {{"NAME", 'C', 12}, {"NUM", 'N', 9}, {"NOTE", 'B'}});
  {
    auto t = Table::Open(path, true);
    auto r = t->NewRecord();
    Fill(*t, r, 0);
    t->Append(r);
  }
  std::mt19937 rng(11);
  for (int round = 0; round < 10; ++round) {
    int64_t reported = RunAndKill(path, Mode::Update, 3 + int(rng() % 20), rng() % 3000);
    auto t = Table::Open(path, false);
    ASSERT_EQ(t->RecordCount(), 1u);
    const uint8_t* rec = t->ReadRecord(0);
    Value num = t->GetValue(rec, 1, 0);
    ASSERT_TRUE(num == Value(reported) || num == Value(reported + 1))
        << "record holds neither the old nor the new post";
    ExpectRecord(*t, 0, std::get<int64_t>(num));
  }
}

namespace {

// Every file of a directory with its bytes, hidden ones included.
std::map<std::string, std::string> Listing(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (auto& e : std::filesystem::directory_iterator(dir))
    files[e.path().filename().string()] = ReadBytes(e.path());
  return files;
}

// Runs Create in a child whose files may not grow past `limit` bytes (a full disk, or a
// kill, part way); returns its exit code: 0 created, 1 dbf::Error, 2 anything else.
int CreateInChild(const std::filesystem::path& path, const std::vector<dbf::NewField>& fields, rlim_t limit) {
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{limit, limit};
    setrlimit(RLIMIT_FSIZE, &lim);
    try {
      Table::Create(path, fields);
    } catch (const dbf::Error&) {
      _exit(1);
    } catch (...) {
      _exit(2);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<dbf::NewField> ManyFields(bool memo) {
  std::vector<dbf::NewField> f;
  for (int i = 0; i < 20; ++i) f.push_back({"F" + std::to_string(i), 'C', 5});
  if (memo) f.push_back({"NOTE", 'M'});
  return f;
}

struct CreateCase {
  const char* Name;
  std::vector<dbf::NewField> Fields;
  rlim_t Limit;
  const char* MemoInTheWay;  // "", "empty" or "used": a t.dbt without table beforehand
  int Exit;                  // CreateInChild's result
};

}  // namespace

TEST(DbfCrash, CreateLeavesNothingOrAWholeTable) {
  const std::vector<dbf::NewField> memoFields = {{"NAME", 'C', 8}, {"NOTE", 'M'}};
  const CreateCase cases[] = {
      {"MemoWriteFails", memoFields, 100, "", 1},
      {"TableWriteFails", ManyFields(false), 600, "", 1},
      {"TableWriteFailsAfterTheMemo", ManyFields(true), 600, "", 1},
      {"EmptyMemoLeftBehind", memoFields, RLIM_INFINITY, "empty", 0},
      {"MemoWithDataInTheWay", memoFields, RLIM_INFINITY, "used", 1},
  };
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    auto path = dir / "t.dbf", memo = dir / "t.dbt";
    if (*c.MemoInTheWay) {
      Table::Create(dir / "other.dbf", memoFields);
      if (std::string(c.MemoInTheWay) == "used") {
        auto t = Table::Open(dir / "other.dbf", true);
        auto r = t->NewRecord();
        t->SetValue(r, 1, std::string("in use"));
        t->Append(r);
      }
      std::filesystem::rename(dir / "other.dbt", memo);
      std::filesystem::remove(dir / "other.dbf");
    }
    const auto before = Listing(dir.Path());
    ASSERT_EQ(CreateInChild(path, c.Fields, c.Limit), c.Exit);
    if (c.Exit == 0) {
      auto t = Table::Open(path, true);
      auto r = t->NewRecord();
      t->SetValue(r, 1, std::string("first memo"));
      t->Append(r);
      EXPECT_EQ(t->GetValue(t->ReadRecord(0), 1, 0), Value(std::string("first memo")));
      continue;
    }
    EXPECT_EQ(Listing(dir.Path()), before) << "a failed Create left files behind or changed one";
    if (*c.MemoInTheWay) {
      try {
        Table::Create(path, c.Fields);
        ADD_FAILURE() << "replaced a memo file that holds data";
      } catch (const dbf::Error& e) {
        EXPECT_EQ(e.File(), memo.string()) << e.what();
      }
    } else {
      Table::Create(path, c.Fields);  // nothing left in the way
      EXPECT_EQ(Table::Open(path, false)->Fields().size(), c.Fields.size());
    }
  }
}

// A writer killed between writing a record and counting it leaves the record before the end
// marker. The next open for writing takes back exactly what our Append can have left, so
// every reader sees what the header says; a tail of anything else stays as it is.
TEST(DbfCrash, RecordsInFlightAreTakenBackOnTheNextOpenForWriting) {
  TTempDir dir;
  auto path = dir / "t.dbf";
  Table::Create(path, {{"NAME", 'C', 12}, {"NUM", 'N', 9}});
  {
    auto t = Table::Open(path, true);
    for (int64_t i = 0; i < 3; ++i) {
      auto r = t->NewRecord();
      t->SetValue(r, 0, std::string("rec") + std::to_string(i));
      t->SetValue(r, 1, i);
      t->Append(r);
    }
  }
  const std::string clean = ReadBytes(path);
  const std::string counted = clean.substr(0, clean.size() - 1);    // without the end marker
  const std::string rec = clean.substr(clean.size() - 1 - 22, 22);  // the last record
  const struct {
    const char* Name;
    std::string Tail;
    bool TakenBack;
  } cases[] = {
      {"WholeRecordAndMarker", rec + "\x1A", true},
      {"WholeRecord", rec, true},
      {"CutRecord", rec.substr(0, 5), true},
      {"TwoRecordsAndMarker", rec + rec + "\x1A", true},
      {"OnlyTheMarker", "\x1A", false},
      {"BytesAfterTheMarker", "\x1A trailing", false},
      {"DeletedRecord", "*" + rec.substr(1) + "\x1A", false},
      {"MarkerInsideTheTail", rec + "\x1A" + rec, false},
      {"ForeignBytes", "XYZ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string left = counted + c.Tail;
    WriteBytes(path, left);
    EXPECT_EQ(Table::Open(path, false)->RecordCount(), 3u);
    EXPECT_EQ(ReadBytes(path), left) << "opening for reading changed the file";
    EXPECT_EQ(Table::Open(path, true)->RecordCount(), 3u);
    EXPECT_EQ(ReadBytes(path), c.TakenBack ? clean : left);
  }
}
