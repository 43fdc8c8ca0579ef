#include "measurements.h"

#include <X11/keysym.h>

#include <chrono>
#include <thread>
#include <tuple>
#include <utility>

#include "fail.h"
#include "processes.h"

namespace bench {

namespace {

using namespace std::chrono_literals;
using xscreen::Rgb;

constexpr Rgb kBlack = Rgb::Hex(0x000000);
constexpr Rgb kBlue = Rgb::Hex(0x0000FF);

// Fast enough to resolve a bare Xlib start of a few milliseconds, slow enough that the polling
// (one round trip to the X server each) leaves the two cores to the client and the server.
constexpr auto kPollInterval = 200us;
// Longer than any double-click interval, so consecutive clicks stay single clicks.
constexpr auto kClickGap = 600ms;
// Peak memory is read after this many clicks.
constexpr int kClicksBeforePeakRss = 2;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The time the whole screen showed the colour: that of the polled pixel, unless the rest of the
// screen came later.
Clock::time_point Shown(const xscreen::ScreenWait& wait) {
  return wait.wholeReads > 1 ? *wait.whole : *wait.pixel;
}

}  // namespace

ClientRun::ClientRun(const Client& client, const XServer& x, std::string log)
    : mClient(client), mX(x), mLog(std::move(log)) {}

ClientRun::~ClientRun() {
  if (mPid > 0 && Alive(mPid)) Kill(mPid);
}

void ClientRun::Start(int clicks) {
  const xscreen::Screen& screen = mX.Screen();
  try {
    if (!(screen.Pixel(mX.Corner()) == kBlack)) Fail("the screen is not black before the start");
    const Clock::time_point exec = Clock::now();
    mPid = Spawn({mClient.path}, mX.Name(), mLog);
    const xscreen::ScreenWait blue =
        xscreen::WaitScreen(screen, kBlue, mX.Corner(), 10s, kPollInterval, [this] {
          mResult.firstBlueCpuMs = CpuMs(mPid);
          mResult.firstBlueFaults = static_cast<double>(PageFaults(mPid));
        });
    if (!blue.whole) Fail("no blue screen within 10 s");
    mResult.firstBlueMs = Ms(Shown(blue) - exec);
    mResult.firstBlueLate = blue.wholeReads > 1;

    if (mClient.showsAbout) WaitAbout();
    mResult.startRssMiB = PeakRssMiBAt(mPid, exec + kPeakRssAfterExec, mResult.startRssLate);
    if (mClient.showsAbout) CloseAbout();
    for (int i = 0; i < clicks; ++i) {
      std::this_thread::sleep_for(kClickGap);
      const Rgb next = Rgb::Hex(mClient.clickColors[i % mClient.clickColors.size()]);
      const Clock::time_point click = Clock::now();
      screen.Click();
      const xscreen::ScreenWait shown =
          xscreen::WaitScreen(screen, next, mX.Corner(), 5s, kPollInterval);
      if (!shown.whole) Fail("click " + std::to_string(i + 1) + " did not recolour the screen");
      mResult.clickMs.push_back(Ms(Shown(shown) - click));
      mResult.clicksLate += shown.wholeReads > 1;
      if (i + 1 == kClicksBeforePeakRss)
        mResult.peakRssMiB = static_cast<double>(PeakRssKiB(mPid)) / 1024.0;
    }
  } catch (const std::exception& error) {
    mResult.error = error.what();
  }
}

void ClientRun::BeginIdle() {
  if (Running()) mIdle.Begin(mPid);
}

void ClientRun::EndIdle() {
  if (Running()) std::tie(mResult.idleCpuMs, mResult.idleWakeUps) = mIdle.End(mPid);
}

void ClientRun::Exit() {
  if (!Running()) return;
  try {
    auto exited = WatchExit(mPid, 5000ms);
    std::optional<Clock::time_point> ended;
    bool waited = false;
    const auto waitExit = [&] {
      if (!std::exchange(waited, true)) ended = exited.get();
    };
    const Clock::time_point key = Clock::now();
    mX.Screen().Key(XK_Escape);
    // The whole screen is read only once the process is gone: the read keeps the X server busy
    // for a while on a large screen, and a client that still talks to it on its way out would
    // wait for it.
    const xscreen::ScreenWait gone =
        xscreen::WaitScreen(mX.Screen(), kBlack, mX.Corner(), 5s, kPollInterval, waitExit);
    waitExit();
    if (!ended) Fail("still running 5 s after Escape");
    Reap(mPid);
    mPid = -1;
    if (!gone.whole) Fail("the window stayed on screen after Escape");
    mResult.windowGoneMs = Ms(Shown(gone) - key);
    mResult.windowGoneLate = gone.wholeReads > 1;
    mResult.processGoneMs = Ms(*ended - key);
  } catch (const std::exception& error) {
    mResult.error = error.what();
  }
}

// The dialog comes up in the middle of the screen.
void ClientRun::WaitAbout() {
  const xscreen::Screen& screen = mX.Screen();
  if (!xscreen::WaitFor(5s, 5ms, [&] { return !(screen.Pixel(mX.Centre()) == kBlue); }))
    Fail("no About dialog within 5 s");
}

// The focus is on the dialog's Close button: Enter closes it once the window manager has handed
// it the focus.
void ClientRun::CloseAbout() {
  const xscreen::Screen& screen = mX.Screen();
  const xscreen::Point centre = mX.Centre();
  if (screen.Pixel(centre) == kBlue) Fail("the About dialog went before Enter");
  for (int attempt = 0; attempt < 5; ++attempt) {
    xscreen::WaitFor(2s, 5ms,
                     [&] { return screen.FocusedName().value_or("").rfind("About", 0) == 0; });
    screen.Key(XK_Return);
    if (xscreen::WaitFor(1s, 5ms, [&] { return screen.Pixel(centre) == kBlue; }) &&
        xscreen::WaitScreen(screen, kBlue, mX.Corner(), 2s, 5ms).whole)
      return;
  }
  Fail("the About dialog did not close on Enter");
}

}  // namespace bench
