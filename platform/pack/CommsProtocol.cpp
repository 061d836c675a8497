/*
 * Holds what transports share: the idle pump, the receive step, the keep-alive check and the
 * locked connection list. A received packet is restored, booked on its connection and then passed
 * to the engine's handler, while CheckKeepAlives reads that booking to decide between dropping a
 * connection and sending to it. Events without a handler are skipped.
 */
#include "pack/CommsProtocol.h"

#include <cstring>
#include <utility>
#include <vector>

#include "pack/PacketTransform.h"
#include "win/Windows.h"

TffBaseCommsProtocol::TffBaseCommsProtocol(std::string_view AName, BYTE AMode) : FName(AName), FMode(AMode) {}

TffBaseCommsProtocol::~TffBaseCommsProtocol() { FConnections.Clear(); }

void TffBaseCommsProtocol::PumpMessages() {
  // The wake flag is cleared as it is read, so a wake skips one wait and no more.
  if (!std::exchange(FWakePump, false)) MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  DoIdle();
}

void TffBaseCommsProtocol::TransformPacket(void* Data, int Len) {
  if (Data != nullptr && Len > 0) ffTransformPacket(Data, static_cast<std::size_t>(Len));
}

bool TffBaseCommsProtocol::DoPacketReceived(TffConnID ConnID, void* Data, int Len) {
  if (Data == nullptr || Len < 0) return false;
  ffRestorePacket(Data, static_cast<std::size_t>(Len));
  // Booked before the keep-alive test, so that a keep-alive also counts as a sign of life.
  if (TffConnection* Connection = FindConnection(ConnID)) Connection->MessageReceived();
  if (Len == sizeof(ffKeepAlivePacket) && std::memcmp(Data, ffKeepAlivePacket, sizeof(ffKeepAlivePacket)) == 0)
    return false;
  if (!OnPacketReceived) return false;
  OnPacketReceived(this, ConnID, Data, Len);
  return true;
}

void TffBaseCommsProtocol::CheckKeepAlives() {
  // A send may pump messages, and with them drops and accepts: work from the identifiers
  // as they stand now and look each one up again.
  std::vector<TffConnID> IDs;
  {
    // The lock covers only the copying, so this method does not hold it while it drops or sends.
    TffLockScope Guard(FLock);
    for (int I = FConnections.Count() - 1; I >= 0; --I)
      IDs.push_back(static_cast<TffConnection*>(FConnections.Items(I))->ConnectionID());
  }
  for (TffConnID ID : IDs) {
    TffConnection* Connection = FindConnection(ID);
    if (Connection == nullptr) continue;
    // Read afresh for each connection: an earlier send may have booked a newer message, and an
    // older Now would make the unsigned difference huge.
    DWORD Now = GetTickCount();
    if (!Connection->PartnerPresent() || Connection->SilentTooLong(Now, FKeepAliveInterval)) {
      DropConnection(ID);
    } else if (Connection->KeepAliveDue(Now, FKeepAliveInterval)) {
      // Booked first, since a send that pumps messages may run this check again or free the
      // connection.
      Connection->KeepAliveSent();
      unsigned char Packet[sizeof(ffKeepAlivePacket)];
      std::memcpy(Packet, ffKeepAlivePacket, sizeof(Packet));
      SendPacket(ID, Packet, sizeof(Packet));
    }
  }
}

void TffBaseCommsProtocol::DestroyNotifyWindow() {
  if (FNotifyWnd == 0) return;
  KillTimer(FNotifyWnd, 1);
  DestroyWindow(FNotifyWnd);
  FNotifyWnd = 0;
}

TffConnection* TffBaseCommsProtocol::FindConnection(TffConnID ConnID) {
  TffLockScope Guard(FLock);
  return static_cast<TffConnection*>(FConnections.Find(ConnID));
}

void TffBaseCommsProtocol::DisposeConnection(TffConnID ConnID) {
  TffLockScope Guard(FLock);
  FConnections.Delete(ConnID);
}

void TffBaseCommsProtocol::DoConnectionAdded(TffConnID ConnID) {
  if (OnConnectionAdded) OnConnectionAdded(this, ConnID);
}

void TffBaseCommsProtocol::DoConnectionDropped(TffConnID ConnID) {
  if (OnConnectionDropped) OnConnectionDropped(this, ConnID);
}

void TffBaseCommsProtocol::DoIdle() {
  if (OnIdle) OnIdle(this);
}

void TffBaseCommsProtocol::DoDatagramReceived(std::string_view Name, const void* Data, int Len) {
  if (OnDatagramReceived) OnDatagramReceived(this, Name, Data, Len);
}
