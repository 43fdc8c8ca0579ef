// Prints the text height GDI gives a font: `text_height NAME HEIGHT [bold]`. The end-to-end test
// works out the size the scaling rule gives a form at a density from it, in the Wine prefix and
// at the density the program runs in.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: text_height NAME HEIGHT [bold]\n";
    return 2;
  }
  const int length = MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, nullptr, 0);
  std::wstring name(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, name.data(), length);
  const bool bold = argc > 3 && std::strcmp(argv[3], "bold") == 0;
  const HFONT font =
      CreateFontW(std::atoi(argv[2]), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                  DEFAULT_PITCH | FF_DONTCARE, name.c_str());
  const HDC screen = GetDC(nullptr);
  const HGDIOBJ previous = SelectObject(screen, font);
  TEXTMETRICW metrics{};
  const bool measured = font && GetTextMetricsW(screen, &metrics);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  DeleteObject(font);
  if (!measured) {
    std::cerr << "cannot measure the font\n";
    return 1;
  }
  std::cout << metrics.tmHeight << "\n";
  return 0;
}
