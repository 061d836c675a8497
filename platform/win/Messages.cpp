// Posting, sending, retrieving and dispatching messages, and the default window procedure.
#include <algorithm>
#include <cstring>

#include "win/Internal.h"

using namespace win::detail;

namespace {

// Routes messages between callers, the calling thread's TQueue and window procedures. Posts to a
// window of the calling thread go straight into its queue, while posts elsewhere become packets
// pushed into the target's ring. Sends within the thread call the procedure directly, and other
// sends go through TQueue::SendAcross and wait for the reply. Retrieval loops over Peek and Wait,
// and what it returns goes through TranslateMessage and DispatchMessageA to the procedure, with
// DefWindowProcA handling the basic messages. Calls that only read queue state use ExistingQueue,
// so they create no queue.
MSG Make(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  MSG m;
  m.hwnd = h;
  m.message = msg;
  m.wParam = wp;
  m.lParam = lp;
  m.time = GetTickCount();
  GetCursorPos(&m.pt);
  return m;
}

TPacket ToPacket(const MSG& m) {
  TPacket p;
  p.Kind = TPacketKind::Post;
  p.Hwnd = m.hwnd;
  p.Message = m.message;
  p.WParam = m.wParam;
  p.LParam = m.lParam;
  p.Time = m.time;
  p.PtX = m.pt.x;
  p.PtY = m.pt.y;
  return p;
}

}  // namespace

namespace win::detail {

// Posts a ready message (time and point set) to one window of the station.
BOOL PostTo(const MSG& m) {
  if (CarriesPointers(m.message)) {
    SetError(ERROR_MESSAGE_SYNC_ONLY);
    return FALSE;
  }
  // Only the owning thread may touch its queue directly. A window of another thread in this
  // process takes the ring, just like one of another process.
  if (TWindow* w = FindLocal(m.hwnd)) {
    if (w->ThreadId == GetCurrentThreadId()) {
      w->Queue->PostLocal(m);
      return TRUE;
    }
  }
  auto ref = ResolveForPost(m.hwnd);
  if (!ref) return FALSE;
  if (ref->Ring->Push(ToPacket(m))) return TRUE;
  // Only this error marks the reference as dead; after other push failures it stays as it is.
  if (GetLastError() == ERROR_INVALID_WINDOW_HANDLE) ForgetDead(ref);
  return FALSE;
}

}  // namespace win::detail

BOOL PostMessageA(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (h == HWND_BROADCAST) {
    // Each window gets its own time stamp, and a failed post neither stops the loop nor changes
    // the result.
    for (HWND t : TopLevelWindows()) PostTo(Make(t, msg, wp, lp));
    return TRUE;
  }
  if (h == 0) return PostThreadMessageA(GetCurrentThreadId(), msg, wp, lp);
  return PostTo(Make(h, msg, wp, lp));
}

