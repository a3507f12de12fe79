// Measuring helpers shared by the review benchmarks: a steady clock, the
// median of a set of timings and the process's peak resident memory.
// Header-only so each benchmark stays one source file.
#pragma once

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

using TClock = std::chrono::steady_clock;

// The middle value (the upper one of an even count); 0 for no values.
inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Peak resident memory of this process in MiB, from /proc; 0 when unreadable.
inline double VmHwmMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

inline double Microseconds(TClock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

} // namespace bench
