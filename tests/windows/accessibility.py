"""What a screen reader reads of the Windows program under Wine, and its keyboard in the About
dialog: a probe in another process asks for each window's object through Active Accessibility,
as a screen reader does. The About window is a dialog (ROLE_SYSTEM_DIALOG) named About; the
full-screen test window stays a plain client area (ROLE_SYSTEM_CLIENT). Tab leaves the focus on
Close, and Enter then closes the dialog.

The session (Xvfb, openbox, the kept Wine prefix, the program) is the end-to-end test's, and is
ended the same way whatever happens."""

import subprocess
import sys

import e2e
import winsession
from winsession import BLUE, WINE, Failure

ROLE_SYSTEM_CLIENT = 10
ROLE_SYSTEM_DIALOG = 18


def probe(session, options):
    """The probe's lines for the About and the test window, by window then field."""
    output = session.run([WINE, options.probe, "About", "Kelvador Prismova"], timeout=60)
    print("     probe: " + output.replace("\r", "").strip().replace("\n", "\n            "))
    windows = {}
    current = None
    for line in output.replace("\r", "").splitlines():
        if line.startswith("window "):
            title, _, rest = line[len("window "):].partition(" role=")
            role, _, rest = rest.partition(" name=")
            name, _, focus = rest.partition(" focus=")
            current = windows[title] = {"role": role, "name": name, "focus": focus, "children": []}
        elif line.startswith("child ") and current is not None:
            current["children"].append(line[len("child "):])
    return windows


def role_number(window):
    head = window["role"].split(" ", 1)[0]
    return int(head) if head.isdigit() else None


class Test(e2e.Test):
    def __init__(self, session, options):
        super().__init__(session, options, "windows-accessibility-failure.png")

    def run(self):
        run(self, self.options)


def run(test, options):
    s = test.s
    s.start_program(options.exe)
    # The dialog comes a second after the blue screen; a busy machine may show both at once.
    test.check_within("the About window is on the X server", test.about_window, 30)

    windows = probe(s, options)
    about = windows.get("About")
    test.check("the probe reads the About window", about is not None, f"{windows}")
    test.check("the About window is a dialog", role_number(about) == ROLE_SYSTEM_DIALOG,
               about["role"])
    test.check("the About window is named About", about["name"] == "About", about["name"])
    main = windows.get("Kelvador Prismova")
    test.check("the probe reads the test window", main is not None, f"{windows}")
    test.check("the full-screen test window stays a client area, not a dialog",
               role_number(main) == ROLE_SYSTEM_CLIENT, main["role"])
    test.check("the test window is named Kelvador Prismova", main["name"] == "Kelvador Prismova",
               main["name"])

    test.check_within("the About window is drawn", test.about_ready, 5)
    s.xdotool("key", "Tab")
    test.screenshot("windows-accessibility-after-tab.png")
    after_tab = probe(s, options).get("About")
    test.check("Tab leaves the About dialog open", after_tab is not None and test.about_window())
    test.check("after Tab the dialog is still a dialog", role_number(after_tab) == ROLE_SYSTEM_DIALOG,
               after_tab["role"])
    s.xdotool("key", "Return")
    test.dialog_closed(BLUE, "Tab then Enter")

    s.xdotool("key", "Escape")
    try:
        status = s.program.wait(timeout=15)
    except subprocess.TimeoutExpired:
        raise Failure("the program still runs 15 s after Escape") from None
    test.check("Escape ends the program with status 0", status == 0, f"status {status}")


if __name__ == "__main__":
    sys.exit(winsession.main(Test, lambda parser: parser.add_argument("--probe", required=True)))
