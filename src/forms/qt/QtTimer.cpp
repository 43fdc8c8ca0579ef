// The timer on Qt: a QObject timer, which like a window-message timer fires on the GUI thread
// from whichever event loop is running, the modal ones included.
#include <QObject>
#include <QTimerEvent>

#include "forms/Backend.h"
#include "forms/ExtCtrls.h"

namespace forms::qt {

namespace {

class QtTimerPeer final : public QObject, public backend::TimerPeer {
 public:
  explicit QtTimerPeer(TTimer& timer) : mTimer(timer) {}

  bool Start(unsigned interval) override {
    // Precise: a window-message timer never fires early, and a coarse Qt timer may, by 5%.
    mId = startTimer(static_cast<int>(interval), Qt::PreciseTimer);
    return mId != 0;
  }

  void Stop() override {
    if (mId != 0) killTimer(mId);
    mId = 0;
  }

 protected:
  void timerEvent(QTimerEvent* event) override {
    if (event->timerId() == mId) mTimer.DoTimer();
  }

 private:
  TTimer& mTimer;
  int mId = 0;
};

}  // namespace

}  // namespace forms::qt

namespace forms::backend {
std::unique_ptr<TimerPeer> CreateTimerPeer(TTimer& timer) {
  return std::make_unique<qt::QtTimerPeer>(timer);
}
}  // namespace forms::backend
