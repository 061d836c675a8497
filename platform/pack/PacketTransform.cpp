#include "pack/PacketTransform.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// An odd key per position: adding it changes every byte, and adding it twice never gives
// the byte back, so a side that transforms instead of restoring is caught at once.
constexpr std::uint8_t KeyAt(std::size_t Index) { return static_cast<std::uint8_t>((Index * 157u + 91u) | 1u); }

// The key repeats every 256 bytes, so a block of 16 packet bytes takes its 16 keys at once
// (a packet of 64 KiB is transformed on every send and restored on every receive).
constexpr std::array<std::uint8_t, 256> Keys = [] {
  std::array<std::uint8_t, 256> K{};
  for (std::size_t I = 0; I < K.size(); ++I) K[I] = KeyAt(I);
  return K;
}();

// Sixteen bytes that add and subtract each on its own, wrapping.
using TBlock = std::uint8_t __attribute__((vector_size(16)));

template <bool Restore>
void Apply(void* Data, std::size_t Len) {
  auto* Bytes = static_cast<std::uint8_t*>(Data);
  std::size_t I = 0;
  for (; I + sizeof(TBlock) <= Len; I += sizeof(TBlock)) {
    TBlock Block, Key;
    std::memcpy(&Block, Bytes + I, sizeof(TBlock));
    std::memcpy(&Key, Keys.data() + I % Keys.size(), sizeof(TBlock));
    Block = Restore ? Block - Key : Block + Key;
    std::memcpy(Bytes + I, &Block, sizeof(TBlock));
  }
  for (; I < Len; ++I) Bytes[I] = static_cast<std::uint8_t>(Restore ? Bytes[I] - KeyAt(I) : Bytes[I] + KeyAt(I));
}

}  // namespace

void ffTransformPacket(void* Data, std::size_t Len) { Apply<false>(Data, Len); }

void ffRestorePacket(void* Data, std::size_t Len) { Apply<true>(Data, Len); }
