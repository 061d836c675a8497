// The window station: the directory where the windows, queues, registered messages and
// named objects of all processes of one user meet. Layout:
//   w/<hwnd>   one file per window, locked by its owner while the window lives
//   t/<hwnd>   marker of a top-level window (the broadcast list)
//   q/<qid>    ring of a thread queue (locked by its thread), q/<qid>.s its bell socket
//   o/<name>   named objects (a mapping's contents, or an event's state: sticky bit)
//   atoms      registered window messages, one per line, only ever appended to
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "win/Internal.h"

namespace win::detail {
namespace {

bool MakeDir(const std::string& path, mode_t mode) {
  if (mkdir(path.c_str(), mode) == 0) {
    chmod(path.c_str(), mode);  // the umask must not narrow a shared station
    return true;
  }
  return errno == EEXIST;
}

// A file still being made is unlocked for a moment between its creation and its maker's
// lock, so being unlocked does not yet show that the maker died: its name (".new-" and the
// maker's queue name, which begins with the process id) tells who made it.
bool MakerGone(const std::string& name) {
  const char* digits = name.c_str() + 5;
  char* end = nullptr;
  long pid = std::strtol(digits, &end, 10);
  if (end == digits || *end != '-' || pid <= 0) return true;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes what dead processes left behind: windows and queues whose owner's lock is gone,
// and named objects nobody holds.
void Sweep(TStation* s) {
  auto each = [](const std::string& dir, auto fn) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> names;
    std::vector<std::string> unfinished;
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.')
        names.emplace_back(e->d_name);
      else if (std::strncmp(e->d_name, ".new-", 5) == 0)
        unfinished.emplace_back(e->d_name);
    }
    closedir(d);
    // A window or queue file still being made whose maker died half-way.
    for (const auto& n : unfinished) {
      if (!MakerGone(n)) continue;
      std::string path = dir + "/" + n;
      int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0) continue;
      if (ProbeUnheld(fd, LOCK_SH)) UnlinkIfSame(path, fd);
      close(fd);
    }
    for (const auto& n : names) fn(dir + "/" + n, n);
  };
  each(s->Path("w"), [s](const std::string& path, const std::string& name) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    if (ProbeUnheld(fd, LOCK_SH)) {
      unlink(s->Path("t/" + name).c_str());
      UnlinkIfSame(path, fd);
    }
    close(fd);
  });
  each(s->Path("t"), [s](const std::string& path, const std::string& name) {
    struct stat st {};
    if (stat(s->Path("w/" + name).c_str(), &st) != 0) unlink(path.c_str());
  });
  each(s->Path("q"), [](const std::string& path, const std::string& name) {
    if (name.size() > 2 && name.compare(name.size() - 2, 2, ".s") == 0) {
      struct stat st {};
      if (stat(path.substr(0, path.size() - 2).c_str(), &st) == 0) return;
      // A bell without its ring: dead if nobody listens.
      int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      if (fd >= 0 && path.size() < sizeof(a.sun_path)) {
        std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 && errno == ECONNREFUSED)
          unlink(path.c_str());
      }
      if (fd >= 0) close(fd);
      return;
    }
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    if (ProbeUnheld(fd, LOCK_SH)) {
      unlink((path + ".s").c_str());
      UnlinkIfSame(path, fd);
    }
    close(fd);
  });
  each(s->Path("o"), [](const std::string& path, const std::string&) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    RemoveIfUnheld(path, fd);
    close(fd);
  });
}

TStation* OpenStation() {
  auto* s = new TStation;
  const char* env = std::getenv("WINSTATION_DIR");
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (env && *env)
    s->Dir = env;
  else if (xdg && *xdg)
    s->Dir = std::string(xdg) + "/winstation";
  else
    s->Dir = "/tmp/winstation-" + std::to_string(getuid());
  while (s->Dir.size() > 1 && s->Dir.back() == '/') s->Dir.pop_back();
  if (!MakeDir(s->Dir, 0700)) {
    SetErrnoError();
    delete s;
    return nullptr;
  }
  struct stat st {};
  if (lstat(s->Dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetError(ERROR_ACCESS_DENIED);
    delete s;
    return nullptr;
  }
  // Only a directory of our own, or one shared on purpose (sticky and open to all), will
  // do: a station somebody else prepared could read or forge our messages.
  s->Shared = (st.st_mode & S_ISVTX) && (st.st_mode & 0777) == 0777;
  if (!s->Shared && st.st_uid != geteuid()) {
    SetError(ERROR_ACCESS_DENIED);
    delete s;
    return nullptr;
  }
  mode_t dirMode = s->Shared ? (01777) : 0700;
  for (const char* sub : {"w", "t", "q", "o"}) {
    if (!MakeDir(s->Path(sub), dirMode)) {
      SetErrnoError();
      delete s;
      return nullptr;
    }
  }
  mode_t pub = s->Shared ? 0666 : 0600;
  s->AtomFd = open(s->Path("atoms").c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, pub);
  // The umask must not narrow files every account of a shared station writes.
  struct stat own {};
  if (s->AtomFd >= 0 && fstat(s->AtomFd, &own) == 0 && own.st_uid == geteuid()) fchmod(s->AtomFd, pub);
  if (s->AtomFd < 0) {
    SetErrnoError();
    delete s;
    return nullptr;
  }
  Sweep(s);
  return s;
}

std::once_flag gStationOnce;
TStation* gStation = nullptr;
DWORD gStationError = 0;

}  // namespace

TStation* Station() {
  std::call_once(gStationOnce, [] {
    gStation = OpenStation();
    if (!gStation) gStationError = GetLastError();
  });
  if (!gStation) SetError(gStationError ? gStationError : ERROR_GEN_FAILURE);
  return gStation;
}

std::string EscapeName(std::string_view name) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  for (unsigned char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  if (out.size() > 240) return {};
  return out;
}

bool ProbeUnheld(int fd, int how) {
  if (flock(fd, how | LOCK_NB) == 0) {
    flock(fd, LOCK_UN);
    return true;
  }
  return false;
}

void UnlinkIfSame(const std::string& path, int fd) {
  struct stat a {
  }, b{};
  if (fstat(fd, &a) == 0 && lstat(path.c_str(), &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev)
    unlink(path.c_str());
}

bool RemoveIfUnheld(const std::string& path, int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  UnlinkIfSame(path, fd);
  return true;
}

}  // namespace win::detail
