"""Checks the built Windows exe from Linux: its manifest, icons, menu bitmaps, version
information, DLL imports, header flags and size. One line per check, then a count."""

import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"

# The systems the program declares itself tested on, by the identifiers Windows gives them.
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}

# What Windows itself provides; anything else would have to ship beside the exe.
SYSTEM_DLLS = {
    "kernel32.dll",
    "user32.dll",
    "gdi32.dll",
    "comctl32.dll",
    "advapi32.dll",
    "shell32.dll",
    "ole32.dll",
    "oleacc.dll",
    "uxtheme.dll",
    "msvcrt.dll",
    "ucrtbase.dll",
}
# Every size at 8 and 32 bits, and the 256 px one at 32 bits only, stored as a PNG file.
ICON_IMAGES = sorted([(size, depth) for size in (16, 24, 32, 48, 64) for depth in (8, 32)]
                     + [(256, 32)])
MENU_IMAGES = [f"{image}-{size}" for image in ("MENU-NEXT", "MENU-EXIT", "MENU-ABOUT")
               for size in (16, 20, 24, 32, 48)]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Per-monitor density functions of Windows 8.1 and 10: Windows 7 would refuse to start an exe
# that imports one, so the program looks them up at run time.
NEWER_THAN_WINDOWS_7 = {
    "AdjustWindowRectExForDpi",
    "EnableNonClientDpiScaling",
    "GetAwarenessFromDpiAwarenessContext",
    "GetDpiForMonitor",
    "GetDpiForSystem",
    "GetDpiForWindow",
    "GetDpiFromDpiAwarenessContext",
    "GetProcessDpiAwareness",
    "GetSystemMetricsForDpi",
    "GetThreadDpiAwarenessContext",
    "GetWindowDpiAwarenessContext",
    "SetProcessDpiAwareness",
    "SetProcessDpiAwarenessContext",
    "SetThreadDpiAwarenessContext",
    "SystemParametersInfoForDpi",
}


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def expect(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print(f"ok   {name}")
        else:
            self.failed += 1
            print(f"FAIL {name}" + (f": {detail}" if detail else ""))


def run(*command, binary=False):
    result = subprocess.run(command, capture_output=True, check=True, timeout=60)
    return result.stdout if binary else result.stdout.decode("utf-8", "replace")


def resources(exe):
    """(type, name) of every resource, in the order of the exe's resource directory."""
    listing = run("wrestool", "-l", exe)
    found = []
    for line in listing.splitlines():
        kind = re.search(r"--type=(\S+)", line)
        name = re.search(r"--name=(\S+)", line)
        if kind and name:
            found.append((kind.group(1), name.group(1).strip("'")))
    return found


def icon_images(path):
    """The (size, bit depth) of each image in an .ico file."""
    images = []
    for line in run("icotool", "-l", path).splitlines():
        width = re.search(r"--width=(\d+)", line)
        height = re.search(r"--height=(\d+)", line)
        depth = re.search(r"--bit-depth=(\d+)", line)
        if width and height and depth and width.group(1) == height.group(1):
            images.append((int(width.group(1)), int(depth.group(1))))
    return sorted(images)


def icon_data(path):
    """The images' bytes of an .ico file, in the file's order; headers aside, since the
    resource compiler rewrites them."""
    return [blob for _, blob in icon_entries(path)]


def icon_entries(path):
    """(width, bytes) of each image of an .ico file, in the file's order."""
    with open(path, "rb") as source:
        data = source.read()
    count = struct.unpack_from("<H", data, 4)[0]
    entries = []
    for index in range(count):
        width = data[6 + 16 * index] or 256
        size, offset = struct.unpack_from("<II", data, 6 + 16 * index + 8)
        entries.append((width, data[offset : offset + size]))
    return entries


def check_manifest(checks, exe):
    text = run("wrestool", "-x", "--raw", "--type=24", exe)
    try:
        root = ElementTree.fromstring(text.strip().encode())
    except ElementTree.ParseError as error:
        checks.expect("the manifest is well-formed XML", False, str(error))
        return
    identities = root.findall(f"{ASM_V1}dependency/{ASM_V1}dependentAssembly/{ASM_V1}assemblyIdentity")
    wanted = {
        "type": "win32",
        "name": "Microsoft.Windows.Common-Controls",
        "version": "6.0.0.0",
        "processorArchitecture": "*",
        "publicKeyToken": "6595b64144ccf1df",
        "language": "*",
    }
    checks.expect(
        "the manifest depends on common controls 6.0.0.0, any architecture and language",
        any(identity.attrib == wanted for identity in identities),
        f"found {[identity.attrib for identity in identities]}",
    )
    levels = root.findall(
        f"{ASM_V3}trustInfo/{ASM_V3}security/{ASM_V3}requestedPrivileges/"
        f"{ASM_V3}requestedExecutionLevel"
    )
    checks.expect(
        "the manifest asks for level asInvoker without uiAccess",
        [level.attrib for level in levels] == [{"level": "asInvoker", "uiAccess": "false"}],
        f"found {[level.attrib for level in levels]}",
    )
    settings = f"{ASM_V3}application/{ASM_V3}windowsSettings/"
    awareness = [e.text.strip() for e in root.findall(f"{settings}{SETTINGS_2016}dpiAwareness")]
    checks.expect(
        "the manifest asks for per-monitor DPI awareness v2, per monitor where v2 is missing",
        awareness == ["PerMonitorV2, PerMonitor"],
        f"found {awareness}",
    )
    aware = [e.text.strip() for e in root.findall(f"{settings}{SETTINGS_2005}dpiAware")]
    checks.expect(
        "the manifest keeps dpiAware true/pm for systems before Windows 10 1607",
        aware == ["true/pm"],
        f"found {aware}",
    )
    stray = [element.tag for element in root.iter()
             if element.tag.endswith(("}dpiAware", "}dpiAwareness"))]
    checks.expect("the manifest states its DPI awareness once in each form", len(stray) == 2,
                  f"found {stray}")
    declared = [
        element.get("Id", "").lower()
        for element in root.findall(
            f"{COMPATIBILITY}compatibility/{COMPATIBILITY}application/{COMPATIBILITY}supportedOS"
        )
    ]
    checks.expect(
        "the manifest declares Windows 7, 8, 8.1 and 10/11 as supported, each once",
        sorted(declared) == sorted(SUPPORTED_OS),
        f"found {[SUPPORTED_OS.get(guid, guid) for guid in declared]}",
    )


def check_icons(checks, exe, found, source_dir, work):
    groups = [name for kind, name in found if kind == "14"]
    checks.expect(
        "the first icon group, the one Explorer shows, is the application's",
        groups[:1] == ["AAA_PRISMOVA"],
        f"icon groups in order: {groups}",
    )
    for group, source in (("AAA_PRISMOVA", "prismova.ico"), ("ABOUT", "about.ico")):
        extracted = os.path.join(work, f"{group}.ico")
        with open(extracted, "wb") as out:
            out.write(run("wrestool", "-x", "--type=14", f"--name={group}", exe, binary=True))
        images = icon_images(extracted)
        checks.expect(
            f"icon {group} holds 16, 24, 32, 48 and 64 px at 8 and 32 bits, and 256 px",
            images == ICON_IMAGES,
            f"found {images}",
        )
        large = [blob for width, blob in icon_entries(extracted) if width == 256]
        checks.expect(
            f"icon {group} stores its 256 px image as a PNG, and only that one",
            len(large) == 1 and large[0].startswith(PNG_SIGNATURE)
            and not any(blob.startswith(PNG_SIGNATURE)
                        for width, blob in icon_entries(extracted) if width != 256),
        )
        checks.expect(
            f"icon {group} carries the images of {source}",
            icon_data(extracted) == icon_data(os.path.join(source_dir, source)),
        )


def check_bitmaps(checks, exe, found, source_dir):
    for name in MENU_IMAGES:
        present = ("2", name) in found
        checks.expect(f"bitmap {name} is there", present)
        if not present:
            continue
        data = run("wrestool", "-x", "--raw", "--type=2", f"--name={name}", exe, binary=True)
        with open(os.path.join(source_dir, name.lower() + ".bmp"), "rb") as source:
            # The resource is the file without its 14-byte BITMAPFILEHEADER.
            checks.expect(f"bitmap {name} is {name.lower()}.bmp", data == source.read()[14:])


def check_version(checks, exe, copyright_file):
    data = run("wrestool", "-x", "--raw", "--type=16", exe, binary=True)
    # The exe names the holder and year the package's copyright file names.
    with open(copyright_file, encoding="utf-8") as source:
        holder = re.search(r"^Copyright:\s*(.+)$", source.read(), re.M)
    for key, value in (
        ("ProductName", "Kelvador Prismova"),
        ("FileDescription", "Kelvador Prismova"),
        ("CompanyName", "Kelvador & Dravick Ltd."),
        ("LegalCopyright", "Copyright (C) 2026 Kelvador & Dravick Ltd."),
        ("FileVersion", "1.0.0"),
        ("ProductVersion", "1.0.0"),
    ):
        # A VS_VERSIONINFO string: the key, padding to 32 bits, the value, all UTF-16.
        pattern = re.escape(key.encode("utf-16-le")) + b"\0\0(?:\0\0)?" + re.escape(
            value.encode("utf-16-le")
        ) + b"\0\0"
        checks.expect(f'version information says {key} "{value}"', re.search(pattern, data))
    checks.expect(
        "LegalCopyright names the holder and year of the package's copyright file",
        holder is not None and f"Copyright (C) {holder.group(1).strip()}"
        == "Copyright (C) 2026 Kelvador & Dravick Ltd.",
        f"{copyright_file} says {holder.group(1) if holder else 'nothing'}",
    )


# The rows of objdump's import tables, by binutils release. Up to 2.43: "vma  hint  name", the
# hint in decimal, or "vma  ordinal  <none>" for an import by ordinal. From 2.44:
# "vma  ordinal  hint  name", the ordinal "<none>" for an import by name and the hint in hex.
IMPORT_ROWS = (
    re.compile(r"^\s+[0-9a-f]+\s+\d+\s+(\w+)$"),
    re.compile(r"^\s+[0-9a-f]+\s+(?:<none>|[0-9a-f]+)\s+[0-9a-f]{4}\s+(\w+)$"),
    re.compile(r"^\s+[0-9a-f]+\s+[0-9a-f]+\s+(?:<none>\s*)+$"),
)


def import_names(headers):
    """The function names in objdump -p's import tables. A row in no known format ends the test:
    passing over it would read as "imports nothing Windows 7 lacks"."""
    names = set()
    table = False
    for line in headers.splitlines():
        if "Member-Name" in line:
            table = True
        elif not line.strip():
            table = False
        elif table:
            match = next((m for m in (row.match(line) for row in IMPORT_ROWS) if m), None)
            if not match:
                sys.exit(f"check_exe.py: an import table row in a format not known here: {line!r}")
            if match.groups():
                names.add(match.group(1))
    return names


def check_headers(checks, exe, objdump):
    headers = run(objdump, "-p", exe)
    dlls = sorted(name.lower() for name in re.findall(r"DLL Name: (\S+)", headers))
    foreign = [name for name in dlls if name not in SYSTEM_DLLS and not name.startswith("api-ms-win-")]
    checks.expect("the exe imports only system DLLs", dlls and not foreign, f"imports {dlls}")
    print(f"     imports: {' '.join(dlls)}")
    names = import_names(headers)
    newer = sorted(names & NEWER_THAN_WINDOWS_7)
    checks.expect("the exe imports no function Windows 7 lacks (the DPI ones load at run time)",
                  names and not newer, f"imports {newer}" if newer else "no import names read")
    checks.expect(
        "the exe is a GUI program (no console window)",
        re.search(r"Subsystem\s+0+2\s", headers),
    )
    for flag in ("DYNAMIC_BASE", "NX_COMPAT", "HIGH_ENTROPY_VA"):
        checks.expect(f"the header asks for {flag}", re.search(rf"^\s+{flag}$", headers, re.M))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--resources", required=True, help="resources/windows of the source tree")
    parser.add_argument("--copyright", required=True, help="the package's copyright file")
    options = parser.parse_args()

    checks = Checks()
    with tempfile.TemporaryDirectory() as work:
        found = resources(options.exe)
        check_manifest(checks, options.exe)
        check_icons(checks, options.exe, found, options.resources, work)
        check_bitmaps(checks, options.exe, found, options.resources)
        check_version(checks, options.exe, options.copyright)
        check_headers(checks, options.exe, options.objdump)
    size = os.path.getsize(options.exe)
    print(f"     size: {size} bytes")
    checks.expect("the exe is under 1 MiB", size < 1024 * 1024, f"{size} bytes")
    print(f"{checks.passed} passed, {checks.failed} failed")
    return 0 if checks.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
