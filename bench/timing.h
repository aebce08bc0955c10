#pragma once
// The clock and the figures the window benchmarks share.

#include <algorithm>
#include <chrono>
#include <vector>

// Milliseconds since `start` on the steady clock.
[[nodiscard]] inline double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The median of `v` (the upper one of an even count); 0 for none.
[[nodiscard]] inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
