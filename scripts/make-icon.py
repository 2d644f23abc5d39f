#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws Orv's application icon: the Hollow Hill at night under a lit lamp,
in the colours of the demo's palette 0 (demo/palettes.pal), as RGBA PNG files
of each size the desktop entry installs. The files in dist/icons/ are made by
this script and kept so that a build needs no Python; after a change, run it
again and commit what it writes.

    scripts/make-icon.py [OUTDIR]      (default: dist/icons)
"""
import os
import struct
import sys
import zlib

SIZES = (64, 128)
ICON_ID = "org.orvdev.orv"
# Each pixel is the mean of SUB x SUB samples, for smooth edges.
SUB = 4


def rgb(h):
    return tuple(int(c, 16) * 17 for c in h)


# Colours of palette 0, by their number there.
NIGHT = rgb("124")
DUSK = rgb("236")
HILL = rgb("241")
HILL_FAR = rgb("348")
LAMP = rgb("FA0")
FLAME = rgb("FFF")
GLOW = rgb("C60")
POST = rgb("444")


def inside_polygon(x, y, pts):
    """Even-odd rule over the polygon's edges."""
    hit = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def colour_at(u, v):
    """The picture at (u, v) in the unit square, or None outside the icon."""
    # A rounded square: transparent corners.
    r = 0.16
    cu = min(max(u, r), 1 - r)
    cv = min(max(v, r), 1 - r)
    if (u - cu) ** 2 + (v - cv) ** 2 > r * r:
        return None
    # The flame of the lamp on its post, over the hill.
    if inside_polygon(u, v, [(0.50, 0.16), (0.58, 0.33), (0.50, 0.40), (0.42, 0.33)]):
        return FLAME if (u - 0.5) ** 2 + (v - 0.33) ** 2 < 0.03 ** 2 else LAMP
    if 0.475 <= u <= 0.525 and 0.40 <= v <= 0.62:
        return POST
    # The near hill with the cave mouth, then the far ridge.
    near = [(0.0, 0.78), (0.2, 0.66), (0.5, 0.58), (0.8, 0.67), (1.0, 0.74), (1.0, 1.0), (0.0, 1.0)]
    if inside_polygon(u, v, near):
        if inside_polygon(u, v, [(0.40, 1.0), (0.42, 0.82), (0.5, 0.76), (0.58, 0.82), (0.60, 1.0)]):
            return NIGHT
        return HILL
    far = [(0.0, 0.62), (0.28, 0.50), (0.45, 0.56), (0.72, 0.46), (1.0, 0.58), (1.0, 1.0), (0.0, 1.0)]
    if inside_polygon(u, v, far):
        return HILL_FAR
    # The lamp's glow over the night sky.
    d = ((u - 0.5) ** 2 + (v - 0.3) ** 2) ** 0.5
    if d < 0.22:
        return GLOW if d < 0.12 else DUSK
    return NIGHT


def draw(size):
    rows = []
    n = SUB * SUB
    for y in range(size):
        row = bytearray()
        for x in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(SUB):
                for sx in range(SUB):
                    c = colour_at((x + (sx + 0.5) / SUB) / size, (y + (sy + 0.5) / SUB) / size)
                    if c is not None:
                        acc[0] += c[0]
                        acc[1] += c[1]
                        acc[2] += c[2]
                        acc[3] += 255
            a = acc[3] // n
            if a == 0:
                row += bytes(4)
            else:
                # Colour weighted by coverage, so edges do not darken.
                cover = acc[3] // 255
                row += bytes((acc[0] // cover, acc[1] // cover, acc[2] // cover, a))
        rows.append(bytes(row))
    return rows


def save(path, size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "dist", "icons")
    for size in SIZES:
        d = os.path.join(out, "%dx%d" % (size, size))
        os.makedirs(d, exist_ok=True)
        save(os.path.join(d, ICON_ID + ".png"), size, draw(size))


if __name__ == "__main__":
    main()
