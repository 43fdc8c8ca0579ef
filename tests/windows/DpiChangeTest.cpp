// The program's own forms when their monitor's density changes, under Wine on an X display. Wine
// gives every monitor one density and never reports a change, so this test sends the dialog what
// Windows sends a per-monitor v2 window dragged to a 192 ppi monitor: WM_GETDPISCALEDSIZE, then
// WM_DPICHANGED with the rectangle Windows suggests. It runs the program's start-up as it is: the
// About dialog comes from the test window's timer and is checked inside its modal loop.
//
// Every expected value is worked out here from the definition's design values (the dialog's
// 484x311 client, its 13 px text height at 96 ppi) and the font metrics GDI reports, by the form
// scaling rule: fonts scale by the density, every position and size by the new text height.
#include "About.h"
#include "Main.h"
#include "StartUp.h"
#include "forms/Forms.h"

#include <windows.h>

#include <iostream>
#include <string>

namespace {

constexpr int kDesignPpi = 96;
constexpr int kDesignTextHeight = 13;
constexpr SIZE kDesignClient = {484, 311};
constexpr RECT kDesignClose = {172, 264, 172 + 142, 264 + 37};
constexpr int kDesignFontHeight = -11;  // Tahoma, the form's and the labels' own
constexpr int kHighPpi = 192;

int passed = 0;
int failed = 0;

void Check(const std::string& name, bool ok, const std::string& detail = {}) {
  (ok ? passed : failed) += 1;
  std::cout << (ok ? "ok   " : "FAIL ") << name << (ok || detail.empty() ? "" : ": " + detail)
            << "\n";
}

std::string Text(SIZE s) { return std::to_string(s.cx) + "x" + std::to_string(s.cy); }
std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
         Text(SIZE{r.right - r.left, r.bottom - r.top});
}
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

template <class Function>
Function User32Function(const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// The text height GDI gives a Tahoma font of this character height.
int TahomaTextHeight(int height, bool bold) {
  const HFONT font = CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                                 DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
  const HDC screen = GetDC(nullptr);
  const HGDIOBJ previous = SelectObject(screen, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen, &metrics);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  DeleteObject(font);
  return static_cast<int>(metrics.tmHeight);
}

// The dialog as the scaling rule lays it out at a density.
struct Layout {
  int ppi = 0;
  int textHeight = 0;  // of the form's font scaled to ppi: every size scales by it / 13
  int formFontHeight = 0;
  int ownFontHeight = 0;  // a label with a font of its own
  SIZE client{};
  RECT close{};
  int Scale(int value) const { return MulDiv(value, textHeight, kDesignTextHeight); }
};

Layout LayoutAt(int ppi) {
  Layout layout;
  layout.ppi = ppi;
  layout.formFontHeight = MulDiv(kDesignFontHeight, ppi, kDesignPpi);
  layout.textHeight = TahomaTextHeight(layout.formFontHeight, false);
  layout.ownFontHeight = layout.Scale(kDesignFontHeight);
  layout.client = {layout.Scale(kDesignClient.cx), layout.Scale(kDesignClient.cy)};
  layout.close = {
      layout.Scale(kDesignClose.left), layout.Scale(kDesignClose.top),
      layout.Scale(kDesignClose.left) + layout.Scale(kDesignClose.right - kDesignClose.left),
      layout.Scale(kDesignClose.top) + layout.Scale(kDesignClose.bottom - kDesignClose.top)};
  return layout;
}

SIZE ClientSize(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return {client.right, client.bottom};
}

RECT WindowRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

// A child's rectangle in its parent's client coordinates.
RECT ChildRect(HWND child) {
  RECT rect = WindowRect(child);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

HWND ChildWithText(HWND parent, const std::wstring& text) {
  struct Search {
    std::wstring text;
    HWND found = nullptr;
  } search{text};
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        wchar_t buffer[256] = {};
        GetWindowTextW(child, buffer, 256);
        if (s->text != buffer) return TRUE;
        s->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

int FontHeightOf(HWND control) {
  const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  LOGFONTW logFont{};
  if (!font || !GetObjectW(font, sizeof(logFont), &logFont)) return 0;
  return static_cast<int>(logFont.lfHeight);
}

int IconWidth(HWND window, WPARAM which) {
  const auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, which, 0));
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return 0;
  BITMAP bitmap{};
  GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return static_cast<int>(bitmap.bmWidth);
}

// What the window answers WM_GETDPISCALEDSIZE with: its outer size at the density, or none.
bool AskScaledSize(HWND window, int ppi, SIZE& size) {
  size = {};
  return SendMessageW(window, 0x02E4 /* WM_GETDPISCALEDSIZE */, static_cast<WPARAM>(ppi),
                      reinterpret_cast<LPARAM>(&size)) != FALSE;
}

void SendDpiChanged(HWND window, int ppi, const RECT& suggested) {
  RECT copy = suggested;  // the window may not write to it, but Windows would not see that
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(ppi, ppi), reinterpret_cast<LPARAM>(&copy));
}

