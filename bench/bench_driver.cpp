// Runs Prismova and the two baseline clients side by side on Xvfb with openbox and prints how
// long each takes to its first blue frame, to repaint after a click and to exit on Escape, how
// much memory it peaks at and what it does while idle.
//
// Everything that touches X happens in this one process: input goes in through XTest, and the
// screen is read back one pixel at a time while waiting (a whole-screen read costs tens of
// milliseconds), then once in full to confirm. Each client gets an X server of its own, so all
// of them can sit idle at the same time and a run of three clients costs one idle period.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kYellow = 0xFFFF00;
constexpr std::uint32_t kGreen = 0x008000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Fast enough to resolve a bare Xlib start of a few milliseconds, slow enough that the polling
// (one round trip to the X server each) leaves the two cores to the client and the server.
constexpr auto kPollInterval = 200us;
// Longer than any double-click interval, so consecutive clicks stay single clicks.
constexpr auto kClickGap = 600ms;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

// Every process this driver starts, so a failure or an interrupt still ends them all.
std::vector<pid_t> gChildren;

void KillChildren() {
  for (pid_t pid : gChildren) kill(pid, SIGKILL);
  for (pid_t pid : gChildren) waitpid(pid, nullptr, 0);
  gChildren.clear();
}

// Interrupted: every child is asked to end, so the X servers still remove their lock files.
void OnSignal(int signal) {
  for (pid_t pid : gChildren) kill(pid, SIGTERM);
  _exit(128 + signal);
}

void Forget(pid_t pid) { std::erase(gChildren, pid); }

std::vector<std::string> gEnvironment;

std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// posix_spawn returns once the new program runs, so the time taken just before it is the exec.
pid_t Spawn(std::vector<std::string> argv, const std::string& display, const std::string& log) {
  std::vector<std::string> env = gEnvironment;
  env.push_back("DISPLAY=" + display);
  std::vector<char*> cargv = CStrings(argv);
  std::vector<char*> cenv = CStrings(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) Fail("cannot start " + argv[0] + ": " + std::strerror(error));
  gChildren.push_back(pid);
  return pid;
}

bool Alive(pid_t pid) {
  if (waitpid(pid, nullptr, WNOHANG) == 0) return true;
  Forget(pid);
  return false;
}

// Waits for the process to end; the time it ended, or nothing when it outlived the timeout.
std::optional<Clock::time_point> WaitGone(pid_t pid, std::chrono::milliseconds timeout) {
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) Fail(std::string("pidfd_open: ") + std::strerror(errno));
  pollfd entry{fd, POLLIN, 0};
  const int ready = poll(&entry, 1, static_cast<int>(timeout.count()));
  const Clock::time_point gone = Clock::now();
  close(fd);
  if (ready <= 0) return std::nullopt;
  waitpid(pid, nullptr, 0);
  Forget(pid);
  return gone;
}

void Kill(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  Forget(pid);
}

// Asks first, so an X server removes its lock file and socket on the way out.
void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  if (!WaitGone(pid, 3000ms)) Kill(pid);
}

long StatusField(pid_t pid, const std::string& task, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + task + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

long PeakRssKiB(pid_t pid) { return StatusField(pid, "", "VmHWM"); }

// The numeric fields of /proc/PID/stat after the command name, numbered as in proc(5).
std::vector<long> StatFields(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<long> fields(3, 0);
  const std::size_t end = stat.rfind(')');
  if (end == std::string::npos) return fields;
  std::istringstream rest(stat.substr(end + 2));
  std::string field;
  rest >> field;  // the state, field 3
  fields.push_back(0);
  long value = 0;
  while (rest >> value) fields.push_back(value);
  return fields;
}

// utime + stime of the whole process, in clock ticks.
long CpuTicks(pid_t pid) {
  const std::vector<long> f = StatFields(pid);
  return f.size() > 15 ? f[14] + f[15] : 0;
}

// Minor and major page faults of the whole process.
long PageFaults(pid_t pid) {
  const std::vector<long> f = StatFields(pid);
  return f.size() > 12 ? f[10] + f[12] : 0;
}

// Time on a CPU of all threads, in nanoseconds: finer than the clock ticks of utime and stime.
long CpuNanoseconds(pid_t pid) {
  long total = 0;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream in(entry.path() / "schedstat");
    long ns = 0;
    if (in >> ns) total += ns;
  }
  return total;
}

