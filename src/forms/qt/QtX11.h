// What the Qt backend asks of an X server that Qt itself does not ask.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QColor>
#include <QMargins>
#include <QRect>

#include <cstdint>
#include <functional>
#include <optional>

class QScreen;
class QWidget;

namespace forms::qt {

bool OnXcb();

// The X server fills a window with its background pixel wherever the client has not painted.
// A full-screen form on X11 paints nothing itself: its colour is its background, so it needs no
// image of the screen's size in the program, and a new colour costs the same on any screen.
void SetNativeBackground(QWidget* widget, QColor color);

// A monitor's rectangle in device pixels, as the X server has it. Qt places windows in logical
// pixels, which at a fractional scale factor need not map back onto the monitor exactly: without
// a window manager to size it, a full-screen window came out a device pixel short or long.
std::optional<QRect> DeviceGeometry(const QScreen* screen);
void SetDeviceGeometry(QWidget* widget, QRect device);

// The frame a window manager has put around a window, as it tells it in _NET_FRAME_EXTENTS.
std::optional<QMargins> FrameExtents(QWidget* widget);

// Moves the client window itself: Qt asks for static gravity, so a window manager takes the
// position as the client's, frame or not.
void SetClientPosition(QWidget* widget, QPoint at);

// Calls back, from the event loop, when a window manager has told a window's frame size.
class FrameExtentsWatcher final : public QAbstractNativeEventFilter {
 public:
  FrameExtentsWatcher(QWidget* widget, std::function<void()> changed);
  ~FrameExtentsWatcher() override;
  void Watch();
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  QWidget* mWidget;
  std::function<void()> mChanged;
  std::uint32_t mAtom = 0;  // _NET_FRAME_EXTENTS, once watched
};

}  // namespace forms::qt
