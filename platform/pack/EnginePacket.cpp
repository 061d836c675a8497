/*
 * Splits a message into packets with a header each and joins them again on the receiving side.
 * ffSendMessage repeats the header and changes only its offset from part to part; TffMessageJoiner
 * accepts just the part that continues what it holds, so parts must arrive in order and without
 * gaps. ffWords and ffReadWords pack and read the login data.
 */
#include "pack/EnginePacket.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "pack/CommsProtocol.h"

static_assert(std::endian::native == std::endian::little, "the part header is little-endian");
static_assert(sizeof(TffPartHeader) == ffPartHeaderSize);

void ffSendMessage(TffBaseCommsProtocol& Protocol, TffConnID ConnID, std::vector<std::uint8_t>& Buffer,
                   TffPartHeader Header, std::span<const std::uint8_t> Data) {
  // The maximum packet size must exceed 24, or no part would advance the offset. With 1024, Room
  // is 1000 and 2500 bytes go out as 1000, 1000 and 500.
  const std::size_t Room = static_cast<std::size_t>(Protocol.MaxPacketSize()) - ffPartHeaderSize;
  Header.Total = static_cast<std::uint32_t>(Data.size());
  std::size_t Offset = 0;
  // Runs at least once, so an empty message still sends its header.
  do {
    const std::size_t Part = std::min(Room, Data.size() - Offset);
    Header.Offset = static_cast<std::uint32_t>(Offset);
    Buffer.resize(ffPartHeaderSize + Part);
    std::memcpy(Buffer.data(), &Header, ffPartHeaderSize);
    if (Part > 0) std::memcpy(Buffer.data() + ffPartHeaderSize, Data.data() + Offset, Part);
    Protocol.SendPacket(ConnID, Buffer.data(), static_cast<int>(ffPartHeaderSize + Part));
    Offset += Part;
  } while (Offset < Data.size());
}

TffMessageJoiner::TResult TffMessageJoiner::Refuse(std::string Why) {
  // Reset leaves FFault alone; the next packet must start a new message.
  Reset();
  FFault = std::move(Why);
  return TResult::Faulty;
}

void TffMessageJoiner::Reset() {
  FJoining = false;
  FData.clear();
  FData.shrink_to_fit();
}

TffMessageJoiner::TResult TffMessageJoiner::Add(const void* Packet, int Len) {
  if (Len < ffPartHeaderSize)
    return Refuse("a packet of " + std::to_string(Len) + " bytes is shorter than a part header");
  TffPartHeader Part;
  std::memcpy(&Part, Packet, ffPartHeaderSize);
  const auto Size = static_cast<std::uint32_t>(Len - ffPartHeaderSize);
  if (Part.Signature != ffPartSignature) return Refuse("a packet without the part signature");
  if (!FJoining) {
    if (Part.Offset != 0) return Refuse("a message that does not begin at offset 0");
    // Checked before the reserve below, which takes its size from the packet.
    if (Part.Total > ffMaxMessageSize)
      return Refuse("a message of " + std::to_string(Part.Total) + " bytes, more than " +
                    std::to_string(ffMaxMessageSize));
    FHeader = Part;
    FData.clear();
    FData.reserve(Part.Total);
    FJoining = true;
  } else if (Part.Kind != FHeader.Kind || Part.Number != FHeader.Number || Part.Total != FHeader.Total ||
             Part.Offset != FData.size()) {
    return Refuse("a part at offset " + std::to_string(Part.Offset) + " where offset " +
                  std::to_string(FData.size()) + " of message " + std::to_string(FHeader.Number) + " was due");
  }
  // The subtraction cannot wrap, as FData never grows beyond Total.
  if (Size > FHeader.Total - FData.size())
    return Refuse("a part that runs past the end of its message of " + std::to_string(FHeader.Total) + " bytes");
  const auto* Bytes = static_cast<const std::uint8_t*>(Packet) + ffPartHeaderSize;
  FData.insert(FData.end(), Bytes, Bytes + Size);
  if (FData.size() < FHeader.Total) return TResult::Incomplete;
  // FHeader and FData stay for Header and Take until a Reset or the next message.
  FJoining = false;
  return TResult::Complete;
}

bool ffReadWords(std::span<const std::uint8_t> Data, std::uint32_t& First, std::uint32_t& Second) {
  // Longer data is accepted and its rest ignored.
  if (Data.size() < 8) return false;
  std::memcpy(&First, Data.data(), 4);
  std::memcpy(&Second, Data.data() + 4, 4);
  return true;
}

std::vector<std::uint8_t> ffWords(std::uint32_t First, std::uint32_t Second) {
  std::vector<std::uint8_t> Data(8);
  std::memcpy(Data.data(), &First, 4);
  std::memcpy(Data.data() + 4, &Second, 4);
  return Data;
}
