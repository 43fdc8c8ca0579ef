// Colour values: a direct colour holds red in the low byte, then green, then blue; a value whose
// top byte is 0xFF names a system colour that the platform resolves to the user's current setting.
#pragma once

#include <cstdint>

namespace forms {

using TColor = std::uint32_t;

inline constexpr TColor clSystemColor = 0xFF000000;

// System colours, numbered as the platform numbers its system colour indexes.
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnFace = clSystemColor | 15;

inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;

struct Rgb {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

constexpr bool IsSystemColor(TColor color) { return (color & 0xFF000000u) == clSystemColor; }
constexpr int SystemColorIndex(TColor color) { return static_cast<int>(color & 0xFFu); }

constexpr Rgb DirectRgb(TColor color) {
  return {static_cast<std::uint8_t>(color & 0xFF), static_cast<std::uint8_t>((color >> 8) & 0xFF),
          static_cast<std::uint8_t>((color >> 16) & 0xFF)};
}

// Resolves system colours through the backend; direct colours map straight to their bytes.
Rgb ColorToRgb(TColor color);

}  // namespace forms
