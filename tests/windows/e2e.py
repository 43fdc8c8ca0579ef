"""The Windows program end to end: the real exe under Wine in a fresh prefix, on Xvfb with
openbox, driven with real X input (xdotool) and read back from the screen's pixels.

Every process it starts (Xvfb, openbox, the program, the prefix's wineserver) is ended when it
finishes, passes or fails; the screenshots stay in the artefacts folder."""

import argparse
import ctypes
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time

import xscreen

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
DISPLAYS = range(60, 70)
SCREEN = "1280x800x24"

BLUE = (0, 0, 255)
RED = (255, 0, 0)
YELLOW = (255, 255, 0)
GREEN = (0, 128, 0)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
MAROON = (128, 0, 0)
CYCLE = [RED, YELLOW, GREEN, BLACK, WHITE, BLUE]
NAMES = {BLUE: "blue", RED: "red", YELLOW: "yellow", GREEN: "green", BLACK: "black",
         WHITE: "white", MAROON: "maroon"}

# The About dialog as its definition lays it out at 96 pixels per inch.
ABOUT_CLIENT = (484, 311)
CLOSE_BUTTON = (172, 264, 142, 37)

# Motif hints as Wine sets them from the window style.
MWM_DECOR_RESIZEH, MWM_DECOR_TITLE, MWM_DECOR_MENU = 4, 8, 16
MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 32, 64


class Failure(Exception):
    pass


def die_with_parent():
    """Makes a child process end if this script is killed outright."""
    libc = ctypes.CDLL("libc.so.6", use_errno=True)
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def read_bitmap(path):
    """A 24-bit bottom-up BMP as rows of (r, g, b)."""
    with open(path, "rb") as source:
        data = source.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    if bits != 24:
        raise Failure(f"{path}: {bits}-bit, expected 24-bit")
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        row = data[offset + (abs(height) - 1 - y) * stride :][: width * 3]
        rows.append([(row[i + 2], row[i + 1], row[i]) for i in range(0, width * 3, 3)])
    return rows


def find_picture(image, picture, background):
    """Where the picture appears in the image, its background pixels ignored; None if nowhere."""
    opaque = [(x, y, c) for y, row in enumerate(picture) for x, c in enumerate(row) if c != background]
    if not opaque:
        return None
    x0, y0, first = opaque[0]
    height, width = len(picture), len(picture[0])
    for top in range(image.height - height + 1):
        for left in range(image.width - width + 1):
            if image.pixel(left + x0, top + y0) != first:
                continue
            if all(image.pixel(left + x, top + y) == c for x, y, c in opaque):
                return left, top
    return None


