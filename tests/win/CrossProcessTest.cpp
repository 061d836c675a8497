// Messages between processes of one station: registered numbers, posting in order,
// broadcasts, sent messages with their rules, and windows of killed processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>

#include "TestSupport.h"

using namespace wintest;

namespace {

constexpr UINT kOrder = WM_USER + 1;
constexpr UINT kSlow = WM_USER + 3;
constexpr UINT kNested = WM_USER + 4;
constexpr UINT kNestedBack = WM_USER + 5;

HWND ToHwnd(const std::string& s) { return static_cast<HWND>(std::stoul(s)); }

// Starts `helper window [lazy]` and returns its top-level and child window.
std::pair<HWND, HWND> StartWindow(TChild& c) {
  auto f = Split(c.ReadLine());
  if (f.size() != 3 || f[0] != "hwnd") return {0, 0};
  return {ToHwnd(f[1]), ToHwnd(f[2])};
}

std::string Hex(HWND h) {
  char b[16];
  snprintf(b, sizeof b, "%08x", h);
  return b;
}

}  // namespace

TEST(CrossProcess, RegisteredNumbersAgreeBetweenProcesses) {
  TChild c({"register", "DBPACKSHMEM", "DbPackShMemPostMessage", "AnotherName"});
  auto f = Split(c.ReadLine());
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(std::stoul(f[0]), RegisterWindowMessageA("DbPackShMem"));
  EXPECT_EQ(std::stoul(f[1]), RegisterWindowMessageA("dbpackshmempostmessage"));
  EXPECT_EQ(std::stoul(f[2]), RegisterWindowMessageA("anothername"));
  EXPECT_NE(f[0], f[1]);
  EXPECT_NE(f[1], f[2]);
  // Processes registering the same new strings at the same moment still agree.
  std::vector<std::string> args{"register"};
  for (int i = 0; i < 40; ++i) args.push_back("WinTestRace" + std::to_string(i));
  std::vector<std::unique_ptr<TChild>> racers;
  for (int i = 0; i < 4; ++i) racers.push_back(std::make_unique<TChild>(args));
  std::string first = racers[0]->ReadLine();
  EXPECT_EQ(Split(first).size(), 40u);
  for (std::size_t i = 1; i < racers.size(); ++i) EXPECT_EQ(racers[i]->ReadLine(), first);
  EXPECT_EQ(std::to_string(RegisterWindowMessageA("WINTESTRACE39")), Split(first).back());
}

TEST(CrossProcess, PostedMessagesArriveInOrderUpToTheQueueLimit) {
  // Far more than a socket would hold, posted while the receiver does not retrieve: the
  // queue takes 10000, as the system does, and refuses the rest with 1816. What earlier
  // tests of this process left queued would count against that limit.
  MSG m;
  while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) {
  }
  HWND w = TRecorder::Create();
  TChild poster({"poster", std::to_string(w), "10050"});
  EXPECT_EQ(poster.ReadLine(20000), "posted 50");
  // Only this window's entries count: earlier tests of this process leave theirs in the log.
  std::vector<WPARAM> got;
  std::size_t seen = TRecorder::Log().size();
  auto collect = [&] {
    for (const auto& log = TRecorder::Log(); seen < log.size(); ++seen)
      if (log[seen].Hwnd == w && log[seen].Msg == kOrder) got.push_back(log[seen].WParam);
    return got.size() >= 10000;
  };
  Pump(10000, collect);
  Pump(100);  // nothing beyond the limit may follow
  collect();
  ASSERT_EQ(got.size(), 10000u);
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], i);
  DestroyWindow(w);
}

TEST(CrossProcess, PostedMessageReachesWindowOfAnotherProcessInOrder) {
  TChild c({"window"});
  auto [top, child] = StartWindow(c);
  ASSERT_TRUE(IsWindow(top));
  ASSERT_TRUE(IsWindow(child));
  for (WPARAM i = 0; i < 200; ++i) ASSERT_TRUE(PostMessageA(i % 2 ? child : top, kOrder, i, 0));
  for (WPARAM i = 0; i < 200; ++i) {
    auto f = Split(c.ReadLine());
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(ToHwnd(f[1]), i % 2 ? child : top);
    ASSERT_EQ(std::stoul(f[2]), i);
  }
}

