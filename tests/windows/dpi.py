"""The Windows program on a dense screen: the real exe under Wine at 120, 144 or 192 pixels per
inch (Wine's LogPixels), on Xvfb with openbox, driven with real X input and read back from the
screen's pixels. The whole screen is covered, the About dialog is scaled by the form scaling rule
with nothing cut off, the menu shows its larger images, a click steps the colour and Esc ends
the program.

The Wine prefix is the one all the end-to-end scripts keep; each run sets its density and
restarts Wine. Every process it starts is ended when it finishes,
passes or fails; the screenshots stay in the artefacts folder."""

import os
import re
import subprocess
import sys

import winsession
from winsession import (ABOUT_CLIENT, BLUE, CLOSE_BUTTON, MAROON, NAMES, RED, Failure, ScreenTest,
                        wait_for)

DESIGN_PPI = 96
DESIGN_TEXT_HEIGHT = 13  # of the dialog's font, Tahoma -11, at 96 ppi
DESIGN_FONT_HEIGHT = -11
# The menu images' rendered size nearest to 16 px scaled to the density.
MENU_IMAGE_SIZE = {120: 20, 144: 24, 192: 32}
# The sizes of a window's big and small icon at the density, as Windows gives them.
ICON_SIZES = {120: (40, 20), 144: (48, 24), 192: (64, 32)}
# Text is dark on the dialog's face; the frame and the bevel's lines are lighter.
DARK = 110


