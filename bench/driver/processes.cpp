/*
 * Starts child processes, ends them, and reads their CPU time, faults, memory and context switches
 * from the kernel. A pid enters one shared list in Spawn and leaves it when the child is reaped;
 * the signal handler and KillChildren work from that list. SetChildEnvironment has to come before
 * the first Spawn, since children get that stored environment and not the driver's own. The
 * readers that find nothing mostly return -1 instead of throwing, whereas a failed spawn or
 * pidfd_open throws through Fail.
 */
#include "processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "fail.h"

namespace bench {

namespace {

using namespace std::chrono_literals;

// Every process this driver starts, so a failure or an interrupt still ends them all.
std::vector<pid_t> gChildren;
std::vector<std::string> gEnvironment;

void Forget(pid_t pid) { std::erase(gChildren, pid); }

// Interrupted: every child is asked to end, so the X servers still remove their lock files.
void OnSignal(int signal) {
  for (pid_t pid : gChildren) kill(pid, SIGTERM);
  // The shell convention for death by signal: SIGINT is 2, so the status is 130.
  _exit(128 + signal);
}

// The pointers lead into the strings themselves, so the vector must outlive the result and stay
// unchanged. The closing null is what ends argv and envp.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

long StatusField(const std::string& statusPath, const std::string& field) {
  std::ifstream in(statusPath);
  std::string line;
  while (std::getline(in, line)) {
    // The match is anchored at the line start, so "voluntary_ctxt_switches" does not hit the
    // "nonvoluntary_ctxt_switches" line. stol skips the tab and stops before a unit such as " kB".
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// The numeric fields of /proc/PID/stat after the command name, numbered as in proc(5).
std::vector<long> StatFields(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<long> fields(3, 0);
  // The command name may itself hold spaces and parentheses, so the last ')' is the one that ends
  // it.
  const std::size_t end = stat.rfind(')');
  if (end == std::string::npos) return fields;
  std::istringstream rest(stat.substr(end + 2));
  std::string state;
  rest >> state;  // field 3
  // Placeholder for the state letter, which keeps index equal to field number: the next value
  // lands at index 4.
  fields.push_back(0);
  long value = 0;
  while (rest >> value) fields.push_back(value);
  return fields;
}

}  // namespace

void SetChildEnvironment(std::vector<std::string> environment) {
  gEnvironment = std::move(environment);
}

pid_t Spawn(const std::vector<std::string>& argv, const std::string& display,
            const std::string& log, int passFd) {
  std::vector<std::string> environment;
  if (!display.empty()) environment.push_back("DISPLAY=" + display);
  return Spawn(argv, environment, log, passFd);
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& log, int passFd) {
  std::vector<std::string> args = argv;
  std::vector<std::string> env = gEnvironment;
  env.insert(env.end(), environment.begin(), environment.end());
  std::vector<char*> cargv = CStrings(args);
  std::vector<char*> cenv = CStrings(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Comes after the open of descriptor 1, so errors go to the same log.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, 3);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) Fail("cannot start " + argv[0] + ": " + std::strerror(error));
  gChildren.push_back(pid);
  return pid;
}

// A child that has ended is reaped by this very check, so after false the pid must not be used
// again: the kernel may give it to another process.
bool Alive(pid_t pid) {
  if (waitpid(pid, nullptr, WNOHANG) == 0) return true;
  Forget(pid);
  return false;
}

std::future<std::optional<Clock::time_point>> WatchExit(pid_t pid,
                                                        std::chrono::milliseconds timeout) {
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) Fail(std::string("pidfd_open: ") + std::strerror(errno));
  // A pidfd turns readable when the process ends, even before it is reaped. The thread owns the
  // descriptor and closes it. The future comes from std::async, so dropping it early blocks until
  // the poll returns.
  return std::async(std::launch::async, [fd, timeout]() -> std::optional<Clock::time_point> {
    pollfd entry{fd, POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(timeout.count()));
    const Clock::time_point gone = Clock::now();
    close(fd);
    if (ready <= 0) return std::nullopt;
    return gone;
  });
}

void Reap(pid_t pid) {
  waitpid(pid, nullptr, 0);
  Forget(pid);
}

void Kill(pid_t pid) {
  kill(pid, SIGKILL);
  Reap(pid);
}

// Allows 3 s after SIGTERM, then uses SIGKILL. Both branches reap and forget the pid, which is
// what lets the loop in KillChildren finish.
void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  bool ended = false;
  try {
    ended = WatchExit(pid, 3000ms).get().has_value();
  } catch (const std::exception&) {  // no pidfd: no waiting either
  }
  if (ended)
    Reap(pid);
  else
    Kill(pid);
}

void KillChildren() {
  // Newest first: clients, then window managers, then their X servers.
  while (!gChildren.empty()) Stop(gChildren.back());
}

void EndChildrenOnSignals() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, OnSignal);
}

double CpuMs(pid_t pid) {
  clockid_t clock;
  timespec time{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &time) != 0) return -1;
  return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) / 1e6;
}

long PageFaults(pid_t pid) {
  const std::vector<long> f = StatFields(pid);
  // Field 10 is the minor faults and 12 the major ones; 11 between them counts those of waited-for
  // children.
  return f.size() > 12 ? f[10] + f[12] : -1;
}

long PeakRssKiB(pid_t pid) {
  return StatusField("/proc/" + std::to_string(pid) + "/status", "VmHWM");
}

double PeakRssMiBAt(pid_t pid, Clock::time_point when, bool& late) {
  // Judged before the sleep, which returns at once when the moment has passed.
  late = Clock::now() > when;
  std::this_thread::sleep_until(when);
  return static_cast<double>(PeakRssKiB(pid)) / 1024.0;
}

std::map<std::string, long> ContextSwitches(pid_t pid) {
  std::map<std::string, long> result;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    const std::string status = (entry.path() / "status").string();
    const long voluntary = StatusField(status, "voluntary_ctxt_switches");
    const long involuntary = StatusField(status, "nonvoluntary_ctxt_switches");
    // A thread that ends between the listing and the read yields -1 and is left out.
    if (voluntary >= 0 && involuntary >= 0)
      result[entry.path().filename().string()] = voluntary + involuntary;
  }
  return result;
}

void IdleWatch::Begin(pid_t pid) {
  mCpuMs = CpuMs(pid);
  mSwitches = ContextSwitches(pid);
}

std::pair<double, double> IdleWatch::End(pid_t pid) const {
  long switches = 0;
  for (const auto& [task, count] : ContextSwitches(pid)) {
    const auto before = mSwitches.find(task);
    // A thread born since Begin counts in full, one that has ended drops out: {7: 100} then {7:
    // 130, 9: 5} gives 35.
    switches += count - (before == mSwitches.end() ? 0 : before->second);
  }
  return {CpuMs(pid) - mCpuMs, static_cast<double>(switches)};
}

double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = 0;
  in >> one;
  return one;
}

}  // namespace bench
