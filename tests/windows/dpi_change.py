"""Runs the WM_DPICHANGED test program of the Windows build in an X session under Wine at 96
pixels per inch (the forms need a display to make their windows). The program's own checks
decide; this passes on its output and its exit status. Every process it starts is ended when it
finishes, passes or fails."""

import argparse
import os
import signal
import subprocess
import sys

from winsession import Failure, Session


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--test", required=True, help="the console test program")
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--prefix", required=True, help="the Wine prefix, kept between runs")
    parser.add_argument("--work", required=True)
    options = parser.parse_args()
    os.makedirs(options.work, exist_ok=True)

    def end(signum, _frame):
        raise SystemExit(128 + signum)

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, end)

    session = Session(options.work, options.wine_run, options.prefix)
    try:
        session.start_display()
        session.start_window_manager()
        session.make_prefix(fresh=False)
        session.set_pixels_per_inch(96)
        output, status = session.run_console(options.test, timeout=120)
        print(output, end="")
    except (Failure, subprocess.SubprocessError, OSError) as error:
        print(f"FAIL {error}")
        print("0 passed, 1 failed")
        status = 1
    finally:
        session.stop()
    return 0 if status == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
