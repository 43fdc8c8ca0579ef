// The timer on Win32: a window-message timer on a hidden message-only window, which fires from
// whichever message loop is running, the modal ones included.
#include "Win32Common.h"
#include "forms/Backend.h"
#include "forms/ExtCtrls.h"

namespace forms::win32 {

namespace {

constexpr wchar_t kTimerClass[] = L"FormsTimer";
constexpr UINT_PTR kTimerId = 1;

class Win32TimerPeer final : public backend::TimerPeer {
 public:
  explicit Win32TimerPeer(TTimer& timer) : mTimer(timer) {}

  ~Win32TimerPeer() override {
    // The window goes with its peer, because its user data holds a raw pointer to that peer.
    if (mWindow) DestroyWindow(mWindow);
  }

  bool Start(unsigned interval) override {
    // The window is made at the first Start and kept for later ones. Passing this as the last
    // argument is what lets WindowProc find the peer.
    if (!mWindow && RegisterTimerClass())
      mWindow = CreateWindowExW(0, kTimerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                Instance(), this);
    if (!mWindow) return false;
    // SetTimer with an id the window already uses replaces that timer, so Start on a running timer
    // just sets the new interval.
    mRunning = SetTimer(mWindow, kTimerId, interval, nullptr) != 0;
    return mRunning;
  }

  void Stop() override {
    if (mRunning) KillTimer(mWindow, kTimerId);
    // KillTimer does not remove a WM_TIMER already posted, so WindowProc checks this flag before
    // it calls the timer.
    mRunning = false;
  }

 private:
  static bool RegisterTimerClass() {
    // The static runs the registration once per process and keeps its result, a failure included.
    static const bool registered = [] {
      WNDCLASSEXW windowClass{};
      windowClass.cbSize = sizeof(windowClass);
      windowClass.lpfnWndProc = &Win32TimerPeer::WindowProc;
      windowClass.hInstance = Instance();
      windowClass.lpszClassName = kTimerClass;
      return RegisterClassExW(&windowClass) != 0;
    }();
    return registered;
  }

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      // The message still goes on to DefWindowProcW, whose result lets the creation continue.
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    if (message == WM_TIMER && wParam == kTimerId) {
      auto* peer = reinterpret_cast<Win32TimerPeer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      if (peer && peer->mRunning) peer->mTimer.DoTimer();
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  TTimer& mTimer;
  HWND mWindow = nullptr;
  bool mRunning = false;
};

}  // namespace

}  // namespace forms::win32

namespace forms::backend {
std::unique_ptr<TimerPeer> CreateTimerPeer(TTimer& timer) {
  return std::make_unique<win32::Win32TimerPeer>(timer);
}
}  // namespace forms::backend
