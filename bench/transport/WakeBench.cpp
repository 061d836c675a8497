// The transport's wake-up per packet, alone: a named event signalled and a message posted to
// the partner's window, waited for with MsgWaitForMultipleObjects on the event, between two
// processes, beside a Unix datagram-socket ping-pong measured in the same run.
#include "support/PingPong.h"

using namespace pingpong;

namespace {

constexpr UINT kHello = WM_USER + 1;
constexpr UINT kBall = WM_USER + 2;
constexpr int kRounds = 20000;

std::string EventName(pid_t pid, const char* side) { return "WakeBench-" + std::to_string(pid) + "-" + side; }

// One hop: signal the partner's event, post it the ball.
void Throw(HANDLE partnerEvent, HWND partner, HWND me, LPARAM n) {
  SetEvent(partnerEvent);
  PostMessageA(partner, kBall, me, n);
}

// Waits as the transport's pump does: on the own event and the queue, until the ball is in.
bool Catch(HANDLE ownEvent, MSG& m) {
  for (;;) {
    while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE))
      if (m.message == kBall) return true;
    if (MsgWaitForMultipleObjects(1, &ownEvent, FALSE, 5000, QS_ALLINPUT) == WAIT_TIMEOUT) return false;
  }
}

// Child: answers every ball with a ball, the same way.
int Echo(pid_t parentPid, HWND parent) {
  HWND me = MakeWindow();
  HANDLE own = CreateEventA(nullptr, FALSE, FALSE, EventName(parentPid, "child").c_str());
  HANDLE theirs = OpenEventA(EVENT_ALL_ACCESS, FALSE, EventName(parentPid, "parent").c_str());
  if (!own || !theirs) return 1;
  PostMessageA(parent, kHello, me, 0);
  MSG m;
  while (Catch(own, m)) Throw(theirs, parent, me, m.lParam);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 && !std::strcmp(argv[1], "echo"))
    return Echo(static_cast<pid_t>(std::atoi(argv[2])), static_cast<HWND>(std::strtoul(argv[3], nullptr, 10)));
  TPrivateStation station;
  HWND me = MakeWindow(), peer = 0;
  HANDLE own = CreateEventA(nullptr, FALSE, FALSE, EventName(getpid(), "parent").c_str());
  int echoOut = -1;
  pid_t echo = SpawnSelf({"echo", std::to_string(getpid()), std::to_string(me)}, &echoOut);
  MSG m;
  while (!peer && GetMessageA(&m, 0, 0, 0) > 0)
    if (m.message == kHello) peer = static_cast<HWND>(m.wParam);
  HANDLE theirs = OpenEventA(EVENT_ALL_ACCESS, FALSE, EventName(getpid(), "child").c_str());
  if (!own || !theirs) {
    std::printf("cannot make the events (error %lu)\n", static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  TSocketEcho sock;
  sock.Start();
  auto wake = [&](int rounds, std::vector<double>& times) {
    auto all = Clock::now();
    for (int i = 0; i < rounds; ++i) {
      auto t0 = Clock::now();
      Throw(theirs, peer, me, i);
      if (!Catch(own, m)) break;
      times.push_back(Us(Clock::now() - t0));
    }
    return Us(Clock::now() - all);
  };
  Compare("event signal + posted message, waited for with MsgWaitForMultipleObjects, between two processes",
          "event+message", wake, sock, kRounds, 2.0);
  sock.Stop();
  Reap(echo);
  close(echoOut);
  CloseHandle(own);
  CloseHandle(theirs);
  DestroyWindow(me);
  return 0;
}
