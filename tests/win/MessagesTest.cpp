// Messages within one process: registration, queue order and filters, timers, WM_QUIT,
// waits, sending between threads, bad handles and error texts.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "TestSupport.h"

using namespace wintest;

TEST(RegisteredMessages, SameStringSameNumberWithoutRegardToCase) {
  UINT a = RegisterWindowMessageA("DbPackShMem");
  UINT b = RegisterWindowMessageA("dbpackSHMEM");
  UINT c = RegisterWindowMessageA("DbPackShMemPostMessage");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  for (UINT v : {a, c}) {
    EXPECT_GE(v, 0xC000u);
    EXPECT_LE(v, 0xFFFFu);
  }
  SetLastError(0);
  EXPECT_EQ(RegisterWindowMessageA(""), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);
}

TEST(Queue, PostedMessagesKeepTheirOrderAndFiltersSelect) {
  HWND a = TRecorder::Create();
  HWND b = TRecorder::Create();
  HWND child = TRecorder::Create(a, 0, 0, 0, 10, 10);
  ASSERT_TRUE(a && b && child);
  ASSERT_TRUE(PostMessageA(a, WM_USER + 1, 1, 0));
  ASSERT_TRUE(PostMessageA(b, WM_USER + 2, 2, 0));
  ASSERT_TRUE(PostMessageA(child, WM_USER + 3, 3, 0));
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER + 4, 4, 0));
  ASSERT_TRUE(PostMessageA(a, WM_USER + 5, 5, 0));

  struct TCase {
    HWND Filter;
    UINT Lo, Hi;
    WPARAM Expect;  // the first match's wParam, 0 for none
  } cases[] = {
      {b, 0, 0, 2},                      // one window
      {a, 0, 0, 1},                      // a window and its children
      {a, WM_USER + 3, WM_USER + 5, 3},  // number range
      {static_cast<HWND>(-1), 0, 0, 4},  // thread messages only
      {0, WM_USER + 5, WM_USER + 5, 5},  // range alone
      {b, WM_USER + 3, WM_USER + 9, 0},  // nothing matches
  };
  for (const auto& c : cases) {
    MSG m;
    BOOL got = PeekMessageA(&m, c.Filter, c.Lo, c.Hi, PM_NOREMOVE);
    EXPECT_EQ(got != 0, c.Expect != 0) << c.Expect;
    if (got) {
      EXPECT_EQ(m.wParam, c.Expect);
    }
  }
  // PM_NOREMOVE left everything: removing all gives the posting order.
  std::vector<WPARAM> order;
  MSG m;
  while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE))
    if (m.message >= WM_USER) order.push_back(m.wParam);
  EXPECT_EQ(order, (std::vector<WPARAM>{1, 2, 3, 4, 5}));
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST(Queue, QuitComesAfterPostedMessagesAndEndsGetMessage) {
  HWND w = TRecorder::Create();
  PostQuitMessage(3);
  PostMessageA(w, WM_USER, 0, 0);
  MSG m;
  ASSERT_GT(GetMessageA(&m, 0, 0, 0), 0);
  EXPECT_EQ(m.message, WM_USER);
  EXPECT_EQ(GetMessageA(&m, 0, 0, 0), 0);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  DestroyWindow(w);
}

