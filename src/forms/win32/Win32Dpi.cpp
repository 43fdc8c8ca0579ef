#include "Win32Dpi.h"

namespace forms::win32 {

namespace {

// A function of a system DLL, or null where this Windows has none: the program still starts on
// Windows 7, whose user32 lacks the per-monitor functions.
template <class Function>
Function Lookup(HMODULE module, const char* name) {
  if (!module) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

HMODULE User32() { return GetModuleHandleW(L"user32.dll"); }

// Loaded from the system folder only, never from beside the program; absent before Windows 8.1.
HMODULE Shcore() {
  static const HMODULE shcore =
      LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return shcore;
}

constexpr int kMdtEffectiveDpi = 0;  // MONITOR_DPI_TYPE: the density the user chose

}  // namespace

int SystemDpi() {
  using Function = UINT(WINAPI*)();
  static const auto getDpiForSystem = Lookup<Function>(User32(), "GetDpiForSystem");
  if (getDpiForSystem) {
    if (const UINT dpi = getDpiForSystem(); dpi > 0) return static_cast<int>(dpi);
  }
  const HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

int MonitorDpi(HMONITOR monitor) {
  using Function = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto getDpiForMonitor = Lookup<Function>(Shcore(), "GetDpiForMonitor");
  UINT dpiX = 0;
  UINT dpiY = 0;
  if (monitor && getDpiForMonitor &&
      SUCCEEDED(getDpiForMonitor(monitor, kMdtEffectiveDpi, &dpiX, &dpiY)) && dpiY > 0)
    return static_cast<int>(dpiY);
  return SystemDpi();
}

int WindowDpi(HWND window) {
  using Function = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = Lookup<Function>(User32(), "GetDpiForWindow");
  if (getDpiForWindow && window) {
    if (const UINT dpi = getDpiForWindow(window); dpi > 0) return static_cast<int>(dpi);
  }
  return MonitorDpi(window ? MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST) : nullptr);
}

int SystemMetricForDpi(int index, int dpi) {
  using Function = int(WINAPI*)(int, UINT);
  static const auto getSystemMetricsForDpi = Lookup<Function>(User32(), "GetSystemMetricsForDpi");
  if (getSystemMetricsForDpi && dpi > 0)
    return getSystemMetricsForDpi(index, static_cast<UINT>(dpi));
  // Before Windows 10 1607 the metrics are the system density's; scaled, they are what that
  // system would give at the monitor's.
  const int metric = GetSystemMetrics(index);
  return dpi > 0 ? ::MulDiv(metric, dpi, SystemDpi()) : metric;
}

void AdjustFrameForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi) {
  using Function = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjustWindowRectExForDpi =
      Lookup<Function>(User32(), "AdjustWindowRectExForDpi");
  if (adjustWindowRectExForDpi && dpi > 0 &&
      adjustWindowRectExForDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi)))
    return;
  // Older systems draw every frame at the system density.
  AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

void EnableFrameScaling(HWND window) {
  using Function = BOOL(WINAPI*)(HWND);
  static const auto enableNonClientDpiScaling =
      Lookup<Function>(User32(), "EnableNonClientDpiScaling");
  if (enableNonClientDpiScaling) enableNonClientDpiScaling(window);
}

}  // namespace forms::win32
