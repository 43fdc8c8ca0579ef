// One client's run on its own headless sway, with the figures taken as on X11 (see
// measurements.h): exec to the first full-screen frame in blue and the CPU time and page faults
// up to then, peak RSS 3.5 s after exec (Prismova's About dialog up), click to new colour, peak
// RSS after two clicks, idle CPU time and wake-ups, Esc to window gone and to process gone.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "measurements.h"
#include "processes.h"
#include "sway_server.h"

namespace bench {

class SwayClientRun {
 public:
  SwayClientRun(const Client& client, SwayServer& sway, std::string log);
  ~SwayClientRun();
  SwayClientRun(const SwayClientRun&) = delete;
  SwayClientRun& operator=(const SwayClientRun&) = delete;

  const RunResult& Result() const { return mResult; }

  void Start(int clicks);
  void BeginIdle();
  void EndIdle();
  void Exit();

 private:
  struct Wait {
    std::optional<Clock::time_point> pixel;
    std::optional<Clock::time_point> whole;
    bool late = false;  // the whole output came later than the polled pixel
  };
  bool Running() const { return mPid > 0 && mResult.error.empty(); }
  Wait WaitOutput(xscreen::Rgb colour, Clock::duration timeout, bool spareMiddle = false,
                  const std::function<void()>& onPixel = {});
  void WaitAbout();
  void CloseAbout();

  const Client& mClient;
  SwayServer& mSway;
  std::string mLog;
  pid_t mPid = -1;
  xscreen::Rgb mBackground;
  RunResult mResult;
  IdleWatch mIdle;
};

}  // namespace bench
