#!/usr/bin/env python3
"""Draws the program's banner (470 x 153, RGB) and icon (RGBA) as 8-bit PNGs.

The banner is drawn twice: banner.png, and banner@2x.png at twice the
pixels for screens of 1.5 device pixels per unit or more.

The icon is one drawing at any size: icons/icon-N.png for each N in
ICON_SIZES, the sizes of the desktop's icon theme. The program carries them
all for its windows (icons/icons.qrc).

Run at development time from this directory; the PNGs are committed beside
this script, so building needs no drawing. `make_assets.py DIR` writes them
all into DIR instead, to compare with the committed ones.
Pure Python: a few shapes, blended with coverage-based antialiasing.
"""
import math
import os
import struct
import sys
import zlib

# 5 x 7 block letters for the banner's word mark.
LETTERS = {
    "V": ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
}


def write_png(path, width, height, pixel, alpha=False):
    """Writes 8-bit RGB, or RGBA when `alpha`: pixel(x, y) gives 3 or 4 values."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(max(0, min(255, round(c))) for c in pixel(x, y))
    chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data
                                + struct.pack(">I", zlib.crc32(kind + data)))
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(p + (q - p) * t for p, q in zip(a, b))


def ring_cover(x, y, cx, cy, radius, width, cut):
    """How much of the pixel lies on a ring, 0..1, right of x = cut only."""
    if x < cut:
        return 0.0
    distance = math.hypot(x - cx, y - cy)
    return max(0.0, min(1.0, width / 2 + 0.5 - abs(distance - radius)))


def word_mark_covers(x, y, scale):
    """Whether device pixel (x, y) lies in a letter; each cell is 6 x 6 units."""
    cell, left, top_row = 6 * scale, 140 * scale, 45 * scale
    column, row = (x - left) // cell, (y - top_row) // cell
    if 0 <= row < 7 and column >= 0:
        letter, offset = divmod(column, 6)
        return letter < len("VARNOKE") and offset < 5 and LETTERS["VARNOKE"[letter]][row][offset] == "1"
    return False


def banner(scale):
    """The banner's pixels at `scale` device pixels per unit, 470 x 153 units.

    Works in device pixels, so that each antialiased edge stays one device
    pixel wide at any scale.
    """

    def pixel(x, y):
        if word_mark_covers(x, y, scale):
            return (255, 255, 255)
        # Where the pixel's centre falls, so that its units line up with scale 1's.
        x, y = x + (1 - scale) / 2, y + (1 - scale) / 2
        top, bottom = (120, 196, 110), (34, 122, 62)
        colour = mix(top, bottom, y / (152 * scale))
        # Rolling hills, two layers.
        for amplitude, period, base, shade in ((9, 140, 112, (52, 146, 70)), (6, 90, 128, (28, 104, 52))):
            ridge = (base + amplitude * math.sin(2 * math.pi * (x / scale) / period + base)) * scale
            colour = mix(colour, shade, y - ridge + 0.5)
        # Sun, a soft glow whose width is in units.
        colour = mix(colour, (236, 246, 200), 1.5 - math.hypot(x - 400 * scale, y - 38 * scale) / (16 * scale))
        # Echo rings from a speaker point, cut where scale 1's pixel column through it begins.
        cut = (70 - 0.5) * scale
        for radius in (14, 28, 42):
            cover = ring_cover(x, y, 70 * scale, 66 * scale, radius * scale, 5 * scale, cut)
            colour = mix(colour, (255, 255, 255), cover)
        return mix(colour, (255, 255, 255), 7 * scale + 0.5 - math.hypot(x - 70 * scale, y - 66 * scale))

    return pixel


ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def icon(size):
    """The icon's pixels at size x size: drawn on a 64-unit grid, scaled."""
    unit = size / 64

    def pixel(x, y):
        # A green rounded square with white echo rings, on a transparent ground.
        corner = 12 * unit
        dx = max(corner - x - 0.5, x + 0.5 - (size - corner), 0)
        dy = max(corner - y - 0.5, y + 0.5 - (size - corner), 0)
        inside = max(0.0, min(1.0, corner + 0.5 - math.hypot(dx, dy)))
        colour = mix((96, 186, 96), (30, 118, 58), y / (size - 1))
        for radius in (12, 22):
            cover = ring_cover(x, y, 20 * unit, 32 * unit, radius * unit, 5 * unit, 20 * unit)
            colour = mix(colour, (255, 255, 255), cover)
        colour = mix(colour, (255, 255, 255), 6.5 * unit - math.hypot(x - 20 * unit, y - 32 * unit))
        return colour + (255 * inside,)

    return pixel


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(os.path.join(out, "icons"), exist_ok=True)
    write_png(os.path.join(out, "banner.png"), 470, 153, banner(1))
    # For screens of two device pixels per unit and, scaled down, of 1.5.
    write_png(os.path.join(out, "banner@2x.png"), 940, 306, banner(2))
    for size in ICON_SIZES:
        write_png(os.path.join(out, "icons", f"icon-{size}.png"), size, size, icon(size), alpha=True)
