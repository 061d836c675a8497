// The thread queue: posted messages in order, sent messages delivered while the thread
// retrieves messages, replies, timers, WM_PAINT and WM_QUIT.
#include <poll.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "win/Internal.h"

namespace win::detail {

// Gives each thread a queue that is made on first use and deleted when the thread ends. Other
// threads and processes push packets into its ring, and Drain sorts them into posted messages,
// pending sends and replies. Peek runs pending sends first, then looks for a posted message,
// WM_QUIT, WM_PAINT and a due timer, in that order. SendAcross pushes a request and waits for its
// reply, meanwhile serving incoming sends unless told to block. Wait relies on the push count that
// Drain last saw, so callers drain before they sleep. A forked child abandons the inherited
// queues.
std::shared_ptr<TRing> CreateRing(const std::string& qid, int* lockFd, int* bellFd);

namespace {

std::mutex gQueuesMutex;
std::map<DWORD, TQueue*>& Queues() {
  // Never deleted, so queues that end during process exit still find the map.
  static auto* m = new std::map<DWORD, TQueue*>;
  return *m;
}

struct TQueueHolder {
  TQueue* Q = nullptr;
  // Runs at thread exit, which is what takes down the thread's windows and the queue's files.
  ~TQueueHolder() { delete Q; }
};
thread_local TQueueHolder tQueue;

DWORD ClassBit(UINT msg) {
  if (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) return QS_KEY;
  // Must precede the range test below, which includes WM_MOUSEMOVE.
  if (msg == WM_MOUSEMOVE) return QS_MOUSEMOVE;
  if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) return QS_MOUSEBUTTON;
  return QS_POSTMESSAGE;
}

}  // namespace

// True for messages whose parameters point into the sender's memory. They cannot be posted, since
// the pointer may be stale by retrieval, nor delivered from another process, where the address
// means nothing.
bool CarriesPointers(UINT msg) {
  // clang-format off
  switch (msg) {
    case WM_CREATE: case WM_NCCREATE: case WM_SETTEXT: case WM_GETTEXT: case WM_DRAWITEM:
    case WM_MEASUREITEM: case WM_WINDOWPOSCHANGED: return true;
    default: return false;
  }
  // clang-format on
}

namespace {

// Both bounds 0 means no filter; otherwise both ends are included.
bool InRange(UINT m, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (m >= lo && m <= hi); }

// A filter of 0 takes everything, -1 only messages without a window, and a window handle that
// window and those below it.
bool WindowMatches(HWND filter, HWND h) {
  if (filter == 0) return true;
  if (filter == static_cast<HWND>(-1)) return h == 0;
  return h == filter || (h != 0 && IsChild(filter, h));
}

}  // namespace

TQueue::TQueue() {
  FThreadId = GetCurrentThreadId();
  unsigned nonce = 0;
  // The nonce keeps the name distinct when process and thread ids are reused; the clock stands in
  // if no random bytes come.
  if (getrandom(&nonce, sizeof nonce, 0) != sizeof nonce) nonce = static_cast<unsigned>(NowMs());
  char buf[64];
  snprintf(buf, sizeof buf, "%d-%u-%08x", static_cast<int>(getpid()), FThreadId, nonce);
  FQid = buf;
  FRing = CreateRing(FQid, &FRingLockFd, &FBellFd);
  // Without a ring the queue is never registered, and CurrentQueue deletes it and reports the
  // failure.
  if (FRing) {
    std::lock_guard<std::mutex> g(gQueuesMutex);
    Queues()[FThreadId] = this;
  }
}

TQueue::~TQueue() {
  ForgetThreadWindows(this);
  {
    std::lock_guard<std::mutex> g(gQueuesMutex);
    auto it = Queues().find(FThreadId);
    // The entry is erased only if it is this queue's own.
    if (it != Queues().end() && it->second == this) Queues().erase(it);
  }
  if (FRing) {
    if (TStation* s = Station()) {
      unlink(s->Path("q/" + FQid + ".s").c_str());
      unlink(s->Path("q/" + FQid).c_str());
    }
    // Given back before the ring is unmapped: the system must not find a hold of ours in
    // memory that is gone.
    pthread_mutex_unlock(&FRing->Header->Alive);
  }
  if (FBellFd >= 0) close(FBellFd);
  FRing.reset();
}

