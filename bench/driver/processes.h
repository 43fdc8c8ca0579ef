// Starting and ending the processes the driver runs (X servers, window managers, clients), and
// reading what the kernel counts for them in /proc.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// The environment every started program gets, DISPLAY aside: nothing from the caller's session.
void SetChildEnvironment(std::vector<std::string> environment);

// Starts a program with its output appended to `log`; `display` goes in DISPLAY unless empty.
// `passFd`, when given, is handed to the program as its file descriptor 3. posix_spawn returns
// once the new program runs, so the time taken just before the call is its exec.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& display,
            const std::string& log, int passFd = -1);
// The same with other variables added to the environment (WAYLAND_DISPLAY, say).
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& log, int passFd = -1);

bool Alive(pid_t pid);

// Watches a child from a thread of its own, so its end is timed to the moment while this thread
// goes on reading the screen: the time it ended, or nothing when it outlived the timeout. The
// child is not reaped; Reap does that.
std::future<std::optional<Clock::time_point>> WatchExit(pid_t pid,
                                                        std::chrono::milliseconds timeout);
void Reap(pid_t pid);
void Kill(pid_t pid);
// Asks first, so an X server removes its lock file and socket on the way out.
void Stop(pid_t pid);

// Every child still running is ended: on the way out, on an error too.
void KillChildren();
// SIGINT, SIGTERM and SIGHUP ask every child to end, then end the driver.
void EndChildrenOnSignals();

// User and system CPU time of the whole process, threads that have ended included.
double CpuMs(pid_t pid);
// Minor and major page faults of the whole process.
long PageFaults(pid_t pid);
// The resident set's high-water mark, VmHWM.
long PeakRssKiB(pid_t pid);
// The high-water mark in MiB, read at `when` or at once if that has passed (then `late` is set).
double PeakRssMiBAt(pid_t pid, Clock::time_point when, bool& late);
// Voluntary and involuntary context switches of each live thread, by thread id.
std::map<std::string, long> ContextSwitches(pid_t pid);

// What a process does while it sits idle: its CPU time and its wake-ups (the context switches of
// its threads) from the moment Begin is called to the moment End is.
class IdleWatch {
 public:
  void Begin(pid_t pid);
  // CPU milliseconds and wake-ups since Begin.
  std::pair<double, double> End(pid_t pid) const;

 private:
  double mCpuMs = 0;
  std::map<std::string, long> mSwitches;
};
// The machine's one-minute load average.
double LoadAverage();

}  // namespace bench
