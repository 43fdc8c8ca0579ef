#include "QtWayland.h"

#include <QtGui/private/qxkbcommon_p.h>
#include <QtGui/qpa/qplatformnativeinterface.h>
#include <QtGui/qpa/qwindowsysteminterface.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QTimer>
#include <QVersionNumber>
#include <QWidget>
#include <QWindow>
#include <QtMath>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "gtk-shell-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-dialog-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace forms::qt {

bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

namespace {

struct Globals {
  wl_shm* shm = nullptr;
  wp_viewporter* viewporter = nullptr;
  bool fractionalScale = false;
};

void Announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t /*version*/) {
  auto& globals = *static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_shm_interface.name) == 0 && !globals.shm)
    globals.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  else if (std::strcmp(interface, wp_viewporter_interface.name) == 0 && !globals.viewporter)
    globals.viewporter =
        static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
  else if (std::strcmp(interface, "wp_fractional_scale_manager_v1") == 0)
    globals.fractionalScale = true;
}

void Withdrawn(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

const wl_registry_listener kRegistryListener = {Announced, Withdrawn};

struct Offer {
  const char* interface;
  bool offered = false;
};

void Listed(void* data, wl_registry* /*registry*/, std::uint32_t /*name*/, const char* interface,
            std::uint32_t /*version*/) {
  auto& offer = *static_cast<Offer*>(data);
  if (std::strcmp(interface, offer.interface) == 0) offer.offered = true;
}

const wl_registry_listener kOfferListener = {Listed, Withdrawn};

// Lists the compositor's globals to a listener, on a queue of ours, so that the answer needs no
// turn of Qt's event loop; what the listener binds belongs to that queue. Read once: globals
// announced later (an output plugged in) need not reach the listener. False where the
// compositor did not answer.
bool ReadGlobals(wl_display* display, wl_event_queue* queue, const wl_registry_listener& listener,
                 void* data) {
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  if (!wrapper) return false;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
  wl_registry* registry = wl_display_get_registry(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  wl_registry_add_listener(registry, &listener, data);
  const bool answered = wl_display_roundtrip_queue(display, queue) >= 0;
  wl_registry_destroy(registry);
  return answered;
}

bool CompositorOffers(wl_display* display, const char* interface) {
  Offer offer{interface};
  if (wl_event_queue* queue = wl_display_create_queue(display)) {
    ReadGlobals(display, queue, kOfferListener, &offer);
    wl_event_queue_destroy(queue);
  }
  return offer.offered;
}

wl_display* Display() {
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  return native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
                : nullptr;
}

void* NativeResource(const char* name, QWindow* window) {
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  return native && window ? native->nativeResourceForWindow(name, window) : nullptr;
}

void SetFullScreen(QWindow* window) {
  auto* toplevel = static_cast<xdg_toplevel*>(NativeResource("xdg_toplevel", window));
  wl_display* display = Display();
  if (!toplevel || !display) return;
  xdg_toplevel_set_fullscreen(toplevel, nullptr);
  wl_display_flush(display);
}

// mutter (the compositor that offers gtk_shell1) full-screens a window that asks before its
// first frame on the first monitor, wherever the user is, yet puts a new ordinary window on the
// monitor with the pointer. There the window shows once as it is, already in its colour and as
// large as the largest output, and asks once that frame is on the screen: mutter then keeps it
// on the monitor it chose.
class FullScreenOnceShown final : public QObject {
 public:
  FullScreenOnceShown(QWindow* window, wl_surface* surface)
      : QObject(window), mWindow(window), mCallback(wl_surface_frame(surface)) {
    wl_callback_add_listener(mCallback, &kListener, this);
  }
  ~FullScreenOnceShown() override {
    if (mCallback) wl_callback_destroy(mCallback);
  }

 private:
  static void Done(void* data, wl_callback* /*callback*/, std::uint32_t /*time*/) {
    auto* self = static_cast<FullScreenOnceShown*>(data);
    wl_callback_destroy(self->mCallback);
    self->mCallback = nullptr;
    SetFullScreen(self->mWindow);
    self->deleteLater();
  }
  static constexpr wl_callback_listener kListener = {Done};

  QWindow* mWindow;  // the parent: this goes with it
  wl_callback* mCallback;
};

// The globals that tell the compositor a dialog is modal: xdg-dialog-v1, or GNOME's own
// gtk_shell1 where that is all there is (mutter 43). Bound once, on a queue of our own, so that
// none of Qt's events is dispatched here; then moved to the default queue for the process's life,
// where nothing listens to their events.
struct DialogGlobals {
  xdg_wm_dialog_v1* dialogs = nullptr;
  gtk_shell1* gtkShell = nullptr;
  wl_seat* seat = nullptr;  // for the keyboard of our own (see SecondKeyboard)
  std::uint32_t seatCapabilities = 0;
};

void SeatCapabilities(void* data, wl_seat* /*seat*/, std::uint32_t capabilities) {
  static_cast<DialogGlobals*>(data)->seatCapabilities = capabilities;
}

void SeatName(void* /*data*/, wl_seat* /*seat*/, const char* /*name*/) {}

const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

void AnnouncedForDialogs(void* data, wl_registry* registry, std::uint32_t name,
                         const char* interface, std::uint32_t /*version*/) {
  auto& globals = *static_cast<DialogGlobals*>(data);
  if (std::strcmp(interface, xdg_wm_dialog_v1_interface.name) == 0 && !globals.dialogs)
    globals.dialogs = static_cast<xdg_wm_dialog_v1*>(
        wl_registry_bind(registry, name, &xdg_wm_dialog_v1_interface, 1));
  else if (std::strcmp(interface, gtk_shell1_interface.name) == 0 && !globals.gtkShell)
    globals.gtkShell =
        static_cast<gtk_shell1*>(wl_registry_bind(registry, name, &gtk_shell1_interface, 1));
  else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals.seat) {
    globals.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    wl_seat_add_listener(globals.seat, &kSeatListener, &globals);
  }
}

const wl_registry_listener kDialogRegistryListener = {AnnouncedForDialogs, Withdrawn};

// The seat's listener writes into it for as long as the process runs.
const DialogGlobals& CompositorDialogGlobals(wl_display* display) {
  static DialogGlobals globals;
  static const bool bound = [display] {
    wl_event_queue* queue = wl_display_create_queue(display);
    if (!queue) return false;
    if (ReadGlobals(display, queue, kDialogRegistryListener, &globals) && globals.seat)
      wl_display_roundtrip_queue(display, queue);  // its capabilities
    for (void* proxy : {static_cast<void*>(globals.dialogs), static_cast<void*>(globals.gtkShell),
                        static_cast<void*>(globals.seat)})
      if (proxy) wl_proxy_set_queue(static_cast<wl_proxy*>(proxy), nullptr);
    wl_event_queue_destroy(queue);
    return true;
  }();
  static_cast<void>(bound);
  return globals;
}

// mutter may send a key pressed right after the one that closes a modal dialog to the dialog's
// surface after Qt has destroyed it (about 3 ms later, before it moves the keyboard), and Qt drops
// a key for a surface it has destroyed. A keyboard of our own on the same seat gets the same keys
// (the compositor sends each to every keyboard of the client) and hands on exactly those: the
// ones sent to the closed dialog's surface once it is gone, to the dialog's owner. Any other key
// reaches the program through Qt alone, so none arrives twice. kwin does the same (a key 0.1 ms
// after the dialog's surface went, its keyboard moved 16 ms later), and any compositor that gives
// a dialog the keyboard may: on every one, as it acts only on keys sent to the closed dialog.
class SecondKeyboard {
 public:
  static SecondKeyboard* Instance(wl_display* display) {
    static SecondKeyboard* const keyboard = [display]() -> SecondKeyboard* {
      const DialogGlobals& globals = CompositorDialogGlobals(display);
      if (!globals.seat || !(globals.seatCapabilities & WL_SEAT_CAPABILITY_KEYBOARD))
        return nullptr;
      return new SecondKeyboard(globals.seat);  // as long as the connection: the process's
    }();
    return keyboard;
  }

  // Called as the dialog closes, before Qt destroys its surface.
  void AfterClose(wl_surface* dialog, QWindow* owner) {
    mClosed = dialog;
    mOwner = owner;
  }

 private:
  explicit SecondKeyboard(wl_seat* seat)
      : mContext(xkb_context_new(XKB_CONTEXT_NO_FLAGS)), mKeyboard(wl_seat_get_keyboard(seat)) {
    wl_keyboard_add_listener(mKeyboard, &kListener, this);
  }

  static void Keymap(void* data, wl_keyboard* /*keyboard*/, std::uint32_t format, int fd,
                     std::uint32_t size) {
    auto* self = static_cast<SecondKeyboard*>(data);
    void* map = format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1
                    ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0)
                    : MAP_FAILED;
    close(fd);
    if (map == MAP_FAILED) return;
    xkb_keymap* keymap =
        self->mContext
            ? xkb_keymap_new_from_string(self->mContext, static_cast<const char*>(map),
                                         XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS)
            : nullptr;
    munmap(map, size);
    if (!keymap) return;
    if (self->mState) xkb_state_unref(self->mState);
    self->mState = xkb_state_new(keymap);
    xkb_keymap_unref(keymap);
  }

  static void Enter(void* data, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                    wl_surface* surface, wl_array* /*keys*/) {
    auto* self = static_cast<SecondKeyboard*>(data);
    self->mFocus = surface;
    if (surface != self->mClosed) self->mClosed = nullptr;
  }

  static void Leave(void* data, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                    wl_surface* /*surface*/) {
    auto* self = static_cast<SecondKeyboard*>(data);
    self->mFocus = nullptr;
    self->mClosed = nullptr;  // the compositor has moved on: Qt hears of the next surface itself
  }

  static void Key(void* data, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                  std::uint32_t time, std::uint32_t key, std::uint32_t state) {
    auto* self = static_cast<SecondKeyboard*>(data);
    if (!self->mClosed || self->mFocus != self->mClosed || !self->mOwner || !self->mState) return;
    const xkb_keycode_t code = key + 8;  // evdev to xkb
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(self->mState, code);
    const Qt::KeyboardModifiers modifiers = QXkbCommon::modifiers(self->mState);
    const bool pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    QWindowSystemInterface::handleExtendedKeyEvent(
        self->mOwner, time, pressed ? QEvent::KeyPress : QEvent::KeyRelease,
        QXkbCommon::keysymToQtKey(sym, modifiers, self->mState, code), modifiers, code, sym, 0,
        pressed ? QXkbCommon::lookupString(self->mState, code) : QString());
  }

  static void Modifiers(void* data, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                        std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                        std::uint32_t group) {
    auto* self = static_cast<SecondKeyboard*>(data);
    if (self->mState) xkb_state_update_mask(self->mState, depressed, latched, locked, 0, 0, group);
  }

  static constexpr wl_keyboard_listener kListener = {Keymap, Enter, Leave, Key, Modifiers, nullptr};

  xkb_context* mContext;
  xkb_state* mState = nullptr;
  wl_keyboard* mKeyboard;
  wl_surface* mFocus = nullptr;   // compared, never used: it may be gone
  wl_surface* mClosed = nullptr;  // the closed dialog's, until the compositor moves the keyboard
  QPointer<QWindow> mOwner;
};

}  // namespace

