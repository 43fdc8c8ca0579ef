// Labels, the bevel and the push button on Win32, on their form's window. Labels are STATIC and
// the button a BUTTON child window; the bevel has no window of its own, the form paints it.
#include "Win32Common.h"
#include "Win32Keys.h"
#include "forms/Backend.h"
#include "forms/Controls.h"
#include "forms/Forms.h"
#include "forms/Text.h"

#include <commctrl.h>

namespace forms::win32 {

namespace {

// The button's keys go to its control first, which decides what Enter and Tab do; Space is the
// system's own.
LRESULT CALLBACK ButtonKeys(HWND button, UINT message, WPARAM wParam, LPARAM lParam,
                            UINT_PTR /*id*/, DWORD_PTR control) {
  switch (message) {
    case WM_KEYDOWN:
      if (reinterpret_cast<TControl*>(control)->DoKeyDown(VirtualKey(wParam), ShiftState(),
                                                          AutoRepeat(lParam)))
        return 0;
      break;
    case WM_CHAR:
      if (wParam == '\r' || wParam == '\t') return 0;
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(button, &ButtonKeys, 0);
      break;
    default:
      break;
  }
  return DefSubclassProc(button, message, wParam, lParam);
}

class Win32ControlPeer final : public backend::ControlPeer {
 public:
  // The window comes with the form's: on a form that has none yet, it is made later.
  explicit Win32ControlPeer(TControl& control) : mControl(control) {
    if (ExistingFormWindow(*control.Parent())) CreateWindowNow();
  }

  void CreateWindowNow() {
    if (mWindow) return;
    const HWND parent = ExistingFormWindow(*mControl.Parent());
    if (!parent) return;
    switch (mControl.Kind()) {
      case ControlKind::Label:
        mWindow = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP, 0,
                                  0, 0, 0, parent, nullptr, Instance(), nullptr);
        break;
      case ControlKind::Bevel:
        break;
      case ControlKind::Button:
        mWindow =
            CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                            0, 0, 0, 0, parent, nullptr, Instance(), nullptr);
        if (mWindow)
          SetWindowSubclass(mWindow, &ButtonKeys, 0, reinterpret_cast<DWORD_PTR>(&mControl));
        break;
    }
    if (mWindow) SetWindowLongPtrW(mWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&mControl));
    ApplyProperties();
  }

  ~Win32ControlPeer() override {
    if (mWindow) {
      SetWindowLongPtrW(mWindow, GWLP_USERDATA, 0);
      DestroyWindow(mWindow);
    } else {
      RepaintParent(mPainted);
    }
  }

  void ApplyProperties() override {
    const TBounds b = mControl.Bounds();
    const RECT area{b.Left, b.Top, b.Left + b.Width, b.Top + b.Height};
    if (mControl.Kind() != ControlKind::Bevel && !mWindow) return;  // applied once it is made
    if (mWindow) {
      FontHandle font = CreateFormFont(mControl.Font());
      SendMessageW(mWindow, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
      mFont = std::move(font);  // the control no longer uses the old one
      SetWindowTextW(mWindow, Widen(mControl.Caption()).c_str());  // "&" marks the access letter
      SetWindowPos(mWindow, nullptr, area.left, area.top, b.Width, b.Height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // A label draws onto the form's face and the bevel is the form's painting: both need the
    // face under them painted again, where they were and where they are now.
    if (mControl.Kind() != ControlKind::Button) {
      RepaintParent(mPainted);
      RepaintParent(area);
    }
    mPainted = area;
  }

  TSize TextExtent() const override {
    const FontHandle font = CreateFormFont(mControl.Font());
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(screen, font.get());
    const std::wstring text = Widen(ParseCaption(mControl.Caption()).Text);
    SIZE size{};
    GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return {static_cast<int>(size.cx), static_cast<int>(metrics.tmHeight)};
  }

  void SetFocus() override {
    if (mWindow) ::SetFocus(mWindow);
  }
  bool Focused() const override { return mWindow && GetFocus() == mWindow; }

 private:
  void RepaintParent(const RECT& area) const {
    const HWND parent = ExistingFormWindow(*mControl.Parent());
    if (!parent || IsRectEmpty(&area)) return;
    RedrawWindow(parent, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }

  TControl& mControl;
  HWND mWindow = nullptr;
  FontHandle mFont;
  RECT mPainted{};
};

}  // namespace

void CreateControlWindow(TControl& control) {
  static_cast<Win32ControlPeer&>(control.Peer()).CreateWindowNow();
}

}  // namespace forms::win32

namespace forms::backend {
std::unique_ptr<ControlPeer> CreateControlPeer(TControl& control) {
  return std::make_unique<win32::Win32ControlPeer>(control);
}
}  // namespace forms::backend
