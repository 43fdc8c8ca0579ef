#!/usr/bin/env python3
"""What a GNOME session shows, asked of gnome-shell over D-Bus (its Eval answers in unsafe mode,
which the test session's extension turns on). Served to the whole session (state_server.py): a
Python with GObject bindings costs a tenth of a second of CPU to start. The commands:

    window TITLE [KEY]   the topmost window of that title: its monitor (also as output), frame,
                         fullscreen, focus, type, shell
    focused              the title of the window with the keyboard focus
    monitors             one line per monitor: index x y width height
    pointer              x y
    overview-hidden      fails while the shell starts up or shows its overview
    shot X Y W H FILE    a PNG of that area of the screen
"""
import json

from gi.repository import Gio, GLib

from state_server import Failed, serve

WINDOWS = """JSON.stringify(global.get_window_actors().map(a => {
  const w = a.meta_window; const r = w.get_frame_rect();
  return {title: w.get_title(), monitor: w.get_monitor(), frame: [r.x, r.y, r.width, r.height],
          fullscreen: w.is_fullscreen(), focus: w.has_focus(), type: w.get_window_type(),
          wayland: w.get_client_type() === 0};
}))"""
MONITORS = """JSON.stringify([...Array(global.display.get_n_monitors()).keys()].map(i => {
  const r = global.display.get_monitor_geometry(i); return [i, r.x, r.y, r.width, r.height]; }))"""


def shell_call(connection, name, path, interface, method, args):
    return connection.call_sync(name, path, interface, method, args, None,
                                Gio.DBusCallFlags.NONE, 10000, None).unpack()


def evaluate(connection, code):
    ok, result = shell_call(connection, "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell",
                            "Eval", GLib.Variant("(s)", (code,)))
    if not ok:
        raise Failed("gnome-shell refused Eval: " + result)
    return json.loads(result)


def answer(connection, command, args):
    """The request's answer as a list of lines; raises Failed."""
    if command in ("window", "focused"):
        windows = json.loads(evaluate(connection, WINDOWS))
        if command == "focused":
            return [next((w["title"] for w in windows if w["focus"]), "")]
        # The actors come in stacking order, the topmost last.
        window = next((w for w in reversed(windows) if w["title"] == args[0]), None)
        if window is None:
            raise Failed()
        values = {"monitor": window["monitor"], "output": window["monitor"], "frame": " ".join(map(str, window["frame"])),
                  "fullscreen": int(window["fullscreen"]), "focus": int(window["focus"]),
                  "type": window["type"], "shell": "xdg_shell" if window["wayland"] else "xwayland"}
        if len(args) > 1:
            return [str(values[args[1]])]
        return [f"{key}={value}" for key, value in values.items()]
    if command == "monitors":
        return [" ".join(map(str, monitor)) for monitor in json.loads(evaluate(connection, MONITORS))]
    if command == "pointer":
        return [evaluate(connection, "global.get_pointer().slice(0, 2).join(' ')")]
    if command == "overview-hidden":
        if not evaluate(connection, "!Main.layoutManager._startingUp && !Main.overview.visible"
                                    " && !Main.overview.animationInProgress"):
            raise Failed()
        return []
    if command == "shot":
        x, y, w, h = map(int, args[:4])
        ok, _ = shell_call(connection, "org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                           "org.gnome.Shell.Screenshot", "ScreenshotArea",
                           GLib.Variant("(iiiibs)", (x, y, w, h, False, args[4])))
        if not ok:
            raise Failed()
        return []
    raise Failed("unknown command " + command)


def main():
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    serve(lambda command, args: answer(connection, command, args), errors=(GLib.Error,))


if __name__ == "__main__":
    main()
