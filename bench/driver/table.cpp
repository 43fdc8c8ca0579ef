/*
 * Prints benchmark results as aligned text: a table of figures for each screen and client, then a
 * list of ratios held against limits. PrintTable runs the extractor of each row over a client's
 * runs and reduces the values with Summarise; PrintAims does the same for single figures. Both
 * collect their lines first and hand them to PrintAligned last, since a column's width depends on
 * all its cells. The client list and `byClient` share their indices, so they must be in the same
 * order. A client with an empty `baseline` is one being judged; the others are what it is divided
 * by.
 */
#include "table.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "statistics.h"

namespace bench {

namespace {

using Values = std::function<std::vector<double>(const std::vector<RunResult>&)>;

// One line of the table: `values` pulls the numbers out of one client's runs, and `decimals`
// applies to the median, the range and the quartiles, but not to ratios.
struct Row {
  std::string label;
  int decimals;
  Values values;
};

// A figure of each run, named by its member; spelt through an alias, which clang-format 14 and 19
// space alike.
using Figure = double RunResult::*;

// The returned function holds its own copy of the member pointer, so it can be kept in a Row. NaN
// values pass through and are dropped later by Summarise.
Values Each(Figure field) {
  return [field](const std::vector<RunResult>& runs) {
    std::vector<double> v;
    for (const RunResult& r : runs) v.push_back(r.*field);
    return v;
  };
}

// Pools the clicks of all runs: 10 runs of 5 clicks give 50 values, so the median and range are
// over single clicks, not over runs.
std::vector<double> Clicks(const std::vector<RunResult>& runs) {
  std::vector<double> v;
  for (const RunResult& r : runs) v.insert(v.end(), r.clickMs.begin(), r.clickMs.end());
  return v;
}

std::string Format(double value, int decimals) {
  if (std::isnan(value)) return "-";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

// Gives text such as "12.3 (11.0-15.2)". Without values a single dash stands for the whole cell.
std::string Cell(const Summary& s, int decimals) {
  if (s.count == 0) return "-";
  return Format(s.median, decimals) + " (" + Format(s.min, decimals) + "-" +
         Format(s.max, decimals) + ")";
}

// Zero medians are settled before dividing: two zeros give "=", and a zero below anything else
// gives "inf". Otherwise 60 over 80 gives "0.75x".
std::string Ratio(const Summary& ours, const Summary& theirs) {
  if (ours.count == 0 || theirs.count == 0) return "-";
  if (theirs.median == 0) return ours.median == 0 ? "=" : "inf";
  return Format(ours.median / theirs.median, 2) + "x";
}

// Each column as wide as its widest cell.
void PrintAligned(const std::vector<std::vector<std::string>>& lines) {
  std::vector<std::size_t> widths;
  for (const auto& line : lines) {
    // Lines may differ in length, so the list of widths only grows. An empty line adds no column
    // and prints as a blank one.
    widths.resize(std::max(widths.size(), line.size()));
    for (std::size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], line[i].size());
  }
  for (const auto& line : lines) {
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
      text += line[i];
      // Pads to the column's width plus a gap of two: a cell of 4 characters in a column of 10
      // gets 8 spaces. The last cell gets none, which avoids trailing blanks.
      if (i + 1 < line.size()) text += std::string(widths[i] - line[i].size() + 2, ' ');
    }
    std::printf("%s\n", text.c_str());
  }
}

}  // namespace

