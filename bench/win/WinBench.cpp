// Window-system benchmark: round trips of posted messages between two processes beside a
// plain Unix datagram socket ping-pong measured in the same run, and how soon IsWindow
// turns false after the window's process is killed.
#include "win/Windows.h"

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
#include <string>
#include <vector>

namespace {

constexpr UINT kHello = WM_USER + 1;
constexpr UINT kBall = WM_USER + 2;
constexpr int kWarmup = 2000;
constexpr int kRounds = 20000;

using Clock = std::chrono::steady_clock;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct TStats {
  double Median, P99, PerSecond;
};

TStats Summarise(std::vector<double> v, double totalUs) {
  std::sort(v.begin(), v.end());
  return TStats{v[v.size() / 2], v[v.size() * 99 / 100], v.size() / (totalUs / 1e6)};
}

HWND MakeWindow() {
  WNDCLASSA wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "BenchWindow";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "BenchWindow", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
}

pid_t Spawn(std::vector<std::string> args, int* outFd) {
  int p[2];
  if (pipe(p) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(p[1], 1);
    close(p[0]);
    std::vector<char*> argv;
    static std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    argv.push_back(self.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(self.c_str(), argv.data());
    _exit(127);
  }
  close(p[1]);
  *outFd = p[0];
  return pid;
}

// Child: answers every ball with a ball.
int Echo(HWND parent) {
  HWND me = MakeWindow();
  PostMessageA(parent, kHello, me, 0);
  MSG m;
  while (GetMessageA(&m, 0, 0, 0) > 0)
    if (m.message == kBall) PostMessageA(parent, kBall, me, m.lParam);
  return 0;
}

// Both ping-pongs run in alternating blocks, so a change of load on the machine during the
// run affects them alike.
struct TPingPong {
  HWND Me = 0, Peer = 0;
  pid_t EchoPid = -1, SocketPid = -1;
  int EchoOut = -1, Sock = -1;

  void Start() {
    Me = MakeWindow();
    EchoPid = Spawn({"echo", std::to_string(Me)}, &EchoOut);
    MSG m;
    while (!Peer && GetMessageA(&m, 0, 0, 0) > 0)
      if (m.message == kHello) Peer = static_cast<HWND>(m.wParam);
    int sv[2];
    socketpair(AF_UNIX, SOCK_DGRAM, 0, sv);
    SocketPid = fork();
    if (SocketPid == 0) {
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
    for (pid_t p : {EchoPid, SocketPid}) {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
    close(EchoOut);
    close(Sock);
    DestroyWindow(Me);
  }

  double Layer(int rounds, std::vector<double>& times) {
    MSG m;
    auto all = Clock::now();
    for (int i = 0; i < rounds; ++i) {
      auto t0 = Clock::now();
      PostMessageA(Peer, kBall, Me, i);
      while (GetMessageA(&m, 0, 0, 0) > 0 && m.message != kBall) {
      }
      times.push_back(Us(Clock::now() - t0));
    }
    return Us(Clock::now() - all);
  }

  double Socket(int rounds, std::vector<double>& times) {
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

void IsWindowAfterKill() {
  std::vector<double> times;
  for (int i = 0; i < 30; ++i) {
    int out = -1;
    pid_t pid = Spawn({"window"}, &out);
    char buf[32] = {};
    ssize_t n = read(out, buf, sizeof buf - 1);
    if (n <= 0) break;
    HWND h = static_cast<HWND>(std::strtoul(buf, nullptr, 10));
    if (!IsWindow(h)) break;
    auto t0 = Clock::now();
    kill(pid, SIGKILL);
    while (IsWindow(h)) {
    }
    times.push_back(Us(Clock::now() - t0));
    waitpid(pid, nullptr, 0);
    close(out);
  }
  std::sort(times.begin(), times.end());
  if (times.empty()) return;
  std::printf("IsWindow false after SIGKILL: median %.0f us, max %.0f us (%zu kills; aim < 100000 us)\n",
              times[times.size() / 2], times.back(), times.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && !std::strcmp(argv[1], "echo")) return Echo(static_cast<HWND>(std::strtoul(argv[2], nullptr, 10)));
  if (argc > 1 && !std::strcmp(argv[1], "window")) {
    HWND h = MakeWindow();
    std::printf("%u\n", h);
    std::fflush(stdout);
    Sleep(INFINITE);
  }
  // A private station, so nothing else running disturbs the figures.
  char tmpl[] = "/tmp/winbench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  setenv("WINSTATION_DIR", (std::string(tmpl) + "/station").c_str(), 1);

  TPingPong pp;
  pp.Start();
  std::vector<double> warm, lt, st;
  pp.Layer(kWarmup, warm);
  pp.Socket(kWarmup, warm);
  double lTotal = 0, sTotal = 0;
  constexpr int kBlocks = 10;
  for (int b = 0; b < kBlocks; ++b) {
    sTotal += pp.Socket(kRounds / kBlocks, st);
    lTotal += pp.Layer(kRounds / kBlocks, lt);
  }
  pp.Stop();
  TStats layer = Summarise(lt, lTotal), ref = Summarise(st, sTotal);
  std::printf("posted-message ping-pong between two processes (%d round trips each, alternating blocks)\n", kRounds);
  std::printf("  window system: %8.0f round trips/s, median %6.1f us, p99 %6.1f us\n", layer.PerSecond, layer.Median,
              layer.P99);
  std::printf("  Unix socket  : %8.0f round trips/s, median %6.1f us, p99 %6.1f us\n", ref.PerSecond, ref.Median,
              ref.P99);
  std::printf("  ratio (median window system / Unix socket): %.2f (aim <= 1.5)\n", layer.Median / ref.Median);
  IsWindowAfterKill();
  std::error_code ec;
  std::filesystem::remove_all(tmpl, ec);
  return 0;
}
