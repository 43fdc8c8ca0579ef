"""An X session for the Windows program under Wine: Xvfb on a free display, openbox, a Wine
prefix at a chosen density, and the processes started in it, all ended by stop(). Also the
picture helpers the end-to-end tests share."""

import argparse
import ctypes
import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import time

import xscreen

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
SCREEN = "1280x800x24"

BLUE = (0, 0, 255)
RED = (255, 0, 0)
YELLOW = (255, 255, 0)
GREEN = (0, 128, 0)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
MAROON = (128, 0, 0)
SILVER = (192, 192, 192)
CYCLE = [RED, YELLOW, GREEN, BLACK, WHITE, BLUE]
NAMES = {BLUE: "blue", RED: "red", YELLOW: "yellow", GREEN: "green", BLACK: "black",
         WHITE: "white", MAROON: "maroon"}

# The About dialog as its definition lays it out at 96 pixels per inch.
ABOUT_CLIENT = (484, 311)
CLOSE_BUTTON = (172, 264, 142, 37)


class Failure(Exception):
    pass


def die_with_parent():
    """Makes a child process end if the test script is killed outright."""
    libc = ctypes.CDLL("libc.so.6", use_errno=True)
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def end_on_signals():
    """A signal ends the script through its finally clauses, so that all it started stops."""
    def end(signum, _frame):
        raise SystemExit(128 + signum)

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, end)


def main(make_test, add_arguments=lambda parser: None):
    """The start of each end-to-end script: its arguments, then the session (Xvfb, openbox, the
    kept Wine prefix at the test's density) and make_test(session, options).run() in it. A
    failure is printed and the screen kept as the test's failure_shot; the session is stopped
    whatever happens. Returns the exit status."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--prefix", required=True, help="the Wine prefix, kept between runs")
    parser.add_argument("--work", required=True)
    parser.add_argument("--artefacts", required=True)
    add_arguments(parser)
    options = parser.parse_args()
    os.makedirs(options.work, exist_ok=True)
    os.makedirs(options.artefacts, exist_ok=True)

    end_on_signals()
    session = Session(options.work, options.wine_run, options.prefix)
    test = make_test(session, options)
    failed = 0
    try:
        session.start_display()
        session.start_window_manager()
        session.make_prefix()
        session.set_pixels_per_inch(test.ppi)
        test.run()
    except (Failure, subprocess.SubprocessError, OSError) as error:
        failed = 1
        print(f"FAIL {error}")
        if session.screen:
            try:
                test.screenshot(test.failure_shot)
            except RuntimeError as screenshot_error:
                print(f"     no screenshot: {screenshot_error}")
    finally:
        session.stop()
    print(f"{test.passed} passed, {failed} failed")
    return failed


def wait_for(predicate, timeout, what, interval=0.02):
    """Polls until predicate() holds; returns the monotonic time it first held."""
    deadline = time.monotonic() + timeout
    while True:
        if predicate():
            return time.monotonic()
        if time.monotonic() > deadline:
            raise Failure(f"no {what} within {timeout} s")
        time.sleep(interval)


def nothing_happens_for(seconds):
    """The one wait that is no synchronisation: it gives the program the time in which something
    must NOT happen (a second step, a dialog that closes), for the checks that follow to prove
    that it did not."""
    time.sleep(seconds)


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
    """Xvfb, openbox, a Wine prefix and the programs run in it, all ended by stop()."""

    def __init__(self, work, wine_run, prefix):
        self.work = work
        self.wine_run = wine_run
        self.prefix = prefix
        self.processes = []
        self.program = None
        self.display = None
        self.screen = None
        self.lock = None
        self.env = dict(os.environ)
        self.env.update(WINEPREFIX=self.prefix, WINEARCH="win64", WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")

    def spawn(self, command, log, pass_fds=()):
        process = subprocess.Popen(command, env=self.env, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, preexec_fn=die_with_parent,
                                   pass_fds=pass_fds)
        self.processes.append(process)
        return process

    def start_display(self):
        """Xvfb on the first free display, as it reports it itself."""
        log = open(os.path.join(self.work, "xvfb.log"), "wb")
        reader, writer = os.pipe()
        try:
            server = self.spawn(["Xvfb", "-displayfd", str(writer), "-screen", "0", SCREEN,
                                 "-noreset", "-nolisten", "tcp"], log, pass_fds=(writer,))
            os.close(writer)
            writer = None
            number = b""
            deadline = time.monotonic() + 10
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or server.poll() is not None:
                    raise Failure("Xvfb did not start within 10 s (see xvfb.log)")
                if select.select([reader], [], [], left)[0]:
                    chunk = os.read(reader, 16)
                    if not chunk:
                        raise Failure("Xvfb ended before it named its display")
                    number += chunk
        finally:
            os.close(reader)
            if writer is not None:
                os.close(writer)
        self.display = f":{number.decode().strip()}"
        self.env["DISPLAY"] = self.display
        self.screen = xscreen.Screen(self.display)
        print(f"display {self.display}, {self.screen.width}x{self.screen.height}")

    def start_window_manager(self):
        self.spawn(["openbox", "--sm-disable"], open(os.path.join(self.work, "openbox.log"), "wb"))
        wait_for(lambda: "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]),
                 10, "openbox to manage the screen")

    def make_prefix(self):
        """The kept prefix, made the first time (that takes from a few seconds to half a minute);
        one session at a time uses it, and each sets the density it needs."""
        self.lock = open(self.prefix + ".session.lock", "w")
        fcntl.flock(self.lock, fcntl.LOCK_EX)
        started = time.monotonic()
        subprocess.run([self.wine_run, "--prefix", self.prefix, "--make"], env=self.env,
                       check=True, timeout=200, stdin=subprocess.DEVNULL)
        print(f"Wine prefix ready in {time.monotonic() - started:.1f} s")

    def set_pixels_per_inch(self, ppi):
        """Sets the density Wine reports for every monitor; the next start reads it."""
        subprocess.run([WINE, "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                        "/t", "REG_DWORD", "/d", str(ppi), "/f"], env=self.env, check=True,
                       timeout=60, stdin=subprocess.DEVNULL, capture_output=True)
        self.end_wine()
        print(f"Wine set to {ppi} pixels per inch")

    def end_wine(self):
        """Ends the prefix's wineserver and waits until it is gone."""
        subprocess.run([WINESERVER, "-k"], env=self.env, capture_output=True, timeout=30)
        subprocess.run([WINESERVER, "-w"], env=self.env, capture_output=True, timeout=60)

    def start_program(self, exe, log_name="prismova.log"):
        self.program = self.spawn([WINE, exe], open(os.path.join(self.work, log_name), "wb"))
        return self.program

    def run_console(self, exe, *arguments, timeout=120):
        """Runs a console program of the Windows build in the session; its output, Unix line
        ends, and its exit status."""
        result = subprocess.run([WINE, exe, *arguments], env=self.env, capture_output=True,
                                timeout=timeout, stdin=subprocess.DEVNULL,
                                preexec_fn=die_with_parent)
        return result.stdout.decode("utf-8", "replace").replace("\r\n", "\n"), result.returncode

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
        if self.lock:
            self.lock.close()


