// One X server for one client: Xvfb at a given size on a display it picks itself, with openbox
// managing it, and the driver's own connection to read its screen and send it input.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "xscreen.h"

namespace bench {

class XServer {
 public:
  // Starts Xvfb (depth 24, black root, -noreset) and openbox on it; their logs go in `logDir`.
  XServer(int width, int height, const std::string& logDir);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& Name() const { return mName; }
  const xscreen::Screen& Screen() const { return *mScreen; }
  // The bottom-right pixel: only a window that covers the whole screen covers it.
  xscreen::Point Corner() const { return {mScreen->Width() - 1, mScreen->Height() - 1}; }
  xscreen::Point Centre() const { return {mScreen->Width() / 2, mScreen->Height() / 2}; }

 private:
  void Start(int width, int height, const std::string& logDir);
  void End();
  bool WindowManagerRuns() const;

  std::string mName;
  pid_t mXvfb = -1;
  pid_t mWm = -1;
  std::unique_ptr<xscreen::Screen> mScreen;
};

}  // namespace bench
