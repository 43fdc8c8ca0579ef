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


# The test window on a compositor that grants full screen only once the window has shown a frame
# (sway): an ordinary configure, a first frame already as large as the output through a viewport,
# then the full-screen configure answered by the next commit.
FULL_SCREEN = """\
[1000.300]  -> wl_compositor@3.create_surface(new id wl_surface@12)
[1000.400]  -> xdg_wm_base@5.get_xdg_surface(new id xdg_surface@13, wl_surface@12)
[1000.500]  -> xdg_surface@13.get_toplevel(new id xdg_toplevel@14)
[1000.600]  -> xdg_toplevel@14.set_title("Kelvador Prismova")
[1000.700]  -> xdg_toplevel@14.set_fullscreen(nil)
[1000.800] xdg_toplevel@14.configure(0, 0, array[0])
[1000.900]  -> wp_viewporter@8.get_viewport(new id wp_viewport@22, wl_surface@12)
[1001.000]  -> wl_shm_pool@20.create_buffer(new id wl_buffer@21, 0, 8, 8, 32, 1)
[1001.100]  -> wl_surface@12.attach(wl_buffer@21, 0, 0)
[1001.200]  -> wp_viewport@22.set_destination(1280, 800)
[1001.300]  -> wl_surface@12.commit()
[1002.000] xdg_toplevel@14.configure(1280, 800, array[4])
[1002.100]  -> wp_viewport@22.set_destination(1280, 800)
[1002.200]  -> wl_surface@12.commit()
"""
# The same window shown first as an ordinary window of the size of the compositor's first
# configure (the one-frame detour that kwin 5.27 once made under load).
DETOUR = FULL_SCREEN.replace("configure(0, 0,", "configure(640, 480,").replace(
    "set_destination(1280, 800)\n[1001.300]", "set_destination(640, 480)\n[1001.300]")


# A subsurface over the window's surface, given a larger buffer than the window's own.
SUBSURFACE = SESSION + """\
[1002.000]  -> wl_compositor@3.create_surface(new id wl_surface@40)
[1002.100]  -> wl_subcompositor@6.get_subsurface(new id wl_subsurface@41, wl_surface@40, wl_surface@12)
[1002.200]  -> wl_shm_pool@20.create_buffer(new id wl_buffer@42, 0, 2560, 1440, 10240, 1)
[1002.300]  -> wl_surface@40.attach(wl_buffer@42, 0, 0)
[1002.400]  -> wl_surface@40.commit()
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
    # (what, log, command, expected output; "!" and what it says for a check that fails; None
    # for a log it cannot read)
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
    ("1.21 full-screen frames", FULL_SCREEN,
     ["full-screen-frames", "Kelvador Prismova", "1280", "800"],
     "first frame 1280 800 at 1 ms, before the configure of 1280 800 at 2 ms, answered at 2 ms\n"),
    ("1.23 full-screen frames", newer(FULL_SCREEN),
     ["full-screen-frames", "Kelvador Prismova", "1280", "800"],
     "first frame 1280 800 at 1 ms, before the configure of 1280 800 at 2 ms, answered at 2 ms\n"),
    ("a first frame of an ordinary window", DETOUR,
     ["full-screen-frames", "Kelvador Prismova", "1280", "800"],
     "!a frame of 640 480 at 1 ms does not cover the output's 1280 800\n"),
    ("a full-screen configure no frame answers", FULL_SCREEN.rsplit("[1002.100]", 1)[0],
     ["full-screen-frames", "Kelvador Prismova", "1280", "800"],
     "!the configure of 1280 800 was answered by no frame of that size: None\n"),
    ("1.21 largest buffer, a subsurface's", SUBSURFACE, ["largest-buffer", "Kelvador Prismova"],
     "2560 1440\n"),
    ("1.23 largest buffer, a subsurface's", newer(SUBSURFACE),
     ["largest-buffer", "Kelvador Prismova"], "2560 1440\n"),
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
            elif expected.startswith("!"):
                # A check that fails: status 1, saying why.
                ok = result.returncode == 1 and result.stdout == expected[1:]
                detail = f"status {result.returncode}, printed {result.stdout!r}, expected {expected[1:]!r}"
            else:
                ok = result.returncode == 0 and result.stdout == expected
                detail = f"status {result.returncode}, printed {result.stdout!r}, expected {expected!r}"
            print(f"{'ok  ' if ok else 'FAIL'} {what}: {detail}")
            failures += not ok
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
