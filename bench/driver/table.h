// The table the benchmark prints: each figure's median and range for every client at every
// screen size, and the ratios of each Prismova build to each baseline.
#pragma once

#include <vector>

#include "measurements.h"

namespace bench {

struct ScreenResults {
  int width = 0;
  int height = 0;
  std::vector<std::vector<RunResult>> byClient;  // in the order of the clients
};

struct Conditions {
  int runs = 0;
  int clicks = 0;
  double idleSeconds = 0;
  double loadBefore = 0;
  double loadAfter = 0;
};

void PrintTable(const Conditions& conditions, const std::vector<Client>& clients,
                const std::vector<ScreenResults>& screens);

}  // namespace bench