// Voluntary and involuntary context switches of each thread, by thread id.
std::map<std::string, long> ContextSwitches(pid_t pid) {
  std::map<std::string, long> result;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(tasks, error)) {
    const std::string task = "/task/" + entry.path().filename().string();
    const long voluntary = StatusField(pid, task, "voluntary_ctxt_switches");
    const long involuntary = StatusField(pid, task, "nonvoluntary_ctxt_switches");
    if (voluntary >= 0 && involuntary >= 0)
      result[entry.path().filename().string()] = voluntary + involuntary;
  }
  return result;
}

// A read that fails while a window goes away is polled again; Xlib's default handler would exit.
int OnXError(Display*, XErrorEvent*) { return 0; }

// A display is free when no live X server holds its lock; Xvfb itself replaces a stale lock.
bool DisplayFree(int number) {
  std::ifstream lock("/tmp/.X" + std::to_string(number) + "-lock");
  if (!lock) return true;
  pid_t pid = 0;
  if (!(lock >> pid) || pid <= 0) return false;
  return kill(pid, 0) != 0 && errno == ESRCH;
}

class XServer {
 public:
  XServer(int number, int width, int height, const std::string& logDir)
      : mName(":" + std::to_string(number)), mWidth(width), mHeight(height) {
    if (!DisplayFree(number)) Fail("display " + mName + " is in use");
    const std::string log = logDir + "/xvfb" + std::to_string(number) + ".log";
    mXvfb = Spawn({"Xvfb", mName, "-screen", "0",
                   std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp",
                   "-noreset", "-br"},
                  "", log);
    const Clock::time_point deadline = Clock::now() + 10s;
    while (!(mDisplay = XOpenDisplay(mName.c_str()))) {
      if (!Alive(mXvfb) || Clock::now() > deadline) Fail("Xvfb did not start on " + mName);
      std::this_thread::sleep_for(10ms);
    }
    if (!Alive(mXvfb)) Fail("another X server answers on " + mName);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(mDisplay, &event, &error, &major, &minor))
      Fail("no XTest on " + mName);
    mRoot = XDefaultRootWindow(mDisplay);
    if (XDisplayWidth(mDisplay, 0) != width || XDisplayHeight(mDisplay, 0) != height)
      Fail("unexpected screen size on " + mName);

