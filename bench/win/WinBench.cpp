// Window-system benchmark: round trips of posted messages between two processes beside a
// plain Unix datagram socket ping-pong measured in the same run, and how soon IsWindow
// turns false after the window's process is killed.
#include "support/PingPong.h"

using namespace pingpong;

namespace {

// Hello carries the child's window in wParam, and a ball carries its round number in lParam.
constexpr UINT kHello = WM_USER + 1;
constexpr UINT kBall = WM_USER + 2;
constexpr int kRounds = 20000;

// Child: answers every ball with a ball.
int Echo(HWND parent) {
  HWND me = MakeWindow();
  PostMessageA(parent, kHello, me, 0);
  MSG m;
  while (GetMessageA(&m, 0, 0, 0) > 0)
    if (m.message == kBall) PostMessageA(parent, kBall, me, m.lParam);
  return 0;
}

// Returns the total time and appends each round's own time to times.
double PostedRoundTrips(HWND me, HWND peer, int rounds, std::vector<double>& times) {
  MSG m;
  auto all = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    PostMessageA(peer, kBall, me, i);
    // Other messages are taken and dropped; with one ball in flight, the next ball answers this
    // round.
    while (GetMessageA(&m, 0, 0, 0) > 0 && m.message != kBall) {
    }
    times.push_back(Us(Clock::now() - t0));
  }
  return Us(Clock::now() - all);
}

void IsWindowAfterKill() {
  std::vector<double> times;
  for (int i = 0; i < 30; ++i) {
    int out = -1;
    pid_t pid = SpawnSelf({"window"}, &out);
    char buf[32] = {};
    // The read blocks until the child has printed its handle, so the window exists before the
    // clock starts.
    ssize_t n = read(out, buf, sizeof buf - 1);
    if (n <= 0) break;
    HWND h = static_cast<HWND>(std::strtoul(buf, nullptr, 10));
    if (!IsWindow(h)) break;
    auto t0 = Clock::now();
    kill(pid, SIGKILL);
    // Polling without a sleep keeps the resolution to about one IsWindow call. The child is reaped
    // only afterwards, so the measured time does not depend on waitpid.
    while (IsWindow(h)) {
    }
    times.push_back(Us(Clock::now() - t0));
    waitpid(pid, nullptr, 0);
    close(out);
  }
  // Sorting puts the median at index size / 2, which for 30 kills is element 15, the upper of the
  // two middle ones.
  std::sort(times.begin(), times.end());
  if (times.empty()) return;
  std::printf("IsWindow false after SIGKILL: median %.0f us, max %.0f us (%zu kills; aim < 100000 us)\n",
              times[times.size() / 2], times.back(), times.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && !std::strcmp(argv[1], "echo"))
    return Echo(static_cast<HWND>(std::strtoul(argv[2], nullptr, 10)));
  // The program starts itself again in this role to own one window until it is killed. Both child
  // roles branch off before the station is made.
  if (argc > 1 && !std::strcmp(argv[1], "window")) {
    HWND h = MakeWindow();
    std::printf("%u\n", h);
    // Output to a pipe is buffered and this process never exits by itself, so without the flush
    // the parent would stay blocked in its read.
    std::fflush(stdout);
    Sleep(INFINITE);
  }
  TPrivateStation station;
  HWND me = MakeWindow(), peer = 0;
  int echoOut = -1;
  pid_t echo = SpawnSelf({"echo", std::to_string(me)}, &echoOut);
  MSG m;
  // The child's window number is known only from its hello, so no ball can be posted before this
  // loop ends.
  while (!peer && GetMessageA(&m, 0, 0, 0) > 0)
    if (m.message == kHello) peer = static_cast<HWND>(m.wParam);
  TSocketEcho sock;
  sock.Start();
  Compare(
      "posted-message ping-pong between two processes", "window system",
      [&](int rounds, std::vector<double>& times) { return PostedRoundTrips(me, peer, rounds, times); }, sock,
      kRounds, 1.5);
  sock.Stop();
  Reap(echo);
  close(echoOut);
  DestroyWindow(me);
  IsWindowAfterKill();
  return 0;
}
