/*
 * Holds the behaviour a form's window gets from Qt alone, and picks the X11 or Wayland
 * presentation where one applies. Full screen resolves the monitor to a Qt screen by name, then
 * places and shows the widget there.
 */
#include "QtPresentation.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "QtCommon.h"
#include "QtFormWidget.h"
#include "QtWaylandGlobals.h"
#include "QtX11.h"
#include "forms/Backend.h"

namespace forms::qt {

std::unique_ptr<Presentation> Presentation::ForPlatform(FormWidget& widget) {
  if (OnXcb()) return CreateX11Presentation(widget);
  if (OnWayland()) return CreateWaylandPresentation(widget);
  return std::make_unique<Presentation>(widget);
}

QScreen* ScreenOf(const backend::Monitor* monitor) {
  if (monitor)
    for (QScreen* screen : QGuiApplication::screens())
      if (screen->name() == ToQString(monitor->Name)) return screen;
  // Reached with no monitor given, and also when no screen has its name.
  return QGuiApplication::primaryScreen();
}

void Presentation::ShowFullScreen(const backend::Monitor* monitor) { ShowFullScreenOn(monitor); }

void Presentation::ShowFullScreenOn(const backend::Monitor* monitor) {
  // Called for its side effect: it creates the native window, without which windowHandle() may be
  // null below.
  mWidget.winId();
  if (QScreen* screen = ScreenOf(monitor)) {
    mWidget.windowHandle()->setScreen(screen);
    mWidget.setGeometry(screen->geometry());
  }
  mWidget.showFullScreen();
}

void Presentation::ApplyColor(QColor /*colour*/) { mWidget.update(); }

QRect Presentation::FrameGeometry() const { return mWidget.frameGeometry(); }

void Presentation::MoveFrameTo(QPoint topLeft) { mWidget.move(topLeft); }

void Presentation::BeginModal(FormWidget* /*owner*/) {
  // Qt applies a change of modality only when the window is next shown, so this has to come before
  // showing.
  mWidget.setWindowModality(Qt::ApplicationModal);
}

}  // namespace forms::qt
