// Named file mappings and events: creation, opening, contents, lifetime across processes
// (also when holders crash), auto-reset semantics and safe names.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "TestSupport.h"

using namespace wintest;

namespace {

bool HasObjectFile(const std::string& escaped) {
  auto e = StationEntries("o");
  return std::find(e.begin(), e.end(), escaped) != e.end();
}

}  // namespace

TEST(Mappings, NewReadsZerosSecondCreateOpensTheSameObject) {
  HANDLE a = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 131072, "M123");
  ASSERT_TRUE(a);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  auto* p = static_cast<unsigned char*>(MapViewOfFile(a, FILE_MAP_WRITE, 0, 0, 131072));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(std::all_of(p, p + 131072, [](unsigned char c) { return c == 0; }));
  p[0] = 0x11;
  p[131071] = 0x22;

  HANDLE b = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 131072, "M123");
  ASSERT_TRUE(b);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_NE(a, b);
  auto* q = static_cast<unsigned char*>(MapViewOfFile(b, FILE_MAP_WRITE, 0, 0, 131072));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q[0], 0x11);
  EXPECT_EQ(q[131071], 0x22);
  // A view larger than the object fails and says why.
  SetLastError(0);
  EXPECT_EQ(MapViewOfFile(b, FILE_MAP_WRITE, 0, 0, 131073), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE c = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 262144, "M123");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(MapViewOfFile(c, FILE_MAP_WRITE, 0, 0, 262144), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(c);

  // The object lives while a view does, after every handle is closed.
  CloseHandle(a);
  CloseHandle(b);
  EXPECT_TRUE(HasObjectFile("M123"));
  HANDLE d = OpenFileMappingA(FILE_MAP_WRITE, FALSE, "M123");
  ASSERT_TRUE(d);
  CloseHandle(d);
  UnmapViewOfFile(p);
  UnmapViewOfFile(q);
  EXPECT_FALSE(HasObjectFile("M123"));
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_WRITE, FALSE, "M123"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Mappings, BadRequestsFailWithTheirCodes) {
  struct {
    DWORD Protect, Size;
    LPCSTR Name;
    DWORD Error;
  } cases[] = {
      {PAGE_READWRITE, 0, "Mzero", ERROR_INVALID_PARAMETER},
      {0x40, 16, "Mexec", ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, c.Protect, 0, c.Size, c.Name), 0u);
    EXPECT_EQ(GetLastError(), c.Error);
  }
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_WRITE, FALSE, "NoSuchObject"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, "SharedName");
  ASSERT_TRUE(e);
  EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, "SharedName"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);  // the name is an event's
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_WRITE, FALSE, "SharedName"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 4096, "ReadOnly");
  ASSERT_TRUE(m);
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, 1, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MAPPED_ALIGNMENT);
  CloseHandle(m);
  CloseHandle(e);
}

TEST(Names, ObjectNamesNeverReachOutsideTheStation) {
  const char* names[] = {"../../escape", "a/b", ".", "..", "x\\y", "..%2F", "with space", "\n"};
  std::vector<HANDLE> hs;
  for (const char* n : names) {
    HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, n);
    ASSERT_TRUE(h) << n;
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << n;  // each its own object
    hs.push_back(h);
  }
  auto entries = StationEntries("o");
  for (const auto& e : entries) {
    EXPECT_EQ(e.find('/'), std::string::npos);
    EXPECT_NE(e, "..");
  }
  struct stat st {};
  EXPECT_NE(stat((StationDir() + "/../escape").c_str(), &st), 0);
  EXPECT_NE(stat((StationDir() + "/escape").c_str(), &st), 0);
  for (HANDLE h : hs) CloseHandle(h);
  std::string longName(300, 'n');
  EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, longName.c_str()), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}

TEST(Lifetime, ObjectLivesWhileAnyProcessHoldsItAlsoAfterACrash) {
  {
    // The creator crashes; we still hold it and see its contents; our close removes it.
    TChild c({"mapping", "Mshared", "7"});
    ASSERT_EQ(c.ReadLine(), "ready 1 0");
    HANDLE h = OpenFileMappingA(FILE_MAP_WRITE, FALSE, "Mshared");
    ASSERT_TRUE(h);
    kill(c.Pid(), SIGKILL);
    c.Wait();
    auto* p = static_cast<unsigned char*>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[65535], 7);
    UnmapViewOfFile(p);
    CloseHandle(h);
    EXPECT_FALSE(HasObjectFile("Mshared"));
  }
  {
    // The only holder crashes: the object is gone for the next opener.
    TChild c({"mapping", "Mlost", "9"});
    ASSERT_EQ(c.ReadLine(), "ready 1 0");
    TChild e({"event", "Elost"});
    ASSERT_EQ(e.ReadLine(), "ready 1 0");
    kill(c.Pid(), SIGKILL);
    kill(e.Pid(), SIGKILL);
    c.Wait();
    e.Wait();
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_WRITE, FALSE, "Mlost"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "Elost"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(HasObjectFile("Mlost"));
    // Creating afresh gives a new, zeroed object.
    HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, "Mlost");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    auto* p = static_cast<unsigned char*>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0);
    UnmapViewOfFile(p);
    CloseHandle(h);
  }
  {
    // A regular close by the creator while another process holds it.
    TChild c({"mapping", "Mhanded", "3"});
    ASSERT_EQ(c.ReadLine(), "ready 1 0");
    TChild o({"open", "mapping", "Mhanded"});
    EXPECT_EQ(o.ReadLine(), "1 0 3");
    c.WriteLine("close");
    EXPECT_EQ(c.ReadLine(), "closed");
    c.Wait();
    o.Wait();  // the opener answers before it closes its own handle
    EXPECT_FALSE(HasObjectFile("Mhanded"));
  }
}

