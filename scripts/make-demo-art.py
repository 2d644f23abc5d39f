#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the demo game's full-screen pictures as indexed PNG files.

The pictures are the source art of the demo (demo/art/*.png); this script is
how they were made, kept so that they can be changed and redrawn. Pixel values
are colour numbers 0..15 of the game's palette 0 (demo/palettes.pal); the PNG
palette below mirrors it so that the files look right in a viewer.

    scripts/make-demo-art.py [OUTDIR]      (default: demo/art)
"""
import os
import struct
import sys
import zlib

W, H = 320, 200

# Palette 0 of demo/palettes.pal, as 8-bit RGB for viewing.
PALETTE = [
    "000", "124", "236", "348", "520", "840", "241", "555",
    "444", "46A", "68C", "8AE", "C60", "FA0", "6C5", "FFF",
]


def rgb(h):
    return tuple(int(c, 16) * 17 for c in h)


class Picture:
    def __init__(self, colour=0):
        self.px = [[colour] * W for _ in range(H)]

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(H, y1)):
            row = self.px[y]
            for x in range(max(0, x0), min(W, x1)):
                row[x] = c

    def disc(self, cx, cy, r, c):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if 0 <= x < W and 0 <= y < H and (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.px[y][x] = c

    def ridge(self, base, amp, period, phase, c):
        """Fills everything below a wavy skyline."""
        for x in range(W):
            # A sum of two triangle waves gives an irregular hill line.
            t1 = abs(((x + phase) % period) - period / 2) / (period / 2)
            t2 = abs(((x * 3 + phase * 2) % (period // 2)) - period / 4) / (period / 4)
            top = int(base - amp * (1 - t1) - amp * 0.3 * (1 - t2))
            for y in range(max(0, top), H):
                self.px[y][x] = c

    def stars(self, n, c, seed, ymax):
        s = seed
        for _ in range(n):
            s = (s * 1103515245 + 12345) & 0x7FFFFFFF
            x = s % W
            s = (s * 1103515245 + 12345) & 0x7FFFFFFF
            y = s % ymax
            self.px[y][x] = c

    def bands(self, colours, y0, y1):
        step = (y1 - y0) / len(colours)
        for i, c in enumerate(colours):
            self.rect(0, int(y0 + i * step), W, int(y0 + (i + 1) * step), c)

    def save(self, path):
        raw = b"".join(b"\x00" + bytes(row) for row in self.px)
        plte = b"".join(bytes(rgb(h)) for h in PALETTE)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 3, 0, 0, 0))
        png += chunk(b"PLTE", plte)
        png += chunk(b"IDAT", zlib.compress(raw, 9))
        png += chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


def title():
    p = Picture(1)
    p.bands([1, 1, 2, 2, 3], 0, 150)
    p.stars(90, 15, 7, 120)
    p.disc(262, 40, 14, 15)
    p.disc(268, 36, 12, 2)      # a crescent moon
    p.ridge(170, 30, 140, 10, 6)
    p.ridge(185, 12, 90, 40, 0)
    return p


def cave_view():
    # What the window of the cave scene shows: the valley at sunset.
    p = Picture(12)
    p.bands([5, 12, 12, 13, 13], 0, 120)
    p.disc(160, 110, 22, 15)
    p.ridge(130, 25, 120, 0, 6)
    p.ridge(160, 15, 70, 30, 14)
    p.rect(0, 185, W, H, 4)
    return p


def lake():
    p = Picture(2)
    p.bands([9, 10, 11], 0, 90)
    p.ridge(100, 30, 160, 20, 6)
    p.bands([2, 3, 2, 3], 110, 200)
    for y in range(115, 200, 9):
        p.rect(40 + (y * 7) % 200, y, 90 + (y * 7) % 200, y + 2, 11)
    return p


def forest():
    p = Picture(6)
    p.bands([14, 7], 0, 60)
    for i in range(12):
        x = 10 + i * 27
        p.rect(x + 8, 120, x + 14, 190, 4)
        p.disc(x + 11, 100, 16, 6 if i % 2 else 14)
    p.rect(0, 190, W, H, 5)
    return p


def summit():
    p = Picture(13)
    p.bands([9, 10, 12, 13], 0, 130)
    p.disc(160, 130, 30, 15)
    p.ridge(150, 50, 320, 160, 3)
    p.ridge(175, 20, 100, 0, 1)
    return p


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "demo", "art")
    os.makedirs(out, exist_ok=True)
    for name, fn in [("title", title), ("valley", cave_view), ("lake", lake), ("forest", forest), ("summit", summit)]:
        fn().save(os.path.join(out, name + ".png"))


if __name__ == "__main__":
    main()
