// The partner process of the transport benchmark: accepts the client named on its first
// line, then echoes every packet it receives until its input ends.
#include <iostream>
#include <string>

#include "TestOwner.h"

int main() {
  std::cout.setf(std::ios::unitbuf);
  HWND Client = 0;
  std::string Word;
  if (!(std::cin >> Word >> Client) || Word != "accept") return 2;
  TTestOwner Owner(ffModeServer);
  Owner.DropOnGoodbye = false;
  TffShMemConnection* Conn = Owner.Open(Client);
  std::cout << Owner.NotifyWnd() << std::endl;
  std::size_t Echoed = 0;
  // Runs until the client says goodbye.
  while (Owner.GoneFrom.empty()) {
    if (Echoed < Owner.Packets.size()) {
      std::vector<std::uint8_t> P = std::move(Owner.Packets[Echoed]);
      Conn->Send(P.data(), static_cast<int>(P.size()));
      ++Echoed;
    } else {
      Owner.PumpMessages();
    }
  }
  return 0;
}
