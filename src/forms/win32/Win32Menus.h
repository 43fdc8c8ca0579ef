#pragma once

#include "Win32Common.h"

namespace forms {
class TPopupMenu;
}

namespace forms::win32 {

// Shows the menu and waits for the choice: the chosen entry's index, or -1. Its images are those
// for the owner's density.
int ExecPopupMenu(TPopupMenu& menu, POINT screenPos, HWND owner, int dpi);

// Measures or draws an entry's image while a menu is on screen (WM_MEASUREITEM, WM_DRAWITEM
// sent to the menu's owner); false when the message is not about a menu image.
bool MenuImageMessage(UINT message, LPARAM lParam);

}  // namespace forms::win32
