// One headless sway for one client: the pixman renderer, one output of the given size, run by an
// unprivileged user when the driver is root (sway refuses root). The driver keeps a Wayland
// connection of its own to it: the output is read through wlr-screencopy, the pointer is a
// virtual one, and keys come from wtype, with one wtype kept plugged in as the keyboard.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "xscreen.h"

namespace bench {

class SwayServer {
 public:
  SwayServer(int width, int height, const std::string& dir);
  ~SwayServer();
  SwayServer(const SwayServer&) = delete;
  SwayServer& operator=(const SwayServer&) = delete;

  const std::string& Name() const { return mSocket; }
  // What a client needs to run on it natively.
  std::vector<std::string> ClientEnvironment() const;

  // One pixel and the whole output, as the compositor shows them (the cursor left out). With
  // `spareMiddle`, the middle half of the output in each direction need not have the colour:
  // that is where a client's own dialog opens, centred over its full-screen window.
  xscreen::Rgb Pixel(xscreen::Point at);
  bool WholeIs(xscreen::Rgb colour, bool spareMiddle = false);
  // The left button, pressed and released where the pointer rests: a quarter of the way into
  // the output, away from the middle where the dialogs are and from the polled corner.
  void Click();
  // A key by its XKB name ("Return", "Escape"), sent by wtype.
  void Key(const std::string& name);

  xscreen::Point Corner() const { return {mWidth - 1, mHeight - 1}; }
  xscreen::Point Centre() const { return {mWidth / 2, mHeight / 2}; }

 private:
  struct Connection;
  void Start(const std::string& dir);
  void End();
  void MovePointer();

  int mWidth;
  int mHeight;
  xscreen::Point mPointer{mWidth / 4, mHeight / 4};
  std::string mSocket;  // the absolute path of sway's Wayland socket
  std::string mLogDir;
  pid_t mSway = -1;
  pid_t mKeyboard = -1;
  std::unique_ptr<Connection> mWayland;
};

}  // namespace bench
