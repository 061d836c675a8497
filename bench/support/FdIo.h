// Whole-buffer reads and writes on a file descriptor, for the benchmarks' socket and pipe
// references: false once the peer has gone or the descriptor fails.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace fdio {

inline bool WriteAll(int Fd, const std::uint8_t* P, std::size_t N) {
  while (N > 0) {
    const ssize_t W = write(Fd, P, N);
    if (W <= 0) return false;
    P += W;
    N -= static_cast<std::size_t>(W);
  }
  return true;
}

inline bool ReadAll(int Fd, std::uint8_t* P, std::size_t N) {
  while (N > 0) {
    const ssize_t R = read(Fd, P, N);
    if (R <= 0) return false;
    P += R;
    N -= static_cast<std::size_t>(R);
  }
  return true;
}

}  // namespace fdio