namespace {
// Asked once, before the first window shows (PreferRasterOnly): a round trip between Qt's first
// commit of the test window and its full-screen request let kwin 5.27 map it as an ordinary
// window, at the pointer (2 runs in 7 on a loaded machine).
bool FullScreensOnFirstMonitor(wl_display* display) {
  static const bool offered = CompositorOffers(display, "gtk_shell1");
  return offered;
}
}  // namespace

// Qt names an output whenever it asks for full screen: the one its window is on, which for a new
// window is the first output, since a client learns where the compositor put a window only once
// it shows. Naming none lets the compositor put it where it puts a new window: on sway the output
// with the focus. Asked before the first frame, the window appears full screen there.
bool RequestFullScreenWherePlaced(QWindow* window, SolidColourSurface* colour) {
  wl_display* display = Display();
  if (!window || !OnWayland() || !display || !NativeResource("xdg_toplevel", window)) return false;
  const bool fullScreensOnFirstMonitor = FullScreensOnFirstMonitor(display);
  auto* surface = static_cast<wl_surface*>(NativeResource("surface", window));
  if (fullScreensOnFirstMonitor && surface) {
    new FullScreenOnceShown(window, surface);
    wl_display_flush(display);
  } else {
    // The request follows Qt's first commit, which a compositor may answer first as for an
    // ordinary window: kwin 5.27 did under load, and the first frame showed at the pointer.
    if (colour) colour->HoldUntilFullScreen();
    SetFullScreen(window);
  }
  return true;
}