    mWm = Spawn({"openbox", "--sm-disable"}, mName,
                logDir + "/openbox" + std::to_string(number) + ".log");
    const Atom check = XInternAtom(mDisplay, "_NET_SUPPORTING_WM_CHECK", False);
    while (!HasProperty(check)) {
      if (!Alive(mWm) || Clock::now() > deadline) Fail("openbox did not start on " + mName);
      std::this_thread::sleep_for(10ms);
    }
    MovePointer(width / 2, height / 2);
  }

  ~XServer() {
    if (mDisplay) XCloseDisplay(mDisplay);
    if (mWm > 0) Stop(mWm);
    if (mXvfb > 0) Stop(mXvfb);
  }

  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& Name() const { return mName; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }

  std::optional<std::uint32_t> Pixel(int x, int y) {
    XImage* image = XGetImage(mDisplay, mRoot, x, y, 1, 1, ~0UL, ZPixmap);
    if (!image) return std::nullopt;
    const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return pixel;
  }

  // The number of pixels on the whole screen that differ from `color`.
  long Mismatches(std::uint32_t color) {
    XImage* image = XGetImage(mDisplay, mRoot, 0, 0, static_cast<unsigned>(mWidth),
                              static_cast<unsigned>(mHeight), ~0UL, ZPixmap);
    if (!image) return -1;
    long mismatches = 0;
    if (image->bits_per_pixel == 32) {
      for (int y = 0; y < mHeight; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
        for (int x = 0; x < mWidth; ++x) mismatches += (row[x] & 0xFFFFFF) != color;
      }
    } else {
      for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x) mismatches += (XGetPixel(image, x, y) & 0xFFFFFF) != color;
    }
    XDestroyImage(image);
    return mismatches;
  }

  void MovePointer(int x, int y) {
    XTestFakeMotionEvent(mDisplay, 0, x, y, CurrentTime);
    XSync(mDisplay, False);
  }

  void Click() {
    XTestFakeButtonEvent(mDisplay, Button1, True, CurrentTime);
    XTestFakeButtonEvent(mDisplay, Button1, False, CurrentTime);
    XFlush(mDisplay);
  }

  void Key(KeySym keysym) {
    const KeyCode code = XKeysymToKeycode(mDisplay, keysym);
    XTestFakeKeyEvent(mDisplay, code, True, CurrentTime);
    XTestFakeKeyEvent(mDisplay, code, False, CurrentTime);
    XFlush(mDisplay);
  }

  // The name of the window that has the keyboard focus, or of its nearest named ancestor.
  std::string FocusName() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(mDisplay, &focus, &revert);
    while (focus != 0 && focus != PointerRoot && focus != mRoot) {
      char* name = nullptr;
      if (XFetchName(mDisplay, focus, &name) && name) {
        std::string result = name;
        XFree(name);
        return result;
      }
      Window root = 0, parent = 0;
      Window* children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(mDisplay, focus, &root, &parent, &children, &count)) break;
      if (children) XFree(children);
      focus = parent;
    }
    return {};
  }

 private:
  bool HasProperty(Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(mDisplay, mRoot, property, 0, 1, False, AnyPropertyType,
                                          &type, &format, &items, &after, &data);
    if (data) XFree(data);
    return status == Success && type != None;
  }

  std::string mName;
  int mWidth;
  int mHeight;
  pid_t mXvfb = -1;
  pid_t mWm = -1;
  Display* mDisplay = nullptr;
  Window mRoot = 0;
};

// Polls one pixel until `test` accepts it; the time it did, or nothing at the timeout.
std::optional<Clock::time_point> PollPixel(XServer& x, int px, int py,
                                           const std::function<bool(std::uint32_t)>& test,
                                           Clock::duration timeout,
                                           Clock::duration interval = kPollInterval) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    const std::optional<std::uint32_t> pixel = x.Pixel(px, py);
    const Clock::time_point now = Clock::now();
    if (pixel && test(*pixel)) return now;
    if (now > deadline) return std::nullopt;
    std::this_thread::sleep_for(interval);
  }
}

struct Sighting {
  Clock::time_point at;
  bool late = false;  // the polled pixel was early: the whole screen came later
};

// Waits for the whole screen to show `color`: polls the last pixel of the screen, then checks
// the whole screen once, and keeps checking it only if that pixel ran ahead of the rest.
std::optional<Sighting> WaitScreen(XServer& x, std::uint32_t color, Clock::duration timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  const auto hit = PollPixel(
      x, x.Width() - 1, x.Height() - 1, [color](std::uint32_t p) { return p == color; }, timeout);
  if (!hit) return std::nullopt;
  if (x.Mismatches(color) == 0) return Sighting{*hit, false};
  while (Clock::now() < deadline) {
    if (x.Mismatches(color) == 0) return Sighting{Clock::now(), true};
    std::this_thread::sleep_for(1ms);
  }
  return std::nullopt;
}

struct Client {
  std::string name;
  std::string path;
  std::vector<std::uint32_t> clickColors;  // the colour after each click, in order
  bool showsAbout = false;                 // a modal dialog comes up a second after start
};

struct RunResult {
  double firstBlueMs = NAN;
  bool firstBlueLate = false;
  double firstBlueCpuMs = NAN;  // the client's own CPU time up to then, all threads
  double firstBlueFaults = NAN;
  std::vector<double> clickMs;
  int clicksLate = 0;
  double peakRssMiB = NAN;
  double exitMs = NAN;
  double idleTicks = NAN;
  double idleSwitches = NAN;
  std::string error;
};