TEST(Timers, TimerComesWhenQueueIsOtherwiseEmptyForWindowAndId) {
  HWND w = TRecorder::Create();
  HWND other = TRecorder::Create();
  ASSERT_EQ(SetTimer(w, 7, 20, nullptr), 7u);
  Sleep(40);
  PostMessageA(other, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER);  // posted first, though the timer is due
  ASSERT_TRUE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.hwnd, w);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_FALSE(PeekMessageA(&m, 0, WM_TIMER, WM_TIMER, PM_REMOVE));  // not due again yet
  // It keeps coming until killed.
  int ticks = 0;
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 150 && GetMessageA(&m, 0, 0, 0) > 0)
    if (m.message == WM_TIMER && m.hwnd == w) ++ticks;
  EXPECT_GE(ticks, 2);
  EXPECT_TRUE(KillTimer(w, 7));
  TRecorder::Clear();
  Pump(100);
  EXPECT_TRUE(TRecorder::Of(w, WM_TIMER).empty());
  EXPECT_FALSE(KillTimer(w, 7));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // A due timer that a wait already reported does not end the next wait again, and the
  // wait sleeps rather than spins.
  SetTimer(w, 8, 10, nullptr);
  Sleep(20);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT), WAIT_OBJECT_0);
  std::clock_t cpu = std::clock();
  DWORD t0 = GetTickCount();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT), WAIT_TIMEOUT);
  EXPECT_GE(GetTickCount() - t0, 95u);
  EXPECT_LT(static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC, 0.05);
  KillTimer(w, 8);
  DestroyWindow(w);
  DestroyWindow(other);
}

TEST(Waits, MsgWaitReturnsForEventMessageAndTimeOut) {
  HWND w = TRecorder::Create();
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_TRUE(e);
  MSG m;
  while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) {
  }
  DWORD t0 = GetTickCount();
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 60, QS_ALLINPUT), WAIT_TIMEOUT);
  EXPECT_GE(GetTickCount() - t0, 55u);

  SetEvent(e);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 1000, QS_ALLINPUT), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);  // the wait consumed the signal

  PostMessageA(w, WM_USER, 0, 0);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 1000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);

  // An event and input at once: the event comes first, the input is still new for the next
  // wait, a due timer as much as a message.
  PostMessageA(w, WM_USER, 0, 0);
  SetTimer(w, 9, 10, nullptr);
  Sleep(20);  // due
  for (DWORD mask : {QS_POSTMESSAGE, QS_TIMER}) {
    SetEvent(e);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 1000, mask), WAIT_OBJECT_0) << mask;
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 200, mask), WAIT_OBJECT_0 + 1) << mask;
  }
  KillTimer(w, 9);

  // An event set by another thread ends the wait early.
  std::thread t([e] {
    Sleep(30);
    SetEvent(e);
  });
  PeekMessageA(&m, 0, 0, 0, PM_REMOVE);
  t0 = GetTickCount();
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0);
  EXPECT_LT(GetTickCount() - t0, 2000u);
  t.join();

  std::vector<HANDLE> many(64, e);
  t0 = GetTickCount();
  SetLastError(0);
  EXPECT_EQ(MsgWaitForMultipleObjects(64, many.data(), FALSE, 1000, QS_ALLINPUT), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_LT(GetTickCount() - t0, 500u);
  EXPECT_NE(MsgWaitForMultipleObjects(63, many.data(), FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
  CloseHandle(e);
  DestroyWindow(w);
}

TEST(Waits, InputAWaitReportedIsNoLongerNew) {
  // A loop that waits without retrieving must sleep, not spin, until more input comes.
  HWND w = TRecorder::Create();
  MSG m;
  while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) {
  }
  PostMessageA(w, WM_USER, 1, 0);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT), WAIT_OBJECT_0);
  std::clock_t cpu = std::clock();
  DWORD t0 = GetTickCount();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT), WAIT_TIMEOUT);
  EXPECT_GE(GetTickCount() - t0, 95u);
  EXPECT_LT(static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC, 0.05);

  // WaitMessage sleeps the same way, and what it reported no longer ends a wait either.
  std::thread poster([w] {
    Sleep(50);
    PostMessageA(w, WM_USER, 2, 0);
  });
  t0 = GetTickCount();
  EXPECT_TRUE(WaitMessage());
  EXPECT_GE(GetTickCount() - t0, 40u);
  poster.join();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT), WAIT_TIMEOUT);

  // Only the kinds a wait asked for are marked: posted input stays new for a later wait.
  PostMessageA(w, WM_USER, 3, 0);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_KEY), WAIT_TIMEOUT);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_POSTMESSAGE), WAIT_OBJECT_0);

  // Nothing was lost on the way: all three wait in order.
  for (WPARAM i = 1; i <= 3; ++i) {
    ASSERT_TRUE(PeekMessageA(&m, w, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_EQ(m.wParam, i);
  }
  DestroyWindow(w);
}

namespace {

// A thread with its own window and message loop; answers WM_USER + 10 with wParam + 1.
struct TWorker {
  std::atomic<HWND> Hwnd{0};
  std::atomic<bool> Pumping{false};
  std::thread Thread;
  explicit TWorker(int lazyMs) {
    Thread = std::thread([this, lazyMs] {
      WNDCLASSA wc;
      wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_USER + 10) return static_cast<LRESULT>(wp + 1);
        return DefWindowProcA(h, msg, wp, lp);
      };
      wc.lpszClassName = "WorkerWindow";
      RegisterClassA(&wc);
      HWND h = CreateWindowExA(0, "WorkerWindow", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
      Hwnd = h;
      Sleep(static_cast<DWORD>(lazyMs));
      Pumping = true;
      MSG m;
      while (GetMessageA(&m, 0, 0, 0) > 0) DispatchMessageA(&m);
      DestroyWindow(h);
    });
    while (!Hwnd) Sleep(1);
  }
  ~TWorker() {
    PostThreadMessageA(GetWindowThreadProcessId(Hwnd, nullptr), WM_QUIT, 0, 0);
    Thread.join();
  }
};

}  // namespace

