// The timer's arming rules on real window-message timers, as a console program under Wine: no
// display is needed, the timer's message-only window works without one. Each case pumps the
// thread's messages the way the application's loop does and counts the OnTimer calls.
#include "forms/Exception.h"
#include "forms/ExtCtrls.h"
#include "forms/Identity.h"

#include <windows.h>

#include <functional>
#include <iostream>
#include <string>

// This test program's own name, for the form library's messages.
const forms::TProgramIdentity forms::ProgramIdentity = {.Name = "windows_timer_test"};

namespace {

using forms::TTimer;

// Dispatches messages until done() holds or the time is up; true when done() held.
bool PumpUntil(const std::function<bool()>& done, ULONGLONG milliseconds) {
  const ULONGLONG end = GetTickCount64() + milliseconds;
  while (!done()) {
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

void PumpFor(ULONGLONG milliseconds) {
  PumpUntil([] { return false; }, milliseconds);
}

// A timer as a form definition loads it: disabled, given its interval, then enabled.
struct CountingTimer {
  TTimer timer{nullptr};
  int fired = 0;

  explicit CountingTimer(unsigned interval) {
    timer.OnTimer = [this](forms::TObject*) { ++fired; };
    timer.SetEnabled(false);
    timer.SetInterval(interval);
  }
};

// Generous bounds: a timer that should fire gets far longer than its interval.
constexpr ULONGLONG kPatience = 5000;

struct Case {
  const char* name;
  std::function<std::string()> run;  // empty when the case holds, else what went wrong
};

std::string Fails(const std::string& what, int fired) {
  return what + " (OnTimer ran " + std::to_string(fired) + " times)";
}

const Case kCases[] = {
    {"an enabled timer fires, and again every interval",
     [] {
       CountingTimer t(50);
       t.timer.SetEnabled(true);
       if (!PumpUntil([&] { return t.fired >= 3; }, kPatience))
         return Fails("fewer than 3 firings", t.fired);
       return std::string();
     }},
    {"a disabled timer stops firing",
     [] {
       CountingTimer t(50);
       t.timer.SetEnabled(true);
       if (!PumpUntil([&] { return t.fired >= 1; }, kPatience))
         return Fails("never fired", t.fired);
       t.timer.SetEnabled(false);
       const int before = t.fired;
       PumpFor(600);
       if (t.fired != before) return Fails("fired after it was disabled", t.fired);
       return std::string();
     }},
    {"enabling a disabled timer starts a fresh countdown",
     [] {
       CountingTimer t(800);
       t.timer.SetEnabled(true);
       for (int i = 0; i < 20; ++i) {  // 2 s of re-arming every 100 ms, far inside 800 ms
         PumpFor(100);
         t.timer.SetEnabled(false);
         t.timer.SetEnabled(true);
       }
       if (t.fired != 0) return Fails("fired although each enabling restarted it", t.fired);
       if (!PumpUntil([&] { return t.fired >= 1; }, kPatience))
         return Fails("never fired once left alone", t.fired);
       return std::string();
     }},
    {"setting another interval restarts the countdown",
     [] {
       CountingTimer t(800);
       t.timer.SetEnabled(true);
       for (int i = 0; i < 20; ++i) {
         PumpFor(100);
         t.timer.SetInterval(i % 2 == 0 ? 801 : 800);
       }
       if (t.fired != 0) return Fails("fired although each new interval restarted it", t.fired);
       return std::string();
     }},
    {"setting the interval it holds changes nothing",
     [] {
       CountingTimer t(300);
       t.timer.SetEnabled(true);
       // A restart on every call would keep it from ever firing.
       const bool fired = PumpUntil(
           [&] {
             t.timer.SetInterval(300);
             return t.fired >= 1;
           },
           kPatience);
       if (!fired) return Fails("never fired: the same interval restarted it", t.fired);
       return std::string();
     }},
    {"enabling an enabled timer changes nothing",
     [] {
       CountingTimer t(300);
       t.timer.SetEnabled(true);
       const bool fired = PumpUntil(
           [&] {
             t.timer.SetEnabled(true);
             return t.fired >= 1;
           },
           kPatience);
       if (!fired) return Fails("never fired: enabling it again restarted it", t.fired);
       return std::string();
     }},
    {"an interval of 0 never fires",
     [] {
       CountingTimer t(50);
       t.timer.SetInterval(0);
       t.timer.SetEnabled(true);
       PumpFor(600);
       if (t.fired != 0) return Fails("fired with interval 0", t.fired);
       return std::string();
     }},
    {"with no timer to give, enabling raises 'Not enough timers available'",
     [] {
       CountingTimer t(50);
       TTimer::SetAllocationFailsForTesting(true);
       std::string message;
       try {
         t.timer.SetEnabled(true);
       } catch (const forms::EOutOfResources& e) {
         message = e.what();
       }
       TTimer::SetAllocationFailsForTesting(false);
       if (message != "Not enough timers available")
         return "raised \"" + message + "\", not EOutOfResources(\"Not enough timers available\")";
       if (!t.timer.Enabled()) return std::string("the timer is not Enabled after the failure");
       // Enabled with nothing behind it: enabling again changes nothing, so it stays silent...
       t.timer.SetEnabled(true);
       PumpFor(600);
       if (t.fired != 0) return Fails("fired although no system timer was given", t.fired);
       // ...until it is disabled and enabled again.
       t.timer.SetEnabled(false);
       t.timer.SetEnabled(true);
       if (!PumpUntil([&] { return t.fired >= 1; }, kPatience))
         return Fails("never fired after disabling and enabling", t.fired);
       return std::string();
     }},
};

}  // namespace

int main() {
  int passed = 0;
  int failed = 0;
  for (const Case& c : kCases) {
    std::string problem;
    try {
      problem = c.run();
    } catch (const std::exception& e) {
      problem = std::string("raised ") + e.what();
    }
    if (problem.empty()) {
      ++passed;
      std::cout << "ok   " << c.name << "\n";
    } else {
      ++failed;
      std::cout << "FAIL " << c.name << ": " << problem << "\n";
    }
  }
  std::cout << passed << " passed, " << failed << " failed\n";
  return failed == 0 ? 0 : 1;
}