// One client's life on its own X server, split so all clients can idle at once between the
// phases.
class ClientRun {
 public:
  ClientRun(const Client& client, XServer& x, std::string log)
      : mClient(client), mX(x), mLog(std::move(log)) {}

  ~ClientRun() {
    if (mPid > 0 && Alive(mPid)) Kill(mPid);
  }

  ClientRun(const ClientRun&) = delete;
  ClientRun& operator=(const ClientRun&) = delete;

  const RunResult& Result() const { return mResult; }
  bool Running() const { return mPid > 0 && mResult.error.empty(); }

  // Start, first frame, the About dialog where there is one, clicks.
  void Start(int clicks) {
    try {
      if (mX.Pixel(mX.Width() - 1, mX.Height() - 1) != kBlack)
        Fail("the screen is not black before the start");
      const Clock::time_point exec = Clock::now();
      mPid = Spawn({mClient.path}, mX.Name(), mLog);
      const auto blue = WaitScreen(mX, kBlue, 10s);
      if (!blue) Fail("no blue screen within 10 s");
      mResult.firstBlueCpuMs = static_cast<double>(CpuNanoseconds(mPid)) / 1e6;
      mResult.firstBlueFaults = static_cast<double>(PageFaults(mPid));
      mResult.firstBlueMs = Ms(blue->at - exec);
      mResult.firstBlueLate = blue->late;
      if (mClient.showsAbout) CloseAbout();
      for (int i = 0; i < clicks; ++i) {
        std::this_thread::sleep_for(kClickGap);
        const std::uint32_t next = mClient.clickColors[i % mClient.clickColors.size()];
        const Clock::time_point click = Clock::now();
        mX.Click();
        const auto shown = WaitScreen(mX, next, 5s);
        if (!shown) Fail("click " + std::to_string(i + 1) + " did not recolour the screen");
        mResult.clickMs.push_back(Ms(shown->at - click));
        mResult.clicksLate += shown->late;
      }
    } catch (const std::exception& error) {
      mResult.error = error.what();
    }
  }

  void BeginIdle() {
    if (!Running()) return;
    mTicks = CpuTicks(mPid);
    mSwitches = ContextSwitches(mPid);
  }

  void EndIdle() {
    if (!Running()) return;
    mResult.idleTicks = static_cast<double>(CpuTicks(mPid) - mTicks);
    long switches = 0;
    for (const auto& [task, count] : ContextSwitches(mPid)) {
      const auto before = mSwitches.find(task);
      switches += count - (before == mSwitches.end() ? 0 : before->second);
    }
    mResult.idleSwitches = static_cast<double>(switches);
  }

  // Peak memory just before the exit, then Escape to the process gone.
  void Exit() {
    if (!Running()) return;
    try {
      mResult.peakRssMiB = static_cast<double>(PeakRssKiB(mPid)) / 1024.0;
      const Clock::time_point key = Clock::now();
      mX.Key(XK_Escape);
      const auto gone = WaitGone(mPid, 5000ms);
      if (!gone) Fail("still running 5 s after Escape");
      mResult.exitMs = Ms(*gone - key);
      mPid = -1;
      if (!PollPixel(
              mX, mX.Width() - 1, mX.Height() - 1, [](std::uint32_t p) { return p == kBlack; }, 2s))
        Fail("the window stayed on screen after the exit");
    } catch (const std::exception& error) {
      mResult.error = error.what();
    }
  }

