// Registered window messages: one table per station, so every process that registers the
// same string (without regard to case) gets the same number.
#include "win/Internal.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>

namespace {

constexpr UINT kFirstAtom = 0xC000;
constexpr UINT kAtomCount = 0x4000;

std::string Key(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string k;
  for (unsigned char c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
    if (c == '%' || c == '\n' || c == '\r') {
      k += '%';
      k += hex[c >> 4];
      k += hex[c & 15];
    } else {
      k += static_cast<char>(c);
    }
  }
  return k;
}

}  // namespace

UINT RegisterWindowMessageA(LPCSTR lpString) {
  using namespace win::detail;
  if (!lpString || !*lpString || std::char_traits<char>::length(lpString) > 255) {
    SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  TStation* s = Station();
  if (!s) return 0;
  std::string key = Key(lpString);
  std::lock_guard<std::mutex> g(s->AtomMutex);
  static auto* cache = new std::unordered_map<std::string, UINT>;
  if (auto it = cache->find(key); it != cache->end()) return it->second;
  while (flock(s->AtomFd, LOCK_EX) != 0 && errno == EINTR) {
  }
  std::string all;
  char buf[4096];
  off_t off = 0;
  for (;;) {
    ssize_t n = pread(s->AtomFd, buf, sizeof buf, off);
    if (n <= 0) break;
    all.append(buf, static_cast<std::size_t>(n));
    off += n;
  }
  // A line cut short by a writer that died mid-append is completed before use.
  if (!all.empty() && all.back() != '\n') {
    if (pwrite(s->AtomFd, "\n", 1, off) == 1) {
      all += '\n';
      ++off;
    }
  }
  UINT index = 0;
  UINT found = 0;
  std::size_t pos = 0;
  while (pos < all.size()) {
    std::size_t nl = all.find('\n', pos);
    if (nl == std::string::npos) nl = all.size();
    std::string_view line(all.data() + pos, nl - pos);
    (*cache)[std::string(line)] = kFirstAtom + index;
    if (line == key) found = kFirstAtom + index;
    ++index;
    pos = nl + 1;
  }
  if (!found) {
    if (index >= kAtomCount) {
      flock(s->AtomFd, LOCK_UN);
      SetError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::string line = key + "\n";
    if (pwrite(s->AtomFd, line.data(), line.size(), off) != static_cast<ssize_t>(line.size())) {
      SetErrnoError();
      flock(s->AtomFd, LOCK_UN);
      return 0;
    }
    found = kFirstAtom + index;
    (*cache)[key] = found;
  }
  flock(s->AtomFd, LOCK_UN);
  return found;
}
