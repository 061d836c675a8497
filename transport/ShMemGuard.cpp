// The guard over the views of connection blocks (ShMemGuard.h). A SIGBUS inside a guarded
// view replaces the whole view by private zero memory at the same address, so that the
// faulting access and every later one complete, and marks the view severed. Faults
// elsewhere go to the handler that was there before, or end the process as they would have.
#include "transport/ShMemGuard.h"

#include <signal.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace {

struct TGuard {
  std::atomic<std::uintptr_t> Begin{0};  // 0: free
  std::atomic<std::size_t> Size{0};
  std::atomic<bool> Severed{false};
};

// A server holds up to 3000 connections, each with one view.
constexpr int MaxGuards = 8192;
TGuard Guards[MaxGuards];
std::mutex GuardMutex;  // taken to claim and free guards, never by the handler
struct sigaction Previous;
std::once_flag Installed;

void OnBusError(int Signal, siginfo_t* Info, void* Context) {
  const auto Address = reinterpret_cast<std::uintptr_t>(Info->si_addr);
  for (TGuard& G : Guards) {
    const std::uintptr_t Begin = G.Begin.load(std::memory_order_acquire);
    const std::size_t Size = G.Size.load(std::memory_order_acquire);
    if (Begin == 0 || Address < Begin || Address - Begin >= Size) continue;
    void* Zero = mmap(reinterpret_cast<void*>(Begin), Size, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (Zero == MAP_FAILED) break;
    G.Severed.store(true, std::memory_order_release);
    return;
  }
  if ((Previous.sa_flags & SA_SIGINFO) != 0 && Previous.sa_sigaction != nullptr) {
    Previous.sa_sigaction(Signal, Info, Context);
    return;
  }
  if ((Previous.sa_flags & SA_SIGINFO) == 0 && Previous.sa_handler != SIG_DFL && Previous.sa_handler != SIG_IGN) {
    Previous.sa_handler(Signal);
    return;
  }
  // The access runs again on return and ends the process as it would have without us.
  signal(SIGBUS, SIG_DFL);
}

void Install() {
  struct sigaction Action {};
  Action.sa_sigaction = &OnBusError;
  Action.sa_flags = SA_SIGINFO;
  sigemptyset(&Action.sa_mask);
  sigaction(SIGBUS, &Action, &Previous);
}

}  // namespace

int ShMemGuardView(void* View, std::size_t Size) {
  std::call_once(Installed, Install);
  std::lock_guard<std::mutex> Lock(GuardMutex);
  for (int I = 0; I < MaxGuards; ++I) {
    TGuard& G = Guards[I];
    if (G.Begin.load(std::memory_order_relaxed) != 0) continue;
    G.Severed.store(false, std::memory_order_relaxed);
    G.Size.store(Size, std::memory_order_relaxed);
    G.Begin.store(reinterpret_cast<std::uintptr_t>(View), std::memory_order_release);
    return I;
  }
  return -1;
}

void ShMemUnguardView(int Guard) {
  if (Guard < 0 || Guard >= MaxGuards) return;
  std::lock_guard<std::mutex> Lock(GuardMutex);
  Guards[Guard].Begin.store(0, std::memory_order_release);
}

bool ShMemViewSevered(int Guard) {
  return Guard >= 0 && Guard < MaxGuards && Guards[Guard].Severed.load(std::memory_order_acquire);
}
