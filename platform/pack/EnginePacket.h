// The engines' messages on the wire. A message (a login, a request or a reply) goes out in
// parts of at most the transport's maximum packet size, each part one packet that begins
// with a part header; the parts of a message follow one another without acknowledgements,
// and the receiving side joins them.
//
// Part header, little-endian 32-bit words:
//
// | offset | size | field                                                              |
// |--------|------|--------------------------------------------------------------------|
// |  0     | 4    | signature "FFP1"                                                   |
// |  4     | 4    | kind: 1 login, 2 login reply, 3 request, 4 reply                   |
// |  8     | 4    | message number: the client's count of its requests, repeated by   |
// |        |      | the reply                                                          |
// | 12     | 4    | total length of the message's data                                 |
// | 16     | 4    | offset of this part's data in the message                          |
// | 20     | 4    | status: 0, or for a reply the error code whose text is the data    |
// | 24     | ...  | this part's data, the packet's length less 24 bytes                |
//
// A login carries the client's version; its reply the server's version and the keep-alive
// interval in milliseconds the client is to use (two words each).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pack/Connection.h"

class TffBaseCommsProtocol;

constexpr int ffPartHeaderSize = 24;
constexpr std::uint32_t ffPartSignature = 0x31504646;  // "FFP1"
// The largest message the engines join, so that a faulty partner cannot make them
// reserve any amount of memory.
constexpr std::uint32_t ffMaxMessageSize = 16u << 20;
// Both engines speak this version of the messages.
constexpr std::uint32_t ffEngineVersion = 1;

enum TffMessageKind : std::uint32_t { ffmkLogin = 1, ffmkLoginReply = 2, ffmkRequest = 3, ffmkReply = 4 };

struct TffPartHeader {
  std::uint32_t Signature = ffPartSignature;
  std::uint32_t Kind = 0;
  std::uint32_t Number = 0;
  std::uint32_t Total = 0;
  std::uint32_t Offset = 0;
  std::uint32_t Status = 0;
};

// Sends the message in parts through the protocol, laying out each part in Buffer, which
// no other send may use until this one returns. A part whose connection is gone is
// ignored by the protocol, as every send to it is.
void ffSendMessage(TffBaseCommsProtocol& Protocol, TffConnID ConnID, std::vector<std::uint8_t>& Buffer,
                   TffPartHeader Header, std::span<const std::uint8_t> Data);

// Joins the parts of one message after another.
class TffMessageJoiner {
public:
  enum class TResult { Incomplete, Complete, Faulty };
  // Takes one packet. Faulty when it is no part that can follow what came before; the
  // message in progress is then dropped and Fault() says why.
  TResult Add(const void* Packet, int Len);
  // The header of the message completed last.
  const TffPartHeader& Header() const { return FHeader; }
  // The data of the message completed last, handed over.
  std::vector<std::uint8_t> Take() { return std::move(FData); }
  const std::string& Fault() const { return FFault; }
  void Reset();

private:
  TResult Refuse(std::string Why);
  bool FJoining = false;
  TffPartHeader FHeader;
  std::vector<std::uint8_t> FData;
  std::string FFault;
};

// The first words of a message's data, as login and login reply carry them; false when
// the data is too short.
bool ffReadWords(std::span<const std::uint8_t> Data, std::uint32_t& First, std::uint32_t& Second);
std::vector<std::uint8_t> ffWords(std::uint32_t First, std::uint32_t Second);