 private:
  // The dialog comes up in the middle of the screen with the focus on its Close button: Enter
  // closes it once the window manager has handed it the focus.
  void CloseAbout() {
    const int cx = mX.Width() / 2;
    const int cy = mX.Height() / 2;
    if (!PollPixel(
            mX, cx, cy, [](std::uint32_t p) { return p != kBlue; }, 5s, 5ms))
      Fail("no About dialog within 5 s");
    for (int attempt = 0; attempt < 5; ++attempt) {
      const Clock::time_point deadline = Clock::now() + 2s;
      while (mX.FocusName().rfind("About", 0) != 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
      mX.Key(XK_Return);
      if (PollPixel(
              mX, cx, cy, [](std::uint32_t p) { return p == kBlue; }, 1s, 5ms)) {
        if (WaitScreen(mX, kBlue, 2s)) return;
      }
    }
    Fail("the About dialog did not close on Enter");
  }

  const Client& mClient;
  XServer& mX;
  std::string mLog;
  pid_t mPid = -1;
  RunResult mResult;
  long mTicks = 0;
  std::map<std::string, long> mSwitches;
};

struct Summary {
  double median = NAN;
  double min = NAN;
  double max = NAN;
  double q1 = NAN;
  double q3 = NAN;
  std::size_t count = 0;
};

double Quantile(const std::vector<double>& sorted, double q) {
  const double position = q * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(position));
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (sorted[above] - sorted[below]) * (position - static_cast<double>(below));
}

Summary Summarise(std::vector<double> values) {
  std::erase_if(values, [](double v) { return std::isnan(v); });
  Summary s;
  s.count = values.size();
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  s.median = Quantile(values, 0.5);
  s.q1 = Quantile(values, 0.25);
  s.q3 = Quantile(values, 0.75);
  s.min = values.front();
  s.max = values.back();
  return s;
}

std::string Format(double value, int decimals) {
  if (std::isnan(value)) return "-";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

std::string Cell(const Summary& s, int decimals) {
  if (s.count == 0) return "-";
  return Format(s.median, decimals) + " (" + Format(s.min, decimals) + "-" +
         Format(s.max, decimals) + ")";
}

std::string Ratio(const Summary& ours, const Summary& theirs) {
  if (ours.count == 0 || theirs.count == 0) return "-";
  if (theirs.median == 0) return ours.median == 0 ? "=" : "inf";
  return Format(ours.median / theirs.median, 2) + "x";
}

struct Options {
  std::string prismova;
  std::string minimalQt;
  std::string bareXlib;
  std::string candidate;  // another Prismova build, measured beside the first
  int runs = 9;
  double idleSeconds = 10;
  int clicks = 3;
  int width = 1920;
  int height = 1080;
  int firstDisplay = 50;
  bool raw = false;
};

void Usage() {
  std::fputs(
      "usage: bench_driver --prismova PATH --minimal-qt PATH --bare-xlib PATH\n"
      "                    [--candidate PATH] [--runs N] [--idle-seconds S] [--clicks N]\n"
      "                    [--size WxH] [--display N] [--raw]\n"
      "Each client gets a display of its own, the first free ones from :N on (default :50,\n"
      "never beyond :59). --candidate measures a second Prismova build the same way, to see\n"
      "what a change does; --raw prints every run's figures to stderr.\n",
      stderr);
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--prismova") {
      o.prismova = value();
    } else if (arg == "--minimal-qt") {
      o.minimalQt = value();
    } else if (arg == "--bare-xlib") {
      o.bareXlib = value();
    } else if (arg == "--candidate") {
      o.candidate = value();
    } else if (arg == "--runs") {
      o.runs = std::stoi(value());
    } else if (arg == "--idle-seconds") {
      o.idleSeconds = std::stod(value());
    } else if (arg == "--clicks") {
      o.clicks = std::stoi(value());
    } else if (arg == "--size") {
      const std::string size = value();
      if (std::sscanf(size.c_str(), "%dx%d", &o.width, &o.height) != 2) Fail("bad --size");
    } else if (arg == "--display") {
      o.firstDisplay = std::stoi(value());
    } else if (arg == "--raw") {
      o.raw = true;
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
    Fail("the three clients are required");
  }
  if (o.runs < 1 || o.clicks < 1 || o.idleSeconds < 0)
    Fail("--runs and --clicks must be at least 1, --idle-seconds at least 0");
  return o;
}

std::string ExecutablePath(const std::string& path) {
  if (access(path.c_str(), X_OK) != 0) Fail(path + " is not an executable");
  return std::filesystem::absolute(path).string();
}

