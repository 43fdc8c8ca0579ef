#include "QtWaylandFrameCallbackRace.h"

#include <QEvent>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QTimer>
#include <QVersionNumber>
#include <QWidget>
#include <QWindow>

namespace forms::qt {

namespace {

// Qt delivers a requested update to a window that has a frame on its way only once it has
// handled the compositor's answer to it, after it let the callback go; without one, at once.
class UpdateDelivered final : public QObject {
 public:
  explicit UpdateDelivered(QEventLoop& loop) : mLoop(loop) {}

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() != QEvent::UpdateRequest) return false;
    mLoop.quit();
    return true;  // nothing to draw: the window is about to hide
  }

 private:
  QEventLoop& mLoop;
};

}  // namespace

void AwaitLastFrameAnswered(QWidget* window) {
  // A compositor that no longer draws the window answers no frame: Qt itself stops waiting for
  // an answer after 100 ms.
  constexpr int kGuardMs = 1000;
  QWindow* handle = window ? window->windowHandle() : nullptr;
  if (!handle || !handle->isExposed() || QLibraryInfo::version() >= QVersionNumber(6, 5)) return;
  window->setUpdatesEnabled(false);
  // Twice: the first update may come from an answer that Qt handled before the last frame, whose
  // own answer may still be on its way then; with nothing drawn since, the second cannot.
  for (int round = 0; round < 2; ++round) {
    QEventLoop loop;
    UpdateDelivered delivered(loop);
    handle->installEventFilter(&delivered);
    QTimer::singleShot(kGuardMs, &loop, &QEventLoop::quit);
    handle->requestUpdate();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    handle->removeEventFilter(&delivered);
  }
  window->setUpdatesEnabled(true);
}

}  // namespace forms::qt
