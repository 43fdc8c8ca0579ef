/*
 * Turns X pixels into colour channels and counts, finds windows by name, and injects pointer and
 * key input. Screen owns the display connection and hands it to Image, which decodes pixels with
 * the masks of the window's visual. A full-screen count goes through one shared-memory image that
 * is refreshed for each count, with a plain XGetImage read as the fallback. WaitScreen builds on
 * WaitFor, polling a single pixel first and counting the whole screen only after that pixel
 * matches.
 */
#include "xscreen.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#include <thread>

namespace xscreen {

namespace {

// Counts the zero bits below the mask's lowest set bit: 0xFF0000 gives 16. A zero mask gives 0,
// and testing it first keeps the loop from running forever.
int ShiftOf(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

int IgnoreErrors(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

// Xlib passes no user data to an error handler, so the result has to travel through a global.
bool gAttachFailed = false;
int NoteAttachError(Display* /*display*/, XErrorEvent* /*error*/) {
  gAttachFailed = true;
  return 0;
}

}  // namespace

Image::Image(Display* display, Window window) : mDisplay(display), mWindow(window) {}

Image::Image(Display* display, Window window, Area area) : Image(display, window) {
  XWindowAttributes attributes;
  // Returning here leaves mImage null, which is what Valid reports and what Differing turns into
  // -1.
  if (!XGetWindowAttributes(display, window, &attributes)) return;
  TakeMasks(attributes.visual);
  mImage = XGetImage(display, window, area.x, area.y, static_cast<unsigned>(area.width),
                     static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
}

std::unique_ptr<Image> Image::Shared(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XShmQueryExtension(display) || !XGetWindowAttributes(display, window, &attributes))
    return nullptr;
  // Until mImage is set the destructor does nothing, so the failure paths before that point
  // release the segment and the XImage by hand.
  std::unique_ptr<Image> image(new Image(display, window));
  image->TakeMasks(attributes.visual);
  auto segment = std::make_unique<XShmSegmentInfo>();
  XImage* ximage =
      XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                      nullptr, segment.get(), static_cast<unsigned>(attributes.width),
                      static_cast<unsigned>(attributes.height));
  if (!ximage) return nullptr;
  segment->shmid = shmget(
      IPC_PRIVATE,
      static_cast<std::size_t>(ximage->bytes_per_line) * static_cast<std::size_t>(ximage->height),
      IPC_CREAT | 0600);
  void* memory = segment->shmid < 0 ? nullptr : shmat(segment->shmid, nullptr, 0);
  if (!memory || memory == reinterpret_cast<void*>(-1)) {
    if (segment->shmid >= 0) shmctl(segment->shmid, IPC_RMID, nullptr);
    XDestroyImage(ximage);
    return nullptr;
  }
  segment->shmaddr = ximage->data = static_cast<char*>(memory);
  segment->readOnly = False;
  // A server in another IPC namespace refuses the segment: that shows only as an X error.
  gAttachFailed = false;
  const auto previous = XSetErrorHandler(NoteAttachError);
  XShmAttach(display, segment.get());
  // XShmAttach only queues a request. The round trip brings any error back while NoteAttachError
  // is still installed.
  XSync(display, False);
  XSetErrorHandler(previous);
  // Marked for removal now, so it goes once both sides let go, however this process ends.
  shmctl(segment->shmid, IPC_RMID, nullptr);
  // Ownership moves before the result is tested, so a refused attach is cleaned up by the
  // destructor, which then skips XShmDetach but still unmaps the memory.
  image->mImage = ximage;
  image->mSegment = std::move(segment);
  image->mAttached = !gAttachFailed;
  if (!image->mAttached) return nullptr;
  return image;
}

bool Image::Refresh() {
  // Reads as many pixels as the XImage was created for; the size is not taken again if the window
  // changes.
  return mAttached && XShmGetImage(mDisplay, mWindow, mImage, 0, 0, AllPlanes);
}

Image::~Image() {
  if (!mImage) return;
  if (mSegment) {
    if (mAttached) XShmDetach(mDisplay, mSegment.get());
    shmdt(mSegment->shmaddr);
    mImage->data = nullptr;  // not XDestroyImage's to free
  }
  XDestroyImage(mImage);
}

void Image::TakeMasks(const Visual* visual) {
  mMasks = {visual->red_mask, visual->green_mask, visual->blue_mask};
  for (int i = 0; i < 3; ++i) mShifts[i] = ShiftOf(mMasks[i]);
}

Rgb Image::At(int x, int y) const {
  unsigned long pixel;
  // This pixel layout can be copied straight from the buffer; XGetPixel handles the others.
  if (mImage->bits_per_pixel == 32 && mImage->byte_order == LSBFirst) {
    std::uint32_t value;
    std::memcpy(&value, mImage->data + y * mImage->bytes_per_line + x * 4, sizeof value);
    pixel = value;
  } else {
    pixel = XGetPixel(mImage, x, y);
  }
  // Channels keep the visual's own depth and are not scaled to 8 bits: a 5-bit channel yields 0 to
  // 31. With mask 0xFF00 and shift 8, pixel 0x123456 yields 0x34.
  auto channel = [&](int i) { return static_cast<int>((pixel & mMasks[i]) >> mShifts[i]); };
  return {channel(0), channel(1), channel(2)};
}

long Image::Differing(Rgb color) const {
  if (!mImage) return -1;
  long differing = 0;
  const std::array<int, 3> wanted = {color.r, color.g, color.b};
  unsigned long pixel = 0;
  bool representable = true;
  for (int i = 0; i < 3; ++i) {
    const unsigned long bits = static_cast<unsigned long>(wanted[i]) << mShifts[i];
    // A value that does not fit its mask cannot be packed: 256 in an 8-bit channel shifts right
    // out of it. Such a colour takes the slow loop below, where no pixel equals it and so every
    // one counts as differing.
    representable = representable && wanted[i] >= 0 && (bits & mMasks[i]) == bits;
    pixel |= bits;
  }
  // A whole 7680x4320 screen is 33 million pixels: 32-bit ones are compared as they lie in the
  // buffer, without splitting them into channels.
  if (representable && mImage->bits_per_pixel == 32 && mImage->byte_order == LSBFirst) {
    // The bits outside the three masks carry no colour and may hold anything, so they are dropped
    // before comparing: 0xFF0000FF still matches 0x0000FF.
    const unsigned long channels = mMasks[0] | mMasks[1] | mMasks[2];
    for (int y = 0; y < mImage->height; ++y) {
      const char* row = mImage->data + static_cast<long>(y) * mImage->bytes_per_line;
      for (int x = 0; x < mImage->width; ++x) {
        std::uint32_t value;
        std::memcpy(&value, row + x * 4, sizeof value);
        differing += (value & channels) != pixel;
      }
    }
    return differing;
  }
  for (int y = 0; y < mImage->height; ++y)
    for (int x = 0; x < mImage->width; ++x) differing += !(At(x, y) == color);
  return differing;
}

std::unique_ptr<Screen> Screen::Open(const char* name) {
  XSetErrorHandler(IgnoreErrors);
  Display* display = XOpenDisplay(name);
  if (!display) return nullptr;
  return std::unique_ptr<Screen>(new Screen(display));
}

Screen::Screen(Display* display)
    : mDisplay(display),
      mRoot(DefaultRootWindow(display)),
      mWidth(DefaultScreenOfDisplay(display)->width),
      mHeight(DefaultScreenOfDisplay(display)->height) {}

Screen::~Screen() {
  // The shared image detaches through the display, so it must go before XCloseDisplay; left to
  // member destruction it would go after.
  mWhole.reset();
  XSync(mDisplay, False);
  XCloseDisplay(mDisplay);
}

Rgb Screen::Pixel(Point at) const {
  const Image image = Read({at.x, at.y, 1, 1});
  return image.Valid() ? image.At(0, 0) : Rgb{-1, -1, -1};
}

long Screen::Differing(Rgb color) const {
  // Sharing is tried once, even if it fails, so later calls go straight to the fallback read.
  if (!mTriedSharing) {
    mTriedSharing = true;
    mWhole = Image::Shared(mDisplay, mRoot);
  }
  if (mWhole && mWhole->Refresh()) return mWhole->Differing(color);
  return Read({0, 0, mWidth, mHeight}).Differing(color);
}

std::optional<std::string> Screen::TextProperty(Window window, const char* property) const {
  const Atom atom = XInternAtom(mDisplay, property, False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  // The length is in 32-bit units, so at most 4096 bytes are read and a longer text is cut. A
  // missing property returns Success with null data, while an empty one gives an empty string.
  if (XGetWindowProperty(mDisplay, window, atom, 0, 1024, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) != Success ||
      !data)
    return std::nullopt;
  std::string text(reinterpret_cast<const char*>(data), count);
  XFree(data);
  return text;
}

std::vector<Window> Screen::Children(Window window) const {
  Window root, parent;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> result;
  if (XQueryTree(mDisplay, window, &root, &parent, &children, &count) && children) {
    result.assign(children, children + count);
    XFree(children);
  }
  return result;
}

std::optional<Window> Screen::FindWindow(const std::string& name) const {
  return FindWindow(mRoot, name);
}

// Depth first: a child is checked before its descendants, and they before its next sibling. A
// match that is not viewable does not end the search. A window that vanished meanwhile has no
// children to list, so its branch just ends.
std::optional<Window> Screen::FindWindow(Window from, const std::string& name) const {
  for (Window child : Children(from)) {
    const auto title = TextProperty(child, "_NET_WM_NAME");
    const auto legacy = TextProperty(child, "WM_NAME");
    XWindowAttributes attributes;
    if (((title && *title == name) || (legacy && *legacy == name)) &&
        XGetWindowAttributes(mDisplay, child, &attributes) && attributes.map_state == IsViewable)
      return child;
    if (auto found = FindWindow(child, name)) return found;
  }
  return std::nullopt;
}

std::optional<std::string> Screen::FocusedName() const {
  Window focus;
  int revert;
  XGetInputFocus(mDisplay, &focus, &revert);
  // None and PointerRoot are the special focus values 0 and 1, not windows, so the loop skips
  // them. The climb stops below the root, whose name would say nothing about the focus.
  for (Window window = focus; window > PointerRoot;) {
    if (auto name = TextProperty(window, "WM_NAME")) return name;
    Window root, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(mDisplay, window, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    window = parent == root ? None : parent;
  }
  return std::nullopt;
}

void Screen::Move(Point to) const {
  XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), to.x, to.y, CurrentTime);
  // Xlib buffers requests, so without the flush the input could sit unsent. It does not wait for
  // the server to act on it.
  XFlush(mDisplay);
}

// Presses and releases wherever the pointer is, so Move has to come first.
void Screen::Click(unsigned button) const {
  XTestFakeButtonEvent(mDisplay, button, True, CurrentTime);
  XTestFakeButtonEvent(mDisplay, button, False, CurrentTime);
  XFlush(mDisplay);
}

bool Screen::Key(KeySym keysym) const {
  // Only the key is pressed, without modifiers: XK_A types a lowercase a unless Shift or Caps Lock
  // is already on.
  const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(mDisplay, keysym);
  if (code == 0) return false;
  XTestFakeKeyEvent(mDisplay, code, True, CurrentTime);
  XTestFakeKeyEvent(mDisplay, code, False, CurrentTime);
  XFlush(mDisplay);
  return true;
}

std::optional<Clock::time_point> WaitFor(Clock::duration timeout, Clock::duration interval,
                                         const std::function<bool()>& done) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    const bool held = done();
    // Taken after the check, so the time includes how long done ran, and a check that succeeds
    // past the deadline still counts. With a 100 ms timeout, a 30 ms interval and instant checks,
    // the last one runs at about 120 ms.
    const Clock::time_point now = Clock::now();
    if (held) return now;
    if (now >= deadline) return std::nullopt;
    std::this_thread::sleep_for(interval);
  }
}

ScreenWait WaitScreen(const Screen& screen, Rgb color, Point probe, Clock::duration timeout,
                      Clock::duration interval, const std::function<void()>& onPixel) {
  ScreenWait wait;
  wait.whole = WaitFor(timeout, interval, [&] {
    // Once the pixel has matched it is not probed again, so onPixel runs at most once and later
    // rounds go straight to the full count.
    if (!wait.pixel) {
      if (!(screen.Pixel(probe) == color)) return false;
      wait.pixel = Clock::now();
      if (onPixel) onPixel();
    }
    wait.differing = screen.Differing(color);
    ++wait.wholeReads;
    // A failed read gives -1, which is not 0, so polling goes on. After a timeout, differing keeps
    // the last count.
    return wait.differing == 0;
  });
  return wait;
}

}  // namespace xscreen