BOOL PostThreadMessageA(DWORD tid, UINT msg, WPARAM wp, LPARAM lp) {
  MSG m = Make(0, msg, wp, lp);
  if (CarriesPointers(msg)) {
    SetError(ERROR_MESSAGE_SYNC_ONLY);
    return FALSE;
  }
  if (tid == GetCurrentThreadId()) {
    TQueue* q = CurrentQueue();
    if (!q) return FALSE;
    q->PostLocal(m);
    return TRUE;
  }
  TQueue* tq = QueueOfThread(tid);
  if (!tq) {
    SetError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  auto ring = OpenRing(tq->Qid());
  return ring && ring->Push(ToPacket(m)) ? TRUE : FALSE;
}

void PostQuitMessage(int code) {
  if (TQueue* q = CurrentQueue()) {
    q->QuitPosted = true;
    q->QuitCode = code;
  }
}

LRESULT SendMessageTimeoutA(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT flags, UINT timeout, PDWORD_PTR result) {
  // Cleared first, so a caller finds 0 here after any failure.
  if (result) *result = 0;
  if (h == HWND_BROADCAST) {
    // Windows are served one after another, each with the full time-out: three that never answer
    // at 200 ms take about 600 ms.
    for (HWND t : TopLevelWindows()) SendMessageTimeoutA(t, msg, wp, lp, flags, timeout, nullptr);
    return TRUE;
  }
  if (TWindow* w = FindLocal(h); w && w->ThreadId == GetCurrentThreadId()) {
    // A direct call: neither flags nor timeout has any effect within the thread.
    LRESULT r = CallProc(h, msg, wp, lp);
    if (result) *result = static_cast<DWORD_PTR>(r);
    return TRUE;
  }
  auto ref = ResolveWindow(h);
  if (!ref) return 0;
  TQueue* q = CurrentQueue();
  if (!q) return 0;
  bool ok = false;
  LRESULT r = q->SendAcross(ref, msg, wp, lp, flags, timeout, &ok);
  if (!ok) return 0;
  if (result) *result = static_cast<DWORD_PTR>(r);
  return TRUE;
}

LRESULT SendMessageA(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD_PTR r = 0;
  SendMessageTimeoutA(h, msg, wp, lp, SMTO_NORMAL, INFINITE, &r);
  return static_cast<LRESULT>(r);
}

BOOL InSendMessage() {
  TQueue* q = ExistingQueue();
  return q && q->InSend > 0;
}

BOOL ReplyMessage(LRESULT r) {
  TQueue* q = ExistingQueue();
  // The last frame is the innermost send being handled. Once answered here, the value its handler
  // returns later is dropped, because TQueue::Reply ignores a frame already replied to.
  if (!q || q->SendFrames.empty() || q->SendFrames.back()->Replied) return FALSE;
  q->Reply(*q->SendFrames.back(), r, false);
  return TRUE;
}

BOOL PeekMessageA(LPMSG m, HWND h, UINT lo, UINT hi, UINT flags) {
  TQueue* q = CurrentQueue();
  if (!q || !m) return FALSE;
  return q->Peek(m, h, lo, hi, flags) ? TRUE : FALSE;
}

BOOL GetMessageA(LPMSG m, HWND h, UINT lo, UINT hi) {
  TQueue* q = CurrentQueue();
  if (!q || !m) return -1;
  if (h != 0 && h != static_cast<HWND>(-1) && !FindLocal(h)) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  for (;;) {
    // Yields 0 for WM_QUIT and 1 otherwise; errors returned -1 above, so callers must not treat
    // the result as a plain boolean.
    if (q->Peek(m, h, lo, hi, PM_REMOVE)) return m->message != WM_QUIT;
    q->Wait({}, q->MsToNextTimer(h, lo, hi), true);
  }
}

BOOL WaitMessage() {
  TQueue* q = CurrentQueue();
  if (!q) return FALSE;
  for (;;) {
    q->MarkRetrieve();
    q->DeliverSends();
    // TimerDueUnannounced marks the due timers as reported, and the Wait below skips those, so a
    // timer nobody retrieves does not keep this loop from sleeping.
    if (q->NewBits || q->TimerDueUnannounced()) {
      q->NewBits = 0;  // reported: no longer new (see MsgWaitForMultipleObjects)
      return TRUE;
    }
    q->Wait({}, q->MsToNextTimer(0, 0, 0, true), true);
  }
}

BOOL TranslateMessage(const MSG* m) {
  if (!m) return FALSE;
  switch (m->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      char c = TranslateKey(static_cast<int>(m->wParam));
      if (c) {
        if (TQueue* q = CurrentQueue()) {
          MSG ch = *m;
          ch.message = m->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
          // Through unsigned char, or a character above 127 would be sign-extended: byte 0xE4 must
          // arrive as 228, not as a huge value.
          ch.wParam = static_cast<unsigned char>(c);
          // Put at the front, so the character comes before keys already queued behind this one.
          q->PostLocal(ch, true);
        }
      }
      return TRUE;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: return TRUE;
    default: return FALSE;
  }
}

LRESULT DispatchMessageA(const MSG* m) {
  if (!m) return 0;
  if (m->message == WM_TIMER && m->lParam) {
    // Only a procedure this thread set a timer with is called: the message itself may
    // have been posted by anyone.
    TQueue* q = ExistingQueue();
    auto proc = reinterpret_cast<TIMERPROC>(m->lParam);
    if (q && std::any_of(q->Timers.begin(), q->Timers.end(), [&](const TTimer& t) {
          return t.Hwnd == m->hwnd && t.Id == m->wParam && t.Proc == proc;
        })) {
      // The search is over before the call, so the procedure may set or kill timers itself.
      proc(m->hwnd, WM_TIMER, m->wParam, GetTickCount());
      return 0;
    }
  }
  if (!m->hwnd) return 0;
  TWindow* w = FindLocal(m->hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (w->ThreadId != GetCurrentThreadId()) {
    SetError(ERROR_WINDOW_OF_OTHER_THREAD);
    return 0;
  }
  return CallProc(m->hwnd, m->message, m->wParam, m->lParam);
}

DWORD GetQueueStatus(UINT flags) {
  TQueue* q = CurrentQueue();
  if (!q) return 0;
  q->Drain();
  DWORD now = 0;
  for (const MSG& m : q->Posted) {
    // WM_MOUSEMOVE lies inside the mouse range, so it must be tested before that range or moves
    // would count as buttons.
    if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)
      now |= QS_KEY;
    else if (m.message == WM_MOUSEMOVE)
      now |= QS_MOUSEMOVE;
    else if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST)
      now |= QS_MOUSEBUTTON;
    else
      now |= QS_POSTMESSAGE;
  }
  if (q->QuitPosted) now |= QS_POSTMESSAGE;
  if (!q->PendingSends.empty()) now |= QS_SENDMESSAGE;
  if (q->MsToNextTimer() == 0) now |= QS_TIMER;
  for (HWND h : q->Windows)
    if (TWindow* w = FindLocal(h); w && w->Dirty && IsWindowVisible(h)) now |= QS_PAINT;
  DWORD changed = q->NewBits;
  // Clears every bit, also those outside flags. With one new key message and QS_KEY asked for, the
  // first call gives 0x00010001 and an immediate second one 0x00010000: still there, no longer
  // new.
  q->NewBits = 0;
  return ((now & flags) << 16) | (changed & flags);
}

