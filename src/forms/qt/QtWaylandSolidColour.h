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
struct wl_surface;
struct wp_viewport;

namespace forms::qt {

class FullScreenRequest;

// The program keeps no image of the window's size, and a new colour costs the same on any
// screen. The window paints nothing itself (WA_PaintOnScreen with no paint engine), so Qt never
// gives it a buffer of its own.
//
// Where Qt leaves the surface alone (Qt 6.4, or no fractional scaling offered), the colour is a
// few pixels of shared memory and a viewport of ours scales them. Qt 6.5 and later put a viewport
// of their own on every surface where the compositor scales fractionally, and a surface takes
// one viewport only: there the colour is a single-pixel buffer (wp_single_pixel_buffer_v1), which
// Qt's viewport stretches to the window as it would stretch Qt's own buffer.
class SolidColourSurface final : public QObject {
 public:
  // None where the compositor offers neither way: Qt then paints the window.
  static std::unique_ptr<SolidColourSurface> Create();
  ~SolidColourSurface() override;

  // Shows the colour on the window from its first frame on, at whatever size it is given; the
  // first frame waits until the request allows it, if there is one.
  void Attach(QWindow* window, FullScreenRequest* request);
  void SetColour(QColor colour);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit SolidColourSurface(bool qtScales) : mQtScales(qtScales) {}
  void Present();
  wl_buffer* NewBuffer(int scale);
  wl_buffer* NewSharedMemoryBuffer(int side);
  static void Released(void* data, wl_buffer* buffer);

  const bool mQtScales;  // Qt's viewport on the surface, not ours
  QPointer<QWindow> mWindow;
  QPointer<FullScreenRequest> mRequest;
  wl_surface* mSurface = nullptr;  // Qt's, for as long as it keeps it
  wp_viewport* mViewport = nullptr;
  std::vector<wl_buffer*> mBuffers;  // the compositor still holds them
  QColor mColour = Qt::black;
  QColor mShownColour;
  int mShownScale = 0;
  QSize mShownSize;  // none until the first frame
};

}  // namespace forms::qt
