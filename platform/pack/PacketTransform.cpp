#include "pack/PacketTransform.h"

#include <cstdint>

namespace {

// An odd key per position: adding it changes every byte, and adding it twice never gives
// the byte back, so a side that transforms instead of restoring is caught at once.
inline std::uint8_t KeyAt(std::size_t Index) {
  return static_cast<std::uint8_t>((Index * 157u + 91u) | 1u);
}

} // namespace

void ffTransformPacket(void* Data, std::size_t Len) {
  auto* Bytes = static_cast<std::uint8_t*>(Data);
  for (std::size_t I = 0; I < Len; ++I) Bytes[I] = static_cast<std::uint8_t>(Bytes[I] + KeyAt(I));
}

void ffRestorePacket(void* Data, std::size_t Len) {
  auto* Bytes = static_cast<std::uint8_t*>(Data);
  for (std::size_t I = 0; I < Len; ++I) Bytes[I] = static_cast<std::uint8_t>(Bytes[I] - KeyAt(I));
}
