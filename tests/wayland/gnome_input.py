#!/usr/bin/env python3
"""Real input into a GNOME session through mutter's remote desktop interface.

Reads commands from standard input, one a line, and answers each with "ok" (or "error ...") on
standard output once mutter has taken it:
    key CODE          press and release an evdev key code (Enter 28, Esc 1, F1 59, F8 66, Space 57)
    move DX DY        move the pointer by that much
    button CODE       press and release an evdev button (left 272, right 273)
mutter ends the session when the process that made it leaves the bus, so this one stays until
its standard input closes.
"""
import sys

from gi.repository import Gio, GLib

BUS = "org.gnome.Mutter.RemoteDesktop"


def call(connection, path, interface, method, args=None, signature=None):
    return connection.call_sync(BUS, path, interface, method,
                                GLib.Variant(signature, args) if signature else None,
                                None, Gio.DBusCallFlags.NONE, 5000, None)


def main():
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    session = call(connection, "/org/gnome/Mutter/RemoteDesktop", BUS, "CreateSession").unpack()[0]
    session_iface = BUS + ".Session"
    call(connection, session, session_iface, "Start")

    def key(code, pressed):
        call(connection, session, session_iface, "NotifyKeyboardKeycode", (code, pressed), "(ub)")

    # The first event only plugs the virtual keyboard in: a Shift that reaches nobody.
    key(42, True)
    key(42, False)
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        try:
            if words[0] == "key":
                key(int(words[1]), True)
                key(int(words[1]), False)
            elif words[0] == "move":
                call(connection, session, session_iface, "NotifyPointerMotionRelative",
                     (float(words[1]), float(words[2])), "(dd)")
            elif words[0] == "button":
                for pressed in (True, False):
                    call(connection, session, session_iface, "NotifyPointerButton",
                         (int(words[1]), pressed), "(ib)")
            else:
                raise ValueError("unknown command " + words[0])
            print("ok", flush=True)
        except (GLib.Error, ValueError, IndexError) as error:
            print("error", error, flush=True)
    call(connection, session, session_iface, "Stop")


if __name__ == "__main__":
    main()
