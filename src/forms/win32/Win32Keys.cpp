#include "Win32Keys.h"

namespace forms::win32 {

namespace {
bool Held(int key) { return GetKeyState(key) < 0; }
}  // namespace

TShiftState ShiftState() {
  TShiftState shift = 0;
  if (Held(VK_SHIFT)) shift |= ssShift;
  if (Held(VK_CONTROL)) shift |= ssCtrl;
  if (Held(VK_MENU)) shift |= ssAlt;
  return shift;
}

Word VirtualKey(WPARAM wParam) { return static_cast<Word>(wParam); }

char16_t KeyCharacter(WPARAM wParam) { return static_cast<char16_t>(wParam); }

// Bit 30 holds the key's state before the message: down already means the key repeats.
bool AutoRepeat(LPARAM lParam) { return (static_cast<unsigned long>(lParam) & (1ul << 30)) != 0; }

}  // namespace forms::win32
