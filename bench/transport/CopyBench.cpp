// Copying a packet into its slot: the transport's copy against the C library's memcpy,
// for packet buffers at several offsets from a page. Prints the time per copy and the
// ratio transport / memcpy (below 1: the transport's copy is faster).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "transport/FFLLProtShMem.h"
#include "transport/ShMemCopy.h"

namespace {

template <typename F>
double MicrosPerCopy(unsigned char* Dst, F&& Copy) {
  constexpr int Rounds = 3000;
  auto Start = std::chrono::steady_clock::now();
  for (int I = 0; I < Rounds; ++I) {
    Copy();
    // The copied bytes count as used, so the copy cannot be left out.
    asm volatile("" : : "r"(Dst) : "memory");
  }
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - Start).count() / Rounds;
}

}  // namespace

int main() {
  auto* Source = static_cast<unsigned char*>(std::aligned_alloc(4096, 1 << 20));
  auto* Block = static_cast<unsigned char*>(std::aligned_alloc(4096, ShMemBlockSize));
  std::memset(Source, 0x5A, 1 << 20);
  std::memset(Block, 0, ShMemBlockSize);
  unsigned char* Packet = Block + ShMemClientSlot + 4;
  std::printf("%-14s %10s %10s %8s\n", "source offset", "memcpy us", "slot us", "ratio");
  for (int Offset : {0, 8, 16, 64, 100, 2048}) {
    const unsigned char* From = Source + Offset;
    double Lib = MicrosPerCopy(Packet, [&] { std::memcpy(Packet, From, ShMemMaxPacket); });
    double Own = MicrosPerCopy(Packet, [&] { ShMemCopy(Packet, From, ShMemMaxPacket); });
    std::printf("%-14d %10.2f %10.2f %8.2f\n", Offset, Lib, Own, Own / Lib);
  }
  std::free(Source);
  std::free(Block);
  return 0;
}