// The one-minute load average.
double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = 0;
  in >> one;
  return one;
}

struct Row {
  std::string label;
  int decimals;
  std::function<std::vector<double>(const std::vector<RunResult>&)> values;
};

std::vector<Row> Rows() {
  const auto each = [](double RunResult::*field) {
    return [field](const std::vector<RunResult>& rs) {
      std::vector<double> v;
      for (const RunResult& r : rs) v.push_back(r.*field);
      return v;
    };
  };
  return {
      {"(a) exec to first blue screen, ms", 1, each(&RunResult::firstBlueMs)},
      {"    its CPU time to then, ms", 1, each(&RunResult::firstBlueCpuMs)},
      {"    its page faults to then", 0, each(&RunResult::firstBlueFaults)},
      {"(b) click to new colour, ms", 2,
       [](const std::vector<RunResult>& rs) {
         std::vector<double> v;
         for (const RunResult& r : rs) v.insert(v.end(), r.clickMs.begin(), r.clickMs.end());
         return v;
       }},
      {"(c) peak RSS (VmHWM), MiB", 1, each(&RunResult::peakRssMiB)},
      {"(d) Escape to process gone, ms", 1, each(&RunResult::exitMs)},
      {"(e) idle CPU, ticks (utime+stime)", 0, each(&RunResult::idleTicks)},
      {"(e) idle context switches", 0, each(&RunResult::idleSwitches)},
  };
}

constexpr std::size_t kMinimalQt = 1;
constexpr std::size_t kBareXlib = 2;

void PrintTable(const Options& o, const std::vector<Client>& clients,
                const std::vector<std::vector<RunResult>>& results, double loadBefore,
                double loadAfter) {
  const unsigned cores = std::thread::hardware_concurrency();
  std::printf("Xvfb %dx%dx24 + openbox, %u cores, load average %.2f before, %.2f after\n", o.width,
              o.height, cores, loadBefore, loadAfter);
  if (std::max(loadBefore, loadAfter) > cores)
    std::printf("the machine was busy with other work: the times are noisy, the ratios less so\n");
  std::printf("%d runs per client, interleaved; %d clicks a run; %g s idle\n", o.runs, o.clicks,
              o.idleSeconds);
  std::printf("each cell: median (min-max)\n\n");

  // Ratios for every Prismova build: against the minimal Qt client and against bare Xlib.
  std::vector<std::size_t> ours;
  for (std::size_t c = 0; c < clients.size(); ++c)
    if (clients[c].showsAbout) ours.push_back(c);

  std::printf("%-34s", "figure");
  for (const Client& client : clients) std::printf(" %-21s", client.name.c_str());
  for (std::size_t c : ours) {
    std::printf(" %-12s", (clients[c].name + "/Qt").c_str());
    std::printf(" %-12s", (clients[c].name + "/Xlib").c_str());
  }
  std::printf("\n");
  for (const Row& row : Rows()) {
    std::vector<Summary> summaries;
    for (const auto& r : results) summaries.push_back(Summarise(row.values(r)));
    std::printf("%-34s", row.label.c_str());
    for (const Summary& s : summaries) std::printf(" %-21s", Cell(s, row.decimals).c_str());
    for (std::size_t c : ours) {
      std::printf(" %-12s", Ratio(summaries[c], summaries[kMinimalQt]).c_str());
      std::printf(" %-12s", Ratio(summaries[c], summaries[kBareXlib]).c_str());
    }
    std::printf("\n");
  }

  const std::vector<Row> rows = Rows();
  for (std::size_t index : {std::size_t{0}, std::size_t{3}}) {
    std::printf("%-34s", ("IQR of " + rows[index].label.substr(0, 3)).c_str());
    for (const auto& r : results) {
      const Summary s = Summarise(rows[index].values(r));
      std::printf(
          " %-21s",
          (Format(s.q1, rows[index].decimals) + "-" + Format(s.q3, rows[index].decimals)).c_str());
    }
    std::printf("\n");
  }
  std::printf("%-34s", "whole screen later than the pixel");
  for (const auto& r : results) {
    int late = 0;
    for (const RunResult& run : r) late += run.firstBlueLate + run.clicksLate;
    std::printf(" %-21d", late);
  }
  std::printf("\n");
}