SIZE FrameFor(HWND window, SIZE client, int ppi) {
  using Function = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = User32Function<Function>("AdjustWindowRectExForDpi");
  RECT frame{0, 0, client.cx, client.cy};
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  if (adjust)
    adjust(&frame, style, FALSE, exStyle, static_cast<UINT>(ppi));
  else
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

// The density the system draws a window's frame at: that of the monitor it is really on.
int FrameDpi(HWND window) {
  using Function = UINT(WINAPI*)(HWND);
  static const auto forWindow = User32Function<Function>("GetDpiForWindow");
  return forWindow ? static_cast<int>(forWindow(window)) : kDesignPpi;
}

int IconSize(int metric, int ppi) {
  using Function = int(WINAPI*)(int, UINT);
  static const auto forDpi = User32Function<Function>("GetSystemMetricsForDpi");
  return forDpi ? forDpi(metric, static_cast<UINT>(ppi)) : 0;
}

// The dialog laid out for a density: its client, its labels' fonts, its button, its icons.
void CheckDialogAt(HWND dialog, const Layout& expected, const std::string& when) {
  const SIZE client = ClientSize(dialog);
  Check(when + ": the client area is " + Text(expected.client),
        client.cx == expected.client.cx && client.cy == expected.client.cy, Text(client));
  const HWND ownFont = ChildWithText(dialog, L"Program By...");
  const HWND formFont = ChildWithText(dialog, L"ESC / F9 = Exit program");
  const HWND close = ChildWithText(dialog, L"Close");
  Check(when + ": the labels and the button are there", ownFont && formFont && close);
  if (!ownFont || !formFont || !close) return;
  Check(when + ": a label with its own font has height " + std::to_string(expected.ownFontHeight),
        FontHeightOf(ownFont) == expected.ownFontHeight, std::to_string(FontHeightOf(ownFont)));
  Check(when + ": a label in the form's font has height " + std::to_string(expected.formFontHeight),
        FontHeightOf(formFont) == expected.formFontHeight, std::to_string(FontHeightOf(formFont)));
  const RECT button = ChildRect(close);
  Check(when + ": the Close button is at " + Text(expected.close), Same(button, expected.close),
        Text(button));
  RECT label = ChildRect(ownFont);
  Check(when + ": the labels lie inside the client area",
        label.right <= client.cx && ChildRect(formFont).right <= client.cx &&
            button.bottom <= client.cy,
        Text(label));
  const int bigSize = IconSize(SM_CXICON, expected.ppi);
  const int smallSize = IconSize(SM_CXSMICON, expected.ppi);
  Check(when + ": the window icons are " + std::to_string(bigSize) + " and " +
            std::to_string(smallSize) + " px",
        bigSize > 0 && IconWidth(dialog, ICON_BIG) == bigSize &&
            IconWidth(dialog, ICON_SMALL) == smallSize,
        std::to_string(IconWidth(dialog, ICON_BIG)) + " and " +
            std::to_string(IconWidth(dialog, ICON_SMALL)));
}

void RunChecks(HWND dialog, HWND main) {
  const Layout design = LayoutAt(kDesignPpi);
  const Layout high = LayoutAt(kHighPpi);
  Check("Tahoma at 96 ppi is 13 px high, as the dialog was designed",
        design.textHeight == kDesignTextHeight, std::to_string(design.textHeight));
  const double grown = static_cast<double>(high.client.cx) / kDesignClient.cx;
  Check("the scaling rule about doubles the dialog at 192 ppi", grown >= 1.9 && grown <= 2.2,
        std::to_string(grown));
  CheckDialogAt(dialog, design, "at 96 ppi");

  SIZE asked{};
  const SIZE frame = FrameFor(dialog, high.client, kHighPpi);
  Check("asked its size at 192 ppi, the dialog names the rule's client with a 192 ppi frame, " +
            Text(frame),
        AskScaledSize(dialog, kHighPpi, asked) && asked.cx == frame.cx && asked.cy == frame.cy,
        Text(asked));

  // Windows would suggest that size. A message sent by a test moves the window to no monitor,
  // so the system keeps drawing the frame at the density it has: the suggestion here holds that
  // frame around the client the rule gives, and both the rectangle and the client can be checked.
  const SIZE outer = FrameFor(dialog, high.client, FrameDpi(dialog));
  const RECT suggested{40, 30, 40 + outer.cx, 30 + outer.cy};
  SendDpiChanged(dialog, kHighPpi, suggested);
  Check("at 192 ppi the dialog takes the rectangle Windows suggests, " + Text(suggested),
        Same(WindowRect(dialog), suggested), Text(WindowRect(dialog)));
  CheckDialogAt(dialog, high, "at 192 ppi");

  // Back again: scaled from the design values, nothing of the detour remains.
  const SIZE back = FrameFor(dialog, kDesignClient, kDesignPpi);
  Check("asked its size at 96 ppi, the dialog names its design size again",
        AskScaledSize(dialog, kDesignPpi, asked) && asked.cx == back.cx && asked.cy == back.cy,
        Text(asked));
  const SIZE backOuter = FrameFor(dialog, kDesignClient, FrameDpi(dialog));
  const RECT backSuggested{100, 80, 100 + backOuter.cx, 80 + backOuter.cy};
  SendDpiChanged(dialog, kDesignPpi, backSuggested);
  Check("back at 96 ppi the dialog takes the rectangle Windows suggests, " + Text(backSuggested),
        Same(WindowRect(dialog), backSuggested), Text(WindowRect(dialog)));
  CheckDialogAt(dialog, design, "back at 96 ppi");

  // The test window covers its monitor, every physical pixel, whatever the density: a
  // suggestion scaled from its size would reach past the monitor.
  const RECT monitor = WindowRect(main);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTONEAREST), &info);
  Check("the test window covers its monitor, " + Text(info.rcMonitor),
        Same(monitor, info.rcMonitor), Text(monitor));
  const SIZE whole{monitor.right - monitor.left, monitor.bottom - monitor.top};
  Check("asked its size at 192 ppi, the test window names its monitor's",
        AskScaledSize(main, kHighPpi, asked) && asked.cx == whole.cx && asked.cy == whole.cy,
        Text(asked));
  SendDpiChanged(main, kHighPpi, {0, 0, 2 * whole.cx, 2 * whole.cy});
  Check("at 192 ppi the test window still covers exactly its monitor",
        Same(WindowRect(main), info.rcMonitor), Text(WindowRect(main)));
  SendDpiChanged(main, kDesignPpi, {0, 0, whole.cx / 2, whole.cy / 2});
  Check("back at 96 ppi the test window still covers exactly its monitor",
        Same(WindowRect(main), info.rcMonitor), Text(WindowRect(main)));
}

