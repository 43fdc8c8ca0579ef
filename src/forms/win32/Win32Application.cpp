// The application object on Win32: the thread's message loop and the message box report.
#include "Win32Common.h"
#include "forms/Backend.h"
#include "forms/Forms.h"
#include "forms/Identity.h"

#include <commctrl.h>

#include <cstdlib>
#include <deque>
#include <memory>

namespace forms::win32 {

namespace {

constexpr wchar_t kIdleClass[] = L"FormsIdle";
constexpr UINT kCallsPending = WM_APP + 1;
constexpr UINT kMonitorsChanged = WM_APP + 2;

// Posted messages wait behind the input and paint already queued: a call posted to this
// message-only window runs once the loop has dealt with those.
class IdleWindow {
 public:
  bool Create() {
    if (mWindow) return true;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &IdleWindow::WindowProc;
    windowClass.hInstance = Instance();
    windowClass.lpszClassName = kIdleClass;
    if (!RegisterClassExW(&windowClass)) return false;
    mWindow = CreateWindowExW(0, kIdleClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Instance(),
                              nullptr);
    return mWindow != nullptr;
  }

  void Post(std::function<void()> call) {
    mCalls.push_back(std::move(call));
    if (mCalls.size() == 1) PostMessageW(mWindow, kCallsPending, 0, 0);
  }

  void PostMonitorsChanged() {
    if (mMonitorsPending) return;
    mMonitorsPending = PostMessageW(mWindow, kMonitorsChanged, 0, 0) != 0;
  }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND mWindow = nullptr;
  std::deque<std::function<void()>> mCalls;
  bool mMonitorsPending = false;
};

IdleWindow gIdle;

LRESULT CALLBACK IdleWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kCallsPending) {
    std::deque<std::function<void()>> calls;
    calls.swap(gIdle.mCalls);
    for (std::function<void()>& call : calls) call();
    return 0;
  }
  if (message == kMonitorsChanged) {
    gIdle.mMonitorsPending = false;
    Application->DoMonitorsChanged();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

BOOL CALLBACK AddMonitor(HMONITOR handle, HDC, LPRECT, LPARAM list) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(handle, &info)) return TRUE;
  char name[CCHDEVICENAME * 3] = {};
  WideCharToMultiByte(CP_UTF8, 0, info.szDevice, -1, name, sizeof(name), nullptr, nullptr);
  const RECT& r = info.rcMonitor;
  reinterpret_cast<std::vector<backend::Monitor>*>(list)->push_back(
      {name,
       {r.left, r.top, r.right - r.left, r.bottom - r.top},
       (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
  return TRUE;
}

class Win32ApplicationPeer final : public backend::ApplicationPeer {
 public:
  void Initialize() override {
    // Loads the common controls the manifest asks for, so buttons take the system's look.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    if (!RegisterFormClass() || !gIdle.Create()) {
      MessageBoxW(nullptr, L"Cannot register the window class.",
                  Widen(ProgramIdentity.Name).c_str(), MB_ICONERROR | MB_OK);
      std::exit(1);
    }
  }

  void RunLoop() override {
    mLooping = true;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    mLooping = false;
  }

  // Outside the message loop there is nothing to end: a quit message left in the queue would
  // end the next loop that reads it, a modal one or a message box's, at once.
  void Quit() override {
    if (mLooping) PostQuitMessage(0);
  }

  void CallWhenIdle(std::function<void()> call) override { gIdle.Post(std::move(call)); }

  void CloseMenus() override { EndMenu(); }

  // Owned by a form's window, the box stays above it, full screen or not, and takes the keyboard.
  void ShowErrorBox(backend::FormPeer* owner, const std::string& caption,
                    const std::string& text) override {
    MessageBoxW(owner ? WindowOf(*owner) : nullptr, Widen(text).c_str(), Widen(caption).c_str(),
                MB_ICONERROR | MB_OK | MB_SETFOREGROUND);
  }

  std::vector<backend::Monitor> Monitors() const override {
    std::vector<backend::Monitor> monitors;
    EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
  }

  std::optional<TPoint> PointerPosition() const override {
    POINT pointer{};
    if (!GetCursorPos(&pointer)) return std::nullopt;
    return TPoint{pointer.x, pointer.y};
  }

  int TextHeight(const TFontDef& font) const override {
    const FontHandle handle = CreateFormFont(font);
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(screen, handle.get());
    TEXTMETRICW metrics{};
    const bool measured = GetTextMetricsW(screen, &metrics) != 0;
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return measured ? static_cast<int>(metrics.tmHeight) : 0;
  }

  Rgb SystemColor(int index) const override {
    const COLORREF color = GetSysColor(index);
    return {GetRValue(color), GetGValue(color), GetBValue(color)};
  }

  void Shutdown() override {}

 private:
  bool mLooping = false;
};

}  // namespace

void MonitorsMayHaveChanged() { gIdle.PostMonitorsChanged(); }

}  // namespace forms::win32

namespace forms::backend {
std::unique_ptr<ApplicationPeer> CreateApplicationPeer(TApplication& /*application*/) {
  return std::make_unique<win32::Win32ApplicationPeer>();
}
}  // namespace forms::backend
