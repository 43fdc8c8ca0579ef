// A form on Win32: a top-level window whose messages feed the neutral TForm.
#include "Win32Common.h"
#include "Win32Dpi.h"
#include "Win32Keys.h"
#include "Win32Menus.h"
#include "forms/Backend.h"
#include "forms/Controls.h"
#include "forms/Forms.h"

#include <windowsx.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace forms::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"FormsForm";
// The application's icon: the program's first icon group, the one Explorer shows for the file.
const std::string& ApplicationIcon() {
  static const std::string name = [] {
    std::string first;
    EnumResourceNamesW(
        Instance(), RT_GROUP_ICON,
        [](HMODULE, LPCWSTR, LPWSTR found, LONG_PTR result) -> BOOL {
          std::string& group = *reinterpret_cast<std::string*>(result);
          if (IS_INTRESOURCE(found)) {
            group = "#" + std::to_string(reinterpret_cast<ULONG_PTR>(found));
          } else {
            for (const wchar_t* c = found; *c; ++c) group += static_cast<char>(*c);  // ASCII
          }
          return FALSE;  // the first is the one
        },
        reinterpret_cast<LONG_PTR>(&first));
    return first;
  }();
  return name;
}

// The style bits the form's properties decide; the rest (visible, disabled, ...) stay as they are.
constexpr DWORD kStyleMask =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

DWORD StyleFor(const TForm& form) {
  if (form.BorderStyle == bsNone) return WS_POPUP;
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME;
  // Minimise and maximise boxes only beside a system menu.
  if (form.BorderIcons & biSystemMenu) {
    style |= WS_SYSMENU;
    if (form.BorderIcons & biMinimize) style |= WS_MINIMIZEBOX;
    if (form.BorderIcons & biMaximize) style |= WS_MAXIMIZEBOX;
  }
  return style;
}

