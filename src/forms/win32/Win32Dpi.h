// Pixels per inch on Win32. The program declares itself per-monitor aware (v2, else v1) in its
// manifest: every coordinate it sees is a physical pixel, and each window follows the density of
// the monitor it is on. The functions that tell that density came with Windows 8.1 and 10; they
// are looked up at run time, and on older systems the one density of the whole desktop counts.
#pragma once

#include "Win32Common.h"

namespace forms::win32 {

// Sent before WM_DPICHANGED to a per-monitor v2 window, which may name its size at the new
// density (Windows 10 1703 and later).
constexpr UINT kGetDpiScaledSize = 0x02E4;

// The density of the desktop as a whole: the primary monitor's when the user logged on.
int SystemDpi();
// The density of one monitor.
int MonitorDpi(HMONITOR monitor);
// The density of the monitor a window is on.
int WindowDpi(HWND window);

// A system metric (icon sizes, frame widths) as it is at a density.
int SystemMetricForDpi(int index, int dpi);
// Grows a client rectangle by the frame a window of this style has at a density.
void AdjustFrameForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi);
// Per-monitor v1 windows (Windows 10 1607) ask for their caption and frame to follow the
// monitor; v2 windows have it anyway, older systems never. Called on WM_NCCREATE.
void EnableFrameScaling(HWND window);

}  // namespace forms::win32
