#!/usr/bin/env python3
"""wayland_log.py reads the same session from libwayland 1.21's log (Debian 12) and 1.23's
(Debian 13), and refuses a log it cannot read rather than answering from nothing."""
import os
import subprocess
import sys
import tempfile

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wayland_log.py")

# One session: an output named, a window made, titled, full screen on that output, a buffer
# attached and committed.
SESSION = """\
[1000.000]  -> wl_registry@2.bind(7, "wl_output", 4, new id [unknown]@7)
[1000.100]  -> zxdg_output_manager_v1@8.get_xdg_output(new id zxdg_output_v1@9, wl_output@7)
[1000.200] zxdg_output_v1@9.name("HEADLESS-2")
qt.qpa.wayland: a message of Qt's own between the protocol's lines
[1000.300]  -> wl_compositor@3.create_surface(new id wl_surface@12)
[1000.400]  -> xdg_wm_base@5.get_xdg_surface(new id xdg_surface@13, wl_surface@12)
[1000.500]  -> xdg_surface@13.get_toplevel(new id xdg_toplevel@14)
[1000.600]  -> xdg_toplevel@14.set_title("Kelvador Prismova")
[1000.700]  -> xdg_toplevel@14.set_fullscreen(wl_output@7)
[1000.800]  -> wl_shm_pool@20.create_buffer(new id wl_buffer@21, 0, 1920, 1080, 7680, 1)
[1000.900]  -> wl_surface@12.attach(wl_buffer@21, 0, 0)
[1001.000]  -> wl_surface@12.commit()
"""

# The keyboard given to that window, taken away as another closes, and given back.
KEYBOARD = SESSION + """\
[1001.500] wl_keyboard@30.enter(5, wl_surface@12, array[0])
[1002.000] wl_keyboard@30.leave(6, wl_surface@12)
[1003.000] wl_keyboard@30.leave(7, nil)
[1004.000] wl_keyboard@30.enter(8, wl_surface@12, array[0])
"""


def newer(log):
    """The same lines as libwayland 1.23 writes them: a queue before the message, '#' ids."""
    lines = []
    for line in log.splitlines():
        if line.startswith("["):
            stamp, rest = line.split("]", 1)
            line = f"{stamp}] {{Default Queue}} {rest.strip()}".replace("@", "#")
        lines.append(line)
    return "\n".join(lines) + "\n"


CASES = [
    # (what, log, command, expected output, or None for a failure that names the problem)
    ("1.21 full screen", SESSION, ["fullscreen"], "Kelvador Prismova HEADLESS-2\n"),
    ("1.23 full screen", newer(SESSION), ["fullscreen"], "Kelvador Prismova HEADLESS-2\n"),
    ("1.21 first buffer", SESSION, ["first-buffer", "Kelvador Prismova"], "1920 1080\n"),
    ("1.23 first buffer", newer(SESSION), ["first-buffer", "Kelvador Prismova"], "1920 1080\n"),
    ("1.23, another queue", newer(SESSION).replace("Default Queue", "Display Queue"),
     ["fullscreen"], "Kelvador Prismova HEADLESS-2\n"),
    ("1.23, an event discarded for a destroyed object",
     newer(SESSION) + "[1001.100] discarded [unknown]#34.[event 0](0 fd, 12 byte)\n",
     ["first-buffer", "Kelvador Prismova"], "1920 1080\n"),
    ("1.21 keyboard", KEYBOARD, ["keyboard"],
     "2 Kelvador Prismova\n2 -\n3 -\n4 Kelvador Prismova\n"),
    ("1.23 keyboard", newer(KEYBOARD), ["keyboard"],
     "2 Kelvador Prismova\n2 -\n3 -\n4 Kelvador Prismova\n"),
    ("1.21 bound", SESSION, ["bound", "wl_output"], ""),
    ("1.23 bound", newer(SESSION), ["bound", "wl_output"], ""),
    ("an unknown format", SESSION.replace("wl_surface@12.attach", "wl_surface:12.attach"),
     ["fullscreen"], None),
    ("no protocol lines", "qt.qpa.wayland: nothing else\n", ["fullscreen"], None),
]


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for what, log, command, expected in CASES:
            path = os.path.join(work, "log")
            with open(path, "w") as f:
                f.write(log)
            result = subprocess.run([sys.executable, TOOL, command[0], path, *command[1:]],
                                    capture_output=True, text=True, timeout=30)
            if expected is None:
                ok = result.returncode != 0 and "wayland_log.py:" in result.stderr
                detail = f"status {result.returncode}, said {result.stderr.strip()!r}"
            else:
                ok = result.returncode == 0 and result.stdout == expected
                detail = f"status {result.returncode}, printed {result.stdout!r}, expected {expected!r}"
            print(f"{'ok  ' if ok else 'FAIL'} {what}: {detail}")
            failures += not ok
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
