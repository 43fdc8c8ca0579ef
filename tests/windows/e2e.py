"""The Windows program end to end: the real exe under Wine in the kept prefix, on Xvfb with
openbox, driven with real X input (xdotool) and read back from the screen's pixels.

Every process it starts (Xvfb, openbox, the program, the prefix's wineserver) is ended when it
finishes, passes or fails; the screenshots stay in the artefacts folder."""

import os
import re
import subprocess
import sys
import time

import xscreen
import winsession
from winsession import (ABOUT_CLIENT, BLACK, BLUE, CLOSE_BUTTON, CYCLE, GREEN, MAROON, NAMES,
                        RED, YELLOW, Failure, ScreenTest, nothing_happens_for, wait_for)

# Motif hints as Wine sets them from the window style.
MWM_DECOR_RESIZEH, MWM_DECOR_TITLE, MWM_DECOR_MENU = 4, 8, 16
MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 32, 64


class Test(ScreenTest):
    """The whole program at 96 pixels per inch."""

    def __init__(self, session, options, failure_shot="windows-failure.png"):
        super().__init__(session, options.artefacts, failure_shot)
        self.options = options

    def run(self):
        s = self.s
        s.start_program(self.options.exe)
        started = time.monotonic()

        # The moment blue is first seen counts; then every pixel must become blue.
        shown = wait_for(lambda: self.centre() == BLUE, 90, "blue at the centre after start",
                         interval=0.005)
        print(f"     blue screen {shown - started:.1f} s after the start of wine64")
        self.wait_screen(BLUE, "the whole screen is blue, every pixel", timeout=0.7)
        self.screenshot("windows-start.png")

        # The countdown starts as the test window is created, before Wine has shown it: measured
        # from the blue screen the dialog comes a little under a second later.
        window = self.wait_dialog(BLUE, shown, "the About dialog appears", soonest=0.6)
        self.wait_about_painted()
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
        nothing_happens_for(0.5)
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
                self.check_within("moving the pointer shows it again",
                                  lambda: xscreen.pointer_visible(s.screen), 2)
            s.xdotool("click", "1")
            self.wait_screen(color, f"click {step + 1} makes the whole screen {NAMES[color]} {color}")
            if step == 0:
                self.check_within("a click hides the pointer over the test window",
                                  lambda: not xscreen.pointer_visible(s.screen), 2)

        s.xdotool("mousemove", "700", "500", "click", "--repeat", "2", "--delay", "80", "1")
        self.wait_screen(RED, "red screen after a double click")
        nothing_happens_for(0.6)
        self.check("a double click steps once: the screen stays red", self.screen_is(RED),
                   f"the screen shows {s.screen.grab().colors()}")

        s.xdotool("mousemove", "300", "200", "click", "3")
        wait_for(lambda: s.screen.pixel(310, 210) != RED, 5, "menu at the pointer")
        places = self.menu_images(self.options.resources, 16, 300, 200)
        self.screenshot("windows-menu.png")
        for name in places:
            self.check(f"the menu shows {name}.bmp with its silver masked out",
                       places[name] is not None)
        self.check("the images stand in the order About, Next, Exit",
                   places["menu-about"][1] < places["menu-next"][1] < places["menu-exit"][1],
                   str(places))
        self.check("a separator line lies between About and Next",
                   places["menu-next"][1] - places["menu-about"][1]
                   > places["menu-exit"][1] - places["menu-next"][1] + 2, str(places))
        nx, ny = places["menu-next"]
        # The menu takes the click once the entry under the pointer shows as chosen.
        entry = (300 + nx, 200 + ny, 120, 16)
        unchosen = s.screen.grab(*entry).rgb
        s.xdotool("mousemove", str(300 + nx + 40), str(200 + ny + 8))
        wait_for(lambda: s.screen.grab(*entry).rgb != unchosen, 5,
                 '"Next (F8)" highlighted under the pointer')
        s.xdotool("click", "1")
        self.wait_screen(YELLOW, 'choosing "Next (F8)" with the mouse steps to yellow')

        s.xdotool("mousemove", "500", "300", "click", "3")
        wait_for(lambda: s.screen.pixel(510, 310) != YELLOW, 5, "menu at the pointer")
        s.xdotool("key", "n")
        self.wait_screen(GREEN, 'the access letter N chooses "Next (F8)": green')

        s.xdotool("key", "F8")
        self.wait_screen(BLACK, "F8 steps to black")

        for key in ("Return", "KP_Enter", "space"):
            s.xdotool("key", "F1")
            self.wait_dialog(BLACK, time.monotonic(), f"F1 brings the dialog back ({key} test)")
            wait_for(self.about_ready, 5, "About window drawn")
            s.xdotool("key", key)
            self.dialog_closed(BLACK, f"{key} on the focused Close button")

        s.xdotool("mousemove", "700", "500")
        for key in ("shift+F10", "Menu"):
            s.xdotool("key", key)
            self.check_within(f"{key} opens a menu", lambda: s.screen.pixel(10, 10) != BLACK, 5)
            box = non_black_box(s.screen.grab(0, 0, 400, 300))
            self.check(f"{key} opens the menu at the window's corner, not at the pointer",
                       box is not None and box[0] <= 4 and box[1] <= 4, f"menu at {box}")
            s.xdotool("key", "Escape")
            self.wait_screen(BLACK, f"Escape closes the menu that {key} opened")
            self.check("the program still runs once the menu is closed", s.program.poll() is None)

        s.xdotool("key", "Escape")
        try:
            status = s.program.wait(timeout=15)
        except subprocess.TimeoutExpired:
            raise Failure("the program still runs 15 s after Escape") from None
        self.check("Escape ends the program with status 0", status == 0, f"status {status}")


def non_black_box(image):
    """The smallest rectangle holding every pixel that is not black: (left, top, right, bottom)."""
    xs, ys = [], []
    for y in range(image.height):
        for x in range(image.width):
            if image.pixel(x, y) != BLACK:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


if __name__ == "__main__":
    sys.exit(winsession.main(Test, lambda parser: parser.add_argument("--resources", required=True)))
