#include "QtWaylandSolidColour.h"

#include <QEvent>
#include <QLibraryInfo>
#include <QVersionNumber>
#include <QWindow>
#include <QtMath>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include <wayland-client.h>

#include "QtWaylandFullScreen.h"
#include "QtWaylandGlobals.h"
#include "single-pixel-buffer-v1-client-protocol.h"
#include "viewporter-client-protocol.h"

namespace forms::qt {

namespace {
// The shared-memory buffer's side, and its margin that the viewport leaves out.
constexpr int kSide = 8;
constexpr int kMargin = 2;
}  // namespace

std::unique_ptr<SolidColourSurface> SolidColourSurface::Create() {
  const CompositorGlobals& compositor = Compositor();
  if (!compositor.viewporter) return nullptr;
  const bool qtScales =
      compositor.scalesFractionally && QLibraryInfo::version() >= QVersionNumber(6, 5);
  if (qtScales ? !compositor.singlePixelBuffers : !compositor.shm) return nullptr;
  return std::unique_ptr<SolidColourSurface>(new SolidColourSurface(qtScales));
}

SolidColourSurface::~SolidColourSurface() {
  if (mWindow) mWindow->removeEventFilter(this);
  for (wl_buffer* buffer : mBuffers) wl_buffer_destroy(buffer);
  if (mViewport) wp_viewport_destroy(mViewport);
}

void SolidColourSurface::Attach(QWindow* window, FullScreenRequest* request) {
  if (mWindow) mWindow->removeEventFilter(this);
  mWindow = window;
  mRequest = request;
  if (mWindow) mWindow->installEventFilter(this);
  if (mRequest) mRequest->WhenMayShowFirstFrame([this] { Present(); });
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
// Wayland is when Qt calls the window exposed. Every configure Qt acknowledges is answered with
// a commit, so that the compositor need not wait for one to apply it (sway waits).
void SolidColourSurface::Present() {
  if (!mWindow || !mWindow->isExposed()) return;
  if (mRequest && !mRequest->MayShowFirstFrame()) return;
  auto* surface = static_cast<wl_surface*>(WaylandResource("surface", mWindow));
  const QSize size = mWindow->size();
  if (!surface || size.isEmpty()) return;
  if (surface != mSurface) {
    if (mViewport) wp_viewport_destroy(mViewport);
    mViewport = mQtScales ? nullptr : wp_viewporter_get_viewport(Compositor().viewporter, surface);
    mSurface = surface;
    mShownColour = QColor();
  }
  const int scale = std::max(1, qCeil(mWindow->devicePixelRatio()));
  if (mColour != mShownColour || scale != mShownScale) {
    wl_buffer* buffer = NewBuffer(scale);
    if (!buffer) return;
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage(surface, 0, 0, size.width(), size.height());
  }
  if (mViewport) {
    // A few pixels, of which the compositor scales the middle ones: scaling a single pixel by a
    // thousand, sway's pixman renderer overshoots its edge and left the last rows of a
    // 1080-row output black; a margin of solid pixels all round holds any filter's overshoot.
    wp_viewport_set_source(mViewport, wl_fixed_from_int(kMargin), wl_fixed_from_int(kMargin),
                           wl_fixed_from_int(kSide - 2 * kMargin),
                           wl_fixed_from_int(kSide - 2 * kMargin));
    wp_viewport_set_destination(mViewport, size.width(), size.height());
  }
  wl_surface_commit(surface);
  if (wl_display* display = WaylandDisplay()) wl_display_flush(display);
  const bool first = mShownSize.isEmpty();
  mShownColour = mColour;
  mShownScale = scale;
  mShownSize = size;
  if (first && mRequest) mRequest->FirstFrameShown();
}

wl_buffer* SolidColourSurface::NewBuffer(int scale) {
  wl_buffer* buffer = nullptr;
  if (mQtScales) {
    const auto channel = [](int value) { return static_cast<std::uint32_t>(value) * 0x01010101u; };
    buffer = wp_single_pixel_buffer_manager_v1_create_u32_rgba_buffer(
        Compositor().singlePixelBuffers, channel(mColour.red()), channel(mColour.green()),
        channel(mColour.blue()), 0xffffffffu);
  } else {
    // At an integer scale the buffer's size must be a multiple of it.
    buffer = NewSharedMemoryBuffer(kSide * scale);
  }
  if (!buffer) return nullptr;
  static const wl_buffer_listener listener = {Released};
  wl_buffer_add_listener(buffer, &listener, this);
  mBuffers.push_back(buffer);
  return buffer;
}

wl_buffer* SolidColourSurface::NewSharedMemoryBuffer(int side) {
  const int stride = side * 4;
  const std::size_t bytes = static_cast<std::size_t>(stride) * side;
  const int fd = memfd_create("solid-colour", MFD_CLOEXEC);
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
  wl_shm_pool* pool = wl_shm_create_pool(Compositor().shm, fd, static_cast<std::int32_t>(bytes));
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, side, side, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

void SolidColourSurface::Released(void* data, wl_buffer* buffer) {
  auto& buffers = static_cast<SolidColourSurface*>(data)->mBuffers;
  buffers.erase(std::remove(buffers.begin(), buffers.end(), buffer), buffers.end());
  wl_buffer_destroy(buffer);
}

}  // namespace forms::qt
