#include "sway_run.h"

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

constexpr Rgb kBlue = Rgb::Hex(0x0000FF);
// Each read of a pixel is a round trip to sway that waits for its next output frame: polling
// faster would only queue requests.
constexpr auto kPollInterval = 200us;
constexpr auto kClickGap = 600ms;
constexpr int kClicksBeforePeakRss = 2;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

SwayClientRun::SwayClientRun(const Client& client, SwayServer& sway, std::string log)
    : mClient(client), mSway(sway), mLog(std::move(log)) {}

SwayClientRun::~SwayClientRun() {
  if (mPid > 0 && Alive(mPid)) Kill(mPid);
}

// The pixel first, then the whole output to confirm; the time is the pixel's unless the rest
// of the output came later.
SwayClientRun::Wait SwayClientRun::WaitOutput(Rgb colour, Clock::duration timeout, bool spareMiddle,
                                              const std::function<void()>& onPixel) {
  Wait wait;
  const Clock::time_point deadline = Clock::now() + timeout;
  int wholeReads = 0;
  while (Clock::now() < deadline) {
    if (!wait.pixel) {
      if (mSway.Pixel(mSway.Corner()) == colour) {
        wait.pixel = Clock::now();
        if (onPixel) onPixel();
      }
    }
    if (wait.pixel) {
      ++wholeReads;
      if (mSway.WholeIs(colour, spareMiddle)) {
        wait.whole = Clock::now();
        wait.late = wholeReads > 1;
        if (!wait.late) wait.whole = wait.pixel;
        return wait;
      }
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return wait;
}

void SwayClientRun::Start(int clicks) {
  try {
    mBackground = mSway.Pixel(mSway.Corner());
    if (mBackground == kBlue) Fail("the output is blue before the start");
    const Clock::time_point exec = Clock::now();
    mPid = Spawn({mClient.path}, mSway.ClientEnvironment(), mLog);
    // The first frame that covers the output in blue: only a full-screen window does, as sway
    // gives a tiled one a title bar and borders. Prismova's About dialog opens a second after
    // start and may already be over it, in the middle.
    const Wait blue = WaitOutput(kBlue, 10s, mClient.showsAbout, [this] {
      mResult.firstBlueCpuMs = CpuMs(mPid);
      mResult.firstBlueFaults = static_cast<double>(PageFaults(mPid));
    });
    if (!blue.whole) Fail("no blue output within 10 s");
    mResult.firstBlueMs = Ms(*blue.whole - exec);
    mResult.firstBlueLate = blue.late;

    if (mClient.showsAbout) WaitAbout();
    mResult.startRssMiB = PeakRssMiBAt(mPid, exec + kPeakRssAfterExec, mResult.startRssLate);
    if (mClient.showsAbout) CloseAbout();
    for (int i = 0; i < clicks; ++i) {
      std::this_thread::sleep_for(kClickGap);
      const Rgb next = Rgb::Hex(mClient.clickColors[i % mClient.clickColors.size()]);
      const Clock::time_point click = Clock::now();
      mSway.Click();
      const Wait shown = WaitOutput(next, 5s);
      if (!shown.whole) Fail("click " + std::to_string(i + 1) + " did not recolour the output");
      mResult.clickMs.push_back(Ms(*shown.whole - click));
      mResult.clicksLate += shown.late;
      if (i + 1 == kClicksBeforePeakRss)
        mResult.peakRssMiB = static_cast<double>(PeakRssKiB(mPid)) / 1024.0;
    }
  } catch (const std::exception& error) {
    mResult.error = error.what();
  }
}

void SwayClientRun::BeginIdle() {
  if (Running()) mIdle.Begin(mPid);
}

void SwayClientRun::EndIdle() {
  if (Running()) std::tie(mResult.idleCpuMs, mResult.idleWakeUps) = mIdle.End(mPid);
}

// Escape comes from a wtype started for it, so both times include its start (a few ms).
void SwayClientRun::Exit() {
  if (!Running()) return;
  try {
    auto exited = WatchExit(mPid, 5000ms);
    const Clock::time_point key = Clock::now();
    mSway.Key("Escape");
    const Wait gone = WaitOutput(mBackground, 5s);
    const std::optional<Clock::time_point> ended = exited.get();
    if (!ended) Fail("still running 5 s after Escape");
    Reap(mPid);
    mPid = -1;
    if (!gone.whole) Fail("the window stayed on the output after Escape");
    mResult.windowGoneMs = Ms(*gone.whole - key);
    mResult.windowGoneLate = gone.late;
    mResult.processGoneMs = Ms(*ended - key);
  } catch (const std::exception& error) {
    mResult.error = error.what();
  }
}

// sway floats the dialog in the middle of the output.
void SwayClientRun::WaitAbout() {
  if (!xscreen::WaitFor(5s, 5ms, [&] { return !(mSway.Pixel(mSway.Centre()) == kBlue); }))
    Fail("no About dialog within 5 s");
}

// sway gives the dialog the keyboard: Enter presses its Close button.
void SwayClientRun::CloseAbout() {
  const xscreen::Point centre = mSway.Centre();
  if (mSway.Pixel(centre) == kBlue) Fail("the About dialog went before Enter");
  for (int attempt = 0; attempt < 5; ++attempt) {
    mSway.Key("Return");
    if (xscreen::WaitFor(1s, 5ms, [&] { return mSway.Pixel(centre) == kBlue; }) &&
        WaitOutput(kBlue, 2s).whole)
      return;
  }
  Fail("the About dialog did not close on Enter");
}

}  // namespace bench
