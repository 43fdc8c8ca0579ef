// Reads an X screen back and sends it real input through XTest. The end-to-end probe and the
// benchmark both look at the screen through this, so a test and a measurement agree on what
// "the whole screen is blue" means.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace xscreen {

using Clock = std::chrono::steady_clock;

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  bool operator==(const Rgb&) const = default;

  // From 0xRRGGBB.
  static constexpr Rgb Hex(std::uint32_t rgb) {
    return {static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
            static_cast<int>(rgb & 0xFF)};
  }
};

struct Point {
  int x = 0;
  int y = 0;
};

struct Area {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// One area of a window, read in one XGetImage.
class Image {
 public:
  Image(Display* display, Window window, Area area);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // The whole of `window` in shared memory (MIT-SHM), to be read again and again with Refresh:
  // a 7680x4320 screen takes seconds through the X connection, tens of milliseconds this way.
  // Nothing when the server cannot share memory with this process.
  static std::unique_ptr<Image> Shared(Display* display, Window window);
  bool Refresh();

  bool Valid() const { return mImage != nullptr; }
  int Width() const { return mImage->width; }
  int Height() const { return mImage->height; }
  Rgb At(int x, int y) const;
  // The number of pixels that are not `color`.
  long Differing(Rgb color) const;

 private:
  Image(Display* display, Window window);
  void TakeMasks(const Visual* visual);

  Display* mDisplay = nullptr;
  Window mWindow = 0;
  XImage* mImage = nullptr;
  std::array<unsigned long, 3> mMasks{};
  std::array<int, 3> mShifts{};
  std::unique_ptr<XShmSegmentInfo> mSegment;  // set for a shared image
  bool mAttached = false;                     // the X server has the segment too
};

class Screen {
 public:
  // Opens the display (nullptr: $DISPLAY); nothing when it cannot be opened. X errors are
  // ignored from then on in this process: windows come and go while they are read, and Xlib's
  // default handler would exit.
  static std::unique_ptr<Screen> Open(const char* name);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  Display* Raw() const { return mDisplay; }
  Window Root() const { return mRoot; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }

  // {-1, -1, -1} when the screen cannot be read.
  Rgb Pixel(Point at) const;
  Image Read(Area area) const { return Image(mDisplay, mRoot, area); }
  // The number of pixels on the whole screen that are not `color`; -1 when it cannot be read.
  long Differing(Rgb color) const;

  std::optional<std::string> TextProperty(Window window, const char* property) const;
  std::vector<Window> Children(Window window) const;
  // The viewable window with this _NET_WM_NAME or WM_NAME, searched below the window manager's
  // frames too.
  std::optional<Window> FindWindow(const std::string& name) const;
  // The WM_NAME of the window with the keyboard focus, or of its nearest named ancestor.
  std::optional<std::string> FocusedName() const;

  void Move(Point to) const;
  void Click(unsigned button = Button1) const;
  // False when no key gives this keysym.
  bool Key(KeySym keysym) const;

 private:
  explicit Screen(Display* display);
  std::optional<Window> FindWindow(Window from, const std::string& name) const;

  Display* mDisplay;
  Window mRoot;
  int mWidth;
  int mHeight;
  mutable std::unique_ptr<Image> mWhole;  // the shared image of the whole screen, made once
  mutable bool mTriedSharing = false;
};

// Calls `done` every `interval` until it holds, at least once; the time it first held, or
// nothing once `timeout` has passed.
std::optional<Clock::time_point> WaitFor(Clock::duration timeout, Clock::duration interval,
                                         const std::function<bool()>& done);

struct ScreenWait {
  std::optional<Clock::time_point> pixel;  // when the polled pixel first had the colour
  std::optional<Clock::time_point> whole;  // when the whole screen was first seen in it
  long differing = -1;                     // in the last whole-screen read; -1: none was read
  int wholeReads = 0;  // more than one: the pixel ran ahead of the rest of the screen
};

// Waits for the whole screen in `color`. One pixel is cheap to read and is polled every
// `interval`; the whole screen (tens of milliseconds at 1920x1080) is read once that pixel has
// the colour, and again until it all has. `onPixel` runs as soon as the pixel has it, before the
// first slow read.
ScreenWait WaitScreen(const Screen& screen, Rgb color, Point probe, Clock::duration timeout,
                      Clock::duration interval, const std::function<void()>& onPixel = {});

}  // namespace xscreen
