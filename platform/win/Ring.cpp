// Queue endpoints: a ring of packets in a shared file plus a datagram "bell" socket the
// receiver sleeps on. The ring holds up to 10000 packets however slowly the receiver runs;
// a sender rings the bell only when the receiver sleeps, so a busy receiver costs it no
// system call, and the receiver takes every ring in the call that wakes it, so no ring left
// over ends a later sleep early. (A socket wakes its reader as the waker about to wait in
// turn, which keeps two partners of a ping-pong on one processor; futexes did not, and cost
// a wake-up across processors at every turn in some runs.)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "win/Internal.h"

namespace win::detail {
namespace {

constexpr std::uint32_t kRingMagic = 0x52494E48;
// As on the system: at most this many posted messages wait in one queue.
constexpr std::uint32_t kPostLimit = 10000;

bool LockRing(TRingHeader* h) {
  int r = pthread_mutex_lock(&h->Mutex);
  if (r == EOWNERDEAD) {
    // A sender died while holding the lock: the counters are still consistent because a
    // packet is counted only after it was written.
    pthread_mutex_consistent(&h->Mutex);
    return true;
  }
  return r == 0;
}

// True while the receiving thread lives. Its hold on Alive is dropped only when its queue
// ends or the system marks it dead; a lock we take here to find that out is given back.
bool ReceiverAlive(TRingHeader* h) {
  int r = pthread_mutex_trylock(&h->Alive);
  if (r == EBUSY) return true;
  if (r == EOWNERDEAD) pthread_mutex_consistent(&h->Alive);
  if (r == 0 || r == EOWNERDEAD) pthread_mutex_unlock(&h->Alive);
  return false;
}

}  // namespace

TRing::~TRing() {
  if (BellFd >= 0) close(BellFd);
  if (Header) munmap(Header, MapSize);
  if (Fd >= 0) close(Fd);
}

bool TRing::Push(const TPacket& p) {
  if (!ReceiverAlive(Header) || !LockRing(Header)) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  std::uint32_t cap = Cap;
  std::uint32_t count = Header->Tail - Header->Head;
  if (count > cap) {  // damaged by a faulty peer: start afresh
    Header->Head = Header->Tail;
    count = 0;
  }
  if (count == cap || count + Header->Backlog.load(std::memory_order_relaxed) >= kPostLimit) {
    pthread_mutex_unlock(&Header->Mutex);
    SetError(ERROR_NOT_ENOUGH_QUOTA);
    return false;
  }
  Slots[Header->Tail % cap] = p;
  __atomic_store_n(&Header->Tail, Header->Tail + 1, __ATOMIC_RELEASE);
  pthread_mutex_unlock(&Header->Mutex);
  // The receiver marks itself sleeping before it looks at the counter a last time: either
  // it sees this packet's count, or we see its mark and ring.
  Header->Pushed.fetch_add(1);
  if (Header->Sleeping.load()) Ring();
  return true;
}

bool TRing::Ring() {
  std::lock_guard<std::mutex> g(BellMutex);
  if (BellFd < 0) {
    // Connected once, so ringing costs no path lookup.
    BellFd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, BellPath.c_str(), BellPath.size() + 1);
    if (BellFd < 0 || connect(BellFd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
      if (BellFd >= 0) close(BellFd);
      BellFd = -1;
      return false;
    }
  }
  // A full bell is fine: the receiver has wake-ups pending anyway.
  char b = 1;
  return send(BellFd, &b, 1, MSG_DONTWAIT | MSG_NOSIGNAL) >= 0 || errno == EAGAIN;
}

void TRing::Take(std::vector<TPacket>& out) {
  if (__atomic_load_n(&Header->Tail, __ATOMIC_ACQUIRE) == __atomic_load_n(&Header->Head, __ATOMIC_RELAXED)) return;
  if (!LockRing(Header)) return;
  std::uint32_t cap = Cap;
  std::uint32_t count = Header->Tail - Header->Head;
  if (count > cap) count = 0;
  for (std::uint32_t i = 0; i < count; ++i) out.push_back(Slots[(Header->Head + i) % cap]);
  Header->Head = Header->Tail;
  pthread_mutex_unlock(&Header->Mutex);
}

std::shared_ptr<TRing> OpenRing(const std::string& qid) {
  TStation* s = Station();
  if (!s) return nullptr;
  // Queue names come from files other processes wrote: only what a queue name can hold.
  if (qid.empty() || qid.size() > 40 || qid.find_first_not_of("0123456789abcdef-") != std::string::npos) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  static std::mutex m;
  static auto* cache = new std::unordered_map<std::string, std::weak_ptr<TRing>>;
  std::lock_guard<std::mutex> g(m);
  if (auto it = cache->find(qid); it != cache->end())
    if (auto r = it->second.lock()) return r;
  auto r = std::make_shared<TRing>();
  r->Qid = qid;
  r->BellPath = s->Path("q/" + qid + ".s");
  r->Fd = open(s->Path("q/" + qid).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (r->Fd < 0) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  struct stat st {};
  if (fstat(r->Fd, &st) != 0 || st.st_size < static_cast<off_t>(4096 + sizeof(TPacket))) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  r->MapSize = static_cast<std::size_t>(st.st_size);
  void* p = mmap(nullptr, r->MapSize, PROT_READ | PROT_WRITE, MAP_SHARED, r->Fd, 0);
  if (p == MAP_FAILED) {
    SetErrnoError();
    return nullptr;
  }
  r->Header = static_cast<TRingHeader*>(p);
  r->Slots = reinterpret_cast<TPacket*>(static_cast<char*>(p) + 4096);
  std::size_t fit = (r->MapSize - 4096) / sizeof(TPacket);
  if (r->Header->Magic != kRingMagic || r->Header->Capacity == 0 || r->Header->Capacity > fit) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  r->Cap = r->Header->Capacity;
  (*cache)[qid] = r;
  return r;
}

// Creates the ring of a new thread queue; used by TQueue.
std::shared_ptr<TRing> CreateRing(const std::string& qid, int* lockFd, int* bellFd) {
  TStation* s = Station();
  if (!s) return nullptr;
  constexpr std::uint32_t cap = kPostLimit;
  std::size_t size = 4096 + cap * sizeof(TPacket);
  std::string tmp = s->Path("q/.new-" + qid);
  std::string path = s->Path("q/" + qid);
  std::string bell = path + ".s";
  sockaddr_un a{};
  if (bell.size() >= sizeof(a.sun_path)) {
    SetError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  int fd = open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    SetErrnoError();
    return nullptr;
  }
  fchmod(fd, s->PublicMode());
  flock(fd, LOCK_EX);
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    SetErrnoError();
    unlink(tmp.c_str());
    close(fd);
    return nullptr;
  }
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    SetErrnoError();
    unlink(tmp.c_str());
    close(fd);
    return nullptr;
  }
  auto* h = static_cast<TRingHeader*>(p);
  pthread_mutexattr_t ma;
  pthread_mutexattr_init(&ma);
  pthread_mutexattr_setpshared(&ma, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&ma, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&h->Mutex, &ma);
  pthread_mutex_init(&h->Alive, &ma);
  pthread_mutexattr_destroy(&ma);
  pthread_mutex_lock(&h->Alive);  // by the queue's own thread, until the queue ends
  h->Capacity = cap;
  h->Head = h->Tail = 0;
  h->LastRetrieve.store(NowMs());
  h->Waiting.store(0);
  h->Backlog.store(0);
  h->Pid = static_cast<std::uint32_t>(getpid());
  h->Tid = GetCurrentThreadId();
  h->Magic = kRingMagic;

  // Blocking, so an idle thread sleeps in a plain receive.
  int b = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, bell.c_str(), bell.size() + 1);
  unlink(bell.c_str());
  if (b < 0 || bind(b, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    SetErrnoError();
    if (b >= 0) close(b);
    pthread_mutex_unlock(&h->Alive);
    munmap(p, size);
    unlink(tmp.c_str());
    close(fd);
    return nullptr;
  }
  chmod(bell.c_str(), s->PublicMode());

  if (rename(tmp.c_str(), path.c_str()) != 0) {
    SetErrnoError();
    close(b);
    unlink(bell.c_str());
    pthread_mutex_unlock(&h->Alive);
    munmap(p, size);
    unlink(tmp.c_str());
    close(fd);
    return nullptr;
  }
  auto r = std::make_shared<TRing>();
  r->Qid = qid;
  r->Fd = fd;
  r->Header = h;
  r->Slots = reinterpret_cast<TPacket*>(static_cast<char*>(p) + 4096);
  r->MapSize = size;
  r->Cap = cap;
  r->BellPath = bell;
  *lockFd = fd;
  *bellFd = b;
  return r;
}

}  // namespace win::detail
