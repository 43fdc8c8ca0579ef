#include "QtWaylandSolidColour.h"

#include <QEvent>
#include <QLibraryInfo>
#include <QVersionNumber>
#include <QWindow>
#include <QtMath>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include <wayland-client.h>

#include "QtWaylandFullScreen.h"
#include "QtWaylandGlobals.h"
#include "viewporter-client-protocol.h"

namespace forms::qt {

namespace {
// The shared-memory buffer's side, and its margin that the viewport leaves out: a filter that
// overshoots the edge of what it scales (sway's pixman renderer, scaling by a thousand, left the
// last rows of a 1080-row output black) meets only the colour there.
constexpr int kSide = 8;
constexpr int kMargin = 2;

// All of the new buffer, in its own pixels: damage in the surface's would go through the viewport
// and cover the middle pixels only, and a compositor that keeps one texture for a surface's
// buffers of one size (mutter 48) then uploaded only those, leaving the old colour in the margin,
// which its filter blended into the middle: 44% of the output showed a gradient after a click.
void DamageWholeBuffer(wl_surface* surface) {
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) >=
      WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
    wl_surface_damage_buffer(surface, 0, 0, INT32_MAX, INT32_MAX);
  else
    wl_surface_damage(surface, 0, 0, INT32_MAX, INT32_MAX);
}
}  // namespace

std::unique_ptr<SolidColourSurface> SolidColourSurface::Create() {
  const CompositorGlobals& compositor = Compositor();
  const bool overQtsViewport =
      compositor.scalesFractionally && QLibraryInfo::version() >= QVersionNumber(6, 5);
  if (!compositor.viewporter || !compositor.shm ||
      (overQtsViewport && (!compositor.subcompositor || !WaylandCompositor())))
    return nullptr;
  return std::unique_ptr<SolidColourSurface>(new SolidColourSurface(overQtsViewport));
}

SolidColourSurface::~SolidColourSurface() {
  if (mWindow) mWindow->removeEventFilter(this);
  DropSurface();
  for (wl_buffer* buffer : mBuffers) wl_buffer_destroy(buffer);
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
      DropSurface();
      break;
    default:
      break;
  }
  return false;
}

void SolidColourSurface::TakeSurface(wl_surface* surface) {
  DropSurface();
  mSurface = surface;
  mColourSurface = surface;
  if (mOverQtsViewport) {
    // Above the window's surface, in the window's coordinates, its state its own, and the
    // pointer's input goes through it to the window.
    mColourSurface = wl_compositor_create_surface(WaylandCompositor());
    mSubsurface =
        wl_subcompositor_get_subsurface(Compositor().subcompositor, mColourSurface, surface);
    wl_subsurface_set_position(mSubsurface, 0, 0);
    wl_subsurface_set_desync(mSubsurface);
    wl_region* nothing = wl_compositor_create_region(WaylandCompositor());
    wl_surface_set_input_region(mColourSurface, nothing);
    wl_region_destroy(nothing);
  }
  mViewport = wp_viewporter_get_viewport(Compositor().viewporter, mColourSurface);
  mShownColour = QColor();
}

void SolidColourSurface::DropSurface() {
  if (mViewport) wp_viewport_destroy(mViewport);
  if (mSubsurface) wl_subsurface_destroy(mSubsurface);
  if (mColourSurface && mColourSurface != mSurface) wl_surface_destroy(mColourSurface);
  mViewport = nullptr;
  mSubsurface = nullptr;
  mColourSurface = nullptr;
  mSurface = nullptr;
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
  if (surface != mSurface) TakeSurface(surface);
  // On Qt's own surface the buffer's size must be a multiple of the scale Qt gives it.
  const int scale = mOverQtsViewport ? 1 : std::max(1, qCeil(mWindow->devicePixelRatio()));
  const bool newBuffer = mColour != mShownColour || scale != mShownScale;
  if (newBuffer) {
    wl_buffer* buffer = NewBuffer(kSide * scale);
    if (!buffer) return;
    wl_surface_attach(mColourSurface, buffer, 0, 0);
    DamageWholeBuffer(mColourSurface);
  }
  wp_viewport_set_source(mViewport, wl_fixed_from_int(kMargin), wl_fixed_from_int(kMargin),
                         wl_fixed_from_int(kSide - 2 * kMargin),
                         wl_fixed_from_int(kSide - 2 * kMargin));
  wp_viewport_set_destination(mViewport, size.width(), size.height());
  wl_surface_commit(mColourSurface);
  if (mSubsurface) {
    // The window's own surface shows the colour too, under ours, so that it is mapped, and it
    // takes the size Qt's viewport gives it.
    if (newBuffer) {
      if (wl_buffer* under = NewBuffer(kSide)) wl_surface_attach(surface, under, 0, 0);
      DamageWholeBuffer(surface);
    }
    wl_surface_commit(surface);
  }
  if (wl_display* display = WaylandDisplay()) wl_display_flush(display);
  const bool first = mShownSize.isEmpty();
  mShownColour = mColour;
  mShownScale = scale;
  mShownSize = size;
  if (first && mRequest) mRequest->FirstFrameShown();
}

wl_buffer* SolidColourSurface::NewBuffer(int side) {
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

}  // namespace forms::qt