TQueue* CurrentQueue() {
  if (tQueue.Q) return tQueue.Q;
  if (!Station()) return nullptr;
  auto* q = new TQueue;
  if (!q->Ok()) {
    // Saved across the delete, whose clean-up may set another error.
    DWORD e = GetLastError();
    delete q;
    SetError(e);
    return nullptr;
  }
  tQueue.Q = q;
  return q;
}

TQueue* ExistingQueue() { return tQueue.Q; }

TQueue* QueueOfThread(DWORD tid) {
  std::lock_guard<std::mutex> g(gQueuesMutex);
  auto it = Queues().find(tid);
  return it == Queues().end() ? nullptr : it->second;
}

// For a forked child: lets go of the bell and the ring but leaves the files and the Alive mutex
// alone, because they still serve the parent.
void TQueue::Abandon() {
  if (FBellFd >= 0) close(FBellFd);
  FBellFd = -1;
  FRing.reset();
  Windows.clear();
}

void TQueue::MarkRetrieve() { FRing->Header->LastRetrieve.store(NowMs(), std::memory_order_relaxed); }

void TQueue::Drain() {
  // The counter first, then the ring: a packet pushed after this look counts again, so
  // the next wait does not sleep past it.
  FSeenPushed = FRing->Header->Pushed.load();
  std::vector<TPacket> got;
  FRing->Take(got);
  for (auto& p : got) {
    switch (p.Kind) {
      case TPacketKind::Post: {
        if (CarriesPointers(p.Message)) break;  // only a faulty peer posts these
        MSG m;
        m.hwnd = p.Hwnd;
        m.message = p.Message;
        m.wParam = static_cast<WPARAM>(p.WParam);
        m.lParam = static_cast<LPARAM>(p.LParam);
        m.time = p.Time;
        m.pt = POINT{p.PtX, p.PtY};
        // WM_QUIT for the thread becomes a flag, not a queue entry, so several of them merge, the
        // last code wins, and Peek gives matching posted messages first.
        if (m.message == WM_QUIT && m.hwnd == 0) {
          QuitPosted = true;
          QuitCode = static_cast<int>(m.wParam);
          NewBits |= QS_POSTMESSAGE;
          break;
        }
        Posted.push_back(m);
        NewBits |= ClassBit(m.message);
        break;
      }
      case TPacketKind::Send:
        // The name is later read as a C string, so it must end inside the packet whatever the peer
        // wrote.
        p.ReplyQueue[sizeof p.ReplyQueue - 1] = 0;
        PendingSends.push_back(p);
        NewBits |= QS_SENDMESSAGE;
        break;
      case TPacketKind::Reply:
        // A reply to a send that was given up, for instance after a time-out, has no entry any
        // more and is dropped.
        if (Outstanding.count(p.SendId)) Replies[p.SendId] = p;
        break;
    }
  }
  if (!got.empty()) PublishBacklog();
}

void TQueue::PublishBacklog() {
  FRing->Header->Backlog.store(static_cast<std::uint32_t>(std::min<std::size_t>(Posted.size(), UINT32_MAX)),
                               std::memory_order_relaxed);
}

void TQueue::Reply(TSendFrame& f, LRESULT r, bool failed) {
  if (f.Replied) return;
  // Set before anything can fail, so each frame is answered at most once: an early ReplyMessage
  // wins over the handler's return value.
  f.Replied = true;
  auto ring = OpenRing(f.Request.ReplyQueue);
  if (!ring) return;  // the sender is gone
  TPacket p;
  p.Kind = TPacketKind::Reply;
  p.SendId = f.Request.SendId;
  p.Result = r;
  p.Failed = failed ? 1 : 0;
  ring->Push(p);
}

