#!/usr/bin/env python3
"""check_exe.py reads the import names from objdump's import table as binutils 2.40 (Debian 12)
and 2.44 (Debian 13) print it, and stops at a row it cannot read."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_exe  # noqa: E402

HEADER = """\
The Import Tables (interpreted .idata section contents)
 vma:            Hint    Time      Forward  DLL       First
                 Table   Stamp     Chain    Name      Thunk
 0001a000\t0001a050 00000000 00000000 0001a5b0 0001a1f0

\tDLL Name: ADVAPI32.dll
"""
OLD = HEADER + """\
\tvma:  Hint/Ord Member-Name Bound-To
\t1a390\t  193  CryptAcquireContextA
\t1a3a8\t  211  CryptGenRandom
\t800000000000019a\t    00000019a  <none>

"""
NEW = HEADER + """\
\tvma:     Ordinal  Hint  Member-Name  Bound-To
\t0001a390  <none>  00c1  CryptAcquireContextA
\t0001a3a8  <none>  00d3  CryptGenRandom
\t0001a3b0    410  <none> <none>

"""
NAMES = {"CryptAcquireContextA", "CryptGenRandom"}

CASES = [
    # (what, objdump's output, the names, or None for a stop that names the row)
    ("binutils 2.40", OLD, NAMES),
    ("binutils 2.44", NEW, NAMES),
    ("an unknown row", NEW.replace("00c1  CryptAcquireContextA", "CryptAcquireContextA 00c1"), None),
]


def main():
    failures = 0
    for what, headers, expected in CASES:
        if expected is not None:
            names = check_exe.import_names(headers)
            ok = names == expected
            detail = f"read {sorted(names)}"
        else:
            # Through the script's own exit, as the test of the exe meets it.
            result = subprocess.run(
                [sys.executable, "-c", "import sys, check_exe; check_exe.import_names(sys.stdin.read())"],
                input=headers, capture_output=True, text=True, timeout=30,
                cwd=os.path.dirname(os.path.abspath(__file__)))
            ok = result.returncode != 0 and "not known here" in result.stderr
            detail = f"status {result.returncode}, said {result.stderr.strip()!r}"
        print(f"{'ok  ' if ok else 'FAIL'} {what}: {detail}")
        failures += not ok
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
