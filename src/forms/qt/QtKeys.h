// Qt key events as the form library sees them: virtual-key codes, modifier sets, characters.
#pragma once

#include <QKeyEvent>

#include "forms/Types.h"

namespace forms::qt {

Word VirtualKey(const QKeyEvent& event);  // 0 for a key with no virtual-key code
TShiftState ShiftState(Qt::KeyboardModifiers modifiers);
char16_t KeyCharacter(const QKeyEvent& event);  // 0 when the key types no character

// Tells the keyboard's auto-repeat of a held key from a new press, for one widget that takes
// keys, which hands it every key press and release it gets. X11 repeats a held key as a release
// and a press with one time stamp. Qt marks them only if the press is already queued when it
// handles the release; the time stamp tells always.
class AutoRepeatReader {
 public:
  bool IsRepeat(const QKeyEvent& press) const;
  void Released(const QKeyEvent& release);

 private:
  int mKey = 0;
  quint64 mTimestamp = 0;
};

}  // namespace forms::qt
