/*
 * Plays the protocol object for shared memory connections in the tests and records what happens to
 * it. PumpMessages takes messages from a window's queue, StaticWndProc finds the object behind the
 * window, and WndProc finds the connection by the sender's window and lets it read or drops it.
 * Received packets end up in Packets through the callback set in the constructor. FConnections and
 * WaitHandles describe the same connections, so registering and unregistering must change both.
 * The free functions at the end make repeatable packets and hash them, so that two processes can
 * compare a stream by one number.
 */
#include "TestOwner.h"

#include <algorithm>
#include <atomic>

#include "win/Windows.h"

namespace {

constexpr char ClassName[] = "TransportTestOwner";

void RegisterOwnerClass(WNDPROC Proc) {
  WNDCLASSA Existing;
  // A window class lasts for the process, so later owners find the first one's registration and
  // use it.
  if (GetClassInfoA(0, ClassName, &Existing)) return;
  WNDCLASSA Class;
  Class.lpfnWndProc = Proc;
  Class.lpszClassName = ClassName;
  RegisterClassA(&Class);
}

}  // namespace

TTestOwner::TTestOwner(BYTE AMode) : TffBaseCommsProtocol("test", AMode) {
  FNeedsPartAcks = false;
  FMaxPacketSize = ShMemMaxPacket;
  RegisterOwnerClass(&TTestOwner::StaticWndProc);
  // Passes this along because messages reach StaticWndProc before the call returns. The class must
  // be registered by now.
  FNotifyWnd = CreateWindowExA(0, ClassName, "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, this);
  OnPacketReceived = [this](TffBaseCommsProtocol*, TffConnID, void* Data, int Len) {
    auto* Bytes = static_cast<std::uint8_t*>(Data);
    // Copies the bytes, so that Packets doesn't depend on Data after the callback.
    Packets.emplace_back(Bytes, Bytes + Len);
  };
}

TTestOwner::~TTestOwner() { DestroyNotifyWindow(); }

LRESULT TTestOwner::StaticWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_NCCREATE || Msg == WM_CREATE) {
    auto* Create = reinterpret_cast<CREATESTRUCTA*>(LParam);
    SetWindowLongPtrA(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Create->lpCreateParams));
  }
  auto* Self = reinterpret_cast<TTestOwner*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
  // Messages that come before the pointer is stored have no object to go to. WM_NCCREATE gets the
  // default answer, since a zero result would abort the window's creation.
  if (Self == nullptr || Msg == WM_NCCREATE) return DefWindowProcA(Wnd, Msg, WParam, LParam);
  return Self->WndProc(Msg, WParam, LParam);
}

LRESULT TTestOwner::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  HWND From = static_cast<HWND>(WParam);
  if (Msg == DataReadyMsg) {
    ++DataReadyCount;
    if (TffShMemConnection* C = FindByPartnerWnd(From)) C->ReadIncoming();
  } else if (Msg == PartnerGoneMsg) {
    // Recorded before the lookup, so goodbyes from windows without a connection count too.
    GoneFrom.push_back(From);
    if (DropOnGoodbye)
      if (TffShMemConnection* C = FindByPartnerWnd(From)) {
        // Cleared before the drop, so that whatever runs during it already sees the partner as
        // gone.
        C->FAlive = false;
        DropConnection(C->ConnectionID());
      }
  } else if (Msg == WM_TIMER) {
    CheckKeepAlives();
  }
  return DefWindowProcA(FNotifyWnd, Msg, WParam, LParam);
}

TffShMemConnection* TTestOwner::Open(HWND Partner) {
  TffShMemConnection* C;
  if (FMode == ffModeServer) {
    C = new TffShMemConnection(this, FNotifyWnd, Partner, FMode);
  } else {
    // A client may be opened with Partner 0 and be given its partner's window later.
    C = new TffShMemConnection(this, FNotifyWnd, 0, FMode);
    C->SetPartnerWnd(Partner);
  }
  Register(C);
  return C;
}

