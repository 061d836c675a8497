// Inside the transport: the length word of a slot, the only synchronisation of a slot
// between the two processes. The writer publishes it after the packet bytes, the reader
// reads the packet only after it.
#pragma once
#include <atomic>
#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the slot's length word is little-endian");

inline std::uint32_t ShMemLoadLength(std::uint8_t* Slot) {
  return std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(Slot)).load(std::memory_order_acquire);
}

inline void ShMemStoreLength(std::uint8_t* Slot, std::uint32_t Len) {
  std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(Slot)).store(Len, std::memory_order_release);
}
