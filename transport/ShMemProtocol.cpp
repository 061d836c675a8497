// The protocol object's connection registry with its wait handles, sending, dropping, the
// handling of filled slots and goodbyes, and the message pump.
#include <utility>

#include "pack/CommsException.h"
#include "transport/FFLLProtShMem.h"
#include "transport/ShMemSlot.h"
#include "win/Windows.h"

HANDLE TffShMemProtocol::RegisteredHandle(TffShMemConnection* Connection) const {
  // The server waits on the "S" events of its connections, the client on the "C" event.
  return FMode == ffModeServer ? Connection->FServerEvent->FHandle : Connection->FClientEvent->FHandle;
}

void TffShMemProtocol::RegisterConnection(TffShMemConnection* Connection) {
  if (FWaitHandleCount >= ShMemMaxConnections)
    throw EffCommsException("Shared Mem Protocol - too many connections");
  TffLockScope Guard(FLock);
  FConnections.Insert(Connection);
  FWaitHandles[FWaitHandleCount] = RegisteredHandle(Connection);
  ++FWaitHandleCount;
}

void TffShMemProtocol::UnregisterConnection(TffShMemConnection* Connection) {
  const HANDLE Handle = RegisteredHandle(Connection);
  // A packet of this side that the partner has not taken is discarded.
  if (Connection->FSharedMem->IsValid()) ShMemStoreLength(Connection->FOutSlot, 0);
  DisposeConnection(Connection->ConnectionID());
  TffLockScope Guard(FLock);
  for (int I = 0; I < FWaitHandleCount; ++I) {
    if (FWaitHandles[I] != Handle) continue;
    for (int J = I + 1; J < FWaitHandleCount; ++J) FWaitHandles[J - 1] = FWaitHandles[J];
    FWaitHandles[FWaitHandleCount - 1] = 0;
    --FWaitHandleCount;
    break;
  }
}

void TffShMemProtocol::AcceptClient(HWND ClientWnd) {
  if (FindByPartnerWnd(ClientWnd) != nullptr) {
    // A goodbye of this window may wait behind its connect request (sent messages come
    // first): the window then ended its connection and opens a new one.
    TakeGoodbyesOf(ClientWnd);
    if (TffShMemConnection* Served = FindByPartnerWnd(ClientWnd)) {
      // A request that came late, after the client had given up waiting for it and asked
      // again: the connection made for the first serves it.
      if (!Served->DropPending()) return;
      throw EffCommsException("Shared Mem Protocol - the client's previous connection is still ending");
    }
  }
  auto* Connection = new TffShMemConnection(this, FNotifyWnd, ClientWnd, FMode);
  try {
    RegisterConnection(Connection);
  } catch (...) {
    delete Connection;
    throw;
  }
  try {
    DoConnectionAdded(Connection->ConnectionID());
  } catch (...) {
    // Unregistering destroys the connection; it is not destroyed a second time.
    if (FindConnection(Connection->ConnectionID()) == Connection) UnregisterConnection(Connection);
    throw;
  }
}

void TffShMemProtocol::TakeGoodbyesOf(HWND ClientWnd) {
  // Goodbyes of other windows go to the back of the queue, behind their last filled slots.
  std::vector<MSG> Others;
  MSG Msg;
  while (PeekMessageA(&Msg, FNotifyWnd, PartnerGoneMsg, PartnerGoneMsg, PM_REMOVE)) {
    if (static_cast<HWND>(Msg.wParam) == ClientWnd)
      DispatchMessageA(&Msg);
    else
      Others.push_back(Msg);
  }
  for (const MSG& M : Others) PostMessageA(FNotifyWnd, M.message, M.wParam, M.lParam);
}

void TffShMemProtocol::DropConnection(TffConnID ConnID) {
  auto* Connection = static_cast<TffShMemConnection*>(FindConnection(ConnID));
  if (Connection == nullptr) return;
  // Never under its own wait or read: the connection drops itself once that returns.
  if (Connection->Busy()) {
    Connection->RequestDrop();
    return;
  }
  DoConnectionDropped(ConnID);
  // The handler may have ended it already.
  Connection = static_cast<TffShMemConnection*>(FindConnection(ConnID));
  if (Connection != nullptr) UnregisterConnection(Connection);
}

void TffShMemProtocol::DropIfSevered(TffConnID ConnID) {
  auto* Connection = static_cast<TffShMemConnection*>(FindConnection(ConnID));
  // A block cut short under its view carries nothing any more: end the connection
  // rather than let the pack wait for packets that cannot come.
  if (Connection != nullptr && !Connection->FSharedMem->IsValid()) DropConnection(ConnID);
}

void TffShMemProtocol::SendPacket(TffConnID ConnID, const void* Data, int Len) {
  auto* Connection = static_cast<TffShMemConnection*>(FindConnection(ConnID));
  if (Connection == nullptr) return;
  Connection->Send(Data, Len);
  DropIfSevered(ConnID);
}

TffShMemConnection* TffShMemProtocol::FindByPartnerWnd(HWND Wnd) {
  for (int I = 0; I < FConnections.Count(); ++I) {
    auto* Connection = static_cast<TffShMemConnection*>(FConnections.Items(I));
    if (Connection->FPartnerWnd == Wnd) return Connection;
  }
  return nullptr;
}

void TffShMemProtocol::ProcessDataReady(HWND Wnd) {
  TffShMemConnection* Connection = FindByPartnerWnd(Wnd);
  if (Connection == nullptr) return;
  const TffConnID ConnID = Connection->ConnectionID();
  Connection->ReadIncoming();
  DropIfSevered(ConnID);
}

void TffShMemProtocol::ProcessPartnerGone(HWND Wnd) {
  TffShMemConnection* Connection = FindByPartnerWnd(Wnd);
  if (Connection == nullptr) return;
  Connection->FAlive = false;
  Connection->GoodbyeHeard();
  DropConnection(Connection->ConnectionID());
}

void TffShMemProtocol::PumpMessages() {
  ++FPumpDepth;
  struct TDepth {
    int& Depth;
    ~TDepth() { --Depth; }
  } Depth{FPumpDepth};
  MSG Msg;
  // Without a notify window a peek for window 0 would take every message of the thread.
  if (FNotifyWnd != 0 && PeekMessageA(&Msg, FNotifyWnd, 0, 0, PM_NOREMOVE)) {
    while (PeekMessageA(&Msg, FNotifyWnd, 0, 0, PM_REMOVE)) DispatchMessageA(&Msg);
  } else {
    const DWORD Woken =
        MsgWaitForMultipleObjects(static_cast<DWORD>(FWaitHandleCount), FWaitHandles, FALSE, 1, QS_ALLINPUT);
    // The partner acted or input came: the caller looks again at once. A second wait for
    // input would sleep its full millisecond, since an event carries no message and input
    // that this wait reported is no longer new. (A wait refused for more than 63 handles
    // still leaves the base step its wait.)
    if (Woken != WAIT_TIMEOUT && Woken != WAIT_FAILED) WakePump();
  }
  TffBaseCommsProtocol::PumpMessages();
  if (FPumpDepth == 1 && FAcceptFailure) std::rethrow_exception(std::exchange(FAcceptFailure, nullptr));
}
