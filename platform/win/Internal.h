// Shared internals of the window system: the station, error helpers, queue endpoints and
// the window table. Not for callers outside platform/win.
#pragma once
#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "win/Windows.h"

namespace win::detail {

// ---- errors ---------------------------------------------------------------------------
void SetError(DWORD code);
DWORD ErrnoToError(int e);
// Sets the error from errno and returns the code.
DWORD SetErrnoError();

// ---- clock ----------------------------------------------------------------------------
// Milliseconds of the system-wide monotonic clock, comparable between processes.
std::uint64_t NowMs();

// ---- station --------------------------------------------------------------------------
struct TStation {
  std::string Dir;
  bool Shared = false;  // sticky, world-writable: accounts meet here on purpose
  int AtomFd = -1;
  std::mutex AtomMutex;
  std::string Path(std::string_view sub) const { return Dir + "/" + std::string(sub); }
  // Mode for files other accounts of a shared station must reach (queues, windows).
  mode_t PublicMode() const { return Shared ? 0666 : 0600; }
};
// The station of this process, opened on first use; null with the error set on failure.
TStation* Station();

// Object names become file names: [A-Za-z0-9_-] stay, every other byte is %XX, so a name
// can never form a path, a dot entry or a hidden file. Empty result on a name too long.
std::string EscapeName(std::string_view name);

// True when the file at `fd` is held by nobody (no lock of `how` conflicts): its owner died.
bool ProbeUnheld(int fd, int how);
// Unlinks `path` only if it is still the file `fd` refers to.
void UnlinkIfSame(const std::string& path, int fd);
// Removes `path` if it is the file `fd` refers to and nobody holds it: true if it was
// unheld. The exclusive hold lasts until `fd` closes, so an opener that opened the file
// meanwhile sees it gone once it holds it.
bool RemoveIfUnheld(const std::string& path, int fd);

// ---- queue endpoints ------------------------------------------------------------------
enum class TPacketKind : std::uint32_t { Post = 1, Send = 2, Reply = 3 };

struct TPacket {
  TPacketKind Kind = TPacketKind::Post;
  std::uint32_t Hwnd = 0;
  std::uint32_t Message = 0;
  std::uint32_t Time = 0;
  std::uint64_t WParam = 0;
  std::int64_t LParam = 0;
  std::int32_t PtX = 0;
  std::int32_t PtY = 0;
  std::uint64_t SendId = 0;
  std::int64_t Result = 0;
  std::uint32_t Failed = 0;
  char ReplyQueue[44] = {};
  std::uint32_t SenderPid = 0;
  std::uint32_t Pad[5] = {};
};
static_assert(sizeof(TPacket) == 128);

// The shared part of a thread queue: a ring of packets in a file that every sender maps,
// guarded by a robust process-shared mutex, plus what senders need to wake and judge the
// receiver.
struct TRingHeader {
  std::uint32_t Magic;
  std::uint32_t Capacity;
  pthread_mutex_t Mutex;
  std::uint32_t Head;  // running counters; Tail - Head packets are queued
  std::uint32_t Tail;
  std::atomic<std::uint64_t> LastRetrieve;  // NowMs of the last message retrieval
  std::atomic<std::uint32_t> Waiting;       // blocked waiting for messages (not hung)
  std::atomic<std::uint32_t> Backlog;       // posted messages taken but not yet retrieved
  std::uint32_t Pid;
  std::uint32_t Tid;
  // Held by the receiving thread as long as it lives: robust, so the system marks it the
  // moment the thread dies, however it dies, and a sender sees that without a system call.
  pthread_mutex_t Alive;
  std::atomic<std::uint32_t> Pushed;    // counts packets pushed
  std::atomic<std::uint32_t> Sleeping;  // the receiver sleeps (or is about to): ring
};

// A mapped ring of some queue (own or another thread's or process's).
struct TRing {
  std::string Qid;
  int Fd = -1;
  TRingHeader* Header = nullptr;
  TPacket* Slots = nullptr;
  std::uint32_t Cap = 0;  // as found when mapped: a peer cannot widen it later
  std::size_t MapSize = 0;
  std::string BellPath;
  int BellFd = -1;  // connected to the receiver's bell once first rung
  std::mutex BellMutex;
  ~TRing();
  // Appends a packet and wakes the receiver; false with the error set (1816 full, 1400 dead).
  bool Push(const TPacket& p);
  // Wakes the receiver; false if its bell is gone.
  bool Ring();
  // Takes every queued packet.
  void Take(std::vector<TPacket>& out);
};
std::shared_ptr<TRing> OpenRing(const std::string& qid);

// ---- windows --------------------------------------------------------------------------
struct TClass {
  std::string Name;
  WNDCLASSA Info;
  int Windows = 0;
};

class TQueue;

struct TWindow {
  HWND Handle = 0;
  DWORD ThreadId = 0;
  TQueue* Queue = nullptr;
  std::shared_ptr<TClass> Class;
  WNDPROC Proc = nullptr;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  LONG_PTR UserData = 0;
  LONG_PTR Id = 0;
  HINSTANCE Instance = 0;
  HWND Parent = 0;                 // child windows
  HWND Owner = 0;                  // owned top-level windows
  std::vector<HWND> Children;      // z-order, topmost first
  int X = 0, Y = 0, W = 0, H = 0;  // in the parent's client area, screen for top-level
  std::string Text;
  std::vector<BYTE> Extra;
  bool Dirty = false;
  RECT Update{};
  bool Destroying = false;
  int FileFd = -1;  // station file, locked while the window lives
  bool TopLevel() const { return (Style & WS_CHILD) == 0; }
};

// Process-wide window table. Lookups from any thread; changes by the owning thread.
std::mutex& WindowMutex();
// The window if it belongs to this process (no lock held afterwards; valid on the owning
// thread until it is destroyed).
TWindow* FindLocal(HWND h);
// Screen position of a local window's client origin.
POINT ClientOrigin(const TWindow* w);
// Calls the window's procedure (sent message on the owning thread).
LRESULT CallProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
void InvalidateLocal(TWindow* w, const RECT* r);
// Destroys all windows of a thread without sending messages (thread or process end).
void ForgetThreadWindows(TQueue* q);

// Information about any window of the station, from its station file.
struct TWindowRef {
  HWND Handle = 0;
  int Fd = -1;
  std::uint32_t Pid = 0;
  std::uint32_t Tid = 0;
  bool TopLevel = false;
  std::string Qid;
  std::shared_ptr<TRing> Ring;
  // The owner's "destroyed" mark in the window file, mapped: posting checks it without a
  // system call (a dead owner shows in the refused bell instead).
  void* Map = nullptr;
  std::size_t MapLen = 0;
  bool Destroyed() const;
  ~TWindowRef();
};
// A live window's reference (cached), null with 1400 when it does not exist.
std::shared_ptr<TWindowRef> ResolveWindow(HWND h);
// The same for posting: a cached reference is checked by its mark only.
std::shared_ptr<TWindowRef> ResolveForPost(HWND h);
// Drops a reference found dead by a refused post, clearing its files away.
void ForgetDead(const std::shared_ptr<TWindowRef>& ref);
// Every live top-level window of the station.
std::vector<HWND> TopLevelWindows();

// ---- the thread queue -----------------------------------------------------------------
struct TTimer {
  HWND Hwnd = 0;
  UINT_PTR Id = 0;
  UINT Elapse = 0;
  std::uint64_t Due = 0;
  TIMERPROC Proc = nullptr;
  bool Announced = false;
};

class TQueue {
public:
  TQueue();
  ~TQueue();
  bool Ok() const { return FRing != nullptr; }
  // In a forked child: closes the inherited descriptors, leaves the files alone.
  void Abandon();
  const std::string& Qid() const { return FQid; }
  DWORD ThreadId() const { return FThreadId; }