bool TQueue::DeliverOneSend() {
  if (PendingSends.empty()) return false;
  TSendFrame f;
  f.Request = PendingSends.front();
  // Taken off before the handler runs, because the handler may retrieve messages and re-enter this
  // method.
  PendingSends.pop_front();
  TWindow* w = FindLocal(f.Request.Hwnd);
  bool foreign = f.Request.SenderPid != static_cast<std::uint32_t>(getpid());
  // Answers with a failure instead of staying silent, so the sender gets an error at once rather
  // than waiting for its time-out.
  if (!w || w->ThreadId != FThreadId || (foreign && CarriesPointers(f.Request.Message))) {
    Reply(f, 0, true);
    return true;
  }
  // The frame lives on this stack, so each way out must pop it before f goes.
  SendFrames.push_back(&f);
  ++InSend;
  LRESULT r = 0;
  try {
    r = CallProc(f.Request.Hwnd, f.Request.Message, static_cast<WPARAM>(f.Request.WParam),
                 static_cast<LPARAM>(f.Request.LParam));
  } catch (...) {
    --InSend;
    SendFrames.pop_back();
    // The sender must not wait forever for a handler that failed; the failure itself
    // belongs to this thread's caller.
    Reply(f, 0, false);
    throw;
  }
  --InSend;
  SendFrames.pop_back();
  Reply(f, r, false);
  return true;
}

void TQueue::DeliverSends() {
  for (;;) {
    // Drained anew each round, since a handler may run long enough for more sends to arrive.
    Drain();
    if (!DeliverOneSend()) break;
  }
}

// For the owning thread only: it takes no lock and rings no bell.
void TQueue::PostLocal(const MSG& m, bool front) {
  if (m.message == WM_QUIT && m.hwnd == 0) {
    QuitPosted = true;
    QuitCode = static_cast<int>(m.wParam);
  } else if (front) {
    Posted.push_front(m);
  } else {
    Posted.push_back(m);
  }
  NewBits |= ClassBit(m.message);
}

// Gives -1 when no timer matches, 0 when one is due, else the milliseconds left: at 1000, with
// timers due at 1040 and 1200, it gives 40. With skipAnnounced, due timers already reported do not
// count.
std::int64_t TQueue::MsToNextTimer(HWND h, UINT lo, UINT hi, bool skipAnnounced) const {
  if (Timers.empty() || !InRange(WM_TIMER, lo, hi)) return -1;
  std::uint64_t now = NowMs();
  std::uint64_t best = UINT64_MAX;
  for (const auto& t : Timers) {
    if (!WindowMatches(h, t.Hwnd) || (skipAnnounced && t.Announced && t.Due <= now)) continue;
    best = std::min(best, t.Due);
  }
  if (best == UINT64_MAX) return -1;
  return best <= now ? 0 : static_cast<std::int64_t>(best - now);
}

bool TQueue::TimerDueUnannounced() {
  std::uint64_t now = NowMs();
  bool any = false;
  for (auto& t : Timers)
    if (t.Due <= now && !t.Announced) {
      // Stays set until the timer message is removed or the timer is set again, so each expiry is
      // reported once.
      t.Announced = true;
      any = true;
    }
  return any;
}

