#include "QtWaylandModality.h"

#include <QtGui/qpa/qplatformnativeinterface.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <wayland-client.h>

#include "QtWaylandClosedDialogKeys.h"
#include "QtWaylandFrameCallbackRace.h"
#include "QtWaylandGlobals.h"
#include "gtk-shell-client-protocol.h"
#include "xdg-dialog-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace forms::qt {

namespace {

// weston 10 lets a full-screen window step aside for a dialog only on the output it has noted
// for the dialog as it maps, and with no output named that is its first: over a full-screen
// window on another output the dialog opens underneath, with the keyboard, and once it closes no
// window gets the keyboard back. A full-screen request names an output, so one withdrawn at once,
// before the first frame, notes the owner's; the dialog keeps the place the compositor gives it.
// Only a compositor without xdg-activation, which lets a client have no say on which window is
// active, needs that: the others raise a new dialog over its full-screen owner by themselves.
void KeepDialogOnOwnersOutput(QWindow* dialog, QWindow* owner) {
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  if (Compositor().activatesWindows || !native || !owner->screen() ||
      !(owner->windowStates() & Qt::WindowFullScreen))
    return;
  auto* toplevel = static_cast<xdg_toplevel*>(WaylandResource("xdg_toplevel", dialog));
  auto* output =
      static_cast<wl_output*>(native->nativeResourceForScreen("output", owner->screen()));
  if (!toplevel || !output) return;
  xdg_toplevel_set_fullscreen(toplevel, output);
  xdg_toplevel_unset_fullscreen(toplevel);
}

}  // namespace

WaylandModality::WaylandModality(QWindow* owner, QWidget* modal) : mOwner(owner), mModal(modal) {
  if (mOwner) mOwner->installEventFilter(this);
}

QWindow* WaylandModality::ModalWindow() const { return mModal ? mModal->windowHandle() : nullptr; }

// Through whichever protocol the compositor offers (xdg-dialog-v1, else GNOME's gtk_shell1), it
// places the dialog as it places modal dialogs: over its owner. Qt 6.8 says so itself only for a
// window that is modal to Qt when it is made, which a modal window here never is.
void WaylandModality::Shown() {
  QWindow* dialog = ModalWindow();
  wl_display* display = WaylandDisplay();
  // A window modal to Qt when it was made has told the compositor already (Qt 6.8), which
  // refuses a second dialog object for it and ends the program.
  if (!dialog || !mOwner || !display || dialog->modality() != Qt::NonModal) return;
  PlugInClosedDialogKeys();
  const CompositorGlobals& compositor = Compositor();
  if (compositor.dialogs) {
    if (auto* toplevel = static_cast<xdg_toplevel*>(WaylandResource("xdg_toplevel", dialog))) {
      mDialog = xdg_wm_dialog_v1_get_xdg_dialog(compositor.dialogs, toplevel);
      xdg_dialog_v1_set_modal(mDialog);
    }
  } else if (compositor.gtkShell) {
    if (auto* surface = static_cast<wl_surface*>(WaylandResource("surface", dialog))) {
      mGtkSurface = gtk_shell1_get_gtk_surface(compositor.gtkShell, surface);
      gtk_surface1_set_modal(mGtkSurface);
    }
  }
  KeepDialogOnOwnersOutput(dialog, mOwner);
  wl_display_flush(display);
}

// The first version of gtk_surface1 has no request to say the object goes; mutter forgets it
// with the surface, and the client's proxy goes here.
void WaylandModality::Closing() {
  if (QWindow* dialog = ModalWindow(); dialog && mOwner) SendClosedDialogKeysTo(dialog, mOwner);
  AwaitLastFrameAnswered(mModal);
}

WaylandModality::~WaylandModality() {
  if (mOwner) mOwner->removeEventFilter(this);
  if (mDialog) xdg_dialog_v1_destroy(mDialog);
  if (mGtkSurface) gtk_surface1_destroy(mGtkSurface);
}

// The owner takes no pointer input meanwhile, and the keys that reach it go to the modal window.
bool WaylandModality::eventFilter(QObject* /*watched*/, QEvent* event) {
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
