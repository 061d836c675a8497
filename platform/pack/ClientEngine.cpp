/*
 * Makes the transport's events look like a blocking call, one message at a time. Exchange sends a
 * message and pumps the transport; the packet and drop handlers run meanwhile, leave the reply in
 * the reply fields or clear FConnID, and either one ends the loop. Connect comes before Request:
 * its login goes through the same Exchange and settles the keep-alive interval that the transport
 * then follows.
 */
#include "pack/ClientEngine.h"

#include <string>

#include "win/Windows.h"

TffClientCommsEngine::TffClientCommsEngine(const TffCommsProtocolClass& ProtocolClass)
    : FProtocol(ProtocolClass.Create("", ffModeClient)) {
  FProtocol->OnConnectionDropped = [this](TffBaseCommsProtocol*, TffConnID ID) { ConnectionDropped(ID); };
  FProtocol->OnConnectionAdded = [](TffBaseCommsProtocol*, TffConnID) {};
  FProtocol->OnIdle = [](TffBaseCommsProtocol*) {};
  FProtocol->OnDatagramReceived = [](TffBaseCommsProtocol*, std::string_view, const void*, int) {};
  FProtocol->OnPacketReceived = [this](TffBaseCommsProtocol*, TffConnID ID, void* Data, int Len) {
    PacketReceived(ID, Data, Len);
  };
  FPacket.resize(static_cast<std::size_t>(FProtocol->MaxPacketSize()));
}

TffClientCommsEngine::~TffClientCommsEngine() {
  try {
    Disconnect();
  } catch (...) {
    // The transport's end below closes the connection in any case.
  }
  // Freed here and not with the other members: FJoiner, FReply and FFault are declared later and
  // would be destroyed first, while an event fired during the transport's end may still reach this
  // object.
  FProtocol.reset();
}

void TffClientCommsEngine::Connect(std::string_view ServerName) {
  if (FConnID != 0) return;
  TffConnID ID = 0;
  FProtocol->CallServer(ServerName, ID);
  if (ID == 0) throw EffCommsException(FF_GENERAL_STRINGS, ffErrCannotConnect);
  // Set before ConnectionReady and the login, since PacketReceived ignores packets for any other
  // identifier.
  FConnID = ID;
  FProtocol->ConnectionReady(ID);
  std::vector<std::uint8_t> Reply;
  try {
    Reply = Exchange(ffmkLogin, ffmkLoginReply, ffWords(ffEngineVersion, 0), ffc_RequestTimeout);
  } catch (...) {
    Disconnect();
    throw;
  }
  std::uint32_t Version = 0, KeepAlive = 0;
  // An interval of 0 is refused too: SilentTooLong would then give up a partner after a single
  // tick without a packet.
  if (!ffReadWords(Reply, Version, KeepAlive) || Version != ffEngineVersion || KeepAlive == 0) {
    Disconnect();
    throw EffCommsException(FF_GENERAL_STRINGS, ffErrIncompatibleServer);
  }
  // The keep-alive interval is the server's: the transport's timer follows it.
  FProtocol->SetKeepAliveInterval(KeepAlive);
  if (HWND Wnd = FProtocol->NotifyWnd()) {
    KillTimer(Wnd, 1);
    SetTimer(Wnd, 1, KeepAlive, nullptr);
  }
}

void TffClientCommsEngine::Disconnect() {
  const TffConnID ID = FConnID;
  // Cleared before the drop, so a dropped event raised by DropConnection no longer matches and
  // ConnectionDropped ignores it.
  FConnID = 0;
  if (ID != 0) FProtocol->DropConnection(ID);
}

std::vector<std::uint8_t> TffClientCommsEngine::Request(std::span<const std::uint8_t> Data, DWORD TimeoutMs) {
  if (FConnID == 0) throw EffCommsException(FF_GENERAL_STRINGS, ffErrNotConnected);
  if (Data.size() > ffMaxMessageSize)
    throw EffCommsException(std::string(FF_GENERAL_STRINGS[ffErrRequestTooLarge]) + " It has " +
                                std::to_string(Data.size()) + " bytes, at most " +
                                std::to_string(ffMaxMessageSize) + " are allowed.",
                            ffErrRequestTooLarge);
  return Exchange(ffmkRequest, ffmkReply, Data, TimeoutMs);
}

std::vector<std::uint8_t> TffClientCommsEngine::Exchange(TffMessageKind Kind, TffMessageKind ReplyKind,
                                                         std::span<const std::uint8_t> Data, DWORD TimeoutMs) {
  // The new number lets PacketReceived tell this reply from a late one. The reply state is cleared
  // before the send, as a send may pump messages and bring the reply early.
  ++FNumber;
  FReplyKind = ReplyKind;
  FReplied = false;
  FFault.clear();
  FJoiner.Reset();
  TffPartHeader Header;
  Header.Kind = Kind;
  Header.Number = FNumber;
  const TffConnID ID = FConnID;
  ffSendMessage(*FProtocol, ID, FPacket, Header, Data);
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
  // gives 32 ms.
  const DWORD Start = GetTickCount();
  while (!FReplied && FConnID == ID && GetTickCount() - Start < TimeoutMs) FProtocol->PumpMessages();
  if (!FReplied) {
    // A faulty packet also disconnects, so the fault is tested before the lost connection, which
    // would hide the reason.
    if (!FFault.empty())
      throw EffCommsException(std::string(FF_GENERAL_STRINGS[ffErrFaultyReply]) + " " + FFault, ffErrFaultyReply);
    if (FConnID != ID) throw EffCommsException(FF_GENERAL_STRINGS, ffErrConnectionLost);
    throw EffCommsException(FF_GENERAL_STRINGS, ffErrReplyTimeout);
  }
  FReplied = false;
  if (FReplyHeader.Status != 0)
    throw EffCommsException(std::string(FReply.begin(), FReply.end()), static_cast<int>(FReplyHeader.Status));
  return std::move(FReply);
}

void TffClientCommsEngine::PacketReceived(TffConnID ConnID, void* Data, int Len) {
  // A slot the server emptied as it dropped the connection reaches here with length 0.
  if (ConnID != FConnID || Len == 0) return;
  switch (FJoiner.Add(Data, Len)) {
    case TffMessageJoiner::TResult::Incomplete: return;
    case TffMessageJoiner::TResult::Faulty:
      FFault = FJoiner.Fault();
      Disconnect();
      Wake();
      return;
    case TffMessageJoiner::TResult::Complete: break;
  }
  const TffPartHeader& Header = FJoiner.Header();
  // A late reply to a request whose time ran out, or a stray message: not the awaited one.
  if (Header.Number != FNumber || Header.Kind != FReplyKind || FReplied) return;
  FReplyHeader = Header;
  FReply = FJoiner.Take();
  FReplied = true;
  Wake();
}

void TffClientCommsEngine::ConnectionDropped(TffConnID ConnID) {
  if (ConnID != FConnID) return;
  FConnID = 0;
  Wake();
}

void TffClientCommsEngine::Wake() {
  // The request returns without sitting out the pump's last millisecond.
  FProtocol->WakePump();
}
