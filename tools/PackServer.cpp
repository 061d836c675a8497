// packserver: a server of the database pack on this machine, reached through the
// shared-memory transport. It answers every request with the request's own data, prints
// each client that connects and leaves, and runs until interrupted.
//
//   packserver [--keep-alive MS]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "pack/CommsException.h"
#include "pack/ServerEngine.h"
#include "transport/FFLLProtShMem.h"

namespace {

volatile std::sig_atomic_t Stop = 0;

void OnSignal(int) { Stop = 1; }

int Fail(const std::string& Why) {
  std::fprintf(stderr, "packserver: %s\n", Why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  DWORD KeepAlive = ffc_KeepAliveInterval;
  for (int I = 1; I < argc; ++I) {
    std::string Arg = argv[I];
    if (Arg == "--keep-alive" && I + 1 < argc) {
      char* End = nullptr;
      unsigned long Ms = std::strtoul(argv[++I], &End, 10);
      if (*End != '\0' || Ms < 10 || Ms > 600000) return Fail("--keep-alive takes milliseconds from 10 to 600000");
      KeepAlive = static_cast<DWORD>(Ms);
    } else {
      return Fail("usage: packserver [--keep-alive MS]");
    }
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  try {
    TffServerCommsEngine Server(TffShMemProtocol::ClassRef(), KeepAlive);
    if (Server.Protocol().NotifyWnd() == 0) return Fail("cannot create its notify window");
    Server.OnRequest = [](TffConnID, std::span<const std::uint8_t> Data) {
      return std::vector<std::uint8_t>(Data.begin(), Data.end());
    };
    Server.OnClientConnected = [&](TffConnID ID) {
      std::printf("client %u connected (%d connected)\n", ID, Server.ClientCount());
    };
    Server.OnClientLeft = [&](TffConnID ID, std::string_view Why) {
      if (Why.empty())
        std::printf("client %u left (%d connected)\n", ID, Server.ClientCount());
      else
        std::printf("client %u dropped: it %.*s (%d connected)\n", ID, static_cast<int>(Why.size()), Why.data(),
                    Server.ClientCount());
    };
    std::printf("packserver: listening (notify window %u, keep-alive %u ms)\n", Server.Protocol().NotifyWnd(),
                KeepAlive);
    while (!Stop) {
      try {
        Server.ProcessMessages();
      } catch (const std::exception& E) {
        // One client's failure ends at most that client; the others are still served.
        std::printf("packserver: %s\n", E.what());
      }
    }
    std::printf("packserver: stopped\n");
  } catch (const std::exception& E) {
    return Fail(E.what());
  }
  return 0;
}
