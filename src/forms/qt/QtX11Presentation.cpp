// X11: the window manager frames and places windows and tells the frame's size only once it
// manages a window; the X server paints a full-screen form in its background colour.
#include <QScreen>
#include <QWindow>

#include <optional>

#include "QtCommon.h"
#include "QtFormWidget.h"
#include "QtPresentation.h"
#include "QtX11.h"
#include "forms/Forms.h"

namespace forms::qt {

namespace {

class X11Presentation final : public Presentation {
 public:
  explicit X11Presentation(FormWidget& widget)
      : Presentation(widget), mFrameWatcher(&widget, [this] { ReportFrameOnceKnown(); }) {}

  void WindowCreated() override {
    if (HasFrame()) mFrameWatcher.Watch();
  }

  // The frame is known by now: a window manager sets it before it maps the window.
  void Exposed(const std::function<void()>& shown) override {
    ReportFrameOnceKnown();
    shown();
  }

  // The server paints the window in its background colour (see SetNativeBackground), and the
  // window takes the monitor's rectangle in device pixels. That rectangle goes to the server
  // before the window is mapped, so that its first frame covers the monitor exactly, and again
  // after showFullScreen, which sets Qt's own logical geometry, a device pixel off at a
  // fractional scale factor, when no window manager sizes the window.
  void BeforeFullScreenWindow() override { mWidget.SetPaintedNatively(true); }

  void ShowFullScreen(const backend::Monitor* monitor) override {
    QScreen* screen = ScreenOf(monitor);
    const std::optional<QRect> device = DeviceGeometry(screen);
    if (screen) {
      mWidget.windowHandle()->setScreen(screen);
      mWidget.setGeometry(screen->geometry());
    }
    ApplyColor(ToQColor(mWidget.Form().Color()));
    if (device) SetDeviceGeometry(&mWidget, *device);
    mWidget.showFullScreen();
    if (device) SetDeviceGeometry(&mWidget, *device);
  }

  void ApplyColor(QColor colour) override {
    if (mWidget.PaintedNatively())
      SetNativeBackground(&mWidget, colour);
    else
      mWidget.update();
  }

  // The window manager's own word for the frame, not Qt's: Qt can read the frame while the
  // window manager is still putting it together, once seen as 1x1 around a 484x311 window, which
  // centred the dialog by its top-left corner. A window of fixed size has that size: Qt once
  // still held the 640x480 it had before it was fixed as openbox framed it.
  QRect FrameGeometry() const override {
    if (!HasFrame()) return mWidget.frameGeometry();
    QRect client = mWidget.geometry();
    if (mWidget.minimumSize() == mWidget.maximumSize()) client.setSize(mWidget.minimumSize());
    return client.marginsAdded(StatedFrameExtents().value_or(sKnownFrameMargins));
  }

  // A window manager that has told the frame takes the client's position (Qt asks for static
  // gravity), even before Qt itself has taken note of the frame.
  void MoveFrameTo(QPoint topLeft) override {
    const std::optional<QMargins> extents = StatedFrameExtents();
    if (extents && !extents->isNull())
      SetClientPosition(&mWidget, topLeft + QPoint(extents->left(), extents->top()));
    else
      mWidget.move(topLeft);
    mAwaitingFrame = HasFrame() && !mWidget.isVisible();
  }

  void EndModal() override { mAwaitingFrame = false; }

 private:
  bool HasFrame() const { return mWidget.Form().BorderStyle != bsNone; }

  // The frame that the window manager has put around the shown window, once it has.
  std::optional<QMargins> StatedFrameExtents() const {
    if (!HasFrame() || !mWidget.isVisible()) return std::nullopt;
    return FrameExtents(&mWidget);
  }

  // A window manager tells the frame's size only once it manages the window: a form placed
  // before that is placed again by the form, now that its real frame is known.
  void ReportFrameOnceKnown() {
    if (!mAwaitingFrame) return;
    const std::optional<QMargins> extents = FrameExtents(&mWidget);
    if (!extents || extents->isNull()) return;
    mAwaitingFrame = false;
    sKnownFrameMargins = *extents;
    mWidget.Form().DoFrameLearned();
  }

  static inline QMargins sKnownFrameMargins;
  bool mAwaitingFrame = false;
  FrameExtentsWatcher mFrameWatcher;
};

}  // namespace

std::unique_ptr<Presentation> CreateX11Presentation(FormWidget& widget) {
  return std::make_unique<X11Presentation>(widget);
}

}  // namespace forms::qt