constexpr UINT_PTR kPollMilliseconds = 50;
constexpr ULONGLONG kPatience = 30000;
ULONGLONG gStarted = 0;

// Runs in the program's own message loops: the dialog, once on the screen, is checked in its
// modal loop; then the dialog and the program are closed as the user would close them.
void CALLBACK Poll(HWND, UINT, UINT_PTR timer, DWORD) {
  const HWND dialog = FindWindowW(L"FormsForm", L"About");
  const HWND main = FindWindowW(L"FormsForm", L"Kelvador Prismova");
  const bool shown = dialog && IsWindowVisible(dialog) && main && IsWindowVisible(main);
  if (!shown && GetTickCount64() - gStarted < kPatience) return;
  KillTimer(nullptr, timer);
  Check("the About dialog comes up over the test window", shown);
  if (shown) {
    RunChecks(dialog, main);
    PostMessageW(dialog, WM_CLOSE, 0, 0);
  }
  if (main) PostMessageW(main, WM_CLOSE, 0, 0);
  if (!main) forms::Application->Terminate();
}

}  // namespace

int main() {
  StartPrismova();
  gStarted = GetTickCount64();
  SetTimer(nullptr, 0, kPollMilliseconds, &Poll);
  forms::Application->Run();
  std::cout << passed << " passed, " << failed << " failed\n";
  return failed == 0 && passed > 0 ? 0 : 1;
}