  // Retrieval.
  void MarkRetrieve();
  // Moves what arrived in the ring into the local lists.
  void Drain();
  // Tells senders how many posted messages wait here besides those in the ring.
  void PublishBacklog();
  // Delivers one pending sent message; false if none.
  bool DeliverOneSend();
  void DeliverSends();
  bool Peek(MSG* m, HWND h, UINT lo, UINT hi, UINT flags);
  // Sleeps until a packet arrives after the last Drain, a descriptor of `extra` is ready,
  // or the time-out (-1: none); tells in `ready` (if given) which of `extra` are. May
  // return early; callers look again.
  void Wait(const std::vector<int>& extra, std::int64_t timeoutMs, bool waitingForMessages,
            std::vector<bool>* ready = nullptr);
  // Milliseconds until the next timer matching the filter is due (0: one is due), -1 for
  // none. With skipAnnounced, due timers a wait already reported do not count.
  std::int64_t MsToNextTimer(HWND h = 0, UINT lo = 0, UINT hi = 0, bool skipAnnounced = false) const;
  bool TimerDueUnannounced();

  // Sending.
  LRESULT SendAcross(const std::shared_ptr<TWindowRef>& to, UINT msg, WPARAM wp, LPARAM lp, UINT flags,
                     UINT timeout, bool* ok);
  void PostLocal(const MSG& m, bool front = false);

