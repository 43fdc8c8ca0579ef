/*
 * Brings up one Xvfb with openbox on it and holds both until destruction. Start works in a fixed
 * order: Xvfb reports its display number through a pipe, the driver connects to that display and
 * checks XTest and the screen size, then openbox is started and polled until it has announced
 * itself on the root window. The waits for the display number and for openbox each have a 10
 * second deadline.
 */
#include "x_server.h"

#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "fail.h"
#include "processes.h"

namespace bench {

namespace {

using namespace std::chrono_literals;

// Xvfb writes the display number it picked to the descriptor given with -displayfd once it
// accepts clients; it closes it unwritten when it cannot start.
std::string ReadDisplayNumber(int fd) {
  std::string number;
  // One deadline covers the whole number, so each poll gets only the time still left.
  const Clock::time_point deadline = Clock::now() + 10s;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd entry{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0)
      Fail("Xvfb did not give a display within 10 s");
    char c = 0;
    if (read(fd, &c, 1) != 1) Fail("Xvfb did not start");
    // The newline ends the number: the bytes 9, 9 and newline return "99", which Start turns into
    // ":99".
    if (c == '\n') return number;
    number += c;
  }
}

}  // namespace

XServer::XServer(int width, int height, const std::string& logDir) {
  try {
    Start(width, height, logDir);
  } catch (...) {
    // A constructor that throws gets no destructor call, so whatever Start had already launched is
    // stopped here.
    End();
    throw;
  }
}

XServer::~XServer() { End(); }

void XServer::End() {
  // The connection closes while the server is still there to answer, and Xvfb goes last because
  // openbox is its client too.
  mScreen.reset();
  if (mWm > 0) Stop(mWm);
  if (mXvfb > 0) Stop(mXvfb);
  mWm = mXvfb = -1;
}

void XServer::Start(int width, int height, const std::string& logDir) {
  static int serial = 0;
  const std::string tag = std::to_string(++serial);
  int pipe[2];
  if (pipe2(pipe, O_CLOEXEC) != 0) Fail("cannot make a pipe");
  const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
  try {
    mXvfb = Spawn(
        {"Xvfb", "-displayfd", "3", "-screen", "0", size, "-nolisten", "tcp", "-noreset", "-br"},
        "", logDir + "/xvfb" + tag + ".log", pipe[1]);
  } catch (...) {
    close(pipe[0]);
    close(pipe[1]);
    throw;
  }
  // With the driver's write end closed, the read sees end of file if Xvfb exits without writing,
  // instead of waiting out the deadline.
  close(pipe[1]);
  std::string number;
  try {
    number = ReadDisplayNumber(pipe[0]);
  } catch (...) {
    close(pipe[0]);
    throw;
  }
  close(pipe[0]);
  mName = ":" + number;

  mScreen = xscreen::Screen::Open(mName.c_str());
  if (!mScreen) Fail("cannot open display " + mName);
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(mScreen->Raw(), &event, &error, &major, &minor))
    Fail("no XTest on " + mName);
  if (mScreen->Width() != width || mScreen->Height() != height)
    Fail("Xvfb on " + mName + " did not take the size " + size);

  mWm = Spawn({"openbox", "--sm-disable"}, mName, logDir + "/openbox" + tag + ".log");
  const Clock::time_point deadline = Clock::now() + 10s;
  while (!WindowManagerRuns()) {
    if (!Alive(mWm) || Clock::now() > deadline) Fail("openbox did not start on " + mName);
    std::this_thread::sleep_for(10ms);
  }
  mScreen->Move(Centre());
  // The first whole-screen read sets up the memory it shares with the server, which takes a
  // while on a large screen: done here, before anything is timed.
  mScreen->Differing({});
}

bool XServer::WindowManagerRuns() const {
  Display* display = mScreen->Raw();
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, mScreen->Root(), check, 0, 1, False,
                                        AnyPropertyType, &type, &format, &items, &after, &data);
  if (data) XFree(data);
  // Asking for a property that is not set also returns Success, with type None, so the type has to
  // be tested as well.
  return status == Success && type != None;
}

}  // namespace bench
