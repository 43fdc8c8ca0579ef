// Win32 key messages as the form library sees them: virtual-key codes, modifier sets, characters.
#pragma once

#include "Win32Common.h"

namespace forms::win32 {

// The modifiers held while the key message being handled was generated.
TShiftState ShiftState();
// A key message's virtual-key code; a WM_CHAR's character. Both pass through as they are,
// since the library uses the Win32 codes themselves.
Word VirtualKey(WPARAM wParam);
char16_t KeyCharacter(WPARAM wParam);
// Whether a key or character message is the keyboard's auto-repeat of a held key.
bool AutoRepeat(LPARAM lParam);

}  // namespace forms::win32
