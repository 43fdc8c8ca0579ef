// How the program ends on Wayland.
#pragma once

namespace forms::qt {

// Ends the process once the forms are gone, leaving the connection to the compositor open for
// the system to close: the compositor lets go of everything a client had when its connection
// closes. Qt's own teardown of the connection is not safe to run: it stops its reading threads
// while one of them may still hold a read that the main loop prepared for it last, and the other
// then waits for that read for ever (Qt 6.4 and 6.8, on a loaded machine); and Qt 6.4 frees the
// connection before it destroys one of its event queues, which then locks a freed mutex.
// A caught signal ends it as that signal; otherwise the status is 0.
[[noreturn]] void EndWithoutDisconnecting(int caughtSignal);

}  // namespace forms::qt
