// A modal window over its owner on Wayland: for a form shown modally and for the error box.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;
struct gtk_surface1;
struct xdg_dialog_v1;

namespace forms::qt {

// Qt's own modality is not used on Wayland. sway (1.7, 1.10) leaves the keyboard with a
// full-screen window when its dialog appears over it, as it does for any client, and Qt's
// modality would then drop every key: the owner's keys go to the modal window instead.
//
// Made before the modal window shows, and let go once it has closed.
class WaylandModality final : public QObject {
 public:
  WaylandModality(QWindow* owner, QWidget* modal);
  ~WaylandModality() override;
  WaylandModality(const WaylandModality&) = delete;
  WaylandModality& operator=(const WaylandModality&) = delete;

  // Right after the modal window is shown, before its first frame: the compositor learns that it
  // is modal and where it belongs.
  void Shown();
  // As it closes, before its window hides (which must follow at once): keys that the compositor
  // still sends to it go to the owner, and Qt's last frame of it is done with.
  void Closing();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWindow* ModalWindow() const;

  QPointer<QWindow> mOwner;
  QPointer<QWidget> mModal;
  xdg_dialog_v1* mDialog = nullptr;
  gtk_surface1* mGtkSurface = nullptr;
};

}  // namespace forms::qt
