// The benchmarks' timing: the best of several batches, each grown until it lasts long enough
// for the clock, in nanoseconds per call.
#pragma once
#include <algorithm>
#include <chrono>
#include <functional>

inline double Measure(const std::function<void()>& fn) {
  auto batch = [&fn](int n) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) fn();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  };
  int n = 1;
  while (batch(n) < 2e7 && n <= (1 << 24)) n *= 2;  // at least 20 ms a batch
  double best = 1e300;
  for (int rep = 0; rep < 7; ++rep) best = std::min(best, batch(n) / n);
  return best;
}