void PrintTable(const Conditions& conditions, const std::vector<Client>& clients,
                const std::vector<ScreenResults>& screens) {
  const unsigned cores = std::thread::hardware_concurrency();
  if (!conditions.heading.empty()) std::printf("%s\n", conditions.heading.c_str());
  std::printf("Xvfb + openbox%s, %u cores, load average %.2f before, %.2f after\n",
              conditions.sway ? ", then headless sway (pixman)" : "", cores, conditions.loadBefore,
              conditions.loadAfter);
  // A load above the number of cores, such as 9.5 on 8, means that work was waiting for a
  // processor. Either reading is enough for the warning.
  if (std::max(conditions.loadBefore, conditions.loadAfter) > cores)
    std::printf("the machine was busy with other work: the times are noisy, the ratios less so\n");
  std::printf("%d runs per client and screen size, interleaved; %d clicks a run; %g s idle\n",
              conditions.runs, conditions.clicks, conditions.idleSeconds);
  std::printf("each cell: median (min-max) over the runs; a ratio divides medians\n");

  const std::string idle = Format(conditions.idleSeconds, 0) + " s";
  // `spread` below picks rows 0 and 4 by index, so adding or moving a row before them means
  // changing those indices too.
  const std::vector<Row> rows = {
      {"exec to first blue screen, ms", 1, Each(&RunResult::firstBlueMs)},
      {"CPU time to first blue screen, ms", 1, Each(&RunResult::firstBlueCpuMs)},
      {"page faults to first blue screen", 0, Each(&RunResult::firstBlueFaults)},
      {"peak RSS 3.5 s after exec, About up, MiB", 1, Each(&RunResult::startRssMiB)},
      {"click to new colour, ms", 2, Clicks},
      {"peak RSS after 2 clicks, MiB", 1, Each(&RunResult::peakRssMiB)},
      {"Esc to window gone, ms", 1, Each(&RunResult::windowGoneMs)},
      {"Esc to process gone, ms", 1, Each(&RunResult::processGoneMs)},
      {"idle CPU time over " + idle + ", ms", 2, Each(&RunResult::idleCpuMs)},
      {"idle wake-ups over " + idle, 0, Each(&RunResult::idleWakeUps)},
  };
  // Spread, for the two figures that move most with the machine's load.
  const std::vector<const Row*> spread = {&rows[0], &rows[4]};

  // Holds indices, not clients, because they also select the matching entry in `summaries`.
  std::vector<std::size_t> ours, baselines;
  for (std::size_t c = 0; c < clients.size(); ++c)
    (clients[c].baseline.empty() ? ours : baselines).push_back(c);

  std::vector<std::vector<std::string>> lines;
  for (const ScreenResults& screen : screens) {
    lines.push_back({});
    std::vector<std::string> header = {screen.server + " at " + std::to_string(screen.width) + "x" +
                                       std::to_string(screen.height)};
    for (const Client& client : clients) header.push_back(client.name);
    // The ratio columns run through each baseline for one client before the next client. The loop
    // that fills the rows must keep this order, or the figures would stand under the wrong
    // heading.
    for (std::size_t o : ours)
      for (std::size_t b : baselines) header.push_back(clients[o].name + "/" + clients[b].baseline);
    lines.push_back(header);

    for (const Row& row : rows) {
      std::vector<Summary> summaries;
      // One summary for each client, kept so that the cells and the ratios are drawn from the same
      // figures.
      for (const auto& runs : screen.byClient) summaries.push_back(Summarise(row.values(runs)));
      std::vector<std::string> line = {row.label};
      for (const Summary& s : summaries) line.push_back(Cell(s, row.decimals));
      for (std::size_t o : ours)
        for (std::size_t b : baselines) line.push_back(Ratio(summaries[o], summaries[b]));
      lines.push_back(line);
    }
    for (const Row* row : spread) {
      // Cuts the unit off the label: "exec to first blue screen, ms" becomes "IQR of exec to first
      // blue screen".
      std::vector<std::string> line = {"IQR of " + row->label.substr(0, row->label.find(','))};
      for (const auto& runs : screen.byClient) {
        const Summary s = Summarise(row->values(runs));
        line.push_back(Format(s.q1, row->decimals) + "-" + Format(s.q3, row->decimals));
      }
      lines.push_back(line);
    }
    std::vector<std::string> late = {"whole screen later than the pixel"};
    for (const auto& runs : screen.byClient) {
      int count = 0;
      // The flags for the first blue frame and the closed window add at most one each, while
      // clicksLate is a count, so a single run can add more than one.
      for (const RunResult& r : runs) count += r.firstBlueLate + r.clicksLate + r.windowGoneLate;
      late.push_back(std::to_string(count));
    }
    lines.push_back(late);
    std::vector<std::string> lateRss = {"peak RSS read later than 3.5 s"};
    for (const auto& runs : screen.byClient)
      lateRss.push_back(std::to_string(std::count_if(
          runs.begin(), runs.end(), [](const RunResult& r) { return r.startRssLate; })));
    lines.push_back(lateRss);
  }
  PrintAligned(lines);
}

}  // namespace bench

