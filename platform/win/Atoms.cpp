// Registered window messages: one table per station, so every process that registers the
// same string (without regard to case) gets the same number.
#include <unistd.h>

#include <unordered_map>

#include "win/Internal.h"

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
  // No lock, which another account of a shared station could hold forever: a line is
  // appended in one write, which lands whole at the end whoever else appends, and a string
  // takes the number of its first line, so two processes registering it at once agree.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string all;
    char buf[4096];
    off_t off = 0;
    for (;;) {
      ssize_t n = pread(s->AtomFd, buf, sizeof buf, off);
      if (n <= 0) break;
      all.append(buf, static_cast<std::size_t>(n));
      off += n;
    }
    // Only complete lines count: the last may still be being written.
    UINT index = 0;
    std::size_t pos = 0;
    for (std::size_t nl; index < kAtomCount && (nl = all.find('\n', pos)) != std::string::npos;
         pos = nl + 1, ++index)
      cache->emplace(all.substr(pos, nl - pos), kFirstAtom + index);
    if (auto it = cache->find(key); it != cache->end()) return it->second;
    if (index >= kAtomCount) break;
    // A line left unfinished by a writer that died would swallow ours: the retry starts
    // with a line end of its own.
    std::string line = (attempt ? "\n" : "") + key + "\n";
    if (write(s->AtomFd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      SetErrnoError();
      return 0;
    }
  }
  SetError(ERROR_NOT_ENOUGH_MEMORY);
  return 0;
}
