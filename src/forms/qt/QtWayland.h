// What the Qt backend does on Wayland that Qt itself does not.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace forms::qt {

bool OnWayland();

// Asks the compositor to show the shown window full screen on the output it chooses; false
// where that cannot be asked.
bool RequestFullScreenWherePlaced(QWindow* window);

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