def mul_div(a, b, c):
    """a * b / c rounded half away from zero, as the form library and Windows' MulDiv do."""
    product = a * b
    magnitude = (abs(product) + abs(c) // 2) // abs(c)
    return -magnitude if (product < 0) != (c < 0) else magnitude


class Layout:
    """The About dialog as the scaling rule lays it out: the form's font scaled by the density,
    every position and size by the text height of that font over its design height."""

    def __init__(self, ppi, text_height):
        self.ppi = ppi
        self.text_height = text_height
        self.client = (self.scale(ABOUT_CLIENT[0]), self.scale(ABOUT_CLIENT[1]))

    def scale(self, value):
        return mul_div(value, self.text_height, DESIGN_TEXT_HEIGHT)


def dark_pixels(image):
    data = image.rgb
    return sum(1 for i in range(0, len(data), 3)
               if data[i] <= DARK and data[i + 1] <= DARK and data[i + 2] <= DARK)


def ink_box(image, color):
    """The smallest rectangle holding every pixel of the colour: (left, top, width, height)."""
    xs, ys = [], []
    for y in range(image.height):
        for x in range(image.width):
            if image.pixel(x, y) == color:
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


class Test(ScreenTest):
    def __init__(self, session, options):
        super().__init__(session, options.artefacts, f"windows-{options.ppi}ppi-failure.png")
        self.options = options
        self.ppi = options.ppi
        self.name = f"windows-{self.ppi}ppi"

    def measure_layout(self):
        font = mul_div(DESIGN_FONT_HEIGHT, self.ppi, DESIGN_PPI)
        output, status = self.s.run_console(self.options.text_height, "Tahoma", str(font))
        if status != 0 or not output.strip().isdigit():
            raise Failure(f"cannot measure Tahoma {font}: status {status}, {output!r}")
        layout = Layout(self.ppi, int(output))
        print(f"     Tahoma {font} is {layout.text_height} px high: the About dialog's client "
              f"should be {layout.client[0]}x{layout.client[1]}")
        return layout

    def run(self):
        s = self.s
        layout = self.measure_layout()
        s.start_program(self.options.exe)
        wait_for(lambda: self.centre() == BLUE, 90, "blue at the centre after start",
                 interval=0.01)
        self.wait_screen(BLUE, f"at {self.ppi} ppi the whole screen is blue, every one of its "
                         f"{s.screen.width}x{s.screen.height} pixels", timeout=2)
        self.screenshot(f"{self.name}-start.png")

        wait_for(lambda: self.centre() != BLUE, 10, "About dialog over the test window")
        wait_for(self.about_window, 5, "About window on the X server")
        self.wait_about_painted()
        self.screenshot(f"{self.name}-about.png")
        self.check_dialog(layout)

        left, top, width, height = self.client_geometry(self.about_window())
        bx, by, bw, bh = CLOSE_BUTTON
        s.xdotool("mousemove", str(left + layout.scale(bx) + layout.scale(bw) // 2),
                  str(top + layout.scale(by) + layout.scale(bh) // 2), "click", "1")
        self.dialog_closed(BLUE, "a click on Close")

        s.xdotool("mousemove", "200", "150", "click", "1")
        self.wait_screen(RED, "a click steps the whole screen to red")

        self.check_menu()

        s.xdotool("key", "Escape")
        try:
            status = s.program.wait(timeout=15)
        except subprocess.TimeoutExpired:
            raise Failure("the program still runs 15 s after Escape") from None
        self.check("Escape ends the program with status 0", status == 0, f"status {status}")

    def check_dialog(self, layout):
        s = self.s
        left, top, width, height = self.client_geometry(self.about_window())
        factor = self.ppi / DESIGN_PPI
        self.check(f"the dialog's client area is {layout.client[0]}x{layout.client[1]}, the "
                   f"scaling rule's size for text {layout.text_height} px high",
                   (width, height) == layout.client, f"found {width}x{height}")
        grown = width / ABOUT_CLIENT[0]
        self.check(f"the dialog is about {factor:g} times its 96 ppi size ({grown:.2f} times)",
                   factor * 0.97 <= grown <= factor * 1.15)
        self.check("the dialog is centred on the screen",
                   abs(left + width // 2 - s.screen.width // 2) <= 2
                   and abs(top + height // 2 - s.screen.height // 2) <= 40,
                   f"client at {left},{top} {width}x{height}")
        client = s.screen.grab(left, top, width, height)
        for color, label in ((RED, "Program By.."), (BLUE, "Kelvador & Dravick Ltd."),
                             (MAROON, "How To Use.")):
            self.check(f'the label "{label}" is drawn in its own colour, {NAMES[color]}',
                       client.count(color) > 20 * factor * factor,
                       f"{client.count(color)} pixels of it")
        # The red caption's letters span the font's height, capitals to descenders, and about
        # six and a half times that in width: a font left at its 96 ppi size falls short.
        box = ink_box(client, RED) or (0, 0, 0, 0)
        font = abs(layout.scale(DESIGN_FONT_HEIGHT))
        self.check(f'the letters of "Program By..." are drawn in a {font} px font (their ink '
                   f'is {box[2]}x{box[3]})',
                   0.85 * font <= box[3] <= 1.1 * font and 6 * font <= box[2] <= 7.5 * font)
        icons = self.s.run(["xprop", "-id", self.about_window(), "_NET_WM_ICON"])
        found = sorted({int(w) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", icons)
                        if w == h}, reverse=True)
        self.check(f"the dialog's window icons are {ICON_SIZES[self.ppi][0]} and "
                   f"{ICON_SIZES[self.ppi][1]} px, the sizes for {self.ppi} ppi",
                   tuple(found) == ICON_SIZES[self.ppi], f"found {found}")
        strip = max(3, round(3 * factor))
        right = dark_pixels(s.screen.grab(left + width - strip, top, strip, height))
        self.check(f"no text runs off the dialog's right edge (no dark pixel in its last "
                   f"{strip} columns)", right == 0, f"{right} dark pixels")
        bottom = dark_pixels(s.screen.grab(left, top + height - strip, width, strip))
        self.check(f"nothing runs off the dialog's bottom edge (no dark pixel in its last "
                   f"{strip} rows)", bottom == 0, f"{bottom} dark pixels")

    def check_menu(self):
        s = self.s
        size = MENU_IMAGE_SIZE[self.ppi]
        s.xdotool("mousemove", "300", "200", "click", "3")
        wait_for(lambda: s.screen.pixel(310, 210) != RED, 5, "menu at the pointer")
        places = self.menu_images(self.options.resources, size, 12 * size + 100, 6 * size + 60)
        self.screenshot(f"{self.name}-menu.png")
        for name in places:
            self.check(f"the menu shows {name}-{size}.bmp, the {size} px image for "
                       f"{self.ppi} ppi", places[name] is not None)
        self.check("the images stand in the order About, Next, Exit",
                   places["menu-about"][1] < places["menu-next"][1] < places["menu-exit"][1],
                   str(places))
        s.xdotool("key", "Escape")
        self.wait_screen(RED, "Escape closes the menu")
        self.check("the program still runs once the menu is closed", s.program.poll() is None)


if __name__ == "__main__":
    sys.exit(winsession.main(Test, lambda parser: (
        parser.add_argument("--ppi", type=int, required=True, choices=sorted(MENU_IMAGE_SIZE)),
        parser.add_argument("--text-height", required=True,
                            help="the text_height console program"),
        parser.add_argument("--resources", required=True))))
