/*
 * Reduces a list of run values to a count, a median, a range and quartiles, after dropping NaN and
 * sorting its own copy.
 */
#include "statistics.h"

#include <algorithm>

namespace bench {

namespace {

// Linear interpolation between the closest ranks.
double Quantile(const std::vector<double>& sorted, double q) {
  // Needs a non-empty list, as size() - 1 would wrap. Four values and q 0.25 give position 0.75:
  // three quarters of the way from the first to the second.
  const double position = q * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(position));
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (sorted[above] - sorted[below]) * (position - static_cast<double>(below));
}

}  // namespace

Summary Summarise(std::vector<double> values) {
  std::erase_if(values, [](double v) { return std::isnan(v); });
  Summary s;
  s.count = values.size();
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  s.median = Quantile(values, 0.5);
  s.q1 = Quantile(values, 0.25);
  s.q3 = Quantile(values, 0.75);
  s.min = values.front();
  s.max = values.back();
  return s;
}

}  // namespace bench
