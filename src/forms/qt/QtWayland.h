// What the Qt backend does on Wayland that Qt itself does not.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <memory>
#include <vector>

class QWidget;
class QWindow;
struct wl_buffer;
struct wl_display;
struct wl_event_queue;
struct wl_shm;
struct wl_surface;
struct wp_viewport;
struct wp_viewporter;

namespace forms::qt {

bool OnWayland();

// Asks the compositor to show the shown window full screen on the output it chooses; false
// where that cannot be asked.
bool RequestFullScreenWherePlaced(QWindow* window);

// Keeps Qt's Wayland plugin from loading the GL driver stack (Mesa's LLVM alone is 44 MB) for a
// program that draws with the raster engine alone, where the compositor allows: before the first
// window shows.
void PreferRasterOnly();

// Before the display connection closes (the QApplication goes): lets Qt's reading thread take
// the read the main loop prepared for it last, so that Qt can stop its threads.
void FinishReadsBeforeDisconnect();

// A window's colour on Wayland, shown from a buffer of a few pixels that the compositor scales
// to the window (wp_viewporter): the program keeps no image of the window's size, and a new
// colour costs the same on any screen. The window paints nothing itself (WA_PaintOnScreen with
// no paint engine), so Qt never gives it a buffer of its own.
class SolidColourSurface final : public QObject {
 public:
  // None where the compositor cannot scale a buffer, or where Qt scales the window's surface
  // itself (Qt 6.5 and later, with fractional scaling): a surface takes one viewport only.
  static std::unique_ptr<SolidColourSurface> Create();
  ~SolidColourSurface() override;

  // Shows the colour on the window from its first frame on, at whatever size it is given.
  void Attach(QWindow* window);
  void SetColour(QColor colour);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  SolidColourSurface() = default;
  void Present();
  wl_buffer* NewBuffer(int side);
  static void Released(void* data, wl_buffer* buffer);

  wl_display* mDisplay = nullptr;
  wl_event_queue* mQueue = nullptr;  // ours, so that binding needs no turn of Qt's event loop
  wl_shm* mShm = nullptr;
  wp_viewporter* mViewporter = nullptr;
  bool mFractionalScale = false;
  QPointer<QWindow> mWindow;
  wl_surface* mSurface = nullptr;  // Qt's, for as long as it keeps it
  wp_viewport* mViewport = nullptr;
  std::vector<wl_buffer*> mBuffers;  // the compositor still holds them
  QColor mColour = Qt::black;
  QColor mShownColour;
  QSize mShownSize;
};

// While it lives, the owner's window takes no pointer input, and the keys that reach it go to
// the modal window. A compositor may leave the keyboard with a full-screen window when a dialog
// appears over it (sway does), and Qt's own modality would then drop every key.
class KeysToModal final : public QObject {
 public:
  KeysToModal(QWindow* owner, QWidget* modal);
  ~KeysToModal() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWindow> mOwner;
  QPointer<QWidget> mModal;
};

}  // namespace forms::qt