TEST(CrossProcess, BroadcastReachesEveryTopLevelWindowAndNoChild) {
  UINT msg = RegisterWindowMessageA("WinTestBroadcast");
  HWND mine = TRecorder::Create();
  HWND myChild = TRecorder::Create(mine, 0, 0, 0, 5, 5);
  TChild a({"window"}), b({"window"});
  auto [aTop, aChild] = StartWindow(a);
  auto [bTop, bChild] = StartWindow(b);
  ASSERT_TRUE(aTop && bTop);
  ASSERT_TRUE(PostMessageA(HWND_BROADCAST, msg, 42, 17990));
  EXPECT_EQ(a.ReadLine(), "got " + std::to_string(aTop) + " 42");
  EXPECT_EQ(b.ReadLine(), "got " + std::to_string(bTop) + " 42");
  EXPECT_EQ(a.ReadLine(300), "");  // once, and never to the child
  EXPECT_EQ(b.ReadLine(300), "");
  Pump(100);
  EXPECT_EQ(TRecorder::Of(mine, msg).size(), 1u);
  EXPECT_TRUE(TRecorder::Of(myChild, msg).empty());
  (void)aChild;
  (void)bChild;
  DestroyWindow(mine);
}

TEST(CrossProcess, SentMessageIsAnsweredAndWaitsForTheReceiverToRetrieve) {
  UINT ping = RegisterWindowMessageA("WinTestPing");
  {
    TChild c({"window"});
    auto [top, child] = StartWindow(c);
    DWORD_PTR r = 0;
    ASSERT_TRUE(SendMessageTimeoutA(top, ping, 20, 0, SMTO_BLOCK, 3000, &r));
    EXPECT_EQ(r, 41u);
    EXPECT_EQ(SendMessageA(child, ping, 5, 0), 11);
  }
  // The receiver sleeps 400 ms before its first retrieval: the answer waits for it.
  TChild lazy({"window", "400"});
  auto [top, child] = StartWindow(lazy);
  DWORD_PTR r = 0;
  DWORD t0 = GetTickCount();
  ASSERT_TRUE(SendMessageTimeoutA(top, ping, 1, 0, SMTO_NORMAL, 5000, &r));
  EXPECT_GE(GetTickCount() - t0, 300u);
  EXPECT_EQ(lazy.ReadLine(0), "pumping");
  EXPECT_EQ(r, 3u);
  // A handler slower than the time-out: the call fails with 1460 at its time-out.
  t0 = GetTickCount();
  SetLastError(0);
  EXPECT_FALSE(SendMessageTimeoutA(top, kSlow, 0, 3000, SMTO_NORMAL, 100, &r));
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  DWORD el = GetTickCount() - t0;
  EXPECT_GE(el, 95u);
  EXPECT_LT(el, 2000u);
  (void)child;
}

namespace {
int gNestedHandled = 0;
LRESULT NestedProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kNestedBack) {
    ++gNestedHandled;
    return 5;
  }
  return DefWindowProcA(h, msg, wp, lp);
}
}  // namespace

