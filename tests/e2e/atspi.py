#!/usr/bin/python3
"""The assistive-technology side of the accessibility test. Runs with the system's Python, which
has Debian's python3-pyatspi.

  atspi.py session COMMAND...  runs COMMAND in a private D-Bus session, then reaps whatever the
                               session leaves: the buses start helpers that outlive their parents
  atspi.py tree APP            prints what assistive technology sees of the application APP, one
                               object a line: depth, role, name, states (tab-separated); exits 1
                               while no application of that name is registered
"""
import ctypes
import os
import signal
import subprocess
import sys
import time

PR_SET_CHILD_SUBREAPER = 36


def children():
    """The processes whose parent this process is."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == os.getpid():
            found.append(int(entry))
    return found


def session(command):
    # Orphans of the session come to this process instead of init, which here reaps nobody.
    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        print("atspi.py: cannot become a subreaper", file=sys.stderr)
        return 1
    child = subprocess.Popen(["dbus-run-session", "--", *command])
    for number in (signal.SIGTERM, signal.SIGINT):
        signal.signal(number, lambda received, _: child.send_signal(received))
    status = child.wait()
    deadline = time.monotonic() + 5
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            break
        if pid:
            continue
        if time.monotonic() > deadline:
            for straggler in children():
                os.kill(straggler, signal.SIGKILL)
        time.sleep(0.05)
    return status if status >= 0 else 128 - status


def tree(app_name):
    import pyatspi  # only here: the session needs none of it
    from gi.repository import Atspi

    Atspi.set_timeout(5000, 10000)  # a stuck application fails the call, not the test's clock

    def walk(accessible, depth):
        states = sorted(state.value_nick for state in accessible.getState().getStates())
        name = accessible.name.replace("\t", " ").replace("\n", " ")
        print(f"{depth}\t{accessible.getRoleName()}\t{name}\t{','.join(states)}")
        for child in accessible:
            if child is not None:
                walk(child, depth + 1)

    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == app_name:
            walk(app, 0)
            return 0
    return 1


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "session":
        return session(sys.argv[2:])
    if len(sys.argv) == 3 and sys.argv[1] == "tree":
        return tree(sys.argv[2])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