  std::deque<MSG> Posted;
  std::deque<TPacket> PendingSends;
  std::map<std::uint64_t, TPacket> Replies;
  std::set<std::uint64_t> Outstanding;
  std::vector<TTimer> Timers;
  std::vector<HWND> Windows;  // of this thread, in creation order
  DWORD NewBits = 0;
  bool QuitPosted = false;
  int QuitCode = 0;
  HWND Focus = 0;
  HWND Capture = 0;
  LONG LastTime = 0;
  DWORD LastPos = 0;
  int InSend = 0;
  // Reply target of the sent message being handled, for ReplyMessage.
  struct TSendFrame {
    TPacket Request;
    bool Replied = false;
  };
  std::vector<TSendFrame*> SendFrames;
  UINT_PTR NextTimerId = 0x7FF0;
  void Reply(TSendFrame& f, LRESULT r, bool failed);

private:
  std::string FQid;
  DWORD FThreadId = 0;
  std::shared_ptr<TRing> FRing;
  int FRingLockFd = -1;
  int FBellFd = -1;
  std::uint32_t FSeenPushed = 0;  // the ring's counter when Drain last looked
  void TakeRings(int flags);
  std::uint64_t FNextSend = 1;
};
// The calling thread's queue, made on first use; null with the error set on failure.
TQueue* CurrentQueue();
// The calling thread's queue if it has one.
TQueue* ExistingQueue();
// The queue of a thread of this process, or null.
TQueue* QueueOfThread(DWORD tid);

// ---- kernel objects -------------------------------------------------------------------
// One instance per handle: a handle owns its own descriptor (and, for a named object, the
// shared lock that keeps the object alive).
struct TObject {
  enum class TKind { Mapping, Event, Token };
  explicit TObject(TKind k) : Kind(k) {}
  virtual ~TObject();
  TKind Kind;
  int Fd = -1;
  int WriteFd = -1;  // unnamed event: the pipe's write end
  std::string Path;  // named objects
  bool Writable = true;
  std::size_t Size = 0;   // mapping
  std::uint32_t Uid = 0;  // token
};
HANDLE AddHandle(std::shared_ptr<TObject> o);
// The object of a handle, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<TObject> FindHandle(HANDLE h);

// ---- keyboard state -------------------------------------------------------------------
void NoteKeyMessageRetrieved(const MSG& m);
char TranslateKey(int vk);

// System messages whose parameters point into the sender's memory: they cannot be posted,
// nor sent from another process.
bool CarriesPointers(UINT msg);

// ---- fork -----------------------------------------------------------------------------
// Drops everything a forked child must not share with its parent (locks, queues, handles).
void ForgetObjectsAfterFork();
void ForgetWindowsAfterFork();

}  // namespace win::detail
