// A small X11 probe for the end-to-end scripts: reads the screen, finds windows, reads the
// pointer's cursor and sends real input through XTest, one subcommand per call.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

struct Geometry {
  int x, y, width, height;
};

Display* gDisplay = nullptr;

int Usage() {
  std::fputs(
      "usage: xprobe COMMAND ...\n"
      "  screen-is R G B                  every pixel of the screen has this colour\n"
      "  wait-screen R G B TIMEOUT_MS     waits for the whole screen in this colour, prints\n"
      "                                   the time (ms since the epoch) it first showed\n"
      "  pixel X Y                        prints the pixel's R G B\n"
      "  count R G B TOLERANCE X Y W H    counts the area's pixels near that colour\n"
      "  find-window NAME                 prints the id of the viewable window so named\n"
      "  wait-window NAME TIMEOUT_MS      waits for it, prints the time it was found\n"
      "  window-info WINDOW               name, state, frame and client geometry\n"
      "  popup                            prints id and geometry of the open popup\n"
      "  ink-rows WINDOW                  screen y of each band of dark pixels in the window\n"
      "  focused                          prints the name of the window with the focus\n"
      "  cursor-blank                     the pointer's current cursor is all transparent\n"
      "  move X Y | click X Y [BUTTON] | key KEYSYM   real input through XTest\n"
      "  close WINDOW                     asks the window to close, as a window manager does\n",
      stderr);
  return 2;
}

