// What the table shows of many runs' values: median, range and quartiles.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace bench {

struct Summary {
  double median = NAN;
  double min = NAN;
  double max = NAN;
  double q1 = NAN;
  double q3 = NAN;
  std::size_t count = 0;
};

// NaN values (a run that did not get that far) are left out.
Summary Summarise(std::vector<double> values);

}  // namespace bench
