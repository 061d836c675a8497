// Requests and their replies through the pack's client engine and the pack's server
// program over the shared-memory transport, beside a TCP loopback echo and a raw Unix
// stream socket ping-pong measured in the same run. Sizes are interleaved block by block
// and each figure is the median over the blocks, since the machine is shared and noisy.
// MB/s counts the request's and the reply's bytes.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pack/ClientEngine.h"
#include "support/FdIo.h"
#include "transport/FFLLProtShMem.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

using fdio::ReadAll;
using fdio::WriteAll;

// A child that sends back whatever arrives on Fd, as it arrives; Other is the parent's end.
pid_t Echo(int Fd, int Other) {
  pid_t Child = fork();
  if (Child == 0) {
    close(Other);
    std::vector<std::uint8_t> Buffer(1 << 20);
    for (ssize_t R; (R = read(Fd, Buffer.data(), Buffer.size())) > 0;)
      if (!WriteAll(Fd, Buffer.data(), static_cast<std::size_t>(R))) break;
    _exit(0);
  }
  return Child;
}

struct TSocketPeer {
  int Fd = -1;
  pid_t Child = -1;
};

TSocketPeer UnixPeer() {
  int Pair[2];
  socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Pair);
  TSocketPeer P{Pair[0], Echo(Pair[1], Pair[0])};
  close(Pair[1]);
  return P;
}

TSocketPeer TcpPeer() {
  int Listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t Len = sizeof(A);
  bind(Listen, reinterpret_cast<sockaddr*>(&A), sizeof(A));
  listen(Listen, 1);
  getsockname(Listen, reinterpret_cast<sockaddr*>(&A), &Len);
  int One = 1;
  pid_t Child = fork();
  if (Child == 0) {
    int Fd = accept(Listen, nullptr, nullptr);
    setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &One, sizeof(One));
    std::vector<std::uint8_t> Buffer(1 << 20);
    for (ssize_t R; (R = read(Fd, Buffer.data(), Buffer.size())) > 0;)
      if (!WriteAll(Fd, Buffer.data(), static_cast<std::size_t>(R))) break;
    _exit(0);
  }
  close(Listen);
  int Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  connect(Fd, reinterpret_cast<sockaddr*>(&A), sizeof(A));
  setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &One, sizeof(One));
  return TSocketPeer{Fd, Child};
}

double SocketBlock(const TSocketPeer& Peer, std::size_t Len, int Trips) {
  std::vector<std::uint8_t> Out(Len, 0x5A), In(Len);
  auto Start = Clock::now();
  for (int I = 0; I < Trips; ++I) {
    WriteAll(Peer.Fd, Out.data(), Len);
    ReadAll(Peer.Fd, In.data(), Len);
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - Start).count() / Trips;
}

double EngineBlock(TffClientCommsEngine& Client, std::size_t Len, int Trips) {
  std::vector<std::uint8_t> Out(Len, 0x5A);
  auto Start = Clock::now();
  for (int I = 0; I < Trips; ++I)
    if (Client.Request(Out).size() != Len) std::abort();
  return std::chrono::duration<double, std::micro>(Clock::now() - Start).count() / Trips;
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  signal(SIGPIPE, SIG_IGN);
  // The socket peers are forked before the window system starts in this process.
  TSocketPeer Unix = UnixPeer(), Tcp = TcpPeer();
  // A station of its own: no other server answers the discovery.
  char Root[] = "/tmp/engine-bench-XXXXXX";
  if (mkdtemp(Root) == nullptr) return 1;
  const std::string Station = std::string(Root) + "/station";
  setenv("WINSTATION_DIR", Station.c_str(), 1);
  pid_t Server = -1;
  char* Argv[] = {const_cast<char*>(PACK_SERVER_PATH), nullptr};
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn(&Server, PACK_SERVER_PATH, &Actions, nullptr, Argv, environ);
  posix_spawn_file_actions_destroy(&Actions);
  {
    TffClientCommsEngine Client(TffShMemProtocol::ClassRef());
    for (int Try = 0; !Client.Connected() && Try < 50; ++Try) {
      try {
        Client.Connect();
      } catch (...) {
        // The server may not listen yet.
      }
    }
    if (!Client.Connected()) {
      std::fprintf(stderr, "engine_bench: no server\n");
      return 1;
    }
    struct TSize {
      std::size_t Len;
      int Trips;
      std::vector<double> Engine, TcpUs, UnixUs;
    } Sizes[] = {{4, 2000, {}, {}, {}}, {4096, 1000, {}, {}, {}}, {65536, 300, {}, {}, {}}};
    constexpr int Blocks = 9;
    for (auto& S : Sizes) EngineBlock(Client, S.Len, S.Trips / 4);  // warm up
    for (int B = 0; B < Blocks; ++B)
      for (auto& S : Sizes) {
        S.Engine.push_back(EngineBlock(Client, S.Len, S.Trips));
        S.TcpUs.push_back(SocketBlock(Tcp, S.Len, S.Trips));
        S.UnixUs.push_back(SocketBlock(Unix, S.Len, S.Trips));
      }
    std::printf("request/reply, medians of %d interleaved blocks\n", Blocks);
    std::printf("%8s %11s %10s %9s %11s %11s %9s %9s\n", "bytes", "engine us", "trips/s", "MB/s", "tcp us",
                "unix us", "eng/tcp", "eng/unix");
    for (auto& S : Sizes) {
      double E = Median(S.Engine), T = Median(S.TcpUs), U = Median(S.UnixUs);
      std::printf("%8zu %11.1f %10.0f %9.1f %11.1f %11.1f %9.2f %9.2f\n", S.Len, E, 1e6 / E,
                  2.0 * static_cast<double>(S.Len) / E, T, U, E / T, E / U);
    }
  }
  kill(Server, SIGTERM);
  waitpid(Server, nullptr, 0);
  // Each child holds the other's socket too: both ends close before either is awaited.
  for (TSocketPeer* P : {&Unix, &Tcp}) close(P->Fd);
  for (TSocketPeer* P : {&Unix, &Tcp}) waitpid(P->Child, nullptr, 0);
  std::error_code Ignored;
  std::filesystem::remove_all(Root, Ignored);
  return 0;
}