int ShiftOf(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

class Image {
 public:
  explicit Image(Window window, Geometry area) {
    XWindowAttributes attributes;
    XGetWindowAttributes(gDisplay, window, &attributes);
    const Visual* visual = attributes.visual;
    mMasks = {visual->red_mask, visual->green_mask, visual->blue_mask};
    for (int i = 0; i < 3; ++i) mShifts[i] = ShiftOf(mMasks[i]);
    mImage = XGetImage(gDisplay, window, area.x, area.y, static_cast<unsigned>(area.width),
                       static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  }
  ~Image() {
    if (mImage) XDestroyImage(mImage);
  }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  bool Valid() const { return mImage != nullptr; }
  int Width() const { return mImage->width; }
  int Height() const { return mImage->height; }

  Rgb At(int x, int y) const {
    // A whole screen is a million pixels: 32-bit ones are read straight from the buffer.
    unsigned long pixel;
    if (mImage->bits_per_pixel == 32 && mImage->byte_order == LSBFirst) {
      std::uint32_t value;
      std::memcpy(&value, mImage->data + y * mImage->bytes_per_line + x * 4, sizeof value);
      pixel = value;
    } else {
      pixel = XGetPixel(mImage, x, y);
    }
    auto channel = [&](int i) { return static_cast<int>((pixel & mMasks[i]) >> mShifts[i]); };
    return {channel(0), channel(1), channel(2)};
  }

 private:
  XImage* mImage = nullptr;
  std::array<unsigned long, 3> mMasks{};
  std::array<int, 3> mShifts{};
};

Geometry ScreenGeometry() {
  const Screen* screen = DefaultScreenOfDisplay(gDisplay);
  return {0, 0, screen->width, screen->height};
}

long CountDiffering(Rgb expected, long* total) {
  const Image image(DefaultRootWindow(gDisplay), ScreenGeometry());
  if (!image.Valid()) return -1;
  long differing = 0;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      if (!(image.At(x, y) == expected)) ++differing;
  *total = static_cast<long>(image.Width()) * image.Height();
  return differing;
}

Rgb PixelAt(int x, int y) {
  const Image image(DefaultRootWindow(gDisplay), {x, y, 1, 1});
  return image.Valid() ? image.At(0, 0) : Rgb{-1, -1, -1};
}

std::optional<std::string> TextProperty(Window window, const char* property) {
  const Atom atom = XInternAtom(gDisplay, property, False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(gDisplay, window, atom, 0, 1024, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) != Success ||
      !data)
    return std::nullopt;
  std::string text(reinterpret_cast<const char*>(data), count);
  XFree(data);
  return text;
}

std::vector<long> CardinalProperty(Window window, const char* property, Atom type) {
  const Atom atom = XInternAtom(gDisplay, property, False);
  Atom actualType;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(gDisplay, window, atom, 0, 64, False, type, &actualType, &format, &count,
                         &after, &data) == Success &&
      data && format == 32) {
    const long* items = reinterpret_cast<const long*>(data);
    values.assign(items, items + count);
  }
  if (data) XFree(data);
  return values;
}

std::vector<Window> Children(Window window) {
  Window root, parent;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> result;
  if (XQueryTree(gDisplay, window, &root, &parent, &children, &count) && children) {
    result.assign(children, children + count);
    XFree(children);
  }
  return result;
}

bool Viewable(Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(gDisplay, window, &attributes) && attributes.map_state == IsViewable;
}

// Client windows sit below the window manager's frames, so the whole tree is searched.
std::optional<Window> FindWindow(Window from, const std::string& name) {
  for (Window child : Children(from)) {
    const auto title = TextProperty(child, "_NET_WM_NAME");
    const auto legacy = TextProperty(child, "WM_NAME");
    if (((title && *title == name) || (legacy && *legacy == name)) && Viewable(child)) return child;
    if (auto found = FindWindow(child, name)) return found;
  }
  return std::nullopt;
}

Geometry RootGeometry(Window window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(gDisplay, window, &attributes);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(gDisplay, window, DefaultRootWindow(gDisplay), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

// The frame is the window's ancestor right below the root: the window itself when unmanaged.
Window FrameOf(Window window) {
  for (;;) {
    Window root, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(gDisplay, window, &root, &parent, &children, &count)) return window;
    if (children) XFree(children);
    if (parent == root || parent == None) return window;
    window = parent;
  }
}

bool HasAtom(Window window, const char* property, const char* value) {
  const Atom wanted = XInternAtom(gDisplay, value, False);
  for (long atom : CardinalProperty(window, property, XA_ATOM))
    if (static_cast<Atom>(atom) == wanted) return true;
  return false;
}

// Undecorated when the Motif hints ask for no decorations at all.
bool Decorated(Window window) {
  const Atom hints = XInternAtom(gDisplay, "_MOTIF_WM_HINTS", False);
  const std::vector<long> values = CardinalProperty(window, "_MOTIF_WM_HINTS", hints);
  constexpr long kDecorationsFlag = 1 << 1;
  return !(values.size() >= 3 && (values[0] & kDecorationsFlag) && values[2] == 0);
}

Window ParseWindow(const char* text) { return static_cast<Window>(std::strtoul(text, nullptr, 0)); }

bool WaitFor(long timeoutMs, const std::function<bool()>& done) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Wall-clock milliseconds, comparable with the scripts' `date +%s%3N`.
long long EpochMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void FakeMotion(int x, int y) {
  XTestFakeMotionEvent(gDisplay, DefaultScreen(gDisplay), x, y, CurrentTime);
}

int Run(int argc, char** argv) {
  const std::string command = argv[1];
  auto argument = [&](int i) { return i < argc ? argv[i] : nullptr; };
  auto number = [&](int i) { return std::atoi(argument(i)); };
  auto needs = [&](int count) { return argc >= 2 + count; };

  if ((command == "screen-is" || command == "wait-screen") && needs(3)) {
    const Rgb expected{number(2), number(3), number(4)};
    const long timeout = command == "wait-screen" && needs(4) ? std::atol(argv[5]) : 0;
    const Geometry screen = ScreenGeometry();
    std::optional<long long> firstSeen;
    long differing = -1, total = 0;
    // One pixel is cheap to poll; the whole screen is read once that pixel has the colour, and
    // the time printed (wall clock, ms) is when the pixel first had it.
    const bool uniform = WaitFor(timeout, [&] {
      if (timeout > 0 && !firstSeen) {
        if (!(PixelAt(screen.width / 2, screen.height / 2) == expected)) return false;
        firstSeen = EpochMilliseconds();
      }
      differing = CountDiffering(expected, &total);
      return differing == 0;
    });
    if (uniform) {
      if (firstSeen) std::printf("%lld\n", *firstSeen);
      return 0;
    }
    const Rgb centre = PixelAt(screen.width / 2, screen.height / 2);
    if (differing < 0)
      std::fprintf(stderr, "screen never showed %d %d %d; centre is %d %d %d\n", expected.r,
                   expected.g, expected.b, centre.r, centre.g, centre.b);
    else
      std::fprintf(stderr, "%ld of %ld pixels differ from %d %d %d; centre is %d %d %d\n",
                   differing, total, expected.r, expected.g, expected.b, centre.r, centre.g,
                   centre.b);
    return 1;
  }
  if (command == "pixel" && needs(2)) {
    const Rgb rgb = PixelAt(number(2), number(3));
    std::printf("%d %d %d\n", rgb.r, rgb.g, rgb.b);
    return 0;
  }
  if (command == "count" && needs(8)) {
    const Rgb wanted{number(2), number(3), number(4)};
    const int tolerance = number(5);
    const Image image(DefaultRootWindow(gDisplay), {number(6), number(7), number(8), number(9)});
    if (!image.Valid()) return 1;
    long count = 0;
    for (int y = 0; y < image.Height(); ++y) {
      for (int x = 0; x < image.Width(); ++x) {
        const Rgb rgb = image.At(x, y);
        if (std::abs(rgb.r - wanted.r) <= tolerance && std::abs(rgb.g - wanted.g) <= tolerance &&
            std::abs(rgb.b - wanted.b) <= tolerance)
          ++count;
      }
    }
    std::printf("%ld\n", count);
    return 0;
  }
  if ((command == "find-window" || command == "wait-window") && needs(1)) {
    const long timeout = command == "wait-window" && needs(2) ? std::atol(argv[3]) : 0;
    std::optional<Window> found;
    WaitFor(timeout, [&] {
      return (found = FindWindow(DefaultRootWindow(gDisplay), argv[2])) ? true : false;
    });
    if (!found) {
      std::fprintf(stderr, "no viewable window named \"%s\"\n", argv[2]);
      return 1;
    }
    if (command == "wait-window")
      std::printf("%lld\n", EpochMilliseconds());
    else
      std::printf("0x%lx\n", *found);
    return 0;
  }
  if (command == "window-info" && needs(1)) {
    const Window window = ParseWindow(argv[2]);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(gDisplay, window, &attributes)) return 1;
    const Geometry client = RootGeometry(window);
    const Geometry frame = RootGeometry(FrameOf(window));
    std::printf("name=%s\n", TextProperty(window, "_NET_WM_NAME").value_or("").c_str());
    std::printf("wm_name=%s\n", TextProperty(window, "WM_NAME").value_or("").c_str());
    std::printf("viewable=%d\n", attributes.map_state == IsViewable ? 1 : 0);
    std::printf("override_redirect=%d\n", attributes.override_redirect ? 1 : 0);
    std::printf("decorated=%d\n", Decorated(window) ? 1 : 0);
    std::printf("fullscreen=%d\n", HasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN"));
    std::printf("client=%d %d %d %d\n", client.x, client.y, client.width, client.height);
    std::printf("frame=%d %d %d %d\n", frame.x, frame.y, frame.width, frame.height);
    return 0;
  }
  if (command == "popup") {
    // A menu is an unmanaged top-level window; Qt keeps a few of those unmapped or 1x1.
    for (Window child : Children(DefaultRootWindow(gDisplay))) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(gDisplay, child, &attributes)) continue;
      if (attributes.override_redirect && attributes.map_state == IsViewable &&
          attributes.width > 8 && attributes.height > 8) {
        std::printf("0x%lx %d %d %d %d\n", child, attributes.x, attributes.y, attributes.width,
                    attributes.height);
        return 0;
      }
    }
    std::fputs("no popup is open\n", stderr);
    return 1;
  }
  if (command == "ink-rows" && needs(1)) {
    const Window window = ParseWindow(argv[2]);
    const Geometry where = RootGeometry(window);
    const Image image(DefaultRootWindow(gDisplay), where);
    if (!image.Valid()) return 1;
    // A row is inked when some pixel is darker than mid-grey; text lines are bands of such rows.
    int bandStart = -1;
    for (int y = 0; y <= image.Height(); ++y) {
      bool ink = false;
      for (int x = 0; y < image.Height() && x < image.Width() && !ink; ++x) {
        const Rgb rgb = image.At(x, y);
        ink = rgb.r + rgb.g + rgb.b < 3 * 100;
      }
      if (ink && bandStart < 0) bandStart = y;
      if (!ink && bandStart >= 0) {
        std::printf("%d\n", where.y + (bandStart + y - 1) / 2);
        bandStart = -1;
      }
    }
    return 0;
  }
  if (command == "focused") {
    Window focus;
    int revert;
    XGetInputFocus(gDisplay, &focus, &revert);
    for (Window window = focus; window > PointerRoot;) {
      if (const auto name = TextProperty(window, "WM_NAME")) {
        std::printf("%s\n", name->c_str());
        return 0;
      }
      Window root, parent;
      Window* children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(gDisplay, window, &root, &parent, &children, &count)) break;
      if (children) XFree(children);
      window = parent == root ? None : parent;
    }
    return 1;
  }
  if (command == "cursor-blank") {
    XFixesCursorImage* cursor = XFixesGetCursorImage(gDisplay);
    if (!cursor) return 1;
    int opaque = 0;
    for (int i = 0; i < cursor->width * cursor->height; ++i)
      if ((cursor->pixels[i] >> 24) & 0xFF) ++opaque;
    std::printf("%dx%d cursor, %d visible pixels\n", cursor->width, cursor->height, opaque);
    XFree(cursor);
    return opaque == 0 ? 0 : 1;
  }
  if (command == "move" && needs(2)) {
    FakeMotion(number(2), number(3));
    return 0;
  }
  if (command == "click" && needs(2)) {
    const unsigned button = needs(3) ? static_cast<unsigned>(number(4)) : 1;
    FakeMotion(number(2), number(3));
    XTestFakeButtonEvent(gDisplay, button, True, CurrentTime);
    XTestFakeButtonEvent(gDisplay, button, False, CurrentTime);
    return 0;
  }
  if (command == "key" && needs(1)) {
    const KeySym keysym = XStringToKeysym(argv[2]);
    const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(gDisplay, keysym);
    if (code == 0) {
      std::fprintf(stderr, "no key for \"%s\"\n", argv[2]);
      return 2;
    }
    XTestFakeKeyEvent(gDisplay, code, True, CurrentTime);
    XTestFakeKeyEvent(gDisplay, code, False, CurrentTime);
    return 0;
  }
  if (command == "close" && needs(1)) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = ParseWindow(argv[2]);
    event.xclient.message_type = XInternAtom(gDisplay, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(gDisplay, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(gDisplay, event.xclient.window, False, NoEventMask, &event);
    return 0;
  }
  return Usage();
}

// Windows come and go while the tree is walked; a vanished one is simply not found.
int IgnoreErrors(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  XSetErrorHandler(IgnoreErrors);
  gDisplay = XOpenDisplay(nullptr);
  if (!gDisplay) {
    std::fprintf(stderr, "xprobe: cannot open display \"%s\"\n", XDisplayName(nullptr));
    return 3;
  }
  const int status = Run(argc, argv);
  XSync(gDisplay, False);
  XCloseDisplay(gDisplay);
  return status;
}
