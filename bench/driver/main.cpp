// The benchmark's driver: runs Prismova and the baseline clients side by side on Xvfb with
// openbox, at one or more screen sizes, and prints the table (bench/README.md says what each
// figure means). Each client gets an X server of its own, so all of them can sit idle at the same
// time and a round costs one idle period.
//
// processes: starting and ending children, /proc; x_server: Xvfb + openbox; measurements: one
// client's run and its figures; statistics and table: what is printed.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fail.h"
#include "measurements.h"
#include "processes.h"
#include "sway_run.h"
#include "sway_server.h"
#include "table.h"
#include "x_server.h"

namespace bench {

namespace {

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kYellow = 0xFFFF00;
constexpr std::uint32_t kGreen = 0x008000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

struct Size {
  int width = 0;
  int height = 0;
};

struct Options {
  std::string prismova;
  std::string minimalQt;
  std::string minimalGtk;  // optional: built only where GTK 3 is installed
  std::string bareXlib;
  std::string candidate;  // another Prismova build, measured beside the first
  std::vector<Size> screens;
  int runs = 9;
  double idleSeconds = 10;
  int clicks = 3;
  bool raw = false;
  bool sway = false;  // the same rounds again on headless sway, Wayland clients only
  std::string heading;
};

void Usage() {
  std::fputs(
      "usage: bench_driver --prismova PATH --minimal-qt PATH --bare-xlib PATH\n"
      "                    [--minimal-gtk PATH] [--candidate PATH] [--screen WxH]...\n"
      "                    [--runs N] [--idle-seconds S] [--clicks N] [--sway] [--raw]\n"
      "                    [--heading TEXT]\n"
      "--screen sets the size of every client's Xvfb (default 1920x1080); given more than once,\n"
      "every size is measured in turn. --candidate measures a second Prismova build the same\n"
      "way, to see what a change does; --sway measures Prismova and the minimal Qt client on\n"
      "headless sway as well, at every size; --raw prints every run's figures to stderr;\n"
      "--heading names what was measured (the release, Qt, the commit) above each table.\n",
      stderr);
}

Size ParseSize(const std::string& text) {
  Size size;
  char end = 0;
  if (std::sscanf(text.c_str(), "%dx%d%c", &size.width, &size.height, &end) != 2 ||
      size.width < 64 || size.height < 64 || size.width > 32767 || size.height > 32767)
    Fail("bad --screen " + text + ": give WIDTHxHEIGHT, e.g. 7680x4320");
  return size;
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(arg + " needs a value");
      return argv[++i];
    };
    const auto number = [&]() {
      const std::string text = value();
      char* end = nullptr;
      const double n = std::strtod(text.c_str(), &end);
      if (text.empty() || *end != '\0') Fail(arg + " needs a number, not " + text);
      return n;
    };
    if (arg == "--prismova") {
      o.prismova = value();
    } else if (arg == "--minimal-qt") {
      o.minimalQt = value();
    } else if (arg == "--minimal-gtk") {
      o.minimalGtk = value();
    } else if (arg == "--bare-xlib") {
      o.bareXlib = value();
    } else if (arg == "--candidate") {
      o.candidate = value();
    } else if (arg == "--screen") {
      o.screens.push_back(ParseSize(value()));
    } else if (arg == "--runs") {
      o.runs = static_cast<int>(number());
    } else if (arg == "--idle-seconds") {
      o.idleSeconds = number();
    } else if (arg == "--clicks") {
      o.clicks = static_cast<int>(number());
    } else if (arg == "--raw") {
      o.raw = true;
    } else if (arg == "--sway") {
      o.sway = true;
    } else if (arg == "--heading") {
      o.heading = value();
    } else if (arg == "--help" || arg == "-h") {
      Usage();
      std::exit(0);
    } else {
      Usage();
      Fail("unknown argument " + arg);
    }
  }
  if (o.prismova.empty() || o.minimalQt.empty() || o.bareXlib.empty()) {
    Usage();
    Fail("--prismova, --minimal-qt and --bare-xlib are required");
  }
  // The peak memory is read after the second click.
  if (o.runs < 1 || o.clicks < 2 || o.idleSeconds < 0)
    Fail("--runs must be at least 1, --clicks at least 2, --idle-seconds at least 0");
  if (o.screens.empty()) o.screens.push_back({1920, 1080});
  return o;
}

std::string ExecutablePath(const std::string& path) {
  if (access(path.c_str(), X_OK) != 0) Fail(path + " is not an executable");
  return std::filesystem::absolute(path).string();
}

std::vector<Client> Clients(const Options& o) {
  const std::vector<std::uint32_t> prismovaSteps = {kRed, kYellow, kGreen, kBlack, kWhite, kBlue};
  std::vector<Client> clients = {
      {"prismova", ExecutablePath(o.prismova), prismovaSteps, true, ""},
      {"minimal Qt", ExecutablePath(o.minimalQt), {kRed, kBlue}, false, "Qt"},
  };
  if (!o.minimalGtk.empty())
    clients.push_back({"minimal GTK", ExecutablePath(o.minimalGtk), {kRed, kBlue}, false, "GTK"});
  clients.push_back({"bare Xlib", ExecutablePath(o.bareXlib), {kRed, kBlue}, false, "Xlib"});
  if (!o.candidate.empty())
    clients.push_back({"candidate", ExecutablePath(o.candidate), prismovaSteps, true, ""});
  return clients;
}

void PrintRaw(int round, const Client& client, const RunResult& r) {
  const auto format = [](double value, int decimals) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return std::string(buffer);
  };
  std::string clicks;
  for (double ms : r.clickMs) {
    clicks += ' ';
    clicks += format(ms, 2);
  }
  std::fprintf(stderr,
               "round %d %-11s first-blue %s%s cpu %s faults %s start-rss %s%s clicks%s rss %s "
               "window-gone %s process-gone %s idle-cpu %s wake-ups %s\n",
               round, client.name.c_str(), format(r.firstBlueMs, 2).c_str(),
               r.firstBlueLate ? " (late)" : "", format(r.firstBlueCpuMs, 1).c_str(),
               format(r.firstBlueFaults, 0).c_str(), format(r.startRssMiB, 1).c_str(),
               r.startRssLate ? " (late)" : "", clicks.c_str(), format(r.peakRssMiB, 1).c_str(),
               format(r.windowGoneMs, 2).c_str(), format(r.processGoneMs, 2).c_str(),
               format(r.idleCpuMs, 2).c_str(), format(r.idleWakeUps, 0).c_str());
}

// Every round at one screen size, on X servers or on sway; the number of client runs that failed.
template <typename Server, typename Run>
int MeasureScreen(const Options& o, const std::vector<Client>& clients, Size size,
                  const std::string& dir, ScreenResults& results) {
  std::vector<std::unique_ptr<Server>> servers;
  for (std::size_t c = 0; c < clients.size(); ++c)
    servers.push_back(std::make_unique<Server>(size.width, size.height, dir));
  std::fprintf(stderr, "%dx%d: displays", size.width, size.height);
  for (const auto& server : servers) std::fprintf(stderr, " %s", server->Name().c_str());
  std::fprintf(stderr, "\n");

  results = {results.server, size.width, size.height,
             std::vector<std::vector<RunResult>>(clients.size())};
  int failures = 0;
  // Round 0 warms the page cache and is not counted.
  for (int round = 0; round <= o.runs; ++round) {
    // The order rotates, so no client always starts first on a machine that is still settling.
    std::vector<std::size_t> order(clients.size());
    for (std::size_t i = 0; i < order.size(); ++i)
      order[i] = (i + static_cast<std::size_t>(round)) % clients.size();
    std::vector<std::unique_ptr<Run>> runs(clients.size());
    for (std::size_t c : order) {
      runs[c] = std::make_unique<Run>(clients[c], *servers[c],
                                      dir + "/client" + std::to_string(c) + ".log");
      runs[c]->Start(o.clicks);
    }
    for (auto& run : runs) run->BeginIdle();
    if (round > 0) std::this_thread::sleep_for(std::chrono::duration<double>(o.idleSeconds));
    for (auto& run : runs) run->EndIdle();
    for (std::size_t c : order) runs[c]->Exit();

    for (std::size_t c = 0; c < clients.size(); ++c) {
      const RunResult& r = runs[c]->Result();
      if (!r.error.empty()) {
        ++failures;
        std::fprintf(stderr, "%dx%d round %d, %s: %s\n", size.width, size.height, round,
                     clients[c].name.c_str(), r.error.c_str());
      }
      if (round == 0) continue;
      results.byClient[c].push_back(r);
      if (o.raw) PrintRaw(round, clients[c], r);
    }
    if (!o.raw && round > 0)
      std::fprintf(stderr, "%dx%d: round %d of %d done\n", size.width, size.height, round, o.runs);
  }
  return failures;
}

int Run(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  const std::vector<Client> clients = Clients(o);

  char dirTemplate[] = "/tmp/prismova-bench.XXXXXX";
  if (!mkdtemp(dirTemplate)) Fail("cannot make a temporary folder");
  const std::string dir = dirTemplate;
  // Removed on every way out but one: the logs of failed client runs are kept.
  struct TemporaryFolder {
    const std::string& path;
    bool keep = false;
    ~TemporaryFolder() {
      std::error_code error;
      if (!keep) std::filesystem::remove_all(path, error);
    }
  } folder{dir};
  std::filesystem::create_directories(dir + "/home");
  std::filesystem::create_directories(dir + "/runtime");
  chmod((dir + "/runtime").c_str(), 0700);
  // A session bus address that answers no: without any, Qt and GTK each launch a bus of their
  // own through dbus-launch (GTK its accessibility bus too), which times the launch, not them.
  SetChildEnvironment({"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + dir + "/home",
                       "XDG_RUNTIME_DIR=" + dir + "/runtime", "LANG=C.UTF-8",
                       "DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir + "/no-session-bus"});
  std::fprintf(stderr, "logs in %s\n", dir.c_str());

  Conditions conditions{o.heading, o.runs, o.clicks, o.idleSeconds, LoadAverage(), 0, o.sway};
  std::vector<ScreenResults> screens(o.screens.size(), ScreenResults{"Xvfb"});
  int failures = 0;
  for (std::size_t s = 0; s < o.screens.size(); ++s)
    failures += MeasureScreen<XServer, ClientRun>(o, clients, o.screens[s], dir, screens[s]);
  // On Wayland: the Prismova builds and the minimal Qt client, the others being X11 clients or
  // not needed there.
  std::vector<Client> waylandClients;
  for (const Client& client : clients)
    if (client.baseline.empty() || client.baseline == "Qt") waylandClients.push_back(client);
  std::vector<ScreenResults> swayScreens(o.sway ? o.screens.size() : 0, ScreenResults{"sway"});
  for (std::size_t s = 0; s < swayScreens.size(); ++s)
    failures += MeasureScreen<SwayServer, SwayClientRun>(o, waylandClients, o.screens[s], dir,
                                                         swayScreens[s]);
  conditions.loadAfter = LoadAverage();

  PrintTable(conditions, clients, screens);
  if (!swayScreens.empty()) {
    std::printf("\n");
    PrintTable(conditions, waylandClients, swayScreens);
  }
  PrintAims(clients, screens, waylandClients, swayScreens);
  if (failures > 0) {
    std::printf("\n%d client runs failed; logs kept in %s\n", failures, dir.c_str());
    folder.keep = true;
    return 1;
  }
  return 0;
}

}  // namespace

}  // namespace bench

int main(int argc, char** argv) {
  bench::EndChildrenOnSignals();
  try {
    const int status = bench::Run(argc, argv);
    bench::KillChildren();
    return status;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_driver: %s\n", error.what());
    bench::KillChildren();
    return 2;
  }
}
