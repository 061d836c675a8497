// Kernel objects: the handle table, named file mappings and views, named auto-reset events.
// A named object is a file in the station's o/ directory (a regular file for a mapping, a
// FIFO for an event). Every handle holds a shared lock on it; the last handle to close,
// or the first opener after the last holder died, removes it, so an object lives exactly
// as long as some process holds it.
//
// No station-wide lock orders this, since in a shared station any account could hold such
// a lock and stall everybody else. Instead: a file appears under its name only already held
// (made under a temporary name, locked, then linked into place); whoever removes one holds
// it exclusively meanwhile; and an opener, once it holds its shared lock, checks that the
// file is still in place, else it lost the race to a remover and starts again.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "win/Internal.h"

namespace win::detail {
namespace {

std::mutex gHandleMutex;
std::unordered_map<HANDLE, std::shared_ptr<TObject>>& Handles() {
  static auto* h = new std::unordered_map<HANDLE, std::shared_ptr<TObject>>;
  return *h;
}
HANDLE gNextHandle = 0x100;

struct TView {
  std::shared_ptr<TObject> Object;
  std::size_t Size;
};
std::mutex gViewMutex;
std::unordered_map<const void*, TView>& Views() {
  static auto* v = new std::unordered_map<const void*, TView>;
  return *v;
}

// Turns an object name into its station path; empty with the error set if it cannot be.
std::string ObjectPath(LPCSTR name) {
  std::string_view n(name);
  // One station is one session: the session prefixes name the same namespace.
  for (std::string_view pre : {"Local\\", "Global\\"})
    if (n.substr(0, pre.size()) == pre) n.remove_prefix(pre.size());
  if (n.size() > 260) {
    SetError(ERROR_FILENAME_EXCED_RANGE);
    return {};
  }
  std::string esc = EscapeName(n);
  if (esc.empty()) {
    SetError(n.empty() ? ERROR_INVALID_NAME : ERROR_FILENAME_EXCED_RANGE);
    return {};
  }
  TStation* s = Station();
  if (!s) return {};
  return s->Path("o/" + esc);
}

enum class TOpen { Opened, Made, Missing, Failed };

// A remover holds an object exclusively only while it unlinks it: an opener that finds it so
// held waits this long before it gives up (someone else holding it longer is not us).
constexpr int kHeldRetries = 2000;
constexpr useconds_t kHeldPauseUs = 100;

// Opens an existing named object and takes a shared hold on it. A file nobody holds is what
// a crashed last holder left behind: it is removed and counts as missing.
TOpen OpenExisting(const std::string& path, int flags, bool wantFifo, int* fdOut) {
  for (int attempt = 0; attempt < kHeldRetries; ++attempt) {
    int fd = open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      if (errno == ENOENT) return TOpen::Missing;
      SetErrnoError();
      return TOpen::Failed;
    }
    struct stat st {};
    fstat(fd, &st);
    if (S_ISFIFO(st.st_mode) != wantFifo || !(S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode))) {
      close(fd);
      SetError(ERROR_INVALID_HANDLE);  // the name belongs to an object of another type
      return TOpen::Failed;
    }
    if (RemoveIfUnheld(path, fd)) {
      close(fd);
      return TOpen::Missing;
    }
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
      close(fd);  // being removed right now
      usleep(kHeldPauseUs);
      continue;
    }
    struct stat now {};
    if (fstat(fd, &st) != 0 || st.st_nlink == 0 || lstat(path.c_str(), &now) != 0 || now.st_ino != st.st_ino ||
        now.st_dev != st.st_dev) {
      close(fd);  // removed before our hold: look again
      continue;
    }
    if (!wantFifo) {
      int fl = fcntl(fd, F_GETFL);
      fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    }
    *fdOut = fd;
    return TOpen::Opened;
  }
  SetError(ERROR_ACCESS_DENIED);
  return TOpen::Failed;
}

