// A race in Qt 6.4's Wayland plugin between hiding a window and the answer to its last frame.
#pragma once

class QWidget;

namespace forms::qt {

// Qt 6.4 handles the compositor's answer to a window's frame (its frame callback) in a thread of
// its own, and destroys the callback there without the lock that hiding the window takes, where
// the main thread destroys it too: a window hidden while the answer to its last frame is being
// handled has its callback destroyed twice, and libwayland aborts ("wl_proxy_unref: Assertion
// 'proxy->refcount > 0' failed"). Space on the About dialog's button draws the button pressed and
// closes the dialog a moment later, right as that answer comes: on a loaded machine the program
// aborted there (sway 1.7, 2 runs in 8). Qt 6.5 and later take the lock.
//
// Before a window hides: it draws nothing more, and returns once Qt has handled the answer to
// its last frame, taking no input meanwhile. Does nothing on later Qt.
void AwaitLastFrameAnswered(QWidget* window);

}  // namespace forms::qt
