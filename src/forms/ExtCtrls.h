// The timer.
#pragma once

#include <memory>

#include "Classes.h"

namespace forms {

namespace backend {
class TimerPeer;
}

// A repeating window-message timer. Setting a property to the value it holds changes nothing;
// enabling a disabled timer starts a fresh countdown of one interval.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  bool Enabled() const { return mEnabled; }
  void SetEnabled(bool enabled);
  void SetInterval(unsigned interval);
  TNotifyEvent OnTimer;

  void DoTimer();  // called by the backend when the interval has passed

  // The one seam through which a test makes the system run out of timers.
  static void SetAllocationFailsForTesting(bool fails);

 private:
  void UpdateTimer();
  bool mEnabled = true;
  unsigned mInterval = 1000;
  std::unique_ptr<backend::TimerPeer> mPeer;
};

}  // namespace forms