TEST(Lifetime, RacingMakersOpenersAndClosersAgreeOnOneObject) {
  // Processes making, opening and closing one name as fast as they can: whoever holds the
  // object and opens the name again must get that same object, never one a closer had
  // already removed, nor a second one made beside it.
  std::vector<std::unique_ptr<TChild>> racers;
  for (int i = 0; i < 4; ++i)
    racers.push_back(
        std::make_unique<TChild>(std::vector<std::string>{"race", "Mrace", std::to_string(i), "10000"}));
  for (auto& r : racers) EXPECT_EQ(r->ReadLine(60000), "wrong 0");
  EXPECT_FALSE(HasObjectFile("Mrace"));
}

TEST(Lifetime, TheSweepLeavesHalfMadeFilesOfLiveMakersAlone) {
  // A window or queue file is unlocked for a moment while its maker builds it; a process
  // opening the station meanwhile must not take it away. One whose maker died goes.
  ASSERT_NE(RegisterWindowMessageA("WinTestSweep"), 0u);  // the station and its folders exist
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  waitpid(dead, nullptr, 0);
  auto plant = [](const std::string& sub, pid_t pid) {
    std::string name = ".new-" + std::to_string(pid) + "-x";
    FILE* f = std::fopen((StationDir() + "/" + sub + "/" + name).c_str(), "w");
    EXPECT_NE(f, nullptr);
    if (f) std::fclose(f);
    return StationDir() + "/" + sub + "/" + name;
  };
  std::vector<std::pair<std::string, bool>> files;  // path, expected to stay
  for (const char* sub : {"w", "q"}) {
    files.emplace_back(plant(sub, getpid()), true);
    files.emplace_back(plant(sub, dead), false);
  }
  TChild c({"register", "WinTestSweep"});
  EXPECT_NE(c.ReadLine(), "");
  c.Wait();
  for (const auto& [path, stays] : files) {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st) == 0, stays) << path;
    unlink(path.c_str());
  }
}

TEST(Events, AutoResetKeepsOneSignalAndAWaitConsumesIt) {
  HANDLE e = CreateEventA(nullptr, FALSE, TRUE, "C77");
  ASSERT_TRUE(e);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // A second create opens the existing event in its current (signalled) state.
  HANDLE f = CreateEventA(nullptr, FALSE, FALSE, "C77");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitForSingleObject(f, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  SetEvent(e);
  SetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(f, 0), WAIT_TIMEOUT);
  DWORD t0 = GetTickCount();
  EXPECT_EQ(WaitForSingleObject(e, 50), WAIT_TIMEOUT);
  EXPECT_GE(GetTickCount() - t0, 45u);
  SetEvent(e);
  ResetEvent(f);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, "Manual"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "S404"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  CloseHandle(e);
  CloseHandle(f);
  EXPECT_FALSE(HasObjectFile("C77"));
}

TEST(Events, EveryOneOfManyMessageWaitsOnOneEventGetsASignal) {
  // Many threads wait on one event together with their queues: each signal ends exactly
  // one wait, and in the end every waiter has had one.
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, "Emany");
  ASSERT_TRUE(e);
  constexpr int kWaiters = 30;
  std::atomic<int> signalled{0}, waiting{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < kWaiters; ++i)
    waiters.emplace_back([&] {
      ++waiting;
      if (MsgWaitForMultipleObjects(1, &e, FALSE, 20000, QS_ALLINPUT) == WAIT_OBJECT_0) ++signalled;
    });
  while (waiting < kWaiters) Sleep(1);
  Sleep(50);  // all asleep
  DWORD t0 = GetTickCount();
  for (int done = 0; done < kWaiters && GetTickCount() - t0 < 10000; done = signalled) {
    SetEvent(e);
    while (signalled == done && GetTickCount() - t0 < 10000) Sleep(1);
  }
  for (auto& t : waiters) t.join();
  EXPECT_EQ(signalled, kWaiters);
  EXPECT_LT(GetTickCount() - t0, 10000u);
  CloseHandle(e);
}

TEST(Events, SignalCrossesProcessesAndEndsAMessageWait) {
  TChild c({"event", "Sx"});
  ASSERT_EQ(c.ReadLine(), "ready 1 0");
  HANDLE e = OpenEventA(EVENT_ALL_ACCESS, FALSE, "Sx");
  ASSERT_TRUE(e);
  c.WriteLine("wait");
  Sleep(50);
  ASSERT_TRUE(SetEvent(e));
  EXPECT_EQ(c.ReadLine(), "waited 0");
  // The other way: its signal ends our MsgWaitForMultipleObjects early.
  DWORD t0 = GetTickCount();
  c.WriteLine("set");
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0);
  EXPECT_LT(GetTickCount() - t0, 2000u);
  EXPECT_EQ(c.ReadLine(), "done");
  CloseHandle(e);
}
