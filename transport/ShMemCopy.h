// Copies a packet into its slot. A slot's packet starts 4 bytes past a page boundary, and
// the C library's copy of large blocks runs many times slower when the destination lies
// just past the source modulo a page (4K aliasing); such copies go by 64-byte chunks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

inline void ShMemCopy(void* Dst, const void* Src, std::size_t Len) {
  auto* D = static_cast<std::uint8_t*>(Dst);
  auto* S = static_cast<const std::uint8_t*>(Src);
  const std::uintptr_t Distance =
      (reinterpret_cast<std::uintptr_t>(D) - reinterpret_cast<std::uintptr_t>(S)) & 4095u;
  if (Len < 4096 || Distance == 0 || Distance >= 64) {
    std::memcpy(D, S, Len);
    return;
  }
  std::size_t I = 0;
  for (; I + 64 <= Len; I += 64) {
    std::uint8_t Chunk[64];
    std::memcpy(Chunk, S + I, 64);
    std::memcpy(D + I, Chunk, 64);
  }
  std::memcpy(D + I, S + I, Len - I);
}
