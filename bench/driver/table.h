// The table the benchmark prints: each figure's median and range for every client at every
// screen size, and the ratios of each Prismova build to each baseline.
#pragma once

#include <string>
#include <vector>

#include "measurements.h"

namespace bench {

struct ScreenResults {
  std::string server;  // what the clients ran on: "Xvfb", "sway"
  int width = 0;
  int height = 0;
  std::vector<std::vector<RunResult>> byClient;  // in the order of the clients
};

struct Conditions {
  std::string heading;  // the release, its Qt and compositor, the commit measured
  int runs = 0;
  int clicks = 0;
  double idleSeconds = 0;
  double loadBefore = 0;
  double loadAfter = 0;
  bool sway = false;
};

// The figures Prismova aims at, each a ratio of medians from this run beside its aim: against the
// minimal Qt client on Xvfb and on sway, its peak RSS on sway against its own on Xvfb, and on
// sway at each size against the first.
void PrintAims(const std::vector<Client>& xClients, const std::vector<ScreenResults>& x,
               const std::vector<Client>& swayClients, const std::vector<ScreenResults>& sway);

void PrintTable(const Conditions& conditions, const std::vector<Client>& clients,
                const std::vector<ScreenResults>& screens);

}  // namespace bench
