// Qt key events as the form library sees them: virtual-key codes, modifier sets, characters.
#pragma once

#include <QKeyEvent>

#include "forms/Types.h"

namespace forms::qt {

Word VirtualKey(const QKeyEvent& event);  // 0 for a key with no virtual-key code
TShiftState ShiftState(Qt::KeyboardModifiers modifiers);
char16_t KeyCharacter(const QKeyEvent& event);  // 0 when the key types no character

}  // namespace forms::qt