LONG GetMessageTime() {
  TQueue* q = ExistingQueue();
  // Peek sets this for posted messages only, even when it leaves them queued; WM_PAINT, WM_TIMER
  // and WM_QUIT keep the earlier value.
  return q ? q->LastTime : 0;
}

DWORD GetMessagePos() {
  TQueue* q = ExistingQueue();
  return q ? q->LastPos : 0;
}

LRESULT DefWindowProcA(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE: return TRUE;
    // Without this the window would stay dirty and Peek would produce WM_PAINT again and again.
    case WM_PAINT: ValidateRect(h, nullptr); return 0;
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_SETTEXT: {
      TWindow* w = FindLocal(h);
      if (!w) return FALSE;
      w->Text = lp ? reinterpret_cast<const char*>(lp) : "";
      return TRUE;
    }
    case WM_GETTEXT: {
      TWindow* w = FindLocal(h);
      if (!w || wp == 0 || !lp) return 0;
      // wp counts the terminator too: with the text "Hello" and wp 4, n is 3, the buffer gets
      // "Hel" and a zero, and 3 is returned.
      std::size_t n = std::min<std::size_t>(wp - 1, w->Text.size());
      std::memcpy(reinterpret_cast<char*>(lp), w->Text.data(), n);
      reinterpret_cast<char*>(lp)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      TWindow* w = FindLocal(h);
      return w ? static_cast<LRESULT>(w->Text.size()) : 0;
    }
    case WM_MOUSEWHEEL: {
      // An unhandled wheel goes up to the parent.
      TWindow* w = FindLocal(h);
      if (w && w->Parent) return SendMessageA(w->Parent, msg, wp, lp);
      return 0;
    }
    default: return 0;
  }
}
