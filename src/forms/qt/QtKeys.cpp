/*
 * Translates a Qt key event into the library's terms: a virtual-key code, a shift set and a typed
 * character, each worked out from the event alone. Only the auto-repeat reader keeps state, the
 * key and time stamp of the last release, so a release has to be recorded before the press that
 * follows it is judged.
 */
#include "QtKeys.h"

#include "QtX11.h"

namespace forms::qt {

Word VirtualKey(const QKeyEvent& event) {
  const int key = event.key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<Word>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    // Qt gives keypad digits the same key as the top row and tells them apart by the modifier
    // alone: 5 becomes 0x65 on the keypad, 0x35 elsewhere.
    if (event.modifiers() & Qt::KeypadModifier) return static_cast<Word>(0x60 + (key - Qt::Key_0));
    return static_cast<Word>('0' + (key - Qt::Key_0));
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<Word>(0x70 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace:
      return 0x08;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own; both give the Tab code, and the direction is left
    // to the shift state.
    case Qt::Key_Backtab:
      return 0x09;
    case Qt::Key_Clear:
      return 0x0C;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 0x0D;
    case Qt::Key_Shift:
      return 0x10;
    case Qt::Key_Control:
      return 0x11;
    case Qt::Key_Alt:
      return 0x12;
    case Qt::Key_Pause:
      return 0x13;
    case Qt::Key_CapsLock:
      return 0x14;
    case Qt::Key_Escape:
      return 0x1B;
    case Qt::Key_Space:
      return 0x20;
    case Qt::Key_PageUp:
      return 0x21;
    case Qt::Key_PageDown:
      return 0x22;
    case Qt::Key_End:
      return 0x23;
    case Qt::Key_Home:
      return 0x24;
    case Qt::Key_Left:
      return 0x25;
    case Qt::Key_Up:
      return 0x26;
    case Qt::Key_Right:
      return 0x27;
    case Qt::Key_Down:
      return 0x28;
    case Qt::Key_Print:
      return 0x2C;
    case Qt::Key_Insert:
      return 0x2D;
    case Qt::Key_Delete:
      return 0x2E;
    case Qt::Key_Help:
      return 0x2F;
    case Qt::Key_Meta:
      return 0x5B;
    case Qt::Key_Menu:
      return 0x5D;
    case Qt::Key_NumLock:
      return 0x90;
    case Qt::Key_ScrollLock:
      return 0x91;
    case Qt::Key_Asterisk:
      return 0x6A;
    case Qt::Key_Plus:
      return 0xBB;
    case Qt::Key_Comma:
      return 0xBC;
    case Qt::Key_Minus:
      return 0xBD;
    case Qt::Key_Period:
      return 0xBE;
    case Qt::Key_Slash:
      return 0xBF;
    default:
      return 0;
  }
}

TShiftState ShiftState(Qt::KeyboardModifiers modifiers) {
  TShiftState shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= ssShift;
  if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
  if (modifiers & Qt::AltModifier) shift |= ssAlt;
  return shift;
}

char16_t KeyCharacter(const QKeyEvent& event) {
  // Control keys type a character of their own even where the platform reports no text.
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Tab:
      return 9;
    default:
      break;
  }
  const QString text = event.text();
  if (text.isEmpty()) return 0;
  // Only the first UTF-16 unit of the text is handed on.
  const char16_t character = text.at(0).unicode();
  return character == 0x7F ? 0 : character;  // Delete types nothing
}

// Off X11 Qt's own mark decides alone. On X11 a press also counts as a repeat if it has the key
// and time stamp of the last release: released at 5000 and pressed at 5000 is a repeat, pressed at
// 5040 is new. A zero stamp is left out, as it would match events that carry no time.
bool AutoRepeatReader::IsRepeat(const QKeyEvent& press) const {
  return press.isAutoRepeat() || (OnXcb() && press.key() == mKey && press.timestamp() != 0 &&
                                  press.timestamp() == mTimestamp);
}

void AutoRepeatReader::Released(const QKeyEvent& release) {
  mKey = release.key();
  mTimestamp = release.timestamp();
}

}  // namespace forms::qt
