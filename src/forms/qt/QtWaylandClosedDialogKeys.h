// Keys that a compositor still sends to a modal dialog's surface once the dialog has closed.
#pragma once

class QWindow;

namespace forms::qt {

// mutter (43, 48) may send a key pressed right after the one that closes a modal dialog to the
// dialog's surface after Qt has destroyed it (about 3 ms later, before it moves the keyboard),
// and kwin (5.27) does the same (a key 0.1 ms after the surface went, the keyboard moved 16 ms
// later). Qt drops a key for a surface it has destroyed. Called as the dialog closes, before its
// window hides: until the compositor moves the keyboard, keys sent to the closed dialog's
// surface go to its owner.
void SendClosedDialogKeysTo(QWindow* dialog, QWindow* owner);
// Before the first dialog takes the keyboard, so that what follows knows where it is.
void PlugInClosedDialogKeys();

}  // namespace forms::qt