bool TQueue::Peek(MSG* out, HWND h, UINT lo, UINT hi, UINT flags) {
  MarkRetrieve();
  DeliverSends();
  // Cleared even if nothing below matches: messages a filter leaves behind are no longer new, and
  // WaitMessage sleeps until more comes.
  NewBits = 0;
  bool remove = (flags & PM_REMOVE) != 0;
  for (auto it = Posted.begin(); it != Posted.end(); ++it) {
    if (!InRange(it->message, lo, hi) || !WindowMatches(h, it->hwnd)) continue;
    MSG m = *it;
    if (remove) {
      Posted.erase(it);
      PublishBacklog();
    }
    *out = m;
    LastTime = static_cast<LONG>(m.time);
    LastPos = static_cast<DWORD>(MAKELPARAM(m.pt.x, m.pt.y));
    if (remove) NoteKeyMessageRetrieved(m);
    return true;
  }
  // The filters are not applied here, so a pending quit ends even a filtered GetMessageA loop.
  if (QuitPosted) {
    MSG m;
    m.message = WM_QUIT;
    m.wParam = static_cast<WPARAM>(QuitCode);
    m.time = GetTickCount();
    if (remove) QuitPosted = false;
    *out = m;
    return true;
  }
  if (InRange(WM_PAINT, lo, hi)) {
    // PM_REMOVE has no effect on WM_PAINT: it comes back until the window is validated.
    for (HWND wh : Windows) {
      TWindow* w = FindLocal(wh);
      if (!w || !w->Dirty || !IsWindowVisible(wh) || !WindowMatches(h, wh)) continue;
      MSG m;
      m.hwnd = wh;
      m.message = WM_PAINT;
      m.time = GetTickCount();
      *out = m;
      return true;
    }
  }
  if (InRange(WM_TIMER, lo, hi)) {
    std::uint64_t now = NowMs();
    TTimer* best = nullptr;
    // The timer overdue longest goes first, so a fast timer cannot starve a slower one.
    for (auto& t : Timers)
      if (t.Due <= now && WindowMatches(h, t.Hwnd) && (!best || t.Due < best->Due)) best = &t;
    if (best) {
      MSG m;
      m.hwnd = best->Hwnd;
      m.message = WM_TIMER;
      m.wParam = best->Id;
      m.lParam = reinterpret_cast<LPARAM>(best->Proc);
      m.time = static_cast<DWORD>(now);
      if (remove) {
        // Counted from now, so missed ticks are not made up: with a 100 ms timer due at 1000 and
        // retrieved at 1350, the next is due at 1450, not three at once.
        best->Due = now + best->Elapse;
        best->Announced = false;
      }
      *out = m;
      return true;
    }
  }
  return false;
}

void TQueue::Wait(const std::vector<int>& extra, std::int64_t timeoutMs, bool waitingForMessages,
                  std::vector<bool>* ready) {
  if (ready) ready->assign(extra.size(), true);  // not looked at: any may be
  TRingHeader* h = FRing->Header;
  // Tells SMTO_ABORTIFHUNG senders that this thread is idle rather than hung. A sender that blocks
  // incoming sends passes false and does not count as idle.
  if (waitingForMessages) h->Waiting.store(1);
  // Marked first, looked at last: a packet pushed after the look sees the mark and rings.
  h->Sleeping.store(1);
  // If the count moved since the last Drain there is work already, so it returns without sleeping.
  if (h->Pushed.load() == FSeenPushed && timeoutMs != 0) {
    if (extra.empty() && timeoutMs < 0) {
      TakeRings(MSG_WAITFORONE);  // sleeps in the receive itself, the cheapest way
    } else {
      // A time-out needs poll's precise timer (a socket's receive time-out counts in clock
      // ticks of several milliseconds).
      std::vector<pollfd> fds;
      fds.reserve(extra.size() + 1);
      for (int fd : extra) fds.push_back(pollfd{fd, POLLIN, 0});
      fds.push_back(pollfd{FBellFd, POLLIN, 0});
      // Capped to poll's int; waking early is harmless because callers loop and compute the time
      // again.
      int timeout = timeoutMs < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(timeoutMs, INT32_MAX));
      int r = poll(fds.data(), fds.size(), timeout);
      if (r > 0 && fds.back().revents) TakeRings(MSG_DONTWAIT);
      // A time-out marks every descriptor not ready, while a failed poll leaves them all true, so
      // the caller looks for itself.
      for (std::size_t i = 0; ready && r >= 0 && i < extra.size(); ++i) (*ready)[i] = fds[i].revents != 0;
    }
  }
  h->Sleeping.store(0);
  if (waitingForMessages) {
    h->Waiting.store(0);
    MarkRetrieve();
  }
}

// Takes every ring that came, in one call: a ring left behind would only end a later sleep
// early. With MSG_WAITFORONE it first sleeps for one.
void TQueue::TakeRings(int flags) {
  // The bytes are not read: a ring only wakes the thread, and the packets are in FRing.
  char buf[16][8];
  mmsghdr msgs[16];
  iovec iov[16];
  for (int i = 0; i < 16; ++i) {
    iov[i] = iovec{buf[i], sizeof buf[i]};
    msgs[i] = mmsghdr{};
    msgs[i].msg_hdr.msg_iov = &iov[i];
    msgs[i].msg_hdr.msg_iovlen = 1;
  }
  recvmmsg(FBellFd, msgs, 16, flags, nullptr);
}

