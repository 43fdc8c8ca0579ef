// A small X11 probe for the end-to-end scripts: reads the screen, finds windows, reads the
// pointer's cursor and sends real input through XTest, one subcommand per call. The screen reads
// and the input come from xscreen, which the benchmark shares.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "xscreen.h"

namespace {

using xscreen::Area;
using xscreen::Clock;
using xscreen::Rgb;
using namespace std::chrono_literals;

// The scripts' probes wait in steps of 5 ms.
constexpr auto kPollInterval = 5ms;

// The one display connection, which main() opens before Run() and closes after it. Raw() and the
// helpers dereference it unchecked, so none of them may run outside that span.
std::unique_ptr<xscreen::Screen> gScreen;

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
  // Status 2 marks a command line that could not be used; 1 is a check or search that failed, and
  // 3 a display that did not open.
  return 2;
}

Display* Raw() { return gScreen->Raw(); }

// Reads any property made of 32-bit items, not just cardinals: the callers use it for atoms and
// for the Motif hints. A property that is missing, or of another type or format, gives an empty
// vector.
std::vector<long> CardinalProperty(Window window, const char* property, Atom type) {
  const Atom atom = XInternAtom(Raw(), property, False);
  Atom actualType;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::vector<long> values;
  // The length 64 is in 32-bit units, so at most 64 items are read and a longer property is cut
  // there.
  if (XGetWindowProperty(Raw(), window, atom, 0, 64, False, type, &actualType, &format, &count,
                         &after, &data) == Success &&
      data && format == 32) {
    // Xlib hands out format 32 items as an array of long, even where a long has 64 bits, so a cast
    // to a 32-bit type would misread them.
    const long* items = reinterpret_cast<const long*>(data);
    values.assign(items, items + count);
  }
  // Outside the test above, so that data of an unwanted format is freed too.
  if (data) XFree(data);
  return values;
}

