// Windows: classes, the process's window table, each window's station file (its handle,
// unique in the station, and the lock that tells other processes it lives), creation and
// destruction, and the parent/child tree.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <unordered_map>

#include "win/Internal.h"

namespace win::detail {
namespace {

// Keeps the process's windows in a table and publishes each one to other processes as a file in
// the station directory, named after its handle. The owner holds a lock on that file while the
// window lives, so a free lock tells others that it is dead. Creation claims a handle, enters the
// window in the table and then sends the creation messages; destruction sends its messages and
// then withdraws file and table entry. Lookups try the table first and then the station, through a
// cache of references. Window procedures can destroy windows, so pointers are looked up again
// after each call to one.
constexpr std::uint32_t kWindowMagic = 0x57494E44;
constexpr std::uint32_t kTopLevelFlag = 1;

// Layout shared by all processes of the station: the owner writes it, and ResolveWindow reads and
// maps it elsewhere. Flags and Destroyed are rewritten in place at their offsets, 16 and 64, so a
// change of field order or size breaks processes built with the old layout.
struct TWindowFile {
  std::uint32_t Magic;
  std::uint32_t Hwnd;
  std::uint32_t Pid;
  std::uint32_t Tid;
  std::uint32_t Flags;
  char Qid[44];
  std::uint32_t Destroyed;  // set by the owner before the file goes
};

// Guarded by WindowMutex. The table is allocated once and not freed, so it outlives static
// destructors. Windows are held by pointer, so their addresses survive a rehash.
std::unordered_map<HWND, std::unique_ptr<TWindow>>& Table() {
  static auto* t = new std::unordered_map<HWND, std::unique_ptr<TWindow>>;
  return *t;
}

// Guards the class map and the atom counter below. Classes are shared pointers, so a window keeps
// its class alive by itself.
std::mutex gClassMutex;
std::unordered_map<std::string, std::shared_ptr<TClass>>& Classes() {
  static auto* c = new std::unordered_map<std::string, std::shared_ptr<TClass>>;
  return *c;
}
// Counts up with each registration; unregistering a class doesn't give its atom back.
ATOM gNextClassAtom = 0xC000;

// Makes class names case-insensitive. It folds just A to Z, for example 'A' (65) to 'a' (97), so
// the key doesn't depend on the locale.
std::string Lower(const char* s) {
  std::string r(s ? s : "");
  for (auto& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

// Pads to eight digits, so 0x1A2B3C becomes "001a2b3c". TopLevelWindows parses the same form back
// into a handle.
std::string HexName(HWND h) {
  char b[16];
  snprintf(b, sizeof b, "%08x", h);
  return b;
}

// Claims a fresh handle in the station: the window file is written and locked under a
// private name first, then linked to its handle's name, which fails if that is taken.
HWND ClaimHandle(TQueue* q, bool topLevel, int* fdOut) {
  TStation* s = Station();
  // Together with the queue's id this keeps the private names of threads that create windows at
  // the same time apart; O_EXCL below rejects a name that exists.
  static std::atomic<unsigned> counter{0};
  std::string tmp = s->Path("w/.new-" + q->Qid() + "-" + std::to_string(counter++));
  int fd = open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    SetErrnoError();
    return 0;
  }
  // The umask can take bits away from the mode given to open, so the mode is set again; in a
  // shared station others need to read the file.
  fchmod(fd, s->Shared ? 0644 : 0600);
  // The lock must be held before the file gets its public name. Otherwise another process could
  // find it unlocked, take the window for dead and sweep it away.
  flock(fd, LOCK_EX);
  TWindowFile f{};
  f.Magic = kWindowMagic;
  f.Pid = static_cast<std::uint32_t>(getpid());
  f.Tid = q->ThreadId();
  f.Flags = topLevel ? kTopLevelFlag : 0;
  std::snprintf(f.Qid, sizeof f.Qid, "%s", q->Qid().c_str());
  HWND h = 0;
  for (int attempt = 0; attempt < 64 && !h; ++attempt) {
    std::uint32_t r = 0;
    if (getrandom(&r, sizeof r, 0) != sizeof r) r = static_cast<std::uint32_t>(NowMs() * 2654435761u);
    // The remainder is at most 0x7FFEFFFE, so handles run from 0x10000 to 0x7FFFFFFE. That avoids
    // 0, 0xFFFF and the all-ones value, which ResolveWindow refuses.
    r = 0x10000u + r % (0x7FFFFFFFu - 0x10000u);
    f.Hwnd = r;
    // The handle goes into the file before the link is made, because ResolveWindow rejects a file
    // whose Hwnd differs from its name.
    if (pwrite(fd, &f, sizeof f, 0) != static_cast<ssize_t>(sizeof f)) break;
    // link is atomic and doesn't replace an existing name, so two processes can't both get one
    // handle. A taken name leads to another draw, and any other error ends the attempts.
    if (link(tmp.c_str(), s->Path("w/" + HexName(r)).c_str()) == 0)
      h = r;
    else if (errno != EEXIST)
      break;
  }
  // Must come before unlink, which can change errno.
  if (!h) SetErrnoError();
  unlink(tmp.c_str());
  if (!h) {
    close(fd);
    return 0;
  }
  // The marker in "t/" lets TopLevelWindows list candidates without opening each window file.
  if (topLevel) {
    int t = open(s->Path("t/" + HexName(h)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (t >= 0) {
      fchmod(t, s->Shared ? 0644 : 0600);
      close(t);
    }
  }
  *fdOut = fd;
  return h;
}

void MarkTopLevel(TWindow* w, bool topLevel) {
  TStation* s = Station();
  std::uint32_t flags = topLevel ? kTopLevelFlag : 0;
  // If the flag can't be written the marker stays as it was, so the two still agree.
  if (pwrite(w->FileFd, &flags, sizeof flags, offsetof(TWindowFile, Flags)) != sizeof flags) return;
  std::string marker = s->Path("t/" + HexName(w->Handle));
  if (topLevel) {
    int t = open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (t >= 0) {
      fchmod(t, s->Shared ? 0644 : 0600);
      close(t);
    }
  } else {
    unlink(marker.c_str());
  }
}

// The order matters: the flag tells processes that have the file mapped, then the names go, and
// closing the descriptor comes last because it gives up the lock and the unlink still needs it.
void ReleaseHandle(HWND h, int fd, bool topLevel) {
  std::uint32_t one = 1;
  if (pwrite(fd, &one, sizeof one, offsetof(TWindowFile, Destroyed)) != sizeof one) {
  }
  if (TStation* s = Station()) {
    if (topLevel) unlink(s->Path("t/" + HexName(h)).c_str());
    UnlinkIfSame(s->Path("w/" + HexName(h)), fd);
  }
  close(fd);
}

// Guards the cache of windows found through the station. A reference in use outlives its removal
// from the cache, because the users share ownership.
std::mutex gRefMutex;
std::unordered_map<HWND, std::shared_ptr<TWindowRef>>& Refs() {
  static auto* r = new std::unordered_map<HWND, std::shared_ptr<TWindowRef>>;
  return *r;
}

// Clears away a dead window's files and, if its thread is gone too, its queue's.
void SweepDead(const std::shared_ptr<TWindowRef>& ref) {
  TStation* s = Station();
  std::string name = HexName(ref->Handle);
  std::string path = s->Path("w/" + name);
  struct stat a {
  }, b{};
  // The handle may have been claimed again since, so the names are removed only if the path still
  // leads to the file that was opened. Without the inode check a living window's file could go.
  if (fstat(ref->Fd, &a) == 0 && lstat(path.c_str(), &b) == 0 && a.st_ino == b.st_ino) {
    unlink(s->Path("t/" + name).c_str());
    unlink(path.c_str());
  }
  // Ring is null when ResolveWindow found the window's lock free, and then the queue's files are
  // left alone.
  if (ref->Ring && ProbeUnheld(ref->Ring->Fd, LOCK_SH)) {
    unlink(s->Path("q/" + ref->Qid + ".s").c_str());
    UnlinkIfSame(s->Path("q/" + ref->Qid), ref->Ring->Fd);
  }
}

// A parent P with a child C gets WM_DESTROY first, then C gets WM_DESTROY and WM_NCDESTROY, and
// P's WM_NCDESTROY comes last. Destroying makes a nested DestroyWindow on the same handle return
// at once.
void DestroyTree(HWND h) {
  TWindow* w = FindLocal(h);
  if (!w) return;
  w->Destroying = true;
  CallProc(h, WM_DESTROY, 0, 0);
  w = FindLocal(h);
  if (!w) return;
  // A copy, because each child removes itself from the parent's list as it goes.
  std::vector<HWND> kids = w->Children;
  for (HWND c : kids) DestroyTree(c);
  CallProc(h, WM_NCDESTROY, 0, 0);
  w = FindLocal(h);
  if (!w) return;
  TQueue* q = w->Queue;
  if (w->Parent)
    if (TWindow* p = FindLocal(w->Parent)) std::erase(p->Children, h);
  // Nothing in the queue may refer to the handle once it is released, so timers, posted messages,
  // focus and capture are cleared first.
  std::erase_if(q->Timers, [h](const TTimer& t) { return t.Hwnd == h; });
  std::erase_if(q->Posted, [h](const MSG& m) { return m.hwnd == h; });
  std::erase(q->Windows, h);
  if (q->Focus == h) q->Focus = 0;
  if (q->Capture == h) q->Capture = 0;
  ReleaseHandle(h, w->FileFd, w->TopLevel());
  if (w->Class) --w->Class->Windows;
  // Taken only now because FindLocal above locks the same mutex. The erase frees the window, so w
  // must not be used after it.
  std::lock_guard<std::mutex> g(WindowMutex());
  Table().erase(h);
}

}  // namespace

// Not recursive: code that holds it must not call FindLocal, CallProc or IsChild.
std::mutex& WindowMutex() {
  static auto* m = new std::mutex;
  return *m;
}

// Finds only this process's windows and sets no error. The lock is gone on return, so the pointer
// is good just until the entry is erased.
TWindow* FindLocal(HWND h) {
  std::lock_guard<std::mutex> g(WindowMutex());
  auto it = Table().find(h);
  return it == Table().end() ? nullptr : it->second.get();
}

// The procedure runs without the lock, so it can create, find or destroy windows, including h
// itself. Callers must look their window up again afterwards.
LRESULT CallProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  TWindow* w = FindLocal(h);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  WNDPROC p = w->Proc;
  return p ? p(h, msg, wp, lp) : DefWindowProcA(h, msg, wp, lp);
}

// Withdraws the windows without sending them any message. The lock covers just the erase, since
// the next round's FindLocal takes it again.
void ForgetThreadWindows(TQueue* q) {
  std::vector<HWND> hs = q->Windows;
  for (HWND h : hs) {
    TWindow* w = FindLocal(h);
    if (!w) continue;
    ReleaseHandle(h, w->FileFd, w->TopLevel());
    if (w->Class) --w->Class->Windows;
    std::lock_guard<std::mutex> g(WindowMutex());
    Table().erase(h);
  }
  q->Windows.clear();
}

// A forked child shares the parent's open files and with them the locks. Closing its copies leaves
// the parent's locks in force, while keeping them would make the windows look alive after the
// parent had died.
void ForgetWindowsAfterFork() {
  for (auto& [h, w] : Table())
    if (w->FileFd >= 0) close(w->FileFd);
  // Kept reachable, never destroyed: they describe the parent's windows.
  static auto* graveyard = new std::vector<std::unique_ptr<TWindow>>;
  for (auto& [h, w] : Table()) graveyard->push_back(std::move(w));
  Table().clear();
  for (auto& [h, r] : Refs()) {
    if (r->Fd >= 0) close(r->Fd);
    // Stops the destructor from closing the number a second time, when it may already belong to
    // another file.
    r->Fd = -1;
  }
  Refs().clear();
}

TWindowRef::~TWindowRef() {
  if (Map) munmap(Map, MapLen);
  if (Fd >= 0) close(Fd);
}

// Needs a mapping; ResolveWindow checks Map before it calls this and caches only references that
// have one.
bool TWindowRef::Destroyed() const {
  return __atomic_load_n(&static_cast<const TWindowFile*>(Map)->Destroyed, __ATOMIC_ACQUIRE) != 0;
}

// Returns a reference only if the owner still holds the window's lock; otherwise it sweeps the
// files of a dead window, sets the error and returns null. A cached reference skips the reading
// but not the lock test.
std::shared_ptr<TWindowRef> ResolveWindow(HWND h) {
  if (h == 0 || h == HWND_BROADCAST || h == static_cast<HWND>(-1)) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  TStation* s = Station();
  if (!s) return nullptr;
  std::shared_ptr<TWindowRef> ref;
  {
    std::lock_guard<std::mutex> g(gRefMutex);
    if (auto it = Refs().find(h); it != Refs().end()) ref = it->second;
  }
  if (!ref) {
    ref = std::make_shared<TWindowRef>();
    ref->Handle = h;
    ref->Fd = open(s->Path("w/" + HexName(h)).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (ref->Fd < 0) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    TWindowFile f{};
    if (pread(ref->Fd, &f, sizeof f, 0) != static_cast<ssize_t>(sizeof f) || f.Magic != kWindowMagic ||
        f.Hwnd != h) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // The text comes from a file that another process wrote, so its end is forced before it is
    // used as a string.
    f.Qid[sizeof f.Qid - 1] = 0;
    ref->Pid = f.Pid;
    ref->Tid = f.Tid;
    ref->TopLevel = (f.Flags & kTopLevelFlag) != 0;
    ref->Qid = f.Qid;
    // A free lock means that the owner is gone; Ring then stays null and the test below treats the
    // window as dead.
    if (!ProbeUnheld(ref->Fd, LOCK_SH)) ref->Ring = OpenRing(ref->Qid);
    if (ref->Ring) {
      void* m = mmap(nullptr, sizeof(TWindowFile), PROT_READ, MAP_SHARED, ref->Fd, 0);
      if (m != MAP_FAILED) {
        ref->Map = m;
        ref->MapLen = sizeof(TWindowFile);
      }
    }
    if (!ref->Ring || !ref->Map || ref->Destroyed()) {
      SweepDead(ref);
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    std::lock_guard<std::mutex> g(gRefMutex);
    Refs()[h] = ref;
    return ref;
  }
  // This also catches a window destroyed by a running owner, because ReleaseHandle closes the
  // locked descriptor.
  if (ProbeUnheld(ref->Fd, LOCK_SH)) {
    {
      std::lock_guard<std::mutex> g(gRefMutex);
      Refs().erase(h);
    }
    SweepDead(ref);
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return ref;
}

// The quick path reads just the mapped flag and doesn't test the lock. An owner that died without
// setting the flag is therefore still returned; ForgetDead removes such an entry.
std::shared_ptr<TWindowRef> ResolveForPost(HWND h) {
  {
    std::lock_guard<std::mutex> g(gRefMutex);
    auto it = Refs().find(h);
    if (it != Refs().end() && !it->second->Destroyed()) return it->second;
  }
  return ResolveWindow(h);
}

void ForgetDead(const std::shared_ptr<TWindowRef>& ref) {
  {
    std::lock_guard<std::mutex> g(gRefMutex);
    auto it = Refs().find(ref->Handle);
    // Compares the reference itself, so a newer entry under the same handle stays.
    if (it != Refs().end() && it->second == ref) Refs().erase(it);
  }
  SweepDead(ref);
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  TStation* s = Station();
  if (!s) return out;
  // Names are collected before any is resolved, because resolving can delete markers from the
  // directory being read.
  std::vector<HWND> listed;
  if (DIR* d = opendir(s->Path("t").c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      char* end = nullptr;
      unsigned long v = std::strtoul(e->d_name, &end, 16);
      if (end && *end == 0 && v != 0 && v <= 0xFFFFFFFFul) listed.push_back(static_cast<HWND>(v));
    }
    closedir(d);
  }
  for (HWND h : listed) {
    // The table is the authority for this process's own windows, so they need no look at the
    // station.
    if (TWindow* w = FindLocal(h)) {
      if (w->TopLevel()) out.push_back(h);
      continue;
    }
    // A marker whose window can't be resolved is stale and is removed.
    if (auto r = ResolveWindow(h))
      out.push_back(h);  // the marker says top-level
    else if (!r)
      unlink(s->Path("t/" + HexName(h)).c_str());
  }
  return out;
}

// Adds up positions along the parent chain: a child at (10, 20) in a window at (100, 50) gives
// (110, 70).
POINT ClientOrigin(const TWindow* w) {
  POINT p{0, 0};
  while (w) {
    p.x += w->X;
    p.y += w->Y;
    w = w->Parent ? FindLocal(w->Parent) : nullptr;
  }
  return p;
}

}  // namespace win::detail

using namespace win::detail;

ATOM RegisterClassA(const WNDCLASSA* c) {
  if (!c || !c->lpszClassName || !*c->lpszClassName || !c->lpfnWndProc || c->cbWndExtra < 0 || c->cbClsExtra < 0) {
    SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> g(gClassMutex);
  std::string key = Lower(c->lpszClassName);
  if (Classes().count(key)) {
    SetError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto k = std::make_shared<TClass>();
  k->Name = c->lpszClassName;
  k->Info = *c;
  // The copied structure still points at the caller's string, which may not last, so the name is
  // redirected to the class's own copy and the menu name is dropped.
  k->Info.lpszClassName = k->Name.c_str();
  k->Info.lpszMenuName = nullptr;
  Classes()[key] = k;
  return gNextClassAtom++;
}

BOOL UnregisterClassA(LPCSTR name, HINSTANCE) {
  std::lock_guard<std::mutex> g(gClassMutex);
  auto it = Classes().find(Lower(name));
  if (it == Classes().end()) {
    SetError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // CreateWindowExA and the destroy paths keep this count.
  if (it->second->Windows > 0) {
    SetError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  Classes().erase(it);
  return TRUE;
}

// The name pointer handed out belongs to the class, so it is good only while the class exists.
BOOL GetClassInfoA(HINSTANCE, LPCSTR name, WNDCLASSA* out) {
  std::lock_guard<std::mutex> g(gClassMutex);
  auto it = Classes().find(Lower(name));
  if (it == Classes().end() || !out) {
    SetError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *out = it->second->Info;
  return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int w, int h,
                     HWND parent, HMENU menu, HINSTANCE inst, LPVOID param) {
  std::shared_ptr<TClass> cls;
  {
    std::lock_guard<std::mutex> g(gClassMutex);
    auto it = className ? Classes().find(Lower(className)) : Classes().end();
    if (it == Classes().end()) {
      SetError(ERROR_CANNOT_FIND_WND_CLASS);
      return 0;
    }
    cls = it->second;
  }
  bool child = (style & WS_CHILD) != 0;
  if (child && !parent) {
    SetError(ERROR_TLW_WITH_WSCHILD);
    return 0;
  }
  TQueue* q = CurrentQueue();
  if (!q) return 0;
  // The parent or owner has to be a window of this process.
  if (parent) {
    TWindow* p = FindLocal(parent);
    if (!p) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  // A default x also overrides y, and a default width overrides the height: x = CW_USEDEFAULT with
  // y = 30 gives (0, 0).
  if (x == CW_USEDEFAULT) x = y = 0;
  if (w == CW_USEDEFAULT) {
    w = 640;
    h = 480;
  }
  int fd = -1;
  HWND hwnd = ClaimHandle(q, !child, &fd);
  if (!hwnd) return 0;
  auto win = std::make_unique<TWindow>();
  win->Handle = hwnd;
  win->ThreadId = q->ThreadId();
  win->Queue = q;
  win->Class = cls;
  win->Proc = cls->Info.lpfnWndProc;
  win->Style = style;
  win->ExStyle = exStyle;
  win->Instance = inst;
  // For a child the menu argument carries its identifier.
  win->Id = child ? static_cast<LONG_PTR>(menu) : 0;
  if (child)
    win->Parent = parent;
  else
    win->Owner = parent;
  win->X = x;
  win->Y = y;
  win->W = std::max(0, w);
  win->H = std::max(0, h);
  win->Text = windowName ? windowName : "";
  win->Extra.assign(static_cast<std::size_t>(cls->Info.cbWndExtra), 0);
  win->FileFd = fd;
  ++cls->Windows;
  {
    // The window must be in the table before the first message, or CallProc wouldn't find it.
    std::lock_guard<std::mutex> g(WindowMutex());
    Table()[hwnd] = std::move(win);
  }
  q->Windows.push_back(hwnd);
  if (child) FindLocal(parent)->Children.push_back(hwnd);  // new children go to the bottom

  // Lives on the stack, so the procedure may use it only during the two creation messages.
  CREATESTRUCTA cs;
  cs.lpCreateParams = param;
  cs.hInstance = inst;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.cx = w;
  cs.cy = h;
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  LPARAM lp = reinterpret_cast<LPARAM>(&cs);
  // WM_NCCREATE refuses with 0 and WM_CREATE with -1. The error is set after DestroyWindow, whose
  // own calls could replace it.
  if (!CallProc(hwnd, WM_NCCREATE, 0, lp) || CallProc(hwnd, WM_CREATE, 0, lp) == -1) {
    DestroyWindow(hwnd);
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  TWindow* made = FindLocal(hwnd);
  if (!made) return 0;
  CallProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(made->W, made->H));
  if ((made = FindLocal(hwnd))) CallProc(hwnd, WM_MOVE, 0, MAKELPARAM(made->X, made->Y));
  if ((made = FindLocal(hwnd)) && (made->Style & WS_VISIBLE)) InvalidateLocal(made, nullptr);
  // A handler may have destroyed the window during the last messages, and then its handle must not
  // be returned.
  return FindLocal(hwnd) ? hwnd : 0;
}

HWND CreateWindowA(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int w, int h, HWND parent,
                   HMENU menu, HINSTANCE inst, LPVOID param) {
  return CreateWindowExA(0, className, windowName, style, x, y, w, h, parent, menu, inst, param);
}

// Only the thread that created the window may destroy it. Focus, capture and the parent's repaint
// are settled first, while the window and its place in the tree can still be looked up.
BOOL DestroyWindow(HWND h) {
  TWindow* w = FindLocal(h);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->ThreadId != GetCurrentThreadId()) {
    SetError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (w->Destroying) return TRUE;
  TQueue* q = w->Queue;
  if (q->Focus && (q->Focus == h || IsChild(h, q->Focus))) {
    HWND old = q->Focus;
    // Cleared before the message, so the handler already sees no focus and a nested destroy
    // doesn't send it again.
    q->Focus = 0;
    CallProc(old, WM_KILLFOCUS, 0, 0);
  }
  if (q->Capture && (q->Capture == h || IsChild(h, q->Capture))) ReleaseCapture();
  if ((w = FindLocal(h)) && w->Parent && (w->Style & WS_VISIBLE)) {
    if (TWindow* p = FindLocal(w->Parent)) {
      RECT r{w->X, w->Y, w->X + w->W, w->Y + w->H};
      InvalidateLocal(p, &r);
    }
  }
  DestroyTree(h);
  return TRUE;
}

BOOL IsWindow(HWND h) {
  if (FindLocal(h)) return TRUE;
  return ResolveWindow(h) ? TRUE : FALSE;
}

HWND SetParent(HWND h, HWND parent) {
  TWindow* w = FindLocal(h);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (w->ThreadId != GetCurrentThreadId()) {
    SetError(ERROR_ACCESS_DENIED);
    return 0;
  }
  TWindow* p = parent ? FindLocal(parent) : nullptr;
  if (parent && !p) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Refuses a cycle, which would keep IsChild and ClientOrigin walking up the tree without end.
  if (parent && (parent == h || IsChild(h, parent))) {
    SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  HWND old = w->Parent;
  bool wasTop = w->TopLevel();
  if (w->Style & WS_VISIBLE) {
    if (TWindow* op = old ? FindLocal(old) : nullptr) {
      // Uses the position in the old parent, whose uncovered area has to be repainted.
      RECT r{w->X, w->Y, w->X + w->W, w->Y + w->H};
      InvalidateLocal(op, &r);
      std::erase(op->Children, h);
    }
  } else if (TWindow* op = old ? FindLocal(old) : nullptr) {
    std::erase(op->Children, h);
  }
  if (p) {
    w->Style |= WS_CHILD;
    w->Parent = parent;
    w->Owner = 0;
    p->Children.push_back(h);
  } else {
    w->Style &= ~WS_CHILD;
    w->Parent = 0;
  }
  if (wasTop != w->TopLevel()) MarkTopLevel(w, w->TopLevel());
  if (w->Style & WS_VISIBLE) InvalidateLocal(w, nullptr);
  // Zero is also the right result for a window that had no parent, so the cleared error tells the
  // two cases apart.
  SetError(ERROR_SUCCESS);
  return old;
}

HWND GetWindow(HWND h, UINT cmd) {
  TWindow* w = FindLocal(h);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  SetError(ERROR_SUCCESS);
  if (cmd == GW_CHILD) return w->Children.empty() ? 0 : w->Children.front();
  if (cmd == GW_OWNER) return w->Owner;
  TWindow* p = w->Parent ? FindLocal(w->Parent) : nullptr;
  // Siblings are known only through a parent; without one the window counts as its own first and
  // last and has no neighbours.
  if (!p) return cmd == GW_HWNDFIRST || cmd == GW_HWNDLAST ? h : 0;
  const auto& v = p->Children;
  auto it = std::find(v.begin(), v.end(), h);
  switch (cmd) {
    case GW_HWNDFIRST: return v.front();
    case GW_HWNDLAST: return v.back();
    // With children A, B, C the next after B is C, and after C it is 0.
    case GW_HWNDNEXT: return it != v.end() && it + 1 != v.end() ? *(it + 1) : 0;
    case GW_HWNDPREV: return it != v.begin() && it != v.end() ? *(it - 1) : 0;
    default: SetError(ERROR_INVALID_PARAMETER); return 0;
  }
}

// Holds the lock for the whole walk and therefore searches the table directly. A window isn't its
// own child.
BOOL IsChild(HWND parent, HWND h) {
  std::lock_guard<std::mutex> g(WindowMutex());
  auto it = Table().find(h);
  while (it != Table().end() && it->second->Parent) {
    if (it->second->Parent == parent) return TRUE;
    it = Table().find(it->second->Parent);
  }
  return FALSE;
}

HWND GetParent(HWND h) {
  TWindow* w = FindLocal(h);
  if (!w) {
    SetError(IsWindow(h) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  SetError(ERROR_SUCCESS);
  // A child yields its parent, a popup its owner, and any other window 0 with the error cleared.
  return w->Parent ? w->Parent : ((w->Style & WS_POPUP) ? w->Owner : 0);
}

DWORD GetWindowThreadProcessId(HWND h, LPDWORD pid) {
  if (TWindow* w = FindLocal(h)) {
    if (pid) *pid = GetCurrentProcessId();
    return w->ThreadId;
  }
  // Other processes' windows are answered from the identities recorded in their station files.
  auto r = ResolveWindow(h);
  if (!r) return 0;
  if (pid) *pid = r->Pid;
  return r->Tid;
}