LRESULT TQueue::SendAcross(const std::shared_ptr<TWindowRef>& to, UINT msg, WPARAM wp, LPARAM lp, UINT flags,
                           UINT timeout, bool* ok) {
  *ok = false;
  TRingHeader* rh = to->Ring->Header;
  // Hung means not waiting and no retrieval for over 5000 ms: if the last was at 10000, a send at
  // 15000 still goes out and one at 15001 fails at once.
  if ((flags & SMTO_ABORTIFHUNG) && !rh->Waiting.load() && NowMs() - rh->LastRetrieve.load() > 5000) {
    SetError(ERROR_TIMEOUT);
    return 0;
  }
  TPacket p;
  p.Kind = TPacketKind::Send;
  p.Hwnd = to->Handle;
  p.Message = msg;
  p.WParam = wp;
  p.LParam = lp;
  p.Time = GetTickCount();
  p.SendId = FNextSend++;
  p.SenderPid = static_cast<std::uint32_t>(getpid());
  std::snprintf(p.ReplyQueue, sizeof p.ReplyQueue, "%s", FQid.c_str());
  // Must come before the push, or a quick reply would look unknown to Drain.
  Outstanding.insert(p.SendId);
  struct TDone {
    TQueue* Q;
    std::uint64_t Id;
    // Runs on every way out, also when a nested handler throws, so a late reply finds no entry and
    // is ignored.
    ~TDone() {
      Q->Outstanding.erase(Id);
      Q->Replies.erase(Id);
    }
  } done{this, p.SendId};
  if (!to->Ring->Push(p)) return 0;
  std::uint64_t start = NowMs();
  std::uint64_t lastCheck = start;
  bool block = (flags & SMTO_BLOCK) != 0;
  for (;;) {
    Drain();
    if (auto it = Replies.find(p.SendId); it != Replies.end()) {
      if (it->second.Failed) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
      }
      *ok = true;
      return static_cast<LRESULT>(it->second.Result);
    }
    // Serving sends here keeps two threads that send to each other from deadlocking. Afterwards it
    // drains again, since the reply may have come meanwhile.
    if (!block && DeliverOneSend()) continue;
    std::uint64_t now = NowMs();
    if (timeout != INFINITE && now - start >= timeout) {
      SetError(ERROR_TIMEOUT);
      return 0;
    }
    if (now - lastCheck >= 50) {
      lastCheck = now;
      // A receiver that died will never reply, so the window is checked about every 50 ms; without
      // this an INFINITE send could hang forever.
      if (!IsWindow(to->Handle)) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
      }
    }
    // Short sleeps make that check possible. With a time-out of 120 and no wake-ups the slices are
    // 50, 50 and 20.
    std::int64_t slice = 50;
    if (timeout != INFINITE)
      slice = std::min<std::int64_t>(slice, static_cast<std::int64_t>(start + timeout - now));
    Wait({}, slice, !block);
  }
}

void ForgetWindowsAfterFork();

}  // namespace win::detail

namespace {

void AfterForkChild() {
  using namespace win::detail;
  ForgetWindowsAfterFork();
  ForgetObjectsAfterFork();
  // The parent's queues are not ours: close what the child inherited (the ring locks
  // above all) without touching the parent's files, and leak the rest.
  static auto* graveyard = new std::vector<TQueue*>;
  for (auto& [tid, q] : Queues()) {
    q->Abandon();
    graveyard->push_back(q);
  }
  // The forking thread's next CurrentQueue call thus makes a new queue, named with the child's own
  // process id.
  tQueue.Q = nullptr;
  Queues().clear();
}

struct TForkHook {
  // Registered during static initialisation, with a handler for the child only; the parent's side
  // of a fork needs no work.
  TForkHook() { pthread_atfork(nullptr, nullptr, AfterForkChild); }
} gForkHook;

}  // namespace
