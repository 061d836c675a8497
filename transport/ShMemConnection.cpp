// The connection of the shared-memory transport: names, slots, hand-off and goodbye.
#include <cstring>

#include "pack/CommsException.h"
#include "transport/FFLLProtShMem.h"
#include "transport/ShMemCopy.h"
#include "transport/ShMemSlot.h"
#include "win/Windows.h"

std::string ShMemKey(HWND ClientWnd) { return std::to_string(static_cast<std::uint32_t>(ClientWnd)); }

std::string ShMemObjectName(char Letter, HWND ClientWnd) { return Letter + ShMemKey(ClientWnd); }

TffShMemConnection::TffShMemConnection(TffBaseCommsProtocol* AOwner, HWND AOwnWnd, HWND APartnerWnd, BYTE AMode)
    : TffConnection(AOwner, "") {
  FOwnWnd = AOwnWnd;
  FPartnerWnd = APartnerWnd;
  const bool Server = AMode == ffModeServer;
  // Both sides name the objects after the client's notify window.
  const HWND ClientWnd = Server ? APartnerWnd : AOwnWnd;
  try {
    FSharedMem = std::make_unique<TSharedMem>(ShMemObjectName('M', ClientWnd), ShMemBlockSize, !Server);
    if (FSharedMem->FMemory == nullptr) throw EffCommsException("Shared Memory Create Failed");
    auto* Block = static_cast<std::uint8_t*>(FSharedMem->FMemory);
    FOutSlot = Block + (Server ? ShMemServerSlot : ShMemClientSlot);
    FInSlot = Block + (Server ? ShMemClientSlot : ShMemServerSlot);
    FServerEvent = std::make_unique<TEvent>(ShMemObjectName('S', ClientWnd), Server);
    FClientEvent = std::make_unique<TEvent>(ShMemObjectName('C', ClientWnd), Server);
    if (FServerEvent->FHandle == 0 || FClientEvent->FHandle == 0) throw EffCommsException("Event Create Failed");
    FAlive = true;
  } catch (...) {
    // Cleans up as the destructor would: a known partner hears the goodbye.
    Release();
    throw;
  }
}

TffShMemConnection::~TffShMemConnection() { Release(); }

void TffShMemConnection::Release() {
  // A partner that said goodbye has dropped its side: an answer could only reach a new
  // connection that its window opened since, and end that one.
  if (!FGoodbyeHeard && FPartnerWnd != 0 && IsWindow(FPartnerWnd))
    PostMessageA(FPartnerWnd, PartnerGoneMsg, FOwnWnd, 0);
  FOutSlot = nullptr;
  FInSlot = nullptr;
  FSharedMem.reset();
  FServerEvent.reset();
  FClientEvent.reset();
}

void TffShMemConnection::SetPartnerWnd(HWND Wnd) { FPartnerWnd = Wnd; }

bool TffShMemConnection::PartnerPresent() const { return FPartnerWnd != 0 && IsWindow(FPartnerWnd); }

bool TffShMemConnection::FinishBusy() {
  if (!FDropPending || FBusy > 0) return false;
  // The owner's drop frees this connection.
  Owner()->DropConnection(ConnectionID());
  return true;
}

void TffShMemConnection::Send(const void* Data, int Len) {
  // A length word of 0 marks an empty slot, and the slot holds ShMemMaxPacket bytes.
  if (Len <= 0)
    throw EffCommsException("Shared Mem Protocol - cannot send a packet of " + std::to_string(Len) + " bytes");
  if (Len > ShMemMaxPacket)
    throw EffCommsException("Shared Mem Protocol - packet of " + std::to_string(Len) +
                            " bytes exceeds the maximum of " + std::to_string(ShMemMaxPacket));
  if (!FSharedMem->IsValid() || !IsWindow(FPartnerWnd)) return;
  // Already on its way out: the drop runs once the code busy with it has returned.
  if (FDropPending) return;
  if (!FAlive) {
    // The partner did not take the previous packet: give up on it.
    if (IsWindow(FPartnerWnd)) PostMessageA(FPartnerWnd, PartnerGoneMsg, FOwnWnd, 0);
    Owner()->DropConnection(ConnectionID());
    throw EffCommsException("Shared Mem Protocol - partner not responding");
  }
  // A send from a handler that runs inside this connection's own wait.
  if (FWaiting) return;
  bool Empty;
  try {
    Empty = WaitForPartner();
  } catch (...) {
    FinishBusy();
    throw;
  }
  FAlive = Empty;
  // A drop asked for during the wait: nothing more is sent on this connection.
  if (FDropPending) {
    FinishBusy();
    return;
  }
  if (!Empty) return;
  ShMemCopy(FOutSlot + 4, Data, static_cast<std::size_t>(Len));
  Owner()->TransformPacket(FOutSlot + 4, Len);
  ShMemStoreLength(FOutSlot, static_cast<std::uint32_t>(Len));
  FServerEvent->Signal();
  FClientEvent->Signal();
  PostMessageA(FPartnerWnd, DataReadyMsg, FOwnWnd, 0);
}

bool TffShMemConnection::WaitForPartner() {
  FWaiting = true;
  ++FBusy;
  struct TDone {
    TffShMemConnection* C;
    ~TDone() {
      C->FWaiting = false;
      --C->FBusy;
    }
  } Done{this};
  int Countdown = ShMemWaitPasses;
  DWORD Tick = GetTickCount();
  // The slot first: when it is empty, as it mostly is, the wait asks the system nothing.
  while (FSharedMem->IsValid() && ShMemLoadLength(FOutSlot) != 0 && Countdown > 0 && !FDropPending &&
         IsWindow(FPartnerWnd)) {
    Owner()->PumpMessages();
    if (GetTickCount() == Tick) continue;
    --Countdown;
    Tick = GetTickCount();
    if (Countdown % 1000 == 0) {
      FServerEvent->Signal();
      FClientEvent->Signal();
    }
  }
  return FSharedMem->IsValid() && ShMemLoadLength(FOutSlot) == 0;
}

void TffShMemConnection::ReadIncoming() {
  ++FBusy;
  try {
    if (FSharedMem->IsValid()) {
      std::uint32_t Len = ShMemLoadLength(FInSlot);
      if (Len > static_cast<std::uint32_t>(ShMemMaxPacket)) {
        // Only a faulty partner writes more than the slot holds: the packet is dropped.
        ShMemStoreLength(FInSlot, 0);
      } else if (Len != 0) {
        Owner()->DoPacketReceived(ConnectionID(), FInSlot + 4, static_cast<int>(Len));
        ShMemStoreLength(FInSlot, 0);
      }
      // An empty slot: the partner took back its packet when it dropped the connection;
      // its goodbye follows.
    }
    FServerEvent->Signal();
    FClientEvent->Signal();
  } catch (...) {
    // A failing receive step leaves the slot full; the process goes on.
  }
  --FBusy;
  try {
    FinishBusy();
  } catch (...) {
    // Runs for a window message: an exception here has no caller to reach.
  }
}
