// Small value types shared by the whole form library.
#pragma once

#include <cstdint>
#include <string_view>

#include "Color.h"

namespace forms {

using Word = std::uint16_t;  // a virtual-key code

enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = unsigned;

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

enum TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};

enum TShiftFlag : unsigned {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64
};
using TShiftState = unsigned;

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

inline constexpr int DEFAULT_CHARSET = 1;

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;

// The dialog-focus message: wParam nonzero moves to the previous control, zero to the next;
// lParam 0 means wParam is a direction, not a control.
inline constexpr unsigned WM_NEXTDLGCTL = 0x0028;

// Virtual-key codes the library itself interprets.
inline constexpr Word VK_TAB = 0x09;
inline constexpr Word VK_RETURN = 0x0D;
inline constexpr Word VK_ESCAPE = 0x1B;
inline constexpr Word VK_SPACE = 0x20;
inline constexpr Word VK_UP = 0x26;
inline constexpr Word VK_DOWN = 0x28;
inline constexpr Word VK_APPS = 0x5D;
inline constexpr Word VK_F1 = 0x70;
inline constexpr Word VK_F8 = 0x77;
inline constexpr Word VK_F9 = 0x78;
inline constexpr Word VK_F10 = 0x79;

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
  friend constexpr bool operator==(const TBounds&, const TBounds&) = default;
};

// A font as a definition states it: a negative height is the character height in pixels,
// a positive one the cell height including internal leading.
struct TFontDef {
  std::string_view Name = "Tahoma";
  int Height = -11;
  TColor Color = clWindowText;
  TFontStyles Style = 0;
  int Charset = DEFAULT_CHARSET;
  friend constexpr bool operator==(const TFontDef&, const TFontDef&) = default;
};

}  // namespace forms
