// A window's colour on Wayland, from a buffer that the compositor scales to the window.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <memory>
#include <vector>

class QWindow;
struct wl_buffer;
struct wl_subsurface;
struct wl_surface;
struct wp_viewport;

namespace forms::qt {

class FullScreenRequest;

// The program keeps no image of the window's size, and a new colour costs the same on any
// screen. The window paints nothing itself (WA_PaintOnScreen with no paint engine), so Qt never
// gives it a buffer of its own.
//
// The colour is a few pixels of shared memory, of which a viewport of ours shows the middle ones
// at the window's size: the compositor's filter then blends the colour only with itself, and
// every device pixel shows it exactly at any scale. Where Qt leaves the window's surface alone
// (Qt 6.4, or no fractional scaling offered) the viewport is on that surface. Qt 6.5 and later
// put a viewport of their own on every surface where the compositor scales fractionally, which
// sizes the surface but shows the whole buffer, whose edges a filter blends with nothing (sway
// 1.10's renderer then showed a single pixel as a gradient over the whole output at scale 1.25);
// a surface takes one viewport only. There the colour is a subsurface of ours over the window,
// which lets the pointer through to it.
class SolidColourSurface final : public QObject {
 public:
  // None where the compositor offers no way: Qt then paints the window.
  static std::unique_ptr<SolidColourSurface> Create();
  ~SolidColourSurface() override;

  // Shows the colour on the window from its first frame on, at whatever size it is given; the
  // first frame waits until the request allows it, if there is one.
  void Attach(QWindow* window, FullScreenRequest* request);
  void SetColour(QColor colour);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit SolidColourSurface(bool overQtsViewport) : mOverQtsViewport(overQtsViewport) {}
  void Present();
  void TakeSurface(wl_surface* surface);
  void DropSurface();
  wl_buffer* NewBuffer(int side);
  static void Released(void* data, wl_buffer* buffer);

  const bool mOverQtsViewport;  // Qt's viewport on the window's surface: the colour is ours
  QPointer<QWindow> mWindow;
  QPointer<FullScreenRequest> mRequest;
  wl_surface* mSurface = nullptr;        // Qt's, for as long as it keeps it
  wl_surface* mColourSurface = nullptr;  // Qt's, or ours over it
  wl_subsurface* mSubsurface = nullptr;  // ours, over Qt's viewport
  wp_viewport* mViewport = nullptr;      // on the colour's surface
  std::vector<wl_buffer*> mBuffers;      // the compositor still holds them
  QColor mColour = Qt::black;
  QColor mShownColour;
  int mShownScale = 0;
  QSize mShownSize;  // none until the first frame
};

}  // namespace forms::qt
