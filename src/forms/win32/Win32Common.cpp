#include "Win32Common.h"

#include "forms/Color.h"

namespace forms::win32 {

std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), length);
  return result;
}

COLORREF ToColorRef(TColor color) {
  const Rgb rgb = ColorToRgb(color);
  return RGB(rgb.Red, rgb.Green, rgb.Blue);
}

FontHandle CreateFormFont(const TFontDef& font) {
  // The height is passed as the definition states it: negative for the character height,
  // positive for the cell height, as CreateFontW reads it too.
  return FontHandle(CreateFontW(font.Height, 0, 0, 0, (font.Style & fsBold) ? FW_BOLD : FW_NORMAL,
                                FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                Widen(font.Name).c_str()));
}

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

IconHandle LoadResourceIcon(std::string_view name, int size) {
  return IconHandle(static_cast<HICON>(
      LoadImageW(Instance(), Widen(name).c_str(), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
}

}  // namespace forms::win32
