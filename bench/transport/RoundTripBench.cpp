// Packets through a shared-memory connection to a partner process that echoes them, against
// the same packets echoed through a Unix stream socket by a child process, in the same run.
// Prints microseconds per round trip and the ratio shared memory / socket.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "TestOwner.h"
#include "support/FdIo.h"
#include "win/Windows.h"

// The spawned partner is given this process's environment through environ.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

using fdio::ReadAll;
using fdio::WriteAll;

// One packet is in flight at a time: the parent writes Len bytes and waits for the same Len bytes
// back, so total time divided by Count is a mean round trip.
double SocketMicros(std::size_t Len, int Count) {
  int Pair[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, Pair);
  pid_t Child = fork();
  if (Child == 0) {
    // The child must drop its copy of the parent's end, or closing Pair[0] in the parent would
    // bring no end of stream and waitpid would hang.
    close(Pair[0]);
    std::vector<std::uint8_t> Buffer(Len);
    while (ReadAll(Pair[1], Buffer.data(), Len) && WriteAll(Pair[1], Buffer.data(), Len)) {
    }
    // _exit skips the stdio flush, so table lines still buffered from the parent are not printed
    // twice.
    _exit(0);
  }
  close(Pair[1]);
  auto Packet = MakePacket(1, Len);
  std::vector<std::uint8_t> Back(Len);
  auto Start = Clock::now();
  for (int I = 0; I < Count; ++I) {
    WriteAll(Pair[0], Packet.data(), Len);
    ReadAll(Pair[0], Back.data(), Len);
  }
  double Micros = std::chrono::duration<double, std::micro>(Clock::now() - Start).count() / Count;
  close(Pair[0]);
  waitpid(Child, nullptr, 0);
  return Micros;
}

// The partner talks over two pipes as its stdin and stdout: it gets the line "accept WINDOW" and
// answers with its own window number, which completes the connection before the clock starts.
double ShMemMicros(std::size_t Len, int Count) {
  TTestOwner Client(ffModeClient);
  auto* Conn = new TffShMemConnection(&Client, Client.NotifyWnd(), 0, ffModeClient);
  int In[2], Out[2];
  // Close-on-exec keeps the parent's pipe ends out of the partner; the dup2 copies on 0 and 1 do
  // not carry the flag.
  pipe2(In, O_CLOEXEC);
  pipe2(Out, O_CLOEXEC);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, In[0], 0);
  posix_spawn_file_actions_adddup2(&Actions, Out[1], 1);
  char* Argv[] = {const_cast<char*>(BENCH_PARTNER_PATH), nullptr};
  pid_t Child = -1;
  posix_spawn(&Child, BENCH_PARTNER_PATH, &Actions, nullptr, Argv, environ);
  posix_spawn_file_actions_destroy(&Actions);
  close(In[0]);
  close(Out[1]);
  std::string Line = "accept " + std::to_string(Client.NotifyWnd()) + "\n";
  WriteAll(In[1], reinterpret_cast<const std::uint8_t*>(Line.data()), Line.size());
  std::string Answer;
  char Ch;
  while (read(Out[0], &Ch, 1) == 1 && Ch != '\n') Answer += Ch;
  Conn->SetPartnerWnd(static_cast<HWND>(std::stoul(Answer)));
  Client.Register(Conn);

  auto Packet = MakePacket(1, Len);
  auto Start = Clock::now();
  for (int I = 0; I < Count; ++I) {
    Conn->Send(Packet.data(), static_cast<int>(Len));
    while (Client.Packets.size() <= static_cast<std::size_t>(I)) Client.PumpMessages();
  }
  double Micros = std::chrono::duration<double, std::micro>(Clock::now() - Start).count() / Count;
  Client.DisposeConnection(Conn->ConnectionID());  // the goodbye ends the partner
  close(In[1]);
  close(Out[0]);
  waitpid(Child, nullptr, 0);
  return Micros;
}

}  // namespace

int main() {
  // A write to an echo process that has gone then returns an error instead of killing the
  // benchmark.
  signal(SIGPIPE, SIG_IGN);
  std::printf("%-10s %8s %14s %12s %8s\n", "bytes", "trips", "shmem us/trip", "socket us", "ratio");
  for (std::size_t Len : {64u, 4096u, 65532u}) {
    const int Count = 2000;
    double Reference = SocketMicros(Len, Count);
    double Own = ShMemMicros(Len, Count);
    std::printf("%-10zu %8d %14.1f %12.1f %8.2f\n", Len, Count, Own, Reference, Own / Reference);
  }
  return 0;
}