TEST(Sending, AcrossThreadsDeliveredWhenReceiverRetrievesWithAnswer) {
  // The clock starts before the worker does: its lazy sleep then lies wholly inside.
  DWORD t0 = GetTickCount();
  TWorker w(150);
  DWORD_PTR r = 0;
  ASSERT_TRUE(SendMessageTimeoutA(w.Hwnd, WM_USER + 10, 41, 0, SMTO_NORMAL, 5000, &r));
  EXPECT_EQ(r, 42u);
  EXPECT_TRUE(w.Pumping);
  EXPECT_GE(GetTickCount() - t0, 140u);
  EXPECT_EQ(SendMessageA(w.Hwnd, WM_USER + 10, 1, 0), 2);
}

TEST(Sending, TimeOutFailsWith1460) {
  TWorker w(2500);
  DWORD_PTR r = 99;
  DWORD t0 = GetTickCount();
  EXPECT_FALSE(SendMessageTimeoutA(w.Hwnd, WM_USER + 10, 1, 0, SMTO_NORMAL, 100, &r));
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_EQ(r, 0u);
  DWORD el = GetTickCount() - t0;
  EXPECT_GE(el, 95u);
  EXPECT_LT(el, 400u + 1500u);  // at its time-out, well before the receiver retrieves
}

