#!/usr/bin/env python3
"""Reads a binary PPM screenshot (grim -t ppm) and answers questions about its pixels.

  ppm.py is FILE R G B [X Y W H]...    exit 0 if every pixel is that colour (but those in the
                                       rectangles, if given); else say what differs
  ppm.py which FILE R,G,B...           which of the colours fills the whole image, or "mixed"
  ppm.py only FILE R,G,B...            exit 0 if every pixel has one of the colours; else name
                                       the others
  ppm.py count FILE R G B [X Y W H]    how many pixels of the rectangle have that colour
  ppm.py box FILE R G B                the bounding box "X Y W H" of the pixels of another colour
  ppm.py ink-rows FILE X Y W H         the middle row of each band of dark pixels in the rectangle
  ppm.py title-bar FILE X Y W H [X Y W H]...
                                       the height of the band across the top of the window at that
                                       frame, above its face: the face (the colour of its
                                       bottom-left pixel) fills the window's left and right
                                       columns from the band down to its bottom (but in the
                                       spared rectangles); exit 1 if no such band is there
"""
import sys
from collections import Counter


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos : pos + 1].isspace():
            pos += 1
        if data[pos : pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end : end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    magic, width, height, maxval = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    if magic != b"P6" or maxval != 255:
        sys.exit(f"{path}: not an 8-bit binary PPM")
    pixels = data[pos + 1 :]
    if len(pixels) != width * height * 3:
        sys.exit(f"{path}: {len(pixels)} bytes of pixels for {width}x{height}")
    return width, height, pixels


def matches(pixels, colour):
    """One byte a pixel: 1 where the pixel has that colour, 0 where not."""
    mask = -1
    for channel in range(3):
        table = bytes(1 if v == colour[channel] else 0 for v in range(256))
        mask &= int.from_bytes(pixels[channel::3].translate(table), "little")
    return mask.to_bytes(len(pixels) // 3, "little")


def differing_rows(width, height, pixels, colour, spared=()):
    """(row, first column, last column, count) for each row with a pixel of another colour,
    leaving out the spared rectangles."""
    for row, line in rows(width, height, pixels, 0, 0, width, height):
        same = bytearray(matches(line, colour))
        for x, y, w, h in spared:
            if y <= row < y + h:
                left, right = max(x, 0), min(x + w, width)
                same[left:right] = b"\x01" * max(right - left, 0)
        if same.count(0):
            yield row, same.find(0), same.rfind(0), same.count(0)


def rows(width, height, pixels, x, y, w, h):
    x, y = max(x, 0), max(y, 0)
    w, h = min(w, width - x), min(h, height - y)
    for row in range(y, y + h):
        start = (row * width + x) * 3
        yield row, pixels[start : start + w * 3]


def colour_args(args):
    return tuple(int(v) for v in args[:3])


def main(argv):
    command, path = argv[1], argv[2]
    width, height, pixels = read(path)
    if command == "is":
        colour = colour_args(argv[3:6])
        if pixels == bytes(colour) * (width * height):
            return 0
        numbers = [int(v) for v in argv[6:]]
        if len(numbers) % 4:
            sys.exit("ppm.py: a spared rectangle is four numbers: X Y W H")
        spared = [numbers[i : i + 4] for i in range(0, len(numbers), 4)]
        differ = list(differing_rows(width, height, pixels, colour, spared))
        if not differ:
            return 0
        # Every 7th pixel is enough to name the colours on show, and quick.
        sample = Counter(pixels[i : i + 3] for i in range(0, len(pixels), 21))
        shown = ", ".join(f"{tuple(c)} {100 * n / sum(sample.values()):.1f}%"
                          for c, n in sample.most_common(4))
        print(f"{sum(d[3] for d in differ)} of {width * height} pixels are not {colour}, within"
              f" x {min(d[1] for d in differ)}..{max(d[2] for d in differ)},"
              f" y {differ[0][0]}..{differ[-1][0]}; most seen: {shown}")
        return 1
    if command == "which":
        for colour in argv[3:]:
            if pixels == bytes(int(v) for v in colour.split(",")) * (width * height):
                print(colour)
                return 0
        print("mixed")
        return 0
    if command == "only":
        allowed = {bytes(int(v) for v in colour.split(",")) for colour in argv[3:]}
        others = Counter(pixels[i : i + 3] for i in range(0, len(pixels), 3))
        for colour in allowed:
            others.pop(colour, None)
        if not others:
            return 0
        print(", ".join(f"{tuple(c)} {n} pixels" for c, n in others.most_common(4)))
        return 1
    if command == "count":
        colour = colour_args(argv[3:6])
        x, y, w, h = (int(v) for v in argv[6:10]) if len(argv) > 6 else (0, 0, width, height)
        print(sum(matches(line, colour).count(1)
                  for _, line in rows(width, height, pixels, x, y, w, h)))
        return 0
    if command == "box":
        differ = list(differing_rows(width, height, pixels, colour_args(argv[3:6])))
        if not differ:
            return 1
        left, right = min(d[1] for d in differ), max(d[2] for d in differ)
        print(left, differ[0][0], right - left + 1, differ[-1][0] - differ[0][0] + 1)
        return 0
    if command == "ink-rows":
        x, y, w, h = (int(v) for v in argv[3:7])
        # Text is dark on the menu's light face: a row with a few dark pixels holds ink.
        inked = []
        for row, line in rows(width, height, pixels, x, y, w, h):
            dark = sum(1 for i in range(0, len(line), 3) if sum(line[i : i + 3]) < 3 * 110)
            inked.append((row, dark >= 2))
        band = []
        for row, ink in inked + [(None, False)]:
            if ink:
                band.append(row)
            elif band:
                print(band[len(band) // 2])
                band = []
        return 0
    if command == "title-bar":
        x, y, w, h = (int(v) for v in argv[3:7])
        if x < 0 or y < 0 or w < 2 or h < 2 or x + w > width or y + h > height:
            sys.exit(f"ppm.py: the frame {x} {y} {w} {h} is not within the {width}x{height} shot")

        def pixel(px, py):
            start = (py * width + px) * 3
            return pixels[start : start + 3]

        # A pixel in a spared rectangle (a cursor drawn into the shot) counts as the face's.
        numbers = [int(v) for v in argv[7:]]
        spared = [numbers[i : i + 4] for i in range(0, len(numbers) - 3, 4)]

        def face_at(px, py):
            return pixel(px, py) == face or any(
                sx <= px < sx + sw and sy <= py < sy + sh for sx, sy, sw, sh in spared)

        face = pixel(x, y + h - 1)
        row = y + h - 1
        while row >= y and face_at(x, row) and face_at(x + w - 1, row):
            row -= 1
        if row < y:
            print(f"ppm.py: the window's edges are its face {tuple(face)} from top to bottom: no band",
                  file=sys.stderr)
            return 1
        # The band's first row is of its own colour, edge to edge.
        if pixel(x, y) == face or pixel(x, y) != pixel(x + w - 1, y):
            print(f"ppm.py: the window's top row is {tuple(pixel(x, y))} .. {tuple(pixel(x + w - 1, y))},"
                  f" its face {tuple(face)}", file=sys.stderr)
            return 1
        print(row - y + 1)
        return 0
    sys.exit(f"ppm.py: unknown command {command}")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
