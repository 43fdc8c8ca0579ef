// How a form's window reaches the screen where the platforms Qt runs on differ: who places a
// window and draws its frame, how full screen is asked for, where a full-screen form's colour
// comes from, and how a modal window keeps its owner's input. The form's peer translates
// events and makes Qt's own calls; one presentation, chosen once for the platform, does the rest.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>

class QScreen;

namespace forms::backend {
struct Monitor;
}

namespace forms::qt {

class FormWidget;

class Presentation {
 public:
  // X11, Wayland, or Qt's own behaviour elsewhere (the offscreen platform of the tests).
  static std::unique_ptr<Presentation> ForPlatform(FormWidget& widget);
  explicit Presentation(FormWidget& widget) : mWidget(widget) {}
  virtual ~Presentation() = default;
  Presentation(const Presentation&) = delete;
  Presentation& operator=(const Presentation&) = delete;

  // Whether the library draws a framed window's title bar, the platform drawing none.
  virtual bool DrawsTitleBar() const { return false; }
  // The native window was made (again, after new flags).
  virtual void WindowCreated() {}
  // The window has appeared on the screen; shown is called once its first frame is on its way
  // there (a compositor's answer may hold it back).
  virtual void Exposed(const std::function<void()>& shown) { shown(); }

  // Before a full-screen form's native window is made: whether the platform shows its colour.
  virtual void BeforeFullScreenWindow() {}
  // Covers the monitor; with none, the one where the platform puts a new window.
  virtual void ShowFullScreen(const backend::Monitor* monitor);
  virtual void ApplyColor(QColor colour);
  // Until the platform has settled how the shown window is shown (a compositor may still be on
  // its way to full screen).
  virtual void AwaitSettled() {}

  virtual QRect FrameGeometry() const;
  virtual void MoveFrameTo(QPoint topLeft);

  // A modal window: before it shows (owned by owner's window, if any), right after it has
  // shown, and as it closes, before it hides.
  virtual void BeginModal(FormWidget* owner);
  virtual void ModalShown() {}
  virtual void EndModal() {}

 protected:
  // Qt's own way: the window's geometry first, since without a window manager the full-screen
  // state alone leaves a small window in the corner.
  void ShowFullScreenOn(const backend::Monitor* monitor);
  FormWidget& mWidget;
};

// The screen Qt knows by the monitor's name; the primary one for none.
QScreen* ScreenOf(const backend::Monitor* monitor);

std::unique_ptr<Presentation> CreateX11Presentation(FormWidget& widget);
std::unique_ptr<Presentation> CreateWaylandPresentation(FormWidget& widget);

}  // namespace forms::qt
