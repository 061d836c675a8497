// What the window-system ping-pong benchmarks share: a private station, a child process
// running this same program, a datagram-socket ping-pong as the reference measured in the
// same run, interleaved blocks and medians.
#pragma once
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "win/Windows.h"

namespace pingpong {

using Clock = std::chrono::steady_clock;

inline double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct TStats {
  double Median, P99, PerSecond;
};

inline TStats Summarise(std::vector<double> v, double totalUs) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return TStats{0, 0, 0};
  return TStats{v[v.size() / 2], v[v.size() * 99 / 100], v.size() / (totalUs / 1e6)};
}

// A private station for the run, so nothing else running disturbs the figures.
struct TPrivateStation {
  std::string Root;
  TPrivateStation() {
    char tmpl[] = "/tmp/winbench-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    Root = tmpl;
    setenv("WINSTATION_DIR", (Root + "/station").c_str(), 1);
  }
  ~TPrivateStation() {
    std::error_code ec;
    if (!Root.empty()) std::filesystem::remove_all(Root, ec);
  }
};

inline HWND MakeWindow(WNDPROC proc = DefWindowProcA) {
  WNDCLASSA wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = "BenchWindow";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "BenchWindow", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
}

// Runs this program again with `args`; its standard output is readable at *outFd.
inline pid_t SpawnSelf(std::vector<std::string> args, int* outFd) {
  int p[2];
  if (pipe(p) != 0) return -1;
  static std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(p[1], 1);
    close(p[0]);
    std::vector<char*> argv{self.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(self.c_str(), argv.data());
    _exit(127);
  }
  close(p[1]);
  *outFd = p[0];
  return pid;
}

inline void Reap(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// The reference: a child process echoing 40-byte datagrams.
struct TSocketEcho {
  pid_t Pid = -1;
  int Sock = -1;
  void Start() {
    int sv[2];
    socketpair(AF_UNIX, SOCK_DGRAM, 0, sv);
    Pid = fork();
    if (Pid == 0) {
      close(sv[0]);
      char b[64];
      for (;;) {
        ssize_t n = recv(sv[1], b, sizeof b, 0);
        if (n <= 0 || send(sv[1], b, static_cast<std::size_t>(n), 0) < 0) _exit(0);
      }
    }
    close(sv[1]);
    Sock = sv[0];
  }
  void Stop() {
    Reap(Pid);
    close(Sock);
  }
  // Round trips, each timed into `times`; returns the block's total in microseconds.
  double Run(int rounds, std::vector<double>& times) {
    char b[40] = {};
    auto all = Clock::now();
    for (int i = 0; i < rounds; ++i) {
      auto t0 = Clock::now();
      std::memcpy(b, &i, sizeof i);
      if (send(Sock, b, sizeof b, 0) < 0 || recv(Sock, b, sizeof b, 0) <= 0) break;
      times.push_back(Us(Clock::now() - t0));
    }
    return Us(Clock::now() - all);
  }
};

// Measures `layer` against the socket in alternating blocks after a warm-up of both, so a
// change of load on the machine during the run affects them alike, and prints both and
// their ratio of medians.
using TRun = std::function<double(int rounds, std::vector<double>& times)>;
inline double Compare(const char* title, const char* name, const TRun& layer, TSocketEcho& sock, int rounds,
                      double aim) {
  std::vector<double> warm, lt, st;
  layer(rounds / 10, warm);
  sock.Run(rounds / 10, warm);
  double lTotal = 0, sTotal = 0;
  constexpr int kBlocks = 10;
  for (int b = 0; b < kBlocks; ++b) {
    sTotal += sock.Run(rounds / kBlocks, st);
    lTotal += layer(rounds / kBlocks, lt);
  }
  TStats l = Summarise(lt, lTotal), s = Summarise(st, sTotal);
  std::printf("%s (%d round trips each, alternating blocks)\n", title, rounds);
  std::printf("  %-13s: %8.0f round trips/s, median %6.1f us, p99 %6.1f us\n", name, l.PerSecond, l.Median, l.P99);
  std::printf("  %-13s: %8.0f round trips/s, median %6.1f us, p99 %6.1f us\n", "Unix socket", s.PerSecond,
              s.Median, s.P99);
  double ratio = s.Median > 0 ? l.Median / s.Median : 0;
  std::printf("  ratio (median %s / Unix socket): %.2f (aim <= %.1f)\n", name, ratio, aim);
  return ratio;
}

}  // namespace pingpong