class ScreenTest:
    """Checks of what the screen shows, one line each; the first failed one ends the test. A
    test sets ppi (the density it runs at) and failure_shot (the screenshot's name on failure)."""

    ppi = 96

    def __init__(self, session, artefacts, failure_shot):
        self.s = session
        self.artefacts = artefacts
        self.failure_shot = failure_shot
        self.passed = 0

    def check(self, name, ok, detail=""):
        if not ok:
            raise Failure(name + (f": {detail}" if detail else ""))
        self.passed += 1
        print(f"ok   {name}")

    def menu_images(self, resources, size, width, height):
        """Where each of the menu's three images, as rendered at size, shows in the open menu at
        300,200 (width by height): the corner found, or None. The menu may still be painting, so
        it waits up to 5 s for every image; the checks that follow say which one is missing."""
        pictures = {name: read_bitmap(os.path.join(resources, f"{name}-{size}.bmp"))
                    for name in ("menu-about", "menu-next", "menu-exit")}
        places = {}

        def menu_drawn():
            menu = self.s.screen.grab(300, 200, width, height)
            places.update((name, find_picture(menu, picture, SILVER))
                          for name, picture in pictures.items())
            return None not in places.values()

        try:
            wait_for(menu_drawn, 5, "every image of the menu")
        except Failure:
            pass
        return places

    def check_within(self, name, predicate, timeout, detail=lambda: "", interval=0.02):
        """A check that must come true within the time; returns the moment it first did."""
        try:
            held = wait_for(predicate, timeout, name, interval)
        except Failure:
            raise Failure(f"{name}: not within {timeout} s" + (f"; {detail()}" if detail() else "")) from None
        self.passed += 1
        print(f"ok   {name}")
        return held

    def screenshot(self, name):
        path = os.path.join(self.artefacts, name)
        self.s.screen.grab().save_png(path)
        print(f"     screenshot {path}")

    def screen_is(self, color):
        return self.s.screen.grab().uniform(color)

    def wait_screen(self, color, what, timeout=5):
        """Checks that the whole screen turns that colour, every pixel, within the time."""
        return self.check_within(what, lambda: self.screen_is(color), timeout,
                                 lambda: f"the screen shows {self.s.screen.grab().colors()}")

    def centre(self):
        return self.s.screen.pixel(self.s.screen.width // 2, self.s.screen.height // 2)

    def about_window(self):
        ids = self.s.run(["xdotool", "search", "--onlyvisible", "--name", "^About$"]).split()
        return ids[0] if ids else None

    def about_ready(self):
        """The About window is up and drawn, its maroon heading included. Under Wine the X focus
        stays on the test window while the dialog takes the keys, so the X server cannot tell;
        but Windows gives the dialog the focus as it shows it, before it paints."""
        window = self.about_window()
        if not window:
            return False
        try:
            left, top, width, height = self.client_geometry(window)
        except AttributeError:  # gone between the two questions
            return False
        return self.s.screen.grab(left, top, width, height).count(MAROON) > 20

    def wait_about_painted(self):
        """Waits until the About window is up, drawn, and its pixels have stopped changing: two
        reads of its client area a tenth of a second apart are the same."""
        wait_for(self.about_ready, 5, "About window drawn")
        last = [None]

        def steady():
            window = self.about_window()
            try:
                shown = self.s.screen.grab(*self.client_geometry(window)).rgb if window else None
            except AttributeError:  # gone between the two questions
                shown = None
            same = shown is not None and shown == last[0]
            last[0] = shown
            return same

        wait_for(steady, 5, "About window painted to the end", interval=0.1)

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
        self.check_within(f"{what}: the About window is gone", lambda: not self.about_window(), 5)
        self.wait_screen(color, f"{what}: the whole screen is {NAMES[color]} again")
