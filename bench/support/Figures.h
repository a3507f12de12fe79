// The summary a benchmark prints of a set of timings: mean, median, the 95th
// percentile, the fastest and the slowest.
#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

struct TFigures {
  double Mean = 0, Median = 0, P95 = 0, Min = 0, Max = 0;
  std::size_t Count = 0;
};

// The summary of Values (all zero for none). The median of an even count is
// the mean of the middle two; the 95th percentile is the value below which
// 95 % of the set lies (nearest rank).
inline TFigures Summarise(std::vector<double> Values) {
  TFigures f;
  f.Count = Values.size();
  if (Values.empty()) return f;
  std::sort(Values.begin(), Values.end());
  const std::size_t n = Values.size();
  f.Mean = std::accumulate(Values.begin(), Values.end(), 0.0) / static_cast<double>(n);
  f.Median = n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
  const std::size_t rank = (95 * n + 99) / 100; // ceil(0.95 n), 1-based
  f.P95 = Values[std::max<std::size_t>(rank, 1) - 1];
  f.Min = Values.front();
  f.Max = Values.back();
  return f;
}