bool CompositorDrawsTitleBars() {
  static const bool draws = [] {
    wl_display* display = OnWayland() ? Display() : nullptr;
    return display && CompositorOffers(display, "zxdg_decoration_manager_v1");
  }();
  return draws;
}

// Qt 6 draws title bars of its own only through its EGL client buffer integration: it loads it,
// and with it the whole GL driver stack, the first time a window shows, only to learn whether it
// may. The program draws nothing with GL. Where the compositor draws title bars (xdg-decoration)
// Qt draws none anyway; elsewhere (mutter, weston) the library draws them (CaptionBar).
void PreferRasterOnly() {
  static constexpr char kNoDecorations[] = "QT_WAYLAND_DISABLE_WINDOWDECORATION";
  wl_display* display = OnWayland() ? Display() : nullptr;
  if (!display) return;
  FullScreensOnFirstMonitor(display);
  CompositorDrawsTitleBars();  // asked now, before any window shows
  if (!qEnvironmentVariableIsSet(kNoDecorations)) qputenv(kNoDecorations, "1");
}

// weston 10 lets a full-screen window step aside for a dialog only on the output it has noted
// for the dialog as it maps, and with no output named that is its first: over a full-screen
// window on another output the dialog opens underneath, with the keyboard, and once it closes no
// window gets the keyboard back. A full-screen request names an output, so one withdrawn at once,
// before the first frame, notes the owner's; the dialog keeps the place the compositor gives it.
// Only a compositor without xdg-activation, which lets a client have no say on which window is
// active, needs that: the others raise a new dialog over its full-screen owner by themselves.
void ShowOnOwnersOutput(QWindow* dialog, QWindow* owner) {
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  if (!native || !dialog || !owner || !OnWayland() || !owner->screen() ||
      !(owner->windowStates() & Qt::WindowFullScreen))
    return;
  auto* toplevel = static_cast<xdg_toplevel*>(NativeResource("xdg_toplevel", dialog));
  auto* output =
      static_cast<wl_output*>(native->nativeResourceForScreen("output", owner->screen()));
  wl_display* display = Display();
  if (!toplevel || !output || !display) return;
  static const bool activates = CompositorOffers(display, "xdg_activation_v1");
  if (activates) return;
  xdg_toplevel_set_fullscreen(toplevel, output);
  xdg_toplevel_unset_fullscreen(toplevel);
  wl_display_flush(display);
}

