#include "QtWayland.h"

#include <QtGui/qpa/qplatformnativeinterface.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <wayland-client-core.h>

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