TEST(BadInput, InvalidWindowsAndHandlesGiveTheirErrors) {
  HWND gone = TRecorder::Create();
  DestroyWindow(gone);
  for (HWND h : {static_cast<HWND>(0x12345), gone}) {
    SetLastError(0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(SendMessageA(h, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(DestroyWindow(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(SetTimer(h, 1, 10, nullptr));
  }
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(e));
  for (HANDLE h : {HANDLE{0}, e, HANDLE{0x7777}}) {
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 16), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  int x = 0;
  EXPECT_FALSE(UnmapViewOfFile(&x));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
}

TEST(Errors, FormatMessageGivesTheSystemTexts) {
  struct {
    DWORD Code;
    const char* Text;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
      {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
      {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
      {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
      {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle.\r\n"},
      {ERROR_TIMEOUT, "This operation returned because the timeout period expired.\r\n"},
      {ERROR_NOT_ENOUGH_QUOTA, "Not enough quota is available to process this command.\r\n"},
  };
  for (const auto& c : cases) {
    char buf[256];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, c.Code, 0, buf,
                             sizeof buf, nullptr);
    EXPECT_EQ(std::string(buf, n), c.Text);
  }
  char* p = nullptr;
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, 5, 0,
                           reinterpret_cast<LPSTR>(&p), 0, nullptr),
            0u);
  EXPECT_STREQ(p, "Access is denied.\r\n");
  LocalFree(p);
  char small[4];
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, small, sizeof small, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 123456, 0, small, sizeof small, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
}

TEST(BadInput, PostedMessagesCannotSmuggleAddresses) {
  HWND w = TRecorder::Create();
  // Messages whose parameters point into the sender's memory are for sending only.
  for (UINT msg : {WM_SETTEXT, WM_GETTEXT, WM_CREATE}) {
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(w, msg, 0, reinterpret_cast<LPARAM>("x")));
    EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
  }
  // A WM_TIMER whose procedure no timer of this thread has goes to the window, uncalled.
  ASSERT_TRUE(PostMessageA(w, WM_TIMER, 5, 0x1234));
  TRecorder::Clear();
  Pump(50);
  auto t = TRecorder::Of(w, WM_TIMER);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].LParam, 0x1234);
  DestroyWindow(w);
}

TEST(Sending, ReplyMessageFreesTheSenderBeforeTheHandlerEnds) {
  std::atomic<bool> inSend{false}, handlerDone{false};
  std::atomic<HWND> hwnd{0};
  std::thread t([&] {
    struct TCtx {
      std::atomic<bool>* InSend;
      std::atomic<bool>* Done;
    };
    static TCtx ctx;
    ctx = {&inSend, &handlerDone};
    WNDCLASSA wc;
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
      if (msg == WM_USER + 20) {
        *ctx.InSend = InSendMessage() != FALSE;
        ReplyMessage(77);
        Sleep(300);
        *ctx.Done = true;
        return 1;  // too late: the sender has its answer
      }
      return DefWindowProcA(h, msg, wp, lp);
    };
    wc.lpszClassName = "ReplyWindow";
    RegisterClassA(&wc);
    HWND h = CreateWindowExA(0, "ReplyWindow", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
    hwnd = h;
    MSG m;
    while (GetMessageA(&m, 0, 0, 0) > 0) DispatchMessageA(&m);
    DestroyWindow(h);
  });
  while (!hwnd) Sleep(1);
  EXPECT_EQ(SendMessageA(hwnd, WM_USER + 20, 0, 0), 77);
  EXPECT_TRUE(inSend);
  EXPECT_FALSE(handlerDone);
  EXPECT_FALSE(InSendMessage());
  PostMessageA(hwnd, WM_QUIT, 0, 0);
  PostThreadMessageA(GetWindowThreadProcessId(hwnd, nullptr), WM_QUIT, 0, 0);
  t.join();
}

TEST(Waits, QueueStatusAndWaitingForSeveralEvents) {
  HWND w = TRecorder::Create();
  MSG m;
  while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) {
  }
  GetQueueStatus(QS_ALLINPUT);
  PostMessageA(w, WM_USER, 0, 0);
  DWORD st = GetQueueStatus(QS_ALLINPUT);
  EXPECT_EQ(HIWORD(st) & QS_POSTMESSAGE, QS_POSTMESSAGE);  // present
  EXPECT_EQ(LOWORD(st) & QS_POSTMESSAGE, QS_POSTMESSAGE);  // new since the last look
  EXPECT_EQ(LOWORD(GetQueueStatus(QS_ALLINPUT)), 0);
  // A message already looked at is not new: WaitMessage waits for the next one.
  std::thread poster([w] {
    Sleep(50);
    PostMessageA(w, WM_USER + 1, 0, 0);
  });
  DWORD t0 = GetTickCount();
  EXPECT_TRUE(WaitMessage());
  EXPECT_GE(GetTickCount() - t0, 40u);
  poster.join();
  HANDLE e[3] = {CreateEventA(nullptr, FALSE, FALSE, nullptr), CreateEventA(nullptr, FALSE, FALSE, nullptr),
                 CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  SetEvent(e[2]);
  SetEvent(e[1]);
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 1);  // the lowest index first
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 20), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForMultipleObjects(0, e, FALSE, 0), WAIT_FAILED);
  for (HANDLE h : e) CloseHandle(h);
  DestroyWindow(w);
}