TEST(CrossProcess, SenderWithSmtoBlockHandlesNoSentMessageMeanwhile) {
  WNDCLASSA wc;
  wc.lpfnWndProc = NestedProc;
  wc.lpszClassName = "NestedTarget";
  RegisterClassA(&wc);
  HWND mine = CreateWindowExA(0, "NestedTarget", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
  TChild c({"window"});
  auto [top, child] = StartWindow(c);
  // The receiver sends back to us before it answers. Without SMTO_BLOCK we handle that
  // inside our wait, and the answer comes.
  DWORD_PTR r = 0;
  ASSERT_TRUE(SendMessageTimeoutA(top, kNested, mine, 0, SMTO_NORMAL, 3000, &r));
  EXPECT_EQ(r, 105u);
  EXPECT_EQ(gNestedHandled, 1);
  // With SMTO_BLOCK we do not, so both sides wait and ours times out untouched.
  EXPECT_FALSE(SendMessageTimeoutA(top, kNested, mine, 0, SMTO_BLOCK, 400, &r));
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_EQ(gNestedHandled, 1);
  // Our next retrieval delivers it.
  Pump(1000, [] { return gNestedHandled == 2; });
  EXPECT_EQ(gNestedHandled, 2);
  (void)child;
  DestroyWindow(mine);
}

TEST(CrossProcess, AbortIfHungFailsAtOnceForAReceiverThatStoppedRetrieving) {
  TChild c({"hung"});
  auto f = Split(c.ReadLine());
  ASSERT_EQ(f.size(), 2u);
  HWND h = ToHwnd(f[1]);
  UINT ping = RegisterWindowMessageA("WinTestPing");
  DWORD_PTR r = 0;
  // Not yet hung: the flag changes nothing, the time-out runs out.
  DWORD t0 = GetTickCount();
  EXPECT_FALSE(SendMessageTimeoutA(h, ping, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 300, &r));
  EXPECT_GE(GetTickCount() - t0, 295u);
  Sleep(5300);
  t0 = GetTickCount();
  SetLastError(0);
  EXPECT_FALSE(SendMessageTimeoutA(h, ping, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 3000, &r));
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_LT(GetTickCount() - t0, 1000u);  // at once, not after the 3000 ms
  // A receiver that waits in its message loop is not hung, however long it has waited.
  TChild idle({"window"});
  auto [top, child] = StartWindow(idle);
  Sleep(5300);
  EXPECT_TRUE(SendMessageTimeoutA(top, ping, 3, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 3000, &r));
  EXPECT_EQ(r, 7u);
  (void)child;
}

TEST(CrossProcess, WindowOfKilledProcessStopsExistingAndLeavesNothingBehind) {
  TChild c({"window"});
  auto [top, child] = StartWindow(c);
  ASSERT_TRUE(IsWindow(top));
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(top, &pid), 0u);
  EXPECT_EQ(pid, static_cast<DWORD>(c.Pid()));
  std::string qidPrefix = std::to_string(c.Pid()) + "-";
  // A post once it is dead fails at once, also to a window posted to before, which this
  // process already knows.
  ASSERT_TRUE(PostMessageA(child, kOrder, 0, 0));
  kill(c.Pid(), SIGKILL);
  c.Wait();
  SetLastError(0);
  EXPECT_FALSE(PostMessageA(child, kOrder, 1, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  DWORD t0 = GetTickCount();
  while (IsWindow(top) && GetTickCount() - t0 < 2000) Sleep(1);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  SetLastError(0);
  EXPECT_FALSE(PostMessageA(top, kOrder, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(SendMessageTimeoutA(top, kOrder, 0, 0, SMTO_NORMAL, 100, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  for (const char* sub : {"w", "t"}) {
    auto e = StationEntries(sub);
    EXPECT_EQ(std::count(e.begin(), e.end(), Hex(top)), 0) << sub;
  }
  for (const auto& q : StationEntries("q")) EXPECT_NE(q.rfind(qidPrefix, 0), 0u) << q;
}

TEST(CrossProcess, SendToAReceiverThatDiesFailsInsteadOfWaitingForever) {
  TChild c({"window"});
  auto [top, child] = StartWindow(c);
  DWORD_PTR r = 0;
  pid_t pid = c.Pid();
  // The handler sleeps; the receiver is killed while we wait without a time-out.
  std::thread killer([pid] {
    Sleep(200);
    kill(pid, SIGKILL);
  });
  DWORD t0 = GetTickCount();
  EXPECT_FALSE(SendMessageTimeoutA(top, kSlow, 0, 10000, SMTO_NORMAL, INFINITE, &r));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_LT(GetTickCount() - t0, 3000u);
  killer.join();
  (void)child;
}

TEST(CrossProcess, ForkedChildStartsWithNothingOfItsParentsButSeesItsWindows) {
  HWND mine = TRecorder::Create();
  HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Mparent");
  ASSERT_TRUE(mine && m);
  pid_t pid = fork();
  if (pid == 0) {
    // In the child: the parent's window is someone else's now; our own queue is new.
    int rc = 0;
    if (!IsWindow(mine) || GetWindowLongPtrA(mine, GWLP_USERDATA) != 0 ||
        GetLastError() != ERROR_INVALID_WINDOW_HANDLE)
      rc = 1;
    HWND child = TRecorder::Create();
    if (!child || !PostMessageA(mine, WM_USER + 9, child, 0)) rc = 2;
    HANDLE o = OpenFileMappingA(FILE_MAP_WRITE, FALSE, "Mparent");  // through the name, not the inherited handle
    if (!o) rc = 3;
    if (CloseHandle(m)) rc = 4;  // the parent's handle is not ours
    CloseHandle(o);
    MSG msg;
    DWORD t0 = GetTickCount();
    while (rc == 0 && GetTickCount() - t0 < 5000) {
      if (PeekMessageA(&msg, 0, WM_USER + 10, WM_USER + 10, PM_REMOVE)) break;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    _exit(rc);
  }
  HWND child = 0;
  Pump(5000, [&] {
    auto e = TRecorder::Of(mine, WM_USER + 9);
    if (!e.empty()) child = static_cast<HWND>(e[0].WParam);
    return child != 0;
  });
  ASSERT_TRUE(IsWindow(child));
  PostMessageA(child, WM_USER + 10, 0, 0);
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);
  // The child's end took nothing of ours with it.
  EXPECT_FALSE(IsWindow(child));
  EXPECT_TRUE(IsWindow(mine));
  EXPECT_TRUE(PostMessageA(mine, WM_USER, 0, 0));
  HANDLE again = OpenFileMappingA(FILE_MAP_WRITE, FALSE, "Mparent");
  EXPECT_TRUE(again);
  CloseHandle(again);
  CloseHandle(m);
  DestroyWindow(mine);
}
