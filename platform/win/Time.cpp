// Tick count, sleeping and process/thread identities.
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "win/Internal.h"

namespace win::detail {

std::uint64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

}  // namespace win::detail

DWORD GetTickCount() { return static_cast<DWORD>(win::detail::NowMs()); }

void Sleep(DWORD dwMilliseconds) { SleepEx(dwMilliseconds, FALSE); }

// Nothing is ever queued to a thread as an asynchronous procedure call here, so an
// alertable sleep always runs its full time.
DWORD SleepEx(DWORD dwMilliseconds, BOOL /*bAlertable*/) {
  if (dwMilliseconds == INFINITE) {
    for (;;) pause();
  }
  timespec ts{static_cast<time_t>(dwMilliseconds / 1000), static_cast<long>(dwMilliseconds % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
  return 0;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }
