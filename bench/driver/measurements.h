// One client's run on its own X server, and every figure taken in it: exec to the first blue
// screen and the CPU time and page faults up to then, peak RSS 3.5 s after exec (Prismova's About
// dialog up), click to new colour, peak RSS after two clicks, idle CPU time and wake-ups, Esc to
// window gone and to process gone.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "processes.h"
#include "x_server.h"

namespace bench {

// When the peak RSS is read: Prismova's About dialog opens a second after start, so by then it
// has been up long enough to be drawn and have its accessibility and fonts loaded.
constexpr std::chrono::milliseconds kPeakRssAfterExec{3500};

struct Client {
  std::string name;
  std::string path;
  std::vector<std::uint32_t> clickColors;  // 0xRRGGBB after each click, in order
  bool showsAbout = false;                 // a modal dialog comes up a second after start
  std::string baseline;  // the short name in ratio columns; empty for a Prismova build
};

struct RunResult {
  double firstBlueMs = NAN;
  bool firstBlueLate = false;   // the whole screen turned blue later than the polled pixel
  double firstBlueCpuMs = NAN;  // the client's own CPU time up to then, user + system
  double firstBlueFaults = NAN;
  double startRssMiB = NAN;   // VmHWM 3.5 s after exec, with the About dialog up where there is one
  bool startRssLate = false;  // read later than that: the first frame came later
  std::vector<double> clickMs;
  int clicksLate = 0;
  double peakRssMiB = NAN;  // VmHWM after two clicks (for Prismova, the dialog closed)
  double windowGoneMs = NAN;
  bool windowGoneLate = false;
  double processGoneMs = NAN;
  double idleCpuMs = NAN;
  double idleWakeUps = NAN;
  std::string error;
};

// The phases are separate so all clients of a round can sit idle at the same time.
class ClientRun {
 public:
  ClientRun(const Client& client, const XServer& x, std::string log);
  ~ClientRun();
  ClientRun(const ClientRun&) = delete;
  ClientRun& operator=(const ClientRun&) = delete;

  const RunResult& Result() const { return mResult; }

  // Start, first blue screen, the About dialog where there is one and the peak RSS with it up,
  // the clicks, peak RSS after them.
  void Start(int clicks);
  void BeginIdle();
  void EndIdle();
  // Escape, then the window gone from the screen and the process gone.
  void Exit();

 private:
  bool Running() const { return mPid > 0 && mResult.error.empty(); }
  void WaitAbout();
  void CloseAbout();

  const Client& mClient;
  const XServer& mX;
  std::string mLog;
  pid_t mPid = -1;
  RunResult mResult;
  IdleWatch mIdle;
};

}  // namespace bench