// Opens the object at `path` (Opened), or makes it with `make` when there is none (Made). `make` creates
// the file at the temporary path it is given and returns its descriptor (-1 with the error
// set); the new file is held before it takes the object's name.
TOpen OpenOrMake(const std::string& path, int flags, bool wantFifo, int* fdOut,
                 const std::function<int(const std::string&)>& make) {
  static std::atomic<unsigned> counter{0};
  TStation* s = Station();
  for (int attempt = 0; attempt < 64; ++attempt) {
    TOpen r = OpenExisting(path, flags, wantFifo, fdOut);
    if (r != TOpen::Missing) return r;
    // Named like the sweep expects of half-made files: the maker's process id first.
    std::string tmp = s->Path("o/.new-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    int fd = make(tmp);
    if (fd < 0) return TOpen::Failed;
    flock(fd, LOCK_SH);
    int linked = link(tmp.c_str(), path.c_str());
    int err = errno;
    unlink(tmp.c_str());
    if (linked == 0) {
      *fdOut = fd;
      return TOpen::Made;
    }
    close(fd);
    if (err != EEXIST) {
      errno = err;
      SetErrnoError();
      return TOpen::Failed;
    }
    // Someone else made it meanwhile: open theirs.
  }
  SetError(ERROR_ACCESS_DENIED);  // a name that is neither openable nor free
  return TOpen::Failed;
}

bool ApplyAttributes(HANDLE h, LPSECURITY_ATTRIBUTES sa) {
  if (!sa || !sa->lpSecurityDescriptor) return true;
  return SetKernelObjectSecurity(h, DACL_SECURITY_INFORMATION, sa->lpSecurityDescriptor) != FALSE;
}

std::shared_ptr<TObject> FindKind(HANDLE h, TObject::TKind k) {
  auto o = FindHandle(h);
  if (o && o->Kind != k) {
    SetError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return o;
}

// Takes an auto-reset event's signal: every byte in its pipe, in one read as a rule.
bool Consume(TObject& e) {
  char buf[4096];
  ssize_t n = read(e.Fd, buf, sizeof buf);
  for (ssize_t more = n; more == static_cast<ssize_t>(sizeof buf);) more = read(e.Fd, buf, sizeof buf);
  return n > 0;
}

}  // namespace

TObject::~TObject() {
  if (Fd < 0) return;
  // The last holder's exclusive lock succeeds; anyone else still holds a shared one. It is
  // held until the descriptor closes, so an opener meanwhile sees the file gone.
  if (!Path.empty() && flock(Fd, LOCK_EX | LOCK_NB) == 0) UnlinkIfSame(Path, Fd);
  close(Fd);
  if (WriteFd >= 0) close(WriteFd);
}

HANDLE AddHandle(std::shared_ptr<TObject> o) {
  std::lock_guard<std::mutex> g(gHandleMutex);
  HANDLE h = gNextHandle;
  gNextHandle += 4;
  Handles()[h] = std::move(o);
  return h;
}

std::shared_ptr<TObject> FindHandle(HANDLE h) {
  std::lock_guard<std::mutex> g(gHandleMutex);
  auto it = Handles().find(h);
  if (it == Handles().end()) {
    SetError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

void ForgetObjectsAfterFork() {
  // The child keeps its copies of the views but holds no handle: the parent's locks on the
  // objects must not outlive the parent because of us.
  for (auto& [h, o] : Handles()) {
    if (o->Fd >= 0) close(o->Fd);
    if (o->WriteFd >= 0) close(o->WriteFd);
    o->Fd = o->WriteFd = -1;
  }
  Handles().clear();
  for (auto& [p, v] : Views()) {
    if (v.Object->Fd >= 0) close(v.Object->Fd);
    v.Object->Fd = -1;
  }
}

}  // namespace win::detail

using namespace win::detail;

HANDLE CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES sa, DWORD protect, DWORD hi, DWORD lo, LPCSTR name) {
  if (hFile != INVALID_HANDLE_VALUE) {
    SetError(ERROR_NOT_SUPPORTED);  // only memory backed by the paging file
    return 0;
  }
  if (protect != PAGE_READWRITE && protect != PAGE_READONLY) {
    SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::uint64_t size = (static_cast<std::uint64_t>(hi) << 32) | lo;
  if (size == 0 || size > (std::uint64_t{1} << 40)) {
    SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto o = std::make_shared<TObject>(TObject::TKind::Mapping);
  o->Writable = protect == PAGE_READWRITE;
  if (!name || !*name) {
    o->Fd = memfd_create("mapping", MFD_CLOEXEC);
    if (o->Fd < 0 || ftruncate(o->Fd, static_cast<off_t>(size)) != 0) {
      SetErrnoError();
      return 0;
    }
    o->Size = size;
    SetError(ERROR_SUCCESS);
    return AddHandle(o);
  }
  std::string path = ObjectPath(name);
  if (path.empty()) return 0;
  int fd = -1;
  TOpen r = OpenOrMake(path, O_RDWR, false, &fd, [size](const std::string& tmp) {
    int f = open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (f < 0) {
      SetErrnoError();
      return -1;
    }
    fchmod(f, 0600);
    if (ftruncate(f, static_cast<off_t>(size)) != 0) {
      SetErrnoError();
      unlink(tmp.c_str());
      close(f);
      return -1;
    }
    return f;
  });
  if (r == TOpen::Failed) return 0;
  bool existed = r == TOpen::Opened;
  struct stat st {};
  fstat(fd, &st);
  o->Fd = fd;
  o->Size = static_cast<std::size_t>(st.st_size);
  o->Path = path;
  HANDLE h = AddHandle(o);
  if (!existed) ApplyAttributes(h, sa);
  SetError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

HANDLE OpenFileMappingA(DWORD access, BOOL, LPCSTR name) {
  if (!name || !*name) {
    SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string path = ObjectPath(name);
  if (path.empty()) return 0;
  bool write = (access & (FILE_MAP_WRITE | GENERIC_WRITE | GENERIC_ALL)) != 0 ||
               (access & FILE_MAP_ALL_ACCESS) == FILE_MAP_ALL_ACCESS;
  auto o = std::make_shared<TObject>(TObject::TKind::Mapping);
  int fd = -1;
  TOpen r = OpenExisting(path, write ? O_RDWR : O_RDONLY, false, &fd);
  if (r == TOpen::Missing) SetError(ERROR_FILE_NOT_FOUND);
  if (r != TOpen::Opened) return 0;
  struct stat st {};
  fstat(fd, &st);
  o->Fd = fd;
  o->Size = static_cast<std::size_t>(st.st_size);
  o->Path = path;
  o->Writable = write;
  SetError(ERROR_SUCCESS);
  return AddHandle(o);
}

LPVOID MapViewOfFile(HANDLE h, DWORD access, DWORD offHi, DWORD offLo, SIZE_T bytes) {
  auto o = FindKind(h, TObject::TKind::Mapping);
  if (!o) return nullptr;
  std::uint64_t off = (static_cast<std::uint64_t>(offHi) << 32) | offLo;
  if (off % 65536 != 0) {
    SetError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  bool copy = (access & FILE_MAP_COPY) && !(access & FILE_MAP_WRITE);
  bool write = (access & FILE_MAP_WRITE) != 0 || (access & FILE_MAP_ALL_ACCESS) == FILE_MAP_ALL_ACCESS;
  if (write && !o->Writable) {
    SetError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (off >= o->Size || (bytes && bytes > o->Size - off)) {
    SetError(ERROR_ACCESS_DENIED);  // a view cannot reach beyond its object
    return nullptr;
  }
  std::size_t len = bytes ? bytes : static_cast<std::size_t>(o->Size - off);
  int prot = PROT_READ | ((write || copy) ? PROT_WRITE : 0);
  void* p = mmap(nullptr, len, prot, copy ? MAP_PRIVATE : MAP_SHARED, o->Fd, static_cast<off_t>(off));
  if (p == MAP_FAILED) {
    SetErrnoError();
    return nullptr;
  }
  std::lock_guard<std::mutex> g(gViewMutex);
  Views()[p] = TView{o, len};
  SetError(ERROR_SUCCESS);
  return p;
}

BOOL UnmapViewOfFile(LPCVOID p) {
  std::shared_ptr<TObject> keep;  // released after the view lock, since it may take the object lock
  {
    std::lock_guard<std::mutex> g(gViewMutex);
    auto it = Views().find(p);
    if (it == Views().end()) {
      SetError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    munmap(const_cast<void*>(p), it->second.Size);
    keep = std::move(it->second.Object);
    Views().erase(it);
  }
  return TRUE;
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES sa, BOOL manual, BOOL initial, LPCSTR name) {
  if (manual) {
    SetError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  auto o = std::make_shared<TObject>(TObject::TKind::Event);
  if (!name || !*name) {
    int p[2];
    if (pipe2(p, O_NONBLOCK | O_CLOEXEC) != 0) {
      SetErrnoError();
      return 0;
    }
    o->Fd = p[0];
    o->WriteFd = p[1];
    HANDLE h = AddHandle(o);
    if (initial) SetEvent(h);
    SetError(ERROR_SUCCESS);
    return h;
  }
  std::string path = ObjectPath(name);
  if (path.empty()) return 0;
  int fd = -1;
  TOpen r = OpenOrMake(path, O_RDWR, true, &fd, [](const std::string& tmp) {
    if (mkfifo(tmp.c_str(), 0600) != 0) {
      SetErrnoError();
      return -1;
    }
    chmod(tmp.c_str(), 0600);
    int f = open(tmp.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (f < 0) {
      SetErrnoError();
      unlink(tmp.c_str());
    }
    return f;
  });
  if (r == TOpen::Failed) return 0;
  bool existed = r == TOpen::Opened;
  o->Fd = fd;
  o->Path = path;
  HANDLE h = AddHandle(o);
  if (!existed) {
    ApplyAttributes(h, sa);
    if (initial) SetEvent(h);
  }
  SetError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) {
  if (!name || !*name) {
    SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string path = ObjectPath(name);
  if (path.empty()) return 0;
  auto o = std::make_shared<TObject>(TObject::TKind::Event);
  int fd = -1;
  TOpen r = OpenExisting(path, O_RDWR, true, &fd);
  if (r == TOpen::Missing) SetError(ERROR_FILE_NOT_FOUND);
  if (r != TOpen::Opened) return 0;
  o->Fd = fd;
  o->Path = path;
  SetError(ERROR_SUCCESS);
  return AddHandle(o);
}

// The event's state is its pipe holding bytes: set writes one, a wait takes them all, so
// the event counts as signalled once however often it was set. A full pipe is set already.
BOOL SetEvent(HANDLE h) {
  auto o = FindKind(h, TObject::TKind::Event);
  if (!o) return FALSE;
  char b = 1;
  if (write(o->WriteFd >= 0 ? o->WriteFd : o->Fd, &b, 1) < 0 && errno != EAGAIN) {
    SetErrnoError();
    return FALSE;
  }
  return TRUE;
}

BOOL ResetEvent(HANDLE h) {
  auto o = FindKind(h, TObject::TKind::Event);
  if (!o) return FALSE;
  while (Consume(*o)) {
  }
  return TRUE;
}

BOOL CloseHandle(HANDLE h) {
  if (h == GetCurrentProcess()) return TRUE;
  std::shared_ptr<TObject> o;  // destroyed outside the table lock
  {
    std::lock_guard<std::mutex> g(gHandleMutex);
    auto it = Handles().find(h);
    if (it == Handles().end()) {
      SetError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    o = std::move(it->second);
    Handles().erase(it);
  }
  return TRUE;
}

HANDLE GetCurrentProcess() { return INVALID_HANDLE_VALUE; }

namespace {

// Waits for any of the events, optionally together with the thread's queue.
DWORD WaitAny(DWORD n, const HANDLE* hs, DWORD ms, TQueue* q, DWORD mask) {
  std::vector<std::shared_ptr<TObject>> evs;
  for (DWORD i = 0; i < n; ++i) {
    auto o = FindHandle(hs[i]);
    if (!o || o->Kind != TObject::TKind::Event) {
      SetError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    evs.push_back(o);
  }
  std::vector<int> fds;
  for (auto& e : evs) fds.push_back(e->Fd);
  // Which events may be set: all at first; after a sleep, those it found ready. A wait
  // that finds nothing so sleeps at once, and the sleep itself tells of an event set already.
  std::vector<bool> maybe(n, true);
  bool looked = false;
  std::uint64_t start = NowMs();
  for (;;) {
    bool sent = false;
    if (q) {
      q->MarkRetrieve();
      for (;;) {
        q->Drain();
        if (!q->DeliverOneSend()) break;
        sent = true;
      }
    }
    bool input = q && ((q->NewBits & mask & ~QS_SENDMESSAGE) || (sent && (mask & QS_SENDMESSAGE)) ||
                       ((mask & QS_TIMER) && q->MsToNextTimer(0, 0, 0, true) == 0));
    // Signalled objects come before input; their state costs a read, so it is asked for
    // only when it may decide.
    if (looked || input || ms == 0)
      for (DWORD i = 0; i < n; ++i)
        if (maybe[i] && Consume(*evs[i])) return WAIT_OBJECT_0 + i;
    if (input) {
      // Input a wait reported is no longer new: the next wait sleeps until more comes,
      // whether or not the caller retrieved this.
      if (mask & QS_TIMER) q->TimerDueUnannounced();
      q->NewBits &= ~mask;
      return WAIT_OBJECT_0 + n;
    }
    std::uint64_t now = NowMs();
    std::int64_t left = -1;
    if (ms != INFINITE) {
      if (now - start >= ms) return WAIT_TIMEOUT;
      left = static_cast<std::int64_t>(start + ms - now);
    }
    if (q && (mask & QS_TIMER)) {
      std::int64_t t = q->MsToNextTimer(0, 0, 0, true);
      if (t >= 0 && (left < 0 || t < left)) left = t;
    }
    if (q) {
      q->Wait(fds, left, true, &maybe);
    } else {
      std::vector<pollfd> p;
      for (int fd : fds) p.push_back(pollfd{fd, POLLIN, 0});
      if (poll(p.data(), p.size(), left < 0 ? -1 : static_cast<int>(left)) >= 0)
        for (DWORD i = 0; i < n; ++i) maybe[i] = p[i].revents != 0;
    }
    looked = true;
  }
}

}  // namespace

DWORD WaitForSingleObject(HANDLE h, DWORD ms) { return WaitAny(1, &h, ms, nullptr, 0); }

DWORD WaitForMultipleObjects(DWORD n, const HANDLE* hs, BOOL all, DWORD ms) {
  if (n == 0 || n > MAXIMUM_WAIT_OBJECTS || !hs) {
    SetError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  if (all && n > 1) {
    SetError(ERROR_NOT_SUPPORTED);
    return WAIT_FAILED;
  }
  return WaitAny(n, hs, ms, nullptr, 0);
}

DWORD MsgWaitForMultipleObjects(DWORD n, const HANDLE* hs, BOOL all, DWORD ms, DWORD mask) {
  // The queue takes one of the system's wait slots.
  if (n > MAXIMUM_WAIT_OBJECTS - 1 || (n && !hs)) {
    SetError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  if (all && n > 0) {
    SetError(ERROR_NOT_SUPPORTED);
    return WAIT_FAILED;
  }
  TQueue* q = CurrentQueue();
  if (!q) return WAIT_FAILED;
  return WaitAny(n, hs, ms, q, mask);
}
