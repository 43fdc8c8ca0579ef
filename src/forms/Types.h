// Small value types shared by the whole form library.
#pragma once

#include <cstdint>
#include <string_view>

#include "Color.h"

namespace forms {

using Word = std::uint16_t;  // a virtual-key code

enum TBorderStyle { bsNone, bsSizeable };

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;

// A maximised form covers a whole monitor.
enum TWindowState { wsNormal, wsMaximized };

enum TPosition { poDefault, poDesktopCenter };

enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;

enum TFontStyle : unsigned { fsBold = 1 };
using TFontStyles = unsigned;

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrCancel = 2;

// The dialog-focus message: wParam nonzero moves to the previous control, zero to the next;
// lParam 0 means wParam is a direction, not a control.
inline constexpr unsigned WM_NEXTDLGCTL = 0x0028;

// Virtual-key codes the program and the library interpret.
inline constexpr Word VK_TAB = 0x09;
inline constexpr Word VK_RETURN = 0x0D;
inline constexpr Word VK_UP = 0x26;
inline constexpr Word VK_DOWN = 0x28;
inline constexpr Word VK_APPS = 0x5D;
inline constexpr Word VK_F1 = 0x70;
inline constexpr Word VK_F8 = 0x77;
inline constexpr Word VK_F9 = 0x78;
inline constexpr Word VK_F10 = 0x79;

enum class TMouseButton { mbLeft, mbRight };

struct TPoint {
  int X = 0;
  int Y = 0;
  friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int Width = 0;
  int Height = 0;
  friend constexpr bool operator==(const TSize&, const TSize&) = default;
};

struct TBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  constexpr int Right() const { return Left + Width; }
  constexpr int Bottom() const { return Top + Height; }
  constexpr bool Contains(TPoint p) const {
    return p.X >= Left && p.X < Right() && p.Y >= Top && p.Y < Bottom();
  }
  friend constexpr bool operator==(const TBounds&, const TBounds&) = default;
};

// A font as a definition states it: a negative height is the character height in pixels,
// a positive one the cell height including internal leading.
struct TFontDef {
  std::string_view Name = "Tahoma";
  int Height = -11;
  TColor Color = clWindowText;
  TFontStyles Style = 0;
  friend constexpr bool operator==(const TFontDef&, const TFontDef&) = default;
};

}  // namespace forms