TControl* ControlOf(HWND window) {
  return reinterpret_cast<TControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

class Win32FormPeer final : public backend::FormPeer {
 public:
  // The window is made when it is first needed, as a rule when the form is first shown: a form
  // that is created at start and shown later costs no window until then.
  explicit Win32FormPeer(TForm& form) : mForm(form) { UpdateBrush(); }

  ~Win32FormPeer() override {
    if (!mWindow) return;
    // The form is going: whatever the window hears while it is destroyed stays with the system.
    SetWindowLongPtrW(mWindow, GWLP_USERDATA, 0);
    DestroyWindow(mWindow);
  }

  void ApplyProperties() override {
    if (!mWindow) return;  // applied when the window is made
    SetWindowTextW(mWindow, Widen(mForm.Caption()).c_str());
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(mWindow, GWL_STYLE));
    const DWORD newStyle = (style & ~kStyleMask) | StyleFor(mForm);
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(mWindow, GWL_EXSTYLE));
    if (newStyle != style) {
      SetWindowLongPtrW(mWindow, GWL_STYLE, static_cast<LONG_PTR>(newStyle));
      SetWindowPos(mWindow, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ApplyIcons();
    if (!IsWindowVisible(mWindow) && mForm.ClientWidth > 0 && mForm.ClientHeight > 0) {
      RECT frame{0, 0, mForm.ClientWidth, mForm.ClientHeight};
      AdjustFrameForDpi(frame, newStyle, exStyle, mDpi);
      SetWindowPos(mWindow, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }

  void ApplyColor() override {
    UpdateBrush();
    if (mWindow)
      RedrawWindow(mWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }

  void Realize(TBounds home) override {
    mHome = home;
    EnsureWindow();
  }

  // The density the window is laid out for: its monitor's, as the system last reported it. A
  // window not made yet comes up on its home monitor.
  int PixelsPerInch(TBounds home) const override {
    return mWindow ? mDpi : MonitorDpi(MonitorOf(home));
  }

  void Show() override {
    mCovering.reset();
    EnsureWindow();
    ApplyProperties();
    ShowWindow(mWindow, SW_SHOW);
    SetForegroundWindow(mWindow);
  }

  // The whole monitor, task bar included: sized, not maximised, since a maximised window stops
  // at the work area. Per-monitor aware, the program sees monitors in physical pixels: the window
  // covers every pixel whatever the monitor's scale.
  void ShowFullScreen(const backend::Monitor* monitor) override {
    EnsureWindow();
    ApplyProperties();
    RECT area{};
    if (monitor) {
      const TBounds& b = monitor->Bounds;
      area = {b.Left, b.Top, b.Right(), b.Bottom()};
    } else {
      MONITORINFO info{};
      info.cbSize = sizeof(info);
      GetMonitorInfoW(MonitorFromWindow(mWindow, MONITOR_DEFAULTTOPRIMARY), &info);
      area = info.rcMonitor;
    }
    // Recorded first: moving to a monitor of another density reports the change while it moves.
    mCovering = area;
    SetWindowPos(mWindow, nullptr, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(mWindow, SW_SHOW);
    SetForegroundWindow(mWindow);
  }

  void Hide() override {
    if (mWindow) ShowWindow(mWindow, SW_HIDE);
  }
  bool Visible() const override { return mWindow && IsWindowVisible(mWindow); }

  // Nothing to tell before the window is made: the form realizes it before it places it.
  TBounds FrameBounds() const override {
    RECT frame{};
    if (mWindow) GetWindowRect(mWindow, &frame);
    return {frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top};
  }

  void MoveFrameTo(TPoint topLeft) override {
    EnsureWindow();
    SetWindowPos(mWindow, nullptr, topLeft.X, topLeft.Y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  TPoint ClientOrigin() const override {
    POINT origin{0, 0};
    if (mWindow) ClientToScreen(mWindow, &origin);
    return {origin.x, origin.y};
  }

  TSize ClientSize() const override {
    RECT client{};
    if (mWindow) GetClientRect(mWindow, &client);
    return {client.right - client.left, client.bottom - client.top};
  }

  void BeginModal(backend::FormPeer* owner) override {
    mCovering.reset();
    EnsureWindow();
    // Owned by the main form, the dialog stays above it and shares its task bar button.
    const HWND ownerWindow = owner ? static_cast<Win32FormPeer&>(*owner).Window() : nullptr;
    SetWindowLongPtrW(mWindow, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(ownerWindow));
    mDisabled.clear();
    if (ownerWindow && IsWindowEnabled(ownerWindow)) mDisabled.push_back(ownerWindow);
    EnumThreadWindows(GetCurrentThreadId(), &Win32FormPeer::CollectEnabled,
                      reinterpret_cast<LPARAM>(this));
    for (HWND window : mDisabled) EnableWindow(window, FALSE);
    ShowWindow(mWindow, SW_SHOW);
    Activate();
  }

  void RunModalLoop(const std::function<bool()>& done) override {
    MSG message;
    while (!done()) {
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got <= 0) {
        // The application is ending: the loop below this one must see the quit request too.
        if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
        return;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  void WakeModal() override {
    if (mWindow) PostMessageW(mWindow, WM_NULL, 0, 0);
  }

  void EndModal() override {
    // Enabled first, so that hiding the dialog hands the activation back to its owner.
    for (HWND window : mDisabled)
      if (IsWindow(window)) EnableWindow(window, TRUE);
    mDisabled.clear();
    if (mWindow) ShowWindow(mWindow, SW_HIDE);
  }

  void Activate() override {
    if (!mWindow) return;
    SetForegroundWindow(mWindow);
    SetActiveWindow(mWindow);
  }

  int PopupMenu(TPopupMenu& menu, TPoint screenPos) override {
    EnsureWindow();
    return ExecPopupMenu(menu, {screenPos.X, screenPos.Y}, mWindow, mDpi);
  }

  void SetPointerHidden(bool hidden) override {
    SetCursor(hidden ? nullptr : LoadCursorW(nullptr, IDC_ARROW));
  }

  HWND Window() {
    EnsureWindow();
    return mWindow;
  }
  HWND ExistingWindow() const { return mWindow; }

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      EnableFrameScaling(window);
    }
    auto* peer = reinterpret_cast<Win32FormPeer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (!peer || !peer->mWindow) return DefWindowProcW(window, message, wParam, lParam);
    return peer->Handle(message, wParam, lParam);
  }

 private:
  static BOOL CALLBACK CollectEnabled(HWND window, LPARAM self) {
    auto* peer = reinterpret_cast<Win32FormPeer*>(self);
    if (window != peer->mWindow && IsWindowVisible(window) && IsWindowEnabled(window) &&
        std::find(peer->mDisabled.begin(), peer->mDisabled.end(), window) == peer->mDisabled.end())
      peer->mDisabled.push_back(window);
    return TRUE;
  }

  // The monitor that holds a rectangle; the primary one for none.
  static HMONITOR MonitorOf(TBounds area) {
    const RECT rect{area.Left, area.Top, area.Right(), area.Bottom()};
    return IsRectEmpty(&rect) ? MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY)
                              : MonitorFromRect(&rect, MONITOR_DEFAULTTOPRIMARY);
  }

  // The window is made on its home monitor, at the density the form was scaled for.
  void EnsureWindow() {
    if (mWindow) return;
    RegisterFormClass();
    const DWORD style = StyleFor(mForm);
    POINT at{CW_USEDEFAULT, CW_USEDEFAULT};
    const HMONITOR home = MonitorOf(mHome);
    if (home != MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY)) {
      MONITORINFO info{};
      info.cbSize = sizeof(info);
      if (GetMonitorInfoW(home, &info)) at = {info.rcWork.left, info.rcWork.top};
    }
    // The default size comes only with the default place; ApplyProperties sizes it anyway.
    const int size = at.x == CW_USEDEFAULT ? CW_USEDEFAULT : 0;
    mWindow = CreateWindowExW(0, kFormClass, L"", style, at.x, at.y, size, size, nullptr, nullptr,
                              Instance(), this);
    if (!mWindow) return;
    mDpi = WindowDpi(mWindow);
    ApplyProperties();
    for (TControl* control : mForm.Controls()) CreateControlWindow(*control);
  }

  void UpdateBrush() { mBackground.reset(CreateSolidBrush(ToColorRef(mForm.Color()))); }

  // The caption's and the task bar's icons, at the sizes the system uses at the window's density.
  void ApplyIcons() {
    const std::string name = mForm.Icon.empty() ? ApplicationIcon() : mForm.Icon;
    if (name == mIconName && mDpi == mIconDpi) return;
    mIconName = name;
    mIconDpi = mDpi;
    IconHandle bigIcon = LoadResourceIcon(name, SystemMetricForDpi(SM_CXICON, mDpi));
    IconHandle smallIcon = LoadResourceIcon(name, SystemMetricForDpi(SM_CXSMICON, mDpi));
    SendMessageW(mWindow, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon.get()));
    SendMessageW(mWindow, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon.get()));
    // The window no longer uses the old ones.
    mBigIcon = std::move(bigIcon);
    mSmallIcon = std::move(smallIcon);
  }

  // The window's size at a density the system is about to move it to: the size the form's
  // scaling rule gives there, frame included. A full-screen form keeps covering its monitor.
  bool SizeForDpi(int dpi, SIZE& size) const {
    RECT frame{};
    if (mCovering) {
      GetWindowRect(mWindow, &frame);
    } else {
      const TSize client = mForm.ClientSizeFor(dpi);
      if (client.Width <= 0 || client.Height <= 0) return false;
      frame = {0, 0, client.Width, client.Height};
      AdjustFrameForDpi(frame, static_cast<DWORD>(GetWindowLongPtrW(mWindow, GWL_STYLE)),
                        static_cast<DWORD>(GetWindowLongPtrW(mWindow, GWL_EXSTYLE)), dpi);
    }
    size = {frame.right - frame.left, frame.bottom - frame.top};
    return true;
  }

  // The window is on a monitor of another density: moved there, or its scale changed. The form
  // scales itself again; the window takes the place the system suggests, which the system sized
  // by SizeForDpi where it asks. A full-screen form keeps covering every pixel of its monitor.
  void DpiChanged(int dpi, const RECT& suggested) {
    mDpi = dpi;
    mForm.DoPixelsPerInchChanged(dpi);
    ApplyIcons();
    const RECT& area = mCovering ? *mCovering : suggested;
    SetWindowPos(mWindow, nullptr, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // A bevel has no window of its own: the form draws its lowered box.
  void PaintBevels(HDC dc) const {
    for (const TControl* control : mForm.Controls()) {
      if (control->Kind() != ControlKind::Bevel) continue;
      const TBounds b = control->Bounds();
      RECT box{b.Left, b.Top, b.Right(), b.Bottom()};
      DrawEdge(dc, &box, BDR_SUNKENOUTER, BF_RECT);
    }
  }

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(mWindow, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, mBackground.get());
        return 1;
      }
      case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(mWindow, &paint);
        if (paint.fErase) FillRect(dc, &paint.rcPaint, mBackground.get());
        PaintBevels(dc);
        EndPaint(mWindow, &paint);
        mForm.DoShown();
        return 0;
      }
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLORBTN: {
        // Labels draw their text in their own font colour straight onto the form's face.
        const auto dc = reinterpret_cast<HDC>(wParam);
        const auto* label = dynamic_cast<const TLabel*>(ControlOf(reinterpret_cast<HWND>(lParam)));
        if (label) {
          SetTextColor(dc, ToColorRef(label->Font().Color));
          SetBkMode(dc, TRANSPARENT);
          return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        }
        return reinterpret_cast<LRESULT>(mBackground.get());
      }
      case WM_MEASUREITEM:
      case WM_DRAWITEM:
        if (wParam == 0 && MenuImageMessage(message, lParam)) return TRUE;
        break;
      case WM_COMMAND:
        if (lParam != 0 && HIWORD(wParam) == BN_CLICKED) {
          if (auto* button = dynamic_cast<TBitBtn*>(ControlOf(reinterpret_cast<HWND>(lParam))))
            button->Click();
          return 0;
        }
        break;
      // Double clicks come as messages of their own (CS_DBLCLKS); the capture brings the
      // release outside the window too.
      case WM_LBUTTONDOWN:
        SetCapture(mWindow);
        mForm.DoMouseDown(TMouseButton::mbLeft, false);
        return 0;
      case WM_LBUTTONDBLCLK:
        mForm.DoMouseDown(TMouseButton::mbLeft, true);
        return 0;
      case WM_LBUTTONUP:
        mForm.DoMouseUp(TMouseButton::mbLeft, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (GetCapture() == mWindow) ReleaseCapture();
        return 0;
      case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != mWindow) mForm.DoMouseCaptureLost();
        return 0;
      case WM_MOUSEMOVE:
        mForm.DoMouseMove({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
      case WM_SETCURSOR:
        if (mForm.PointerHidden() && reinterpret_cast<HWND>(wParam) == mWindow &&
            LOWORD(lParam) == HTCLIENT) {
          SetCursor(nullptr);
          return TRUE;
        }
        break;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (mForm.DoKeyDown(VirtualKey(wParam), ShiftState(), AutoRepeat(lParam))) return 0;
        break;  // the system's own keys: Alt+F4
      case WM_CHAR:
        mForm.DoKeyPress(KeyCharacter(wParam), AutoRepeat(lParam));
        return 0;
      case WM_DISPLAYCHANGE:
        MonitorsMayHaveChanged();
        break;
      case WM_DPICHANGED:
        if (lParam == 0) break;
        DpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
      case kGetDpiScaledSize:
        if (lParam == 0) break;
        return SizeForDpi(static_cast<int>(wParam), *reinterpret_cast<SIZE*>(lParam)) ? TRUE
                                                                                      : FALSE;
      // Only the mouse's requests come in here. The keyboard's (the Menu key, Shift+F10) are the
      // form's to recognise among its keys, once per hold.
      case WM_CONTEXTMENU:
        if (lParam != -1) mForm.DoContextPopup({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, false);
        return 0;
      case WM_GETOBJECT:
        if (const std::optional<LRESULT> answer = AnswerGetObject(mForm, mWindow, wParam, lParam))
          return *answer;
        break;
      case WM_CLOSE:
        // The form decides: the main form ends the application, a modal one ends its loop.
        mForm.DoCloseRequest();
        return 0;
      case WM_ACTIVATE:
        // The control that had the focus gets it back when the form is activated again.
        if (LOWORD(wParam) == WA_INACTIVE) {
          const HWND focus = GetFocus();
          if (focus && IsChild(mWindow, focus)) mLastFocus = focus;
        } else if (mLastFocus && IsWindow(mLastFocus) && IsChild(mWindow, mLastFocus)) {
          SetFocus(mLastFocus);
          return 0;
        }
        break;
      default:
        break;
    }
    return DefWindowProcW(mWindow, message, wParam, lParam);
  }

  TForm& mForm;
  HWND mWindow = nullptr;
  int mDpi = USER_DEFAULT_SCREEN_DPI;
  std::optional<RECT> mCovering;  // the monitor area a full-screen window covers
  TBounds mHome;  // where the window comes up when it is made: on the monitor that holds it
  BrushHandle mBackground;
  std::string mIconName;
  int mIconDpi = 0;
  IconHandle mBigIcon;
  IconHandle mSmallIcon;
  HWND mLastFocus = nullptr;
  std::vector<HWND> mDisabled;
};

}  // namespace

bool RegisterFormClass() {
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    // CS_DBLCLKS: the second press of a double click comes as its own message.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &Win32FormPeer::WindowProc;
    windowClass.hInstance = Instance();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadResourceIcon(ApplicationIcon(), GetSystemMetrics(SM_CXICON)).release();
    windowClass.hIconSm =
        LoadResourceIcon(ApplicationIcon(), GetSystemMetrics(SM_CXSMICON)).release();
    windowClass.lpszClassName = kFormClass;
    return RegisterClassExW(&windowClass) != 0;
  }();
  return registered;
}

HWND WindowOf(backend::FormPeer& peer) { return static_cast<Win32FormPeer&>(peer).Window(); }

HWND ExistingFormWindow(const TForm& form) {
  return static_cast<Win32FormPeer&>(form.Peer()).ExistingWindow();
}

}  // namespace forms::win32

namespace forms::backend {
std::unique_ptr<FormPeer> CreateFormPeer(TForm& form) {
  return std::make_unique<win32::Win32FormPeer>(form);
}
}  // namespace forms::backend
