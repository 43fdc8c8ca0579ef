// The application object on Win32: the thread's message loop and the message box report.
#include "Win32Common.h"
#include "forms/Backend.h"
#include "forms/Forms.h"

#include <commctrl.h>

#include <cstdlib>
#include <memory>

namespace forms::win32 {

namespace {

class Win32ApplicationPeer final : public backend::ApplicationPeer {
 public:
  void Initialize() override {
    // Loads the common controls the manifest asks for, so buttons take the system's look.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    if (!RegisterFormClass()) {
      MessageBoxW(nullptr, L"Cannot register the window class.", L"prismova", MB_ICONERROR | MB_OK);
      std::exit(1);
    }
  }

  void SetTitle(const std::string& /*title*/) override {
    // The main form is on the task bar with its own caption; the title is only the message
    // boxes' caption, which the report passes explicitly.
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

  void ShowErrorBox(const std::string& caption, const std::string& text) override {
    MessageBoxW(GetActiveWindow(), Widen(text).c_str(), Widen(caption).c_str(),
                MB_ICONERROR | MB_OK);
  }

  TBounds DesktopBounds() const override {
    return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  }

  int ScreenPixelsPerInch() const override {
    const HDC screen = GetDC(nullptr);
    const int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return pixelsPerInch > 0 ? pixelsPerInch : 96;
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

}  // namespace forms::win32

namespace forms::backend {
std::unique_ptr<ApplicationPeer> CreateApplicationPeer(TApplication& /*application*/) {
  return std::make_unique<win32::Win32ApplicationPeer>();
}
}  // namespace forms::backend
