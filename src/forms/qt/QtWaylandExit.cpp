#include "QtWaylandExit.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <wayland-client.h>

#include "QtWaylandGlobals.h"

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define FORMS_CHECK_LEAKS_AT_EXIT 1
#endif

namespace forms::qt {

void EndWithoutDisconnecting(int caughtSignal) {
  // What the windows' destruction asked of the compositor goes out before the connection closes.
  if (wl_display* display = WaylandDisplay()) wl_display_flush(display);
  std::fflush(nullptr);
#ifdef FORMS_CHECK_LEAKS_AT_EXIT
  // The exit handlers that would look for leaks do not run: look now. Qt's objects are still
  // reachable, so only what the program lost counts.
  __lsan_do_leak_check();
#endif
  if (caughtSignal != 0) {
    std::signal(caughtSignal, SIG_DFL);
    std::raise(caughtSignal);
  }
  std::_Exit(0);
}

}  // namespace forms::qt
