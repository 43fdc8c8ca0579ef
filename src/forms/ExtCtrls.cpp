#include "ExtCtrls.h"

#include "Backend.h"
#include "Exception.h"
#include "Forms.h"

namespace forms {

namespace {
bool gAllocationFails = false;
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), mPeer(backend::CreateTimerPeer(*this)) {}

TTimer::~TTimer() { mPeer->Stop(); }

void TTimer::SetEnabled(bool enabled) {
  if (enabled == mEnabled) return;
  mEnabled = enabled;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned interval) {
  if (interval == mInterval) return;
  mInterval = interval;
  UpdateTimer();
}

// The flag is set before the system is asked: when it has no timer to give, the timer stays
// "enabled" with nothing behind it, and later enablings change nothing.
void TTimer::UpdateTimer() {
  mPeer->Stop();
  if (mInterval == 0 || !mEnabled || !OnTimer) return;
  if (gAllocationFails || !mPeer->Start(mInterval))
    throw EOutOfResources("Not enough timers available");
}

void TTimer::DoTimer() {
  Application->Dispatch(this, [this] {
    if (OnTimer) OnTimer(this);
  });
}

void TTimer::SetAllocationFailsForTesting(bool fails) { gAllocationFails = fails; }

}  // namespace forms