Area RootGeometry(Window window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(Raw(), window, &attributes);
  int x = 0, y = 0;
  Window child;
  // The attributes' own x and y are relative to the parent, which may be a window manager's frame,
  // so the window's origin is translated to the root instead.
  XTranslateCoordinates(Raw(), window, gScreen->Root(), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

// The frame is the window's ancestor right below the root: the window itself when unmanaged.
Window FrameOf(Window window) {
  for (;;) {
    Window root, parent;
    Window* children = nullptr;
    unsigned count = 0;
    // When the query fails, the last window reached is the answer.
    if (!XQueryTree(Raw(), window, &root, &parent, &children, &count)) return window;
    // Only the parent matters here, but Xlib allocates the list of children as well, at each step
    // up.
    if (children) XFree(children);
    // A parent of None means that the window is the root itself.
    if (parent == root || parent == None) return window;
    window = parent;
  }
}

bool HasAtom(Window window, const char* property, const char* value) {
  // With False the atom is created if it does not exist yet; it then simply matches none of the
  // window's values.
  const Atom wanted = XInternAtom(Raw(), value, False);
  for (long atom : CardinalProperty(window, property, XA_ATOM))
    if (static_cast<Atom>(atom) == wanted) return true;
  return false;
}

// Undecorated when the Motif hints ask for no decorations at all.
bool Decorated(Window window) {
  const Atom hints = XInternAtom(Raw(), "_MOTIF_WM_HINTS", False);
  // The Motif hints use the same atom as the property's name and as its type.
  const std::vector<long> values = CardinalProperty(window, "_MOTIF_WM_HINTS", hints);
  constexpr long kDecorationsFlag = 1 << 1;
  // Item 0 holds the flags and item 2 the decorations. Values of 2, 0, 0 mean undecorated; 2, 0, 1
  // mean decorated, and so do missing hints or a clear flag, since the window then asks for
  // nothing special.
  return !(values.size() >= 3 && (values[0] & kDecorationsFlag) && values[2] == 0);
}

// Base 0 takes the 0x form that find-window and popup print, and plain decimal too. Text that is
// no number gives 0.
Window ParseWindow(const char* text) { return static_cast<Window>(std::strtoul(text, nullptr, 0)); }

// Wall-clock milliseconds of a moment, comparable with the scripts' `date +%s%3N`.
long long EpochMilliseconds(Clock::time_point at) {
  // Takes the moment's age off the present wall time, so the epoch of Clock does not matter: a
  // moment 40 ms ago becomes now minus 40 ms.
  const auto wall = std::chrono::system_clock::now() - (Clock::now() - at);
  return std::chrono::duration_cast<std::chrono::milliseconds>(wall.time_since_epoch()).count();
}

// Runs one command and returns the program's exit status. Each branch tests the name and the
// number of arguments together, so a known command with too few of them falls through to the usage
// text, as an unknown one does.
int Run(int argc, char** argv) {
  const xscreen::Screen& screen = *gScreen;
  const std::string command = argv[1];
  auto argument = [&](int i) { return i < argc ? argv[i] : nullptr; };
  // atoi must not get a null pointer, so number() may only be used for an index that needs() has
  // covered.
  auto number = [&](int i) { return std::atoi(argument(i)); };
  // Counts the arguments after the command: needs(3) means that argv[2] to argv[4] exist. Extra
  // arguments are ignored.
  auto needs = [&](int count) { return argc >= 2 + count; };
  const xscreen::Point centre{screen.Width() / 2, screen.Height() / 2};

  if ((command == "screen-is" || command == "wait-screen") && needs(3)) {
    const Rgb expected{number(2), number(3), number(4)};
    // A negative count means that no pixels were counted, and selects the "never showed" message
    // below.
    long differing = -1;
    if (command == "wait-screen" && needs(4)) {
      // The time printed (wall clock, ms) is when the centre pixel first had the colour.
      const xscreen::ScreenWait wait = xscreen::WaitScreen(
          screen, expected, centre, std::chrono::milliseconds(std::atol(argv[5])), kPollInterval);
      // Success takes the whole screen in the colour, though the time printed is the centre
      // pixel's.
      if (wait.whole) {
        std::printf("%lld\n", EpochMilliseconds(*wait.pixel));
        return 0;
      }
      differing = wait.differing;
    } else {
      differing = screen.Differing(expected);
      if (differing == 0) return 0;
    }
    // Read after the check has ended, so on a changing screen it can be newer than the count
    // printed beside it.
    const Rgb seen = screen.Pixel(centre);
    if (differing < 0)
      std::fprintf(stderr, "screen never showed %d %d %d; centre is %d %d %d\n", expected.r,
                   expected.g, expected.b, seen.r, seen.g, seen.b);
    else
      std::fprintf(stderr, "%ld of %ld pixels differ from %d %d %d; centre is %d %d %d\n",
                   differing, static_cast<long>(screen.Width()) * screen.Height(), expected.r,
                   expected.g, expected.b, seen.r, seen.g, seen.b);
    return 1;
  }
  if (command == "pixel" && needs(2)) {
    const Rgb rgb = screen.Pixel({number(2), number(3)});
    std::printf("%d %d %d\n", rgb.r, rgb.g, rgb.b);
    return 0;
  }
  if (command == "count" && needs(8)) {
    const Rgb wanted{number(2), number(3), number(4)};
    const int tolerance = number(5);
    const xscreen::Image image = screen.Read({number(6), number(7), number(8), number(9)});
    if (!image.Valid()) return 1;
    long count = 0;
    for (int y = 0; y < image.Height(); ++y) {
      for (int x = 0; x < image.Width(); ++x) {
        const Rgb rgb = image.At(x, y);
        // The tolerance holds for each channel by itself and includes its ends: 100 with a
        // tolerance of 5 accepts 95 to 105, and 0 asks for the exact colour.
        if (std::abs(rgb.r - wanted.r) <= tolerance && std::abs(rgb.g - wanted.g) <= tolerance &&
            std::abs(rgb.b - wanted.b) <= tolerance)
          ++count;
      }
    }
    std::printf("%ld\n", count);
    return 0;
  }
  if ((command == "find-window" || command == "wait-window") && needs(1)) {
    // find-window always has a timeout of 0, and so has wait-window when none is given.
    const long timeout = command == "wait-window" && needs(2) ? std::atol(argv[3]) : 0;
    std::optional<Window> found;
    // The predicate stores its result in found as it tests it, so found holds a window whenever a
    // time comes back.
    const auto at = xscreen::WaitFor(std::chrono::milliseconds(timeout), kPollInterval, [&] {
      return (found = screen.FindWindow(argv[2])) ? true : false;
    });
    if (!at) {
      std::fprintf(stderr, "no viewable window named \"%s\"\n", argv[2]);
      return 1;
    }
    if (command == "wait-window")
      std::printf("%lld\n", EpochMilliseconds(*at));
    else
      std::printf("0x%lx\n", *found);
    return 0;
  }
  if (command == "window-info" && needs(1)) {
    const Window window = ParseWindow(argv[2]);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(Raw(), window, &attributes)) return 1;
    const Area client = RootGeometry(window);
    // For an unmanaged window FrameOf returns the window itself, and the two geometries are equal.
    const Area frame = RootGeometry(FrameOf(window));
    std::printf("name=%s\n", screen.TextProperty(window, "_NET_WM_NAME").value_or("").c_str());
    std::printf("wm_name=%s\n", screen.TextProperty(window, "WM_NAME").value_or("").c_str());
    // A window that is mapped below an unmapped ancestor is not IsViewable, so it prints 0.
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
    for (Window child : screen.Children(screen.Root())) {
      XWindowAttributes attributes;
      // A child whose attributes cannot be read is passed over, and the search goes on.
      if (!XGetWindowAttributes(Raw(), child, &attributes)) continue;
      if (attributes.override_redirect && attributes.map_state == IsViewable &&
          attributes.width > 8 && attributes.height > 8) {
        // These windows are children of the root, so x and y are screen coordinates already. The
        // first match ends the search.
        std::printf("0x%lx %d %d %d %d\n", child, attributes.x, attributes.y, attributes.width,
                    attributes.height);
        return 0;
      }
    }
    std::fputs("no popup is open\n", stderr);
    return 1;
  }
  if (command == "ink-rows" && needs(1)) {
    const Area where = RootGeometry(ParseWindow(argv[2]));
    const xscreen::Image image = screen.Read(where);
    if (!image.Valid()) return 1;
    // A row is inked when some pixel is darker than mid-grey; text lines are bands of such rows.
    int bandStart = -1;
    // Runs one row past the image. That row never has ink, so a band that reaches the bottom edge
    // is closed and printed as well.
    for (int y = 0; y <= image.Height(); ++y) {
      bool ink = false;
      for (int x = 0; y < image.Height() && x < image.Width() && !ink; ++x) {
        const Rgb rgb = image.At(x, y);
        // Compares the sum of the channels with 300, an average of 100: 90, 100, 100 is ink, and
        // 100, 100, 100 is not. The first dark pixel ends the row's scan.
        ink = rgb.r + rgb.g + rgb.b < 3 * 100;
      }
      if (ink && bandStart < 0) bandStart = y;
      if (!ink && bandStart >= 0) {
        // y is the first row after the band, so y - 1 is its last. A band of rows 10 to 19 closes
        // at y = 20 and gives (10 + 19) / 2 = 14; with the window at screen row 200, 214 is
        // printed.
        std::printf("%d\n", where.y + (bandStart + y - 1) / 2);
        bandStart = -1;
      }
    }
    return 0;
  }
  if (command == "focused") {
    const std::optional<std::string> name = screen.FocusedName();
    if (!name) return 1;
    std::printf("%s\n", name->c_str());
    return 0;
  }
  if (command == "cursor-blank") {
    XFixesCursorImage* cursor = XFixesGetCursorImage(Raw());
    if (!cursor) return 1;
    int opaque = 0;
    // Each pixel is a long with ARGB in its low 32 bits. The shift and mask leave the alpha byte,
    // and a partly transparent pixel counts as visible too.
    for (int i = 0; i < cursor->width * cursor->height; ++i)
      if ((cursor->pixels[i] >> 24) & 0xFF) ++opaque;
    std::printf("%dx%d cursor, %d visible pixels\n", cursor->width, cursor->height, opaque);
    XFree(cursor);
    // The count is printed in either case; the status alone gives the answer, 0 for a blank
    // cursor.
    return opaque == 0 ? 0 : 1;
  }
  if (command == "move" && needs(2)) {
    screen.Move({number(2), number(3)});
    return 0;
  }
  if (command == "click" && needs(2)) {
    // The pointer moves first, since a click through XTest lands wherever the pointer is.
    screen.Move({number(2), number(3)});
    screen.Click(needs(3) ? static_cast<unsigned>(number(4)) : Button1);
    return 0;
  }
  if (command == "key" && needs(1)) {
    // XStringToKeysym turns an unknown name into NoSymbol. A key that could not be sent ends with
    // status 2, like a wrong command line.
    if (!screen.Key(XStringToKeysym(argv[2]))) {
      std::fprintf(stderr, "no key for \"%s\"\n", argv[2]);
      return 2;
    }
    return 0;
  }
  if (command == "close" && needs(1)) {
    // Zeroed first, so that the fields and data items not set below go out as 0.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = ParseWindow(argv[2]);
    event.xclient.message_type = XInternAtom(Raw(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // The first data item names the protocol within WM_PROTOCOLS, and the second is the time
    // stamp.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(Raw(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window. That program
    // decides what to do, so status 0 means that the request was made, not that the window has
    // closed.
    XSendEvent(Raw(), event.xclient.window, False, NoEventMask, &event);
    return 0;
  }
  return Usage();
}

}  // namespace

int main(int argc, char** argv) {
  // Checked before the display is opened, so the usage text needs no X server. It also ensures
  // that Run() finds argv[1].
  if (argc < 2) return Usage();
  gScreen = xscreen::Screen::Open(nullptr);
  if (!gScreen) {
    // XDisplayName(nullptr) gives the name that opening the default display uses, taken from
    // DISPLAY.
    std::fprintf(stderr, "xprobe: cannot open display \"%s\"\n", XDisplayName(nullptr));
    return 3;
  }
  const int status = Run(argc, argv);
  gScreen.reset();  // flushes what is still queued, input included
  return status;
}