class Session:
    """Xvfb, openbox, a fresh Wine prefix and the program, all ended by stop()."""

    def __init__(self, options):
        self.options = options
        self.work = options.work
        self.prefix = os.path.join(self.work, "prefix")
        self.processes = []
        self.program = None
        self.display = None
        self.screen = None
        self.env = dict(os.environ)
        self.env.update(WINEPREFIX=self.prefix, WINEARCH="win64", WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")

    def spawn(self, command, log):
        process = subprocess.Popen(command, env=self.env, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, preexec_fn=die_with_parent)
        self.processes.append(process)
        return process

    def start_display(self):
        log = open(os.path.join(self.work, "xvfb.log"), "wb")
        for number in DISPLAYS:
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            server = self.spawn(["Xvfb", f":{number}", "-screen", "0", SCREEN, "-noreset",
                                 "-nolisten", "tcp"], log)
            socket = f"/tmp/.X11-unix/X{number}"
            deadline = time.monotonic() + 10
            while server.poll() is None and not os.path.exists(socket):
                if time.monotonic() > deadline:
                    raise Failure(f"Xvfb :{number} did not start within 10 s")
                time.sleep(0.05)
            if server.poll() is None:
                self.display = f":{number}"
                self.env["DISPLAY"] = self.display
                self.screen = xscreen.Screen(self.display)
                print(f"display {self.display}, {self.screen.width}x{self.screen.height}")
                return
        raise Failure("no free display between :60 and :69")

    def start_window_manager(self):
        self.spawn(["openbox", "--sm-disable"], open(os.path.join(self.work, "openbox.log"), "wb"))
        wait_for(lambda: "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]),
                 10, "openbox to manage the screen")

    def make_prefix(self):
        shutil.rmtree(self.prefix, ignore_errors=True)
        started = time.monotonic()
        subprocess.run([self.options.wine_run, "--prefix", self.prefix, "--make"], env=self.env,
                       check=True, timeout=200, stdin=subprocess.DEVNULL)
        print(f"fresh Wine prefix in {time.monotonic() - started:.1f} s")

    def start_program(self):
        self.program = self.spawn([WINE, self.options.exe],
                                  open(os.path.join(self.work, "prismova.log"), "wb"))

    def run(self, command, timeout=15):
        result = subprocess.run(command, env=self.env, capture_output=True, timeout=timeout,
                                stdin=subprocess.DEVNULL)
        return result.stdout.decode("utf-8", "replace")

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env=self.env, check=True, timeout=15)

    def stop(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
        if os.path.isdir(self.prefix):
            subprocess.run([WINESERVER, "-k"], env=self.env, capture_output=True, timeout=30)
        if self.screen:
            self.screen.close()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(timeout=5)


def wait_for(predicate, timeout, what, interval=0.02):
    """Polls until predicate() holds; returns the monotonic time it first held."""
    deadline = time.monotonic() + timeout
    while True:
        if predicate():
            return time.monotonic()
        if time.monotonic() > deadline:
            raise Failure(f"no {what} within {timeout} s")
        time.sleep(interval)


class Test:
    def __init__(self, session, options):
        self.s = session
        self.options = options
        self.artefacts = options.artefacts
        self.passed = 0

    def check(self, name, ok, detail=""):
        if not ok:
            raise Failure(name + (f": {detail}" if detail else ""))
        self.passed += 1
        print(f"ok   {name}")

    def screenshot(self, name):
        path = os.path.join(self.artefacts, name)
        self.s.screen.grab().save_png(path)
        print(f"     screenshot {path}")

    def screen_is(self, color):
        return self.s.screen.grab().uniform(color)

    def wait_screen(self, color, what, timeout=5):
        try:
            return wait_for(lambda: self.screen_is(color), timeout, what)
        except Failure:
            raise Failure(f"no {what} within {timeout} s; the screen shows "
                          f"{self.s.screen.grab().colors()}") from None

    def centre(self):
        return self.s.screen.pixel(self.s.screen.width // 2, self.s.screen.height // 2)

    def about_window(self):
        ids = self.s.run(["xdotool", "search", "--onlyvisible", "--name", "^About$"]).split()
        return ids[0] if ids else None

    def client_geometry(self, window):
        info = self.s.run(["xwininfo", "-id", window])
        value = lambda key: int(re.search(rf"{key}:\s+(-?\d+)", info).group(1))
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                value("Height"))

    def wait_dialog(self, behind, since, what, soonest=0.8):
        appeared = wait_for(lambda: self.centre() != behind, 5, what, interval=0.005)
        delay = appeared - since
        self.check(f"{what} after {delay:.2f} s, between {soonest} s and 3 s",
                   soonest <= delay <= 3.0)
        wait_for(self.about_window, 5, "About window on the X server")
        return self.about_window()

    def dialog_closed(self, color, what):
        self.wait_screen(color, f"whole screen {NAMES[color]} again once {what}")
        self.check(f"{what}: the dialog is gone and the screen is {NAMES[color]} again", True)

    def run(self):
        s = self.s
        s.start_program()
        started = time.monotonic()

        # The moment blue is first seen counts; then every pixel must become blue.
        shown = wait_for(lambda: self.centre() == BLUE, 90, "blue at the centre after start",
                         interval=0.005)
        print(f"     blue screen {shown - started:.1f} s after the start of wine64")
        self.wait_screen(BLUE, "whole screen blue", timeout=0.7)
        self.check("the whole screen is blue, every pixel", True)
        self.screenshot("windows-start.png")

        # The countdown starts as the test window is created, before Wine has shown it: measured
        # from the blue screen the dialog comes a little under a second later.
        window = self.wait_dialog(BLUE, shown, "the About dialog appears", soonest=0.6)
        time.sleep(0.3)  # let it finish painting before the screenshot
        self.screenshot("windows-about.png")
        left, top, width, height = self.client_geometry(window)
        scale = width / ABOUT_CLIENT[0]
        self.check(f"the dialog's client area is {ABOUT_CLIENT} at 96 ppi",
                   (width, height) == ABOUT_CLIENT, f"found {width}x{height}")
        self.check("the dialog is centred on the screen",
                   abs(left + width // 2 - s.screen.width // 2) <= 2
                   and abs(top + height // 2 - s.screen.height // 2) <= 20,
                   f"client at {left},{top} {width}x{height}")
        hints = s.run(["xprop", "-id", window, "_MOTIF_WM_HINTS"])
        numbers = [int(n, 16) for n in re.findall(r"0x[0-9a-f]+", hints)]
        decorations = numbers[2] if len(numbers) >= 3 else 0
        self.check("the dialog has a sizeable frame, caption and system menu, no min/max boxes",
                   decorations & (MWM_DECOR_RESIZEH | MWM_DECOR_TITLE | MWM_DECOR_MENU)
                   == (MWM_DECOR_RESIZEH | MWM_DECOR_TITLE | MWM_DECOR_MENU)
                   and not decorations & (MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE),
                   hints.strip())
        self.check("the dialog is owned by the test window (transient for it)",
                   "window id" in s.run(["xprop", "-id", window, "WM_TRANSIENT_FOR"]))
        client = s.screen.grab(left, top, width, height)
        for color, label in ((RED, "Program By.."), (BLUE, "Kelvador & Dravick Ltd."),
                             (MAROON, "How To Use.")):
            self.check(f'the label "{label}" is drawn in its own colour, {NAMES[color]}',
                       client.count(color) > 20, f"{client.count(color)} pixels of it")

        # Modal: the test window behind the dialog takes no click.
        s.xdotool("mousemove", "40", "40", "click", "1")
        time.sleep(0.5)
        self.check("a click beside the modal dialog changes nothing",
                   s.screen.pixel(40, 40) == BLUE and self.about_window() is not None,
                   f"pixel {s.screen.pixel(40, 40)}")

        bx, by, bw, bh = CLOSE_BUTTON
        s.xdotool("mousemove", str(left + round((bx + bw / 2) * scale)),
                  str(top + round((by + bh / 2) * scale)), "click", "1")
        self.dialog_closed(BLUE, "a click on Close")

        # Each click somewhere else: two clicks on one spot would make a double click.
        for step, color in enumerate(CYCLE):
            s.xdotool("mousemove", str(120 + 70 * step), "150")
            if step == 1:
                wait_for(lambda: xscreen.pointer_visible(s.screen), 2, "pointer after a move")
                self.check("moving the pointer shows it again", True)
            s.xdotool("click", "1")
            self.wait_screen(color, f"whole screen {NAMES[color]} after click {step + 1}")
            self.check(f"click {step + 1} makes the whole screen {NAMES[color]} {color}", True)
            if step == 0:
                wait_for(lambda: not xscreen.pointer_visible(s.screen), 2, "hidden pointer")
                self.check("a click hides the pointer over the test window", True)

        s.xdotool("mousemove", "700", "500", "click", "--repeat", "2", "--delay", "80", "1")
        self.wait_screen(RED, "red screen after a double click")
        time.sleep(0.6)
        self.check("a double click steps once: the screen stays red", self.screen_is(RED),
                   f"the screen shows {s.screen.grab().colors()}")

        s.xdotool("mousemove", "300", "200", "click", "3")
        wait_for(lambda: s.screen.pixel(310, 210) != RED, 5, "menu at the pointer")
        time.sleep(0.3)
        self.screenshot("windows-menu.png")
        menu = s.screen.grab(300, 200, 300, 200)
        places = {}
        for name in ("menu-about", "menu-next", "menu-exit"):
            picture = read_bitmap(os.path.join(self.options.resources, name + "-16.bmp"))
            places[name] = find_picture(menu, picture, (192, 192, 192))
            self.check(f"the menu shows {name}.bmp with its silver masked out",
                       places[name] is not None)
        self.check("the images stand in the order About, Next, Exit",
                   places["menu-about"][1] < places["menu-next"][1] < places["menu-exit"][1],
                   str(places))
        self.check("a separator line lies between About and Next",
                   places["menu-next"][1] - places["menu-about"][1]
                   > places["menu-exit"][1] - places["menu-next"][1] + 2, str(places))
        nx, ny = places["menu-next"]
        s.xdotool("mousemove", str(300 + nx + 40), str(200 + ny + 8))
        time.sleep(0.2)
        s.xdotool("click", "1")
        self.wait_screen(YELLOW, "yellow screen after choosing Next (F8) with the mouse")
        self.check('choosing "Next (F8)" with the mouse steps to yellow', True)

        s.xdotool("mousemove", "500", "300", "click", "3")
        wait_for(lambda: s.screen.pixel(510, 310) != YELLOW, 5, "menu at the pointer")
        s.xdotool("key", "n")
        self.wait_screen(GREEN, "green screen after the access letter N")
        self.check('the access letter N chooses "Next (F8)": green', True)

        s.xdotool("key", "F8")
        self.wait_screen(BLACK, "black screen after F8")
        self.check("F8 steps to black", True)

        for key in ("Return", "space"):
            s.xdotool("key", "F1")
            self.wait_dialog(BLACK, time.monotonic(), f"F1 brings the dialog back ({key} test)")
            time.sleep(0.3)
            s.xdotool("key", key)
            self.dialog_closed(BLACK, f"{key} on the focused Close button")

        for key in ("shift+F10", "Menu"):
            s.xdotool("key", key)
            wait_for(lambda: s.screen.pixel(10, 10) != BLACK, 5, f"menu after {key}")
            self.check(f"{key} opens the menu at the window's corner", True)
            s.xdotool("key", "Escape")
            self.wait_screen(BLACK, "black screen after Escape closed the menu")
            self.check("Escape closes the menu and leaves the program running",
                       s.program.poll() is None)

        s.xdotool("key", "Escape")
        try:
            status = s.program.wait(timeout=15)
        except subprocess.TimeoutExpired:
            raise Failure("the program still runs 15 s after Escape") from None
        self.check("Escape ends the program with status 0", status == 0, f"status {status}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--resources", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--artefacts", required=True)
    options = parser.parse_args()
    os.makedirs(options.work, exist_ok=True)
    os.makedirs(options.artefacts, exist_ok=True)

    def end(signum, _frame):
        raise SystemExit(128 + signum)

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, end)

    session = Session(options)
    test = Test(session, options)
    failed = 0
    try:
        session.start_display()
        session.start_window_manager()
        session.make_prefix()
        test.run()
    except (Failure, subprocess.SubprocessError, OSError) as error:
        failed = 1
        print(f"FAIL {error}")
        if session.screen:
            try:
                test.screenshot("windows-failure.png")
            except RuntimeError as screenshot_error:
                print(f"     no screenshot: {screenshot_error}")
    finally:
        session.stop()
    print(f"{test.passed} passed, {failed} failed")
    return failed


if __name__ == "__main__":
    sys.exit(main())
