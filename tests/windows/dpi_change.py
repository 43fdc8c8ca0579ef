"""Runs the WM_DPICHANGED test program of the Windows build in an X session under Wine at 96
pixels per inch (the forms need a display to make their windows). The program's own checks
decide; this passes on its output and its exit status. Every process it starts is ended when it
finishes, passes or fails."""

import sys

import winsession


class Test(winsession.ScreenTest):
    def __init__(self, session, options):
        super().__init__(session, options.artefacts, "windows-dpi-change-failure.png")
        self.options = options

    def run(self):
        output, status = self.s.run_console(self.options.exe, timeout=120)
        print(output, end="")
        self.check("the WM_DPICHANGED test program passes", status == 0, f"exit status {status}")


if __name__ == "__main__":
    sys.exit(winsession.main(Test))