namespace bench {

namespace {

std::string SizeName(const ScreenResults& s) {
  return std::to_string(s.width) + "x" + std::to_string(s.height);
}

// Returns the whole summary rather than the bare median, because the caller also needs the count
// to tell whether there was anything to compare.
Summary Median(const ScreenResults& screen, std::size_t client, Figure figure) {
  return Summarise(Each(figure)(screen.byClient[client]));
}

}  // namespace

// Compares each judged client with Qt on both servers, with itself on sway against Xvfb at the
// same size, and with itself across sway's screen sizes. Comparisons whose counterpart is not in
// the lists are left out.
void PrintAims(const std::vector<Client>& xClients, const std::vector<ScreenResults>& x,
               const std::vector<Client>& swayClients, const std::vector<ScreenResults>& sway) {
  // Returns the size of the list when no client has this baseline, so an index is valid only if it
  // is below that size; the code below checks this before using it.
  const auto qtOf = [](const std::vector<Client>& clients) {
    for (std::size_t c = 0; c < clients.size(); ++c)
      if (clients[c].baseline == "Qt") return c;
    return clients.size();
  };
  const std::size_t xQt = qtOf(xClients), swayQt = qtOf(swayClients);
  std::vector<std::vector<std::string>> lines = {{"aims: a ratio of medians", "aim", "measured"}};
  // The verdict stays empty when either side has no values or the divisor is not positive. It uses
  // the unrounded ratio: 60.4 over 100 prints as "0.60x" but does not meet an aim of 0.6.
  const auto aim = [&lines](const std::string& label, double most, const Summary& ours,
                            const Summary& theirs) {
    std::string verdict;
    if (ours.count > 0 && theirs.count > 0 && theirs.median > 0)
      verdict = ours.median / theirs.median <= most ? "met" : "NOT MET";
    lines.push_back({label, "at most " + Format(most, 2) + "x", Ratio(ours, theirs), verdict});
  };
  for (std::size_t c = 0; c < swayClients.size(); ++c) {
    if (!swayClients[c].baseline.empty()) continue;
    const std::string name = swayClients[c].name;
    for (const ScreenResults& s : sway) {
      if (swayQt < swayClients.size()) {
        aim("sway " + SizeName(s) + ": exec to first full-screen blue frame, " + name + "/Qt", 0.6,
            Median(s, c, &RunResult::firstBlueMs), Median(s, swayQt, &RunResult::firstBlueMs));
        aim("sway " + SizeName(s) + ": peak RSS 3.5 s after exec, " + name + "/Qt", 1.0,
            Median(s, c, &RunResult::startRssMiB), Median(s, swayQt, &RunResult::startRssMiB));
      }
      // The client lists differ (no X11-only baselines on sway), so each build is found by name.
      for (const ScreenResults& onX : x)
        for (std::size_t xc = 0; xc < xClients.size(); ++xc)
          if (onX.width == s.width && onX.height == s.height && xClients[xc].name == name)
            aim("peak RSS 3.5 s after exec, " + name + " on sway / on Xvfb at " + SizeName(s), 1.25,
                Median(s, c, &RunResult::startRssMiB), Median(onX, xc, &RunResult::startRssMiB));
      // Compares addresses to skip the first screen, which is the reference here and would only be
      // divided by itself.
      if (&s != &sway.front())
        aim("peak RSS 3.5 s after exec, " + name + " on sway at " + SizeName(s) + " / at " +
                SizeName(sway.front()),
            1.1, Median(s, c, &RunResult::startRssMiB),
            Median(sway.front(), c, &RunResult::startRssMiB));
    }
  }
  // The second condition skips the whole loop when the X11 list has no Qt client, as xQt would
  // then index past the end of `byClient`.
  for (std::size_t c = 0; c < xClients.size() && xQt < xClients.size(); ++c) {
    if (!xClients[c].baseline.empty()) continue;
    for (const ScreenResults& onX : x)
      aim("Xvfb " + SizeName(onX) + ": peak RSS 3.5 s after exec, " + xClients[c].name + "/Qt", 1.0,
          Median(onX, c, &RunResult::startRssMiB), Median(onX, xQt, &RunResult::startRssMiB));
  }
  std::printf("\n");
  PrintAligned(lines);
}

}  // namespace bench
