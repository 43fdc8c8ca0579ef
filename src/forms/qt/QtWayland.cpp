#include "QtWayland.h"

#include <QtGui/qpa/qplatformnativeinterface.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QLibraryInfo>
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

#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace forms::qt {

bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// Qt names an output whenever it asks for full screen: the one its window is on, which for a new
// window is the first output, since a client learns where the compositor put a window only once
// it shows. Naming none lets the compositor put it where it puts a new window: on the output
// with the focus. Asked before the first frame, the window appears full screen there.
bool RequestFullScreenWherePlaced(QWindow* window) {
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  if (!native || !window || !OnWayland()) return false;
  auto* toplevel =
      static_cast<xdg_toplevel*>(native->nativeResourceForWindow("xdg_toplevel", window));
  auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
  if (!toplevel || !display) return false;
  xdg_toplevel_set_fullscreen(toplevel, nullptr);
  wl_display_flush(display);
  return true;
}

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

// Asks on a queue of our own, so the answer needs no turn of Qt's event loop.
bool CompositorOffers(wl_display* display, const char* interface) {
  Offer offer{interface};
  wl_event_queue* queue = wl_display_create_queue(display);
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  if (queue && wrapper) {
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_registry_add_listener(registry, &kOfferListener, &offer);
    wl_display_roundtrip_queue(display, queue);
    wl_registry_destroy(registry);
  }
  if (wrapper) wl_proxy_wrapper_destroy(wrapper);
  if (queue) wl_event_queue_destroy(queue);
  return offer.offered;
}

}  // namespace

// Qt 6.4 loads its EGL client buffer integration, and with it the GL driver stack, the first time
// a window shows, only to learn whether it may draw window decorations of its own. Where the
// compositor draws them (xdg-decoration), Qt draws none anyway, and saying so leaves EGL unloaded.
// Elsewhere (mutter, weston) Qt's own title bars depend on that integration, and it stays.
void PreferRasterOnly() {
  static constexpr char kNoDecorations[] = "QT_WAYLAND_DISABLE_WINDOWDECORATION";
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  if (!native || !OnWayland() || qEnvironmentVariableIsSet(kNoDecorations)) return;
  auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
  if (display && CompositorOffers(display, "zxdg_decoration_manager_v1"))
    qputenv(kNoDecorations, "1");
}

// Qt 6.8 reads the connection in a thread of its own, for which the main thread prepares each
// read. Once the main loop has ended, a read prepared in its last turn may still be pending when
// Qt stops that thread: the thread then leaves without taking it, and Qt's second reader (its
// frame-callback thread) waits for it in wl_display_read_events for ever, holding up the exit.
// A round trip on a queue of our own first waits, in libwayland, until every prepared read is
// taken, and also reads whatever the compositor still had to say about the windows just closed.
// It is bounded: a compositor that no longer answers does not hold the exit up either.
void FinishReadsBeforeDisconnect() {
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  if (!native || !OnWayland()) return;
  auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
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
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  if (!native || !OnWayland()) return nullptr;
  auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
  if (!display) return nullptr;
  std::unique_ptr<SolidColourSurface> solid(new SolidColourSurface);
  solid->mDisplay = display;
  solid->mQueue = wl_display_create_queue(display);
  if (!solid->mQueue) return nullptr;
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  if (!wrapper) return nullptr;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), solid->mQueue);
  wl_registry* registry = wl_display_get_registry(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  Globals globals;
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  const bool answered = wl_display_roundtrip_queue(display, solid->mQueue) >= 0;
  // Bound once: globals announced later (an output plugged in) need not reach this listener.
  wl_registry_destroy(registry);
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

bool SolidColourSurface::eventFilter(QObject* /*watched*/, QEvent* event) {
  switch (event->type()) {
    case QEvent::Expose:
    case QEvent::Resize:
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
  wl_display_dispatch_queue_pending(mDisplay, mQueue);  // buffers the compositor let go
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  auto* surface = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", mWindow));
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

}  // namespace forms::qt