int Run(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  const std::vector<std::uint32_t> prismovaSteps = {kRed, kYellow, kGreen, kBlack, kWhite, kBlue};
  std::vector<Client> clients = {
      {"prismova", ExecutablePath(o.prismova), prismovaSteps, true},
      {"minimal Qt", ExecutablePath(o.minimalQt), {kRed, kBlue}, false},
      {"bare Xlib", ExecutablePath(o.bareXlib), {kRed, kBlue}, false},
  };
  if (!o.candidate.empty())
    clients.push_back({"candidate", ExecutablePath(o.candidate), prismovaSteps, true});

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
  // The same small, fixed environment for every client: nothing from the caller's session.
  gEnvironment = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + dir + "/home",
                  "XDG_RUNTIME_DIR=" + dir + "/runtime", "LANG=C.UTF-8"};

  XSetErrorHandler(OnXError);
  std::vector<std::unique_ptr<XServer>> servers;
  for (int number = o.firstDisplay; number <= 59 && servers.size() < clients.size(); ++number) {
    if (!DisplayFree(number)) continue;
    servers.push_back(std::make_unique<XServer>(number, o.width, o.height, dir));
  }
  if (servers.size() < clients.size()) Fail("not enough free displays between :50 and :59");

  std::fprintf(stderr, "displays");
  for (const auto& server : servers) std::fprintf(stderr, " %s", server->Name().c_str());
  std::fprintf(stderr, ", Xvfb %dx%dx24 with openbox; logs in %s\n", o.width, o.height,
               dir.c_str());

  const double loadBefore = LoadAverage();
  std::vector<std::vector<RunResult>> results(clients.size());
  int failures = 0;
  // Round 0 warms the page cache and is not counted.
  for (int round = 0; round <= o.runs; ++round) {
    std::vector<std::size_t> order(clients.size());
    for (std::size_t i = 0; i < order.size(); ++i)
      order[i] = (i + static_cast<std::size_t>(round)) % clients.size();
    std::vector<std::unique_ptr<ClientRun>> runs(clients.size());
    for (std::size_t c : order) {
      runs[c] = std::make_unique<ClientRun>(clients[c], *servers[c],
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
        std::fprintf(stderr, "round %d, %s: %s\n", round, clients[c].name.c_str(), r.error.c_str());
      }
      if (round == 0) continue;
      results[c].push_back(r);
      if (o.raw) {
        std::string clicks;
        for (double ms : r.clickMs) clicks += " " + Format(ms, 2);
        std::fprintf(stderr,
                     "round %d %-10s first-blue %s%s cpu %s faults %s clicks%s rss %s exit %s "
                     "idle %s ticks %s switches\n",
                     round, clients[c].name.c_str(), Format(r.firstBlueMs, 2).c_str(),
                     r.firstBlueLate ? " (late)" : "", Format(r.firstBlueCpuMs, 1).c_str(),
                     Format(r.firstBlueFaults, 0).c_str(), clicks.c_str(),
                     Format(r.peakRssMiB, 1).c_str(), Format(r.exitMs, 2).c_str(),
                     Format(r.idleTicks, 0).c_str(), Format(r.idleSwitches, 0).c_str());
      }
    }
    if (!o.raw && round > 0) std::fprintf(stderr, "round %d of %d done\n", round, o.runs);
  }

  PrintTable(o, clients, results, loadBefore, LoadAverage());
  servers.clear();
  if (failures > 0) {
    std::printf("\n%d client runs failed; logs kept in %s\n", failures, dir.c_str());
    folder.keep = true;
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, OnSignal);
  try {
    const int status = Run(argc, argv);
    KillChildren();
    return status;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_driver: %s\n", error.what());
    KillChildren();
    return 2;
  }
}
