// What the tests of the protocol object, the engines and the pack's programs share: a
// station of their own per test process, the station's named objects, the pack's server
// program as a partner, and a window that watches the transport's messages.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Partner.h"
#include "transport/FFLLProtShMem.h"

// The station directory of this test process (made before any test runs).
const std::string& TestStationDir();
// Names of the named objects in the station now (files of its o/ directory).
std::vector<std::string> StationObjects();

// The pack's server program, started and listening.
struct TServerProcess {
  std::unique_ptr<TPartner> Process;
  HWND Wnd = 0;  // its notify window
  // Its next line of output, or empty after TimeoutMs.
  std::string Line(int TimeoutMs = 20000, TffBaseCommsProtocol* Pump = nullptr) {
    return Process->ReadLine(Pump, TimeoutMs);
  }
};
// The server's next line reads as Pattern, in which '#' stands for a number (connection
// identifiers are each side's own).
testing::AssertionResult ServerSays(TServerProcess& Server, std::string_view Pattern, int TimeoutMs = 20000);

TServerProcess StartServer(const std::vector<std::string>& Args = {}, const TPartnerStart& Options = {});
TPartner* StartClient(std::vector<std::unique_ptr<TPartner>>& Keep, const std::vector<std::string>& Args,
                      const TPartnerStart& Options = {});

// A top-level window of this thread that counts the transport's messages it receives:
// discovery broadcasts, goodbyes; a connect request it answers as a window of another
// program would (the default window procedure).
class TWatchWindow {
public:
  TWatchWindow();
  ~TWatchWindow();
  HWND Wnd() const { return FWnd; }
  int Broadcasts = 0;
  std::vector<HWND> GoneFrom;

private:
  static LRESULT Proc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  HWND FWnd = 0;
};

// Pumps the protocol's messages until Done or TimeoutMs.
template <typename F>
bool PumpUntil(TffBaseCommsProtocol& Protocol, F&& Done, int TimeoutMs = 20000);

#include <chrono>
template <typename F>
bool PumpUntil(TffBaseCommsProtocol& Protocol, F&& Done, int TimeoutMs) {
  auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!Done()) {
    if (std::chrono::steady_clock::now() >= End) return false;
    Protocol.PumpMessages();
  }
  return true;
}
