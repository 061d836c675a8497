// The pack's client engine: creates its transport through the transport's class
// reference, connects to a server, logs in, and sends requests and waits for their
// replies by pumping the transport's messages.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "pack/CommsProtocol.h"
#include "pack/EnginePacket.h"
#include "pack/ProtocolType.h"

// How long a request waits for its reply unless told otherwise (ms).
constexpr DWORD ffc_RequestTimeout = 30000;

class TffClientCommsEngine {
public:
  // Creates the transport in client mode and hooks its events.
  explicit TffClientCommsEngine(const TffCommsProtocolClass& ProtocolClass);
  // Disconnects and frees the transport.
  ~TffClientCommsEngine();
  TffClientCommsEngine(const TffClientCommsEngine&) = delete;
  TffClientCommsEngine& operator=(const TffClientCommsEngine&) = delete;

  // Finds and connects to a server and logs in; raises EffCommsException 11278 when no
  // server accepted, and drops the connection when the login fails.
  void Connect(std::string_view ServerName = {});
  void Disconnect();
  bool Connected() const { return FConnID != 0; }
  TffConnID ConnID() const { return FConnID; }

  // Sends the request and returns the reply's data. Raises EffCommsException when the
  // request is too large, its time runs out, the connection drops, or the server answers
  // with an error (its code and text).
  std::vector<std::uint8_t> Request(std::span<const std::uint8_t> Data, DWORD TimeoutMs = ffc_RequestTimeout);

  // One turn of the transport's message pump, for a program that waits for something
  // else between requests: the keep-alives go on and a server that leaves is noticed
  // (Connected() turns false).
  void ProcessMessages() { FProtocol->PumpMessages(); }

  TffBaseCommsProtocol& Protocol() const { return *FProtocol; }

private:
  // Sends one message and pumps until its reply, its time or a drop ends the wait.
  std::vector<std::uint8_t> Exchange(TffMessageKind Kind, TffMessageKind ReplyKind,
                                     std::span<const std::uint8_t> Data, DWORD TimeoutMs);
  void PacketReceived(TffConnID ConnID, void* Data, int Len);
  void ConnectionDropped(TffConnID ConnID);
  void Wake();

  std::unique_ptr<TffBaseCommsProtocol> FProtocol;
  std::vector<std::uint8_t> FPacket;  // one part being laid out, of the maximum packet size
  TffConnID FConnID = 0;
  std::uint32_t FNumber = 0;  // number of the message awaiting its reply
  TffMessageKind FReplyKind = ffmkReply;
  TffMessageJoiner FJoiner;
  bool FReplied = false;
  TffPartHeader FReplyHeader;
  std::vector<std::uint8_t> FReply;
  std::string FFault;  // why the server's packets were refused
};