// A slow start (a loaded machine) can leave the test window still on its way to full screen when
// the About dialog comes a second later; weston then maps the dialog in the layer below it.
void AwaitFullScreen(QWindow* window) {
  constexpr int kMilliseconds = 2000;
  if (!window || !OnWayland() || (window->windowStates() & Qt::WindowFullScreen)) return;
  QEventLoop loop;
  QTimer::singleShot(kMilliseconds, &loop, &QEventLoop::quit);
  QObject::connect(window, &QWindow::windowStateChanged, &loop, [&loop](Qt::WindowState state) {
    if (state == Qt::WindowFullScreen) loop.quit();
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  // The output it is on comes with the frame that follows.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Qt 6.8 reads the connection in a thread of its own, for which the main thread prepares each
// read. Once the main loop has ended, a read prepared in its last turn may still be pending when
// Qt stops that thread: the thread then leaves without taking it, and Qt's second reader (its
// frame-callback thread) waits for it in wl_display_read_events for ever, holding up the exit.
// A round trip on a queue of our own first waits, in libwayland, until every prepared read is
// taken, and also reads whatever the compositor still had to say about the windows just closed.
// It is bounded: a compositor that no longer answers does not hold the exit up either.
void FinishReadsBeforeDisconnect() {
  wl_display* display = OnWayland() ? Display() : nullptr;
  if (!display) return;
  wl_event_queue* queue = wl_display_create_queue(display);
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  wl_callback* sync = nullptr;
  bool done = false;
  if (queue && wrapper) {
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    sync = wl_display_sync(wrapper);
    static const wl_callback_listener listener = {
        [](void* data, wl_callback* /*callback*/, std::uint32_t /*serial*/) {
          *static_cast<bool*>(data) = true;
        }};
    wl_callback_add_listener(sync, &listener, &done);
  }
  constexpr int kMilliseconds = 2000;
  QDeadlineTimer deadline(kMilliseconds);
  while (sync && !done && !deadline.hasExpired()) {
    if (wl_display_prepare_read_queue(display, queue) != 0) {
      if (wl_display_dispatch_queue_pending(display, queue) < 0) break;
      continue;
    }
    wl_display_flush(display);
    pollfd readable = {wl_display_get_fd(display), POLLIN, 0};
    const int remaining = static_cast<int>(deadline.remainingTime());
    if (poll(&readable, 1, remaining) > 0) {
      if (wl_display_read_events(display) < 0) break;
    } else {
      wl_display_cancel_read(display);
    }
    if (wl_display_dispatch_queue_pending(display, queue) < 0) break;
  }
  if (sync) wl_callback_destroy(sync);
  if (wrapper) wl_proxy_wrapper_destroy(wrapper);
  if (queue) wl_event_queue_destroy(queue);
}

std::unique_ptr<SolidColourSurface> SolidColourSurface::Create() {
  wl_display* display = OnWayland() ? Display() : nullptr;
  if (!display) return nullptr;
  std::unique_ptr<SolidColourSurface> solid(new SolidColourSurface);
  solid->mDisplay = display;
  solid->mQueue = wl_display_create_queue(display);
  if (!solid->mQueue) return nullptr;
  Globals globals;
  const bool answered = ReadGlobals(display, solid->mQueue, kRegistryListener, &globals);
  solid->mShm = globals.shm;
  solid->mViewporter = globals.viewporter;
  if (!answered || !globals.shm || !globals.viewporter) return nullptr;
  if (globals.fractionalScale && QLibraryInfo::version() >= QVersionNumber(6, 5)) return nullptr;
  return solid;
}

SolidColourSurface::~SolidColourSurface() {
  if (mWindow) mWindow->removeEventFilter(this);
  for (wl_buffer* buffer : mBuffers) wl_buffer_destroy(buffer);
  if (mViewport) wp_viewport_destroy(mViewport);
  if (mViewporter) wp_viewporter_destroy(mViewporter);
  if (mShm) wl_shm_destroy(mShm);
  if (mQueue) wl_event_queue_destroy(mQueue);
  if (mDisplay) wl_display_flush(mDisplay);
}

void SolidColourSurface::Attach(QWindow* window) {
  if (mWindow == window) return;
  if (mWindow) mWindow->removeEventFilter(this);
  mWindow = window;
  if (mWindow) mWindow->installEventFilter(this);
  Present();
}

void SolidColourSurface::SetColour(QColor colour) {
  mColour = colour;
  Present();
}

// A compositor that does not make the window full screen gets its frame all the same.
void SolidColourSurface::HoldUntilFullScreen() {
  constexpr int kMostHeldMs = 1000;
  mHeld = true;
  QTimer::singleShot(kMostHeldMs, this, [this] {
    mHeld = false;
    Present();
  });
}

bool SolidColourSurface::eventFilter(QObject* /*watched*/, QEvent* event) {
  switch (event->type()) {
    case QEvent::Expose:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
      Present();
      break;
    case QEvent::Hide:
      // Qt lets the window's surface go when it hides, and makes a new one when it shows again.
      if (mViewport) wp_viewport_destroy(mViewport);
      mViewport = nullptr;
      mSurface = nullptr;
      break;
    default:
      break;
  }
  return false;
}

// A buffer may be attached only once the compositor has configured the surface, which on
// Wayland is when Qt calls the window exposed.
void SolidColourSurface::Present() {
  if (!mWindow || !mWindow->isExposed()) return;
  if (mHeld && !(mWindow->windowStates() & Qt::WindowFullScreen)) return;
  mHeld = false;
  wl_display_dispatch_queue_pending(mDisplay, mQueue);  // buffers the compositor let go
  auto* surface = static_cast<wl_surface*>(NativeResource("surface", mWindow));
  const QSize size = mWindow->size();
  if (!surface || size.isEmpty()) return;
  if (surface != mSurface) {
    if (mViewport) wp_viewport_destroy(mViewport);
    mViewport = wp_viewporter_get_viewport(mViewporter, surface);
    mSurface = surface;
    mShownColour = QColor();
  }
  if (mColour == mShownColour && size == mShownSize) return;
  // A few pixels, of which the compositor scales the middle ones: scaling a single pixel by a
  // thousand, sway's pixman renderer overshoots its edge and left the last rows of a 1080-row
  // output black; a margin of solid pixels all round holds any filter's overshoot. At an integer
  // scale the buffer's size must be a multiple of it.
  constexpr int kSide = 8;
  constexpr int kMargin = 2;
  const int scale = std::max(1, qCeil(mWindow->devicePixelRatio()));
  wl_buffer* buffer = NewBuffer(kSide * scale);
  if (!buffer) return;
  wl_surface_attach(surface, buffer, 0, 0);
  wp_viewport_set_source(mViewport, wl_fixed_from_int(kMargin), wl_fixed_from_int(kMargin),
                         wl_fixed_from_int(kSide - 2 * kMargin),
                         wl_fixed_from_int(kSide - 2 * kMargin));
  wp_viewport_set_destination(mViewport, size.width(), size.height());
  wl_surface_damage(surface, 0, 0, size.width(), size.height());
  wl_surface_commit(surface);
  wl_display_flush(mDisplay);
  mShownColour = mColour;
  mShownSize = size;
}

wl_buffer* SolidColourSurface::NewBuffer(int side) {
  const int stride = side * 4;
  const std::size_t bytes = static_cast<std::size_t>(stride) * side;
  const int fd = memfd_create("prismova-colour", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  void* pixels = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(bytes)) == 0)
    pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  std::fill_n(static_cast<std::uint32_t*>(pixels), side * side,
              static_cast<std::uint32_t>(mColour.rgb() & 0xffffff));
  munmap(pixels, bytes);
  wl_shm_pool* pool = wl_shm_create_pool(mShm, fd, static_cast<std::int32_t>(bytes));
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, side, side, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  static const wl_buffer_listener listener = {Released};
  wl_buffer_add_listener(buffer, &listener, this);
  mBuffers.push_back(buffer);
  return buffer;
}

void SolidColourSurface::Released(void* data, wl_buffer* buffer) {
  auto& buffers = static_cast<SolidColourSurface*>(data)->mBuffers;
  buffers.erase(std::remove(buffers.begin(), buffers.end(), buffer), buffers.end());
  wl_buffer_destroy(buffer);
}

KeysToModal::KeysToModal(QWindow* owner, QWidget* modal) : mOwner(owner), mModal(modal) {
  if (mOwner) mOwner->installEventFilter(this);
}

KeysToModal::~KeysToModal() {
  if (mOwner) mOwner->removeEventFilter(this);
}

bool KeysToModal::eventFilter(QObject* /*watched*/, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      if (mModal)
        QCoreApplication::sendEvent(mModal->focusWidget() ? mModal->focusWidget() : mModal.data(),
                                    event);
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      return true;
    default:
      return false;
  }
}

ModalToCompositor::ModalToCompositor(QWindow* dialog) {
  wl_display* display = Display();
  // Qt 6.8 tells the compositor itself about a window that is modal to Qt when it is made; the
  // compositor refuses a second dialog object for the same window, and ends the program.
  if (!dialog || !OnWayland() || !display || dialog->modality() != Qt::NonModal) return;
  const DialogGlobals& globals = CompositorDialogGlobals(display);
  SecondKeyboard::Instance(display);  // plugged in while the dialog is open, to know the focus
  if (globals.dialogs) {
    if (auto* toplevel = static_cast<xdg_toplevel*>(NativeResource("xdg_toplevel", dialog))) {
      mDialog = xdg_wm_dialog_v1_get_xdg_dialog(globals.dialogs, toplevel);
      xdg_dialog_v1_set_modal(mDialog);
    }
  } else if (globals.gtkShell) {
    if (auto* surface = static_cast<wl_surface*>(NativeResource("surface", dialog))) {
      mGtkSurface = gtk_shell1_get_gtk_surface(globals.gtkShell, surface);
      gtk_surface1_set_modal(mGtkSurface);
    }
  }
  if (mDialog || mGtkSurface) wl_display_flush(display);
}

void KeysAfterCloseTo(QWindow* dialog, QWindow* owner) {
  wl_display* display = Display();
  if (!dialog || !owner || !OnWayland() || !display) return;
  if (SecondKeyboard* keyboard = SecondKeyboard::Instance(display))
    keyboard->AfterClose(static_cast<wl_surface*>(NativeResource("surface", dialog)), owner);
}

// Before the dialog's window goes. The first version of gtk_surface1 has no request to say the
// object goes; mutter forgets it with the surface, and the client's proxy goes here.
ModalToCompositor::~ModalToCompositor() {
  if (mDialog) xdg_dialog_v1_destroy(mDialog);
  if (mGtkSurface) gtk_surface1_destroy(mGtkSurface);
}

}  // namespace forms::qt
