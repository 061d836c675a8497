// packclient: a client of the database pack that finds a server on this machine through
// the shared-memory transport, sends each request and prints each reply on a line.
// Requests are the arguments, or the lines of FILE ("-" for standard input), or, with
// neither, the lines of standard input.
//
//   packclient [--timeout MS] [-f FILE] [REQUEST...]
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "pack/CommsEngine.h"
#include "pack/CommsException.h"
#include "transport/FFLLProtShMem.h"

namespace {

int Fail(const std::string& Why) {
  std::fprintf(stderr, "packclient: %s\n", Why.c_str());
  return 1;
}

// What a failure of a request means to the person who started it.
std::string Reason(const EffCommsException& E) {
  switch (E.ErrorCode()) {
    case ffErrCannotConnect: return "no server found: " + E.Message();
    case ffErrConnectionLost: return "server gone: " + E.Message();
    case ffErrRequestTooLarge: return "request too large: " + E.Message();
    default: return E.Message();
  }
}

// Reads requests line by line from a file or a terminal, pumping the connection's messages
// while no line is ready, so that a person who types slowly keeps the connection.
class TLineReader {
public:
  explicit TLineReader(int AFd) : Fd(AFd) {}
  // The next line; false at the end of the input.
  bool Next(TffClientCommsEngine& Client, std::string& Line) {
    for (;;) {
      auto Pos = Buffer.find('\n');
      if (Pos != std::string::npos || (Ended && !Buffer.empty())) {
        Line = Buffer.substr(0, Pos);
        Buffer.erase(0, Pos == std::string::npos ? Buffer.size() : Pos + 1);
        return true;
      }
      if (Ended) return false;
      pollfd P{Fd, POLLIN, 0};
      if (poll(&P, 1, 0) == 0) {
        Client.ProcessMessages();
        if (!Client.Connected()) throw EffCommsException(FF_GENERAL_STRINGS, ffErrConnectionLost);
        continue;
      }
      char Chunk[65536];
      ssize_t Got = read(Fd, Chunk, sizeof(Chunk));
      if (Got < 0 && errno == EINTR) continue;
      if (Got <= 0)
        Ended = true;
      else
        Buffer.append(Chunk, static_cast<std::size_t>(Got));
    }
  }

private:
  int Fd;
  std::string Buffer;
  bool Ended = false;
};

}  // namespace

int main(int argc, char** argv) {
  DWORD Timeout = ffc_RequestTimeout;
  std::string File;
  std::vector<std::string> Requests;
  for (int I = 1; I < argc; ++I) {
    std::string Arg = argv[I];
    if (Arg == "--timeout" && I + 1 < argc) {
      char* End = nullptr;
      unsigned long Ms = std::strtoul(argv[++I], &End, 10);
      if (*End != '\0' || Ms == 0) return Fail("--timeout takes a number of milliseconds");
      Timeout = static_cast<DWORD>(Ms);
    } else if (Arg == "-f" && I + 1 < argc) {
      File = argv[++I];
    } else if (Arg == "--" || Arg.empty() || Arg[0] != '-') {
      if (Arg == "--") ++I;
      for (; I < argc; ++I) Requests.emplace_back(argv[I]);
    } else {
      return Fail("usage: packclient [--timeout MS] [-f FILE] [REQUEST...]");
    }
  }
  int In = -1;
  if (!File.empty() && File != "-") {
    In = open(File.c_str(), O_RDONLY | O_CLOEXEC);
    if (In < 0) return Fail("cannot read " + File);
  } else if (!File.empty() || Requests.empty()) {
    In = 0;
  }
  // The transport is linked in and files its class under ptSharedMem.
  (void)TffShMemProtocol::ClassRef();
  try {
    TffCommsEngine Engine;
    Engine.SetProtocol(ptSharedMem);
    Engine.Open();
    TffClientCommsEngine& Client = Engine.Client();
    Client.Connect();
    auto Send = [&](const std::string& Request) {
      auto Reply =
          Client.Request({reinterpret_cast<const std::uint8_t*>(Request.data()), Request.size()}, Timeout);
      std::cout.write(reinterpret_cast<const char*>(Reply.data()), static_cast<std::streamsize>(Reply.size()));
      std::cout << '\n' << std::flush;
    };
    for (const auto& R : Requests) Send(R);
    if (In >= 0) {
      TLineReader Reader(In);
      for (std::string Line; Reader.Next(Client, Line);) Send(Line);
    }
    Client.Disconnect();
  } catch (const EffCommsException& E) {
    return Fail(Reason(E));
  } catch (const std::exception& E) {
    return Fail(E.what());
  }
  return 0;
}
