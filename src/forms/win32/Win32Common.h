// Conversions between the form library's values and the Win32 API's, shared by the Win32 peers.
#pragma once

// windows.h defines VK_*, WM_NEXTDLGCTL and DEFAULT_CHARSET as macros: the library's own
// constants of those names must be declared before it, or the macros rewrite them.
#include "forms/Types.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace forms {
class TControl;
class TForm;
namespace backend {
class FormPeer;
}
}  // namespace forms

namespace forms::win32 {

// UTF-8, the library's text, to UTF-16, the Win32 API's.
std::wstring Widen(std::string_view text);

COLORREF ToColorRef(TColor color);

// GDI objects and windows owned by a peer, freed with it.
struct GdiObjectDeleter {
  void operator()(void* object) const { DeleteObject(static_cast<HGDIOBJ>(object)); }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;
using BrushHandle = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiObjectDeleter>;
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter>;

struct IconDeleter {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// The height is in pixels, already scaled for the density of the form's monitor: the font, and
// what it measures on any device context, is the same whichever monitor the screen DC stands for.
FontHandle CreateFormFont(const TFontDef& font);

HINSTANCE Instance();

// An icon of the program's resources at one size; the system picks the closest image.
IconHandle LoadResourceIcon(std::string_view name, int size);

// Registers the forms' window class once; false when the system refuses it.
bool RegisterFormClass();
// The window of a form's peer, the parent of its controls; made if the form has none yet.
HWND WindowOf(backend::FormPeer& peer);
// The form's window if it has been made, else null.
HWND ExistingFormWindow(const TForm& form);
// Makes a control's window on its form's window, once the form has one.
void CreateControlWindow(TControl& control);
// A display changed: the forms hear of it once, when the messages of the change are handled.
void MonitorsMayHaveChanged();
// A form window's answer to WM_GETOBJECT, where it differs from the system's.
std::optional<LRESULT> AnswerGetObject(const TForm& form, HWND window, WPARAM wParam,
                                       LPARAM lParam);

}  // namespace forms::win32