void TTestOwner::Register(TffShMemConnection* Connection) {
  TffLockScope Guard(FLock);
  FConnections.Insert(Connection);
  WaitHandles.push_back(FMode == ffModeServer ? Connection->FServerEvent->FHandle
                                              : Connection->FClientEvent->FHandle);
}

void TTestOwner::Unregister(TffShMemConnection* Connection) {
  // Read before the connection is disposed of, as it is needed afterwards to find the entry in
  // WaitHandles.
  HANDLE Handle = FMode == ffModeServer ? Connection->FServerEvent->FHandle : Connection->FClientEvent->FHandle;
  // A packet the partner has not taken is discarded.
  if (Connection->FSharedMem->IsValid())
    std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(Connection->FOutSlot))
        .store(0, std::memory_order_release);
  DisposeConnection(Connection->ConnectionID());
  TffLockScope Guard(FLock);
  auto Pos = std::find(WaitHandles.begin(), WaitHandles.end(), Handle);
  if (Pos != WaitHandles.end()) WaitHandles.erase(Pos);
}

TffShMemConnection* TTestOwner::Connection(TffConnID ConnID) {
  return static_cast<TffShMemConnection*>(FindConnection(ConnID));
}

TffShMemConnection* TTestOwner::FindByPartnerWnd(HWND Wnd) {
  for (int I = 0; I < FConnections.Count(); ++I) {
    auto* C = static_cast<TffShMemConnection*>(FConnections.Items(I));
    // If several connections name the same partner window, the first in the list is taken.
    if (C->FPartnerWnd == Wnd) return C;
  }
  return nullptr;
}

void TTestOwner::DropConnection(TffConnID ConnID) {
  // Noted even for an unknown or already dropped identifier, for which nothing else happens.
  DropRequests.push_back(ConnID);
  TffShMemConnection* C = Connection(ConnID);
  if (C == nullptr) return;
  // Never free a connection under its own wait or read: it drops itself afterwards.
  if (C->Busy()) {
    C->RequestDrop();
    return;
  }
  // Announced while the connection is still registered. C must not be used after Unregister.
  DoConnectionDropped(ConnID);
  Unregister(C);
}

void TTestOwner::SendPacket(TffConnID ConnID, const void* Data, int Len) {
  if (TffShMemConnection* C = Connection(ConnID)) C->Send(Data, Len);
}

void TTestOwner::PumpMessages() {
  ++PumpCount;
  MSG Msg;
  // Only looks, to choose between draining the queue and waiting. With an empty queue the call
  // waits at most 1 ms for a handle or a message, so a polling loop doesn't spin.
  if (PeekMessageA(&Msg, FNotifyWnd, 0, 0, PM_NOREMOVE)) {
    while (PeekMessageA(&Msg, FNotifyWnd, 0, 0, PM_REMOVE)) DispatchMessageA(&Msg);
  } else {
    MsgWaitForMultipleObjects(static_cast<DWORD>(WaitHandles.size()), WaitHandles.data(), FALSE, 1, QS_ALLINPUT);
  }
  TffBaseCommsProtocol::PumpMessages();
}

// Takes the hash so far and returns the next, so a stream is hashed by chaining its packets in
// order. Both sides must begin with the same value.
std::uint64_t PacketHash(std::uint64_t Hash, const std::uint8_t* Data, std::size_t Len) {
  for (std::size_t I = 0; I < Len; ++I) {
    Hash ^= Data[I];
    Hash *= 1099511628211ull;
  }
  // The length too, so that a packet split differently does not hash alike.
  Hash ^= Len;
  Hash *= 1099511628211ull;
  return Hash;
}

std::vector<std::uint8_t> MakePacket(std::uint32_t Seed, std::size_t Len) {
  std::vector<std::uint8_t> Packet(Len);
  // The same Seed gives the same bytes, and a shorter packet is the beginning of a longer one.
  // With Seed 0, X starts at 1, becomes 8193 after the first two shifts and 270369 after the
  // third, so the first byte is 33.
  std::uint32_t X = Seed * 2654435761u + 1;
  for (auto& B : Packet) {
    X ^= X << 13;
    X ^= X >> 17;
    X ^= X << 5;
    B = static_cast<std::uint8_t>(X);
  }
  return Packet;
}
