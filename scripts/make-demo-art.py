#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the demo game's full-screen pictures as indexed PNG files.

The pictures are the source art of the demo (demo/art/*.png); this script is
how they are made, kept so that they can be changed and redrawn. Pixel values
are colour numbers 0..15 of the game's palette 0 (demo/palettes.pal); the PNG
palette below mirrors it so that the files look right in a viewer.

A picture has only 16 colours, so light is drawn as a level between 0 and 1
along a ramp of colours that go from dark to light, and the level between two
neighbouring colours of the ramp is spread over the pixels by ordered
dithering (an 8 x 8 threshold matrix): a level a quarter of the way from one
colour to the next sets a quarter of the pixels of every 8 x 8 tile to the
lighter one, evenly spread. The ramps use colours whose order from dark to
light is the same in the palettes the pictures are shown in (the normal one,
the fades, the sepia of the gallery; the lamp's flash nearly so).

Everything is computed with exact floating-point steps (no trigonometry), so
the pictures come out the same on every machine.

    scripts/make-demo-art.py [OUTDIR]      (default: demo/art)
    scripts/make-demo-art.py --check DIR   (exit 1 if DIR's pictures differ)

docs/pictures.md describes the pictures and how they are drawn.
"""
import math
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

# Ramps of colour numbers from dark to light.
BLUE = [0, 1, 2, 3, 9, 10, 11, 15]
WARM = [0, 4, 5, 12, 13, 15]
GREEN = [0, 6, 14]
# A sky at sunset: deep blue above, through pale blue into orange and amber.
SUNSET = [2, 3, 9, 10, 12, 13, 15]


def rgb(h):
    return tuple(int(c, 16) * 17 for c in h)


def bayer(n):
    """The n x n ordered-dither matrix (n a power of two): each of 0..n*n-1
    once, neighbours as far apart in value as possible."""
    m = [[0]]
    size = 1
    while size < n:
        m = [[4 * m[y % size][x % size] + (0, 2, 3, 1)[(y // size) * 2 + x // size]
              for x in range(2 * size)] for y in range(2 * size)]
        size *= 2
    return m


BAYER = bayer(8)


def dither(ramp, level, x, y):
    """The colour of pixel x, y for a level 0..1 along the ramp."""
    if level <= 0:
        return ramp[0]
    top = len(ramp) - 1
    if level >= 1:
        return ramp[top]
    pos = level * top
    i = int(pos)
    # A fraction f of the tile's pixels take the lighter colour.
    return ramp[i + 1] if (pos - i) * 64 > BAYER[y & 7][x & 7] + 0.5 else ramp[i]


def hash01(n, seed):
    """A repeatable pseudo-random number in [0, 1) for an integer n."""
    h = (n * 374761393 + seed * 668265263) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFFFF) / 16777216.0


def smooth(t):
    return t * t * (3 - 2 * t)


def noise1(x, seed):
    """Value noise: a smooth curve through random values at whole x."""
    i = int(x // 1)
    a = hash01(i, seed)
    b = hash01(i + 1, seed)
    return a + (b - a) * smooth(x - i)


def fbm1(x, seed, octaves=4):
    """Noise of several scales added up, 0..1: a rugged skyline or grain."""
    total, amp, norm = 0.0, 1.0, 0.0
    for o in range(octaves):
        total += amp * noise1(x, seed + o * 101)
        norm += amp
        x *= 2
        amp *= 0.5
    return total / norm


def noise2(x, y, seed):
    i, j = int(x // 1), int(y // 1)
    fx, fy = smooth(x - i), smooth(y - j)
    a = hash01(i + j * 7919, seed)
    b = hash01(i + 1 + j * 7919, seed)
    c = hash01(i + (j + 1) * 7919, seed)
    d = hash01(i + 1 + (j + 1) * 7919, seed)
    top = a + (b - a) * fx
    return top + (c + (d - c) * fx - top) * fy


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


class Picture:
    def __init__(self, colour=0):
        self.px = [[colour] * W for _ in range(H)]

    def paint(self, y0, y1, fn):
        """Sets every pixel of rows y0..y1-1 for which fn(x, y) gives a
        colour (None leaves the pixel as it is)."""
        for y in range(max(0, y0), min(H, y1)):
            row = self.px[y]
            for x in range(W):
                c = fn(x, y)
                if c is not None:
                    row[x] = c

    def land(self, top, fn):
        """Paints every pixel at or below the skyline top[x] with
        fn(x, y, depth), depth being the rows below the skyline."""
        for x in range(W):
            t = top[x]
            for y in range(max(0, int(-(-t // 1))), H):
                c = fn(x, y, y - t)
                if c is not None:
                    self.px[y][x] = c

    def sky(self, ramp, y0, y1, l0, l1, glows=()):
        """A vertical gradient from level l0 at row y0 to l1 at row y1, lit
        around each of the glows (x, y, radius x, radius y, added level):
        the added light falls off smoothly to nothing at the radius."""
        span = float(y1 - y0)

        def fn(x, y):
            level = l0 + (l1 - l0) * (y - y0) / span
            for cx, cy, rx, ry, peak in glows:
                dx, dy = (x - cx) / float(rx), (y - cy) / float(ry)
                d2 = dx * dx + dy * dy
                if d2 < 1:
                    level += peak * (1 - d2) * (1 - d2)
            return dither(ramp, level, x, y)

        self.paint(y0, y1, fn)

    def disc(self, cx, cy, r, fn):
        """Paints the disc with fn(x, y, nx, ny, nz): the unit normal of a
        sphere at that pixel, for shading it."""
        for y in range(int(cy - r), int(cy + r) + 2):
            for x in range(int(cx - r), int(cx + r) + 2):
                if not (0 <= x < W and 0 <= y < H):
                    continue
                dx, dy = (x - cx) / r, (y - cy) / r
                d2 = dx * dx + dy * dy
                if d2 <= 1:
                    c = fn(x, y, dx, dy, math.sqrt(1 - d2))
                    if c is not None:
                        self.px[y][x] = c

    def save(self, path):
        with open(path, "wb") as f:
            f.write(self.png())

    def png(self):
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
        return png


def read_png_pixels(path):
    """The rows of colour numbers of an 8-bit indexed PNG as this script
    writes it (no interlace, filter 0 on every row)."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, w, h = 8, b"", 0, 0
    while pos < len(data):
        n = struct.unpack(">I", data[pos:pos + 4])[0]
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h = struct.unpack(">II", body[:8])
            if body[8:10] != b"\x08\x03":
                raise ValueError(path + ": not an 8-bit indexed PNG")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    rows = []
    for y in range(h):
        line = raw[y * (w + 1):(y + 1) * (w + 1)]
        if line[:1] != b"\x00":
            raise ValueError(path + ": a row with a filter")
        rows.append(list(line[1:]))
    return rows


def peaks_skyline(peaks, seed, rough, x_scale=24.0):
    """The top row of a mountain range for each column: the highest of the
    peaks (apex x, apex y, slope), made rugged by noise of height rough.
    Also gives a function that tells which peak's apex (x, y) a pixel of the
    range belongs to: of the peaks whose slopes enclose it the one with the
    lowest apex, which stands in front, so the foot of a peak hides the
    flank of the one behind it along a slanting line."""
    top, column = [], []
    for x in range(W):
        best, a = 1e9, (0, 0)
        for ax, ay, k in peaks:
            t = ay + abs(x - ax) * k
            if t < best:
                best, a = t, (ax, ay)
        top.append(best + (fbm1(x / x_scale, seed) - 0.5) * rough)
        column.append(a)

    def apex(x, y):
        best = None
        for ax, ay, k in peaks:
            if y >= ay + abs(x - ax) * k and (best is None or ay > best[1]):
                best = (ax, ay)
        return best or column[x]

    return top, apex


def west_face(x, y, apex, lean, wobble):
    """Whether x, y lies on the face left of its peak's ridge, a line that
    runs down from the apex leaning right by lean pixels a row and wobbling
    by up to wobble pixels."""
    ax, ay = apex
    return x - ax < (y - ay) * lean + wobble


def hills_skyline(base, amp, period, seed):
    """A rolling hill line: noise of a long period around row base."""
    return [base - amp * fbm1(x / period, seed, 3) for x in range(W)]


def title():
    # A night in the hills: stars over a sky that lightens towards the
    # horizon, the moon lighting the ranges from the right, a village far
    # below with a few lit windows.
    p = Picture(1)
    p.sky(BLUE, 0, 160, 0.12, 0.56, [(262, 40, 46, 46, 0.3)])
    # Stars, fewer and fainter towards the horizon; none behind the top line
    # of text.
    s = 7
    for _ in range(140):
        s = (s * 1103515245 + 12345) & 0x7FFFFFFF
        x = s % W
        s = (s * 1103515245 + 12345) & 0x7FFFFFFF
        y = 16 + s % 110
        s = (s * 1103515245 + 12345) & 0x7FFFFFFF
        bright = (s >> 8) % 8
        p.px[y][x] = 15 if bright == 0 else 11 if bright < 4 else 10
        if bright == 0 and y + 1 < H and x + 1 < W:
            # a bright star gets a small cross of light
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                p.px[y + dy][x + dx] = 10
    # The moon's halo, then the moon: lit from the lower left, with dark
    # seas on its face.

    def moon(x, y, nx, ny, nz):
        light = clamp(0.55 + 0.45 * (nz * 0.7 - nx * 0.5 + ny * 0.2))
        sea = noise2(x / 6.0, y / 6.0, 31)
        if sea > 0.62:
            light -= 0.18
        return dither([10, 11, 15], light, x, y)

    p.disc(262, 40, 15, moon)

    # Far range: blue, the moonward (right) faces lit, snow on the peaks.
    top, apex = peaks_skyline([(20, 110, 0.9), (78, 98, 0.8), (128, 90, 0.7), (196, 104, 0.85), (250, 96, 0.7),
                               (306, 90, 0.8)], 3, 16, 14.0)

    def far(x, y, d):
        lit = not west_face(x, y, apex(x, y), -0.35, (fbm1(y / 9.0, 5) - 0.5) * 10)
        level = (0.46 if lit else 0.3) - d * 0.004
        if y < 104 + 10 * fbm1(x / 6.0, 9):
            level += 0.26  # snow, bright in the moonlight
        return dither(BLUE, level, x, y)

    p.land(top, far)
    # Middle hills: dark green under the moon, rims lit.
    top = hills_skyline(150, 26, 60.0, 11)

    def mid(x, y, d):
        slope = top[min(W - 1, x + 2)] - top[max(0, x - 2)]
        level = 0.3 + clamp(slope * 0.1, -0.2, 0.2) - d * 0.012
        if d < 1.5:
            level += 0.3
        return dither(GREEN, level, x, y)

    p.land(top, mid)
    # The village in the fold of the hills: small lit windows.
    s = 99
    for _ in range(14):
        s = (s * 1103515245 + 12345) & 0x7FFFFFFF
        x = 40 + s % 240
        s = (s * 1103515245 + 12345) & 0x7FFFFFFF
        y = int(top[x]) + 4 + s % 8
        if y < H:
            p.px[y][x] = 13
            if x + 1 < W:
                p.px[y][x + 1] = 12
    # Near hills, black against the rest.
    top = hills_skyline(186, 22, 45.0, 17)
    p.land(top, lambda x, y, d: dither(GREEN, 0.3 - d * 0.05 + (0.4 if d < 1 else 0), x, y))
    return p


def valley():
    # What the window of the cave scene shows: the valley at sunset, the sun
    # low between the ridges, a river catching its light, the village. The
    # cave's window shows rows 67..126 and the gallery's frame 21..139 of
    # the middle, so that is where it all happens.
    p = Picture(12)
    p.sky(SUNSET, 0, 104, 0.1, 0.92, [(160, 92, 80, 36, 0.16)])

    def sun(x, y, nx, ny, nz):
        return dither([12, 13, 15], 0.6 + nz, x, y)

    p.disc(160, 90, 14, sun)
    # Far ridges in the haze, blue, lit on the side facing the sun.
    top, apex = peaks_skyline([(40, 78, 0.55), (112, 86, 0.6), (222, 76, 0.5), (290, 84, 0.6)], 41, 10, 16.0)

    def far(x, y, d):
        a = apex(x, y)
        lit = west_face(x, y, a, 0.3 if a[0] > 160 else -0.3, (fbm1(y / 7.0, 45) - 0.5) * 8) == (a[0] > 160)
        return dither(BLUE, (0.52 if lit else 0.38) - d * 0.006, x, y)

    p.land(top, far)
    # The near slopes, green, warm where they face the sun, going dark
    # towards the bottom.
    top = hills_skyline(116, 16, 40.0, 43)

    def near(x, y, d):
        slope = top[min(W - 1, x + 2)] - top[max(0, x - 2)]
        toward_sun = slope if x < 160 else -slope
        level = 0.62 - d * 0.01 - clamp(toward_sun * 0.1, -0.2, 0.2)
        if d < 1.5:
            return dither(WARM, 0.7, x, y)  # the rim the sun catches
        return dither(GREEN, level, x, y)

    p.land(top, near)

    # The river, winding down from under the sun to the bottom, bright where
    # it mirrors the sun.
    def river(x, y):
        if y < 104:
            return None
        t = (y - 104) / 96.0
        mid = 160 + (noise1(y / 16.0, 51) - 0.5) * 140 * t
        half = 1 + 16 * t
        if abs(x - mid) > half:
            return None
        shine = 0.9 - t * 0.7 + (0.2 if (y + int(x // 5)) % 7 == 0 else 0)
        return dither(SUNSET, shine, x, y)

    p.paint(104, H, river)
    # Houses on the slopes: a roof in the light, a wall in shadow, a lit
    # window.
    for hx, hy in ((104, 118), (124, 124), (196, 120), (214, 127), (80, 134), (240, 138), (150, 146), (60, 160),
                   (262, 162)):
        for y in range(hy, hy + 7):
            for x in range(hx, hx + 9):
                if y < hy + 3:
                    if abs(x - hx - 4) <= y - hy + 2:
                        p.px[y][x] = dither(WARM, 0.6, x, y)
                elif 0 < x - hx < 8:
                    p.px[y][x] = 4
        p.px[hy + 4][hx + 3] = 13
        p.px[hy + 4][hx + 5] = 13
    return p


def lake():
    # A lake below snowy mountains, their reflection broken by ripples.
    p = Picture(2)
    p.sky(BLUE, 0, 96, 0.6, 0.86)
    shore = 92
    top, apex = peaks_skyline([(50, 42, 0.85), (166, 24, 0.8), (276, 38, 0.9)], 61, 14, 14.0)

    def mountain(x, y, d):
        if y >= shore:
            return None
        lit = west_face(x, y, apex(x, y), 0.45, (fbm1(y / 8.0, 63) - 0.5) * 14)
        level = (0.5 if lit else 0.32) - d * 0.003
        if y < 50 + 12 * fbm1(x / 7.0, 65):
            level += 0.36  # snow
        return dither(BLUE, level, x, y)

    p.land(top, mountain)
    # Dark woods along the far shore.
    top = hills_skyline(shore, 8, 14.0, 67)
    p.land(top, lambda x, y, d: dither(GREEN, 0.45 - d * 0.05, x, y) if y < shore + 4 else None)
    # The water: the picture above, mirrored, darker, shifted by ripples.
    for y in range(shore + 4, H):
        depth = y - shore - 4
        wave = int((noise1(y / 2.0, 71) - 0.5) * (2 + depth * 0.12))
        src = shore + 3 - depth
        for x in range(W):
            sx = min(W - 1, max(0, x + wave))
            c = p.px[max(0, src)][sx]
            level = BLUE.index(c) / 7.0 if c in BLUE else 0.3
            level = level * 0.75 - depth * 0.002
            if noise2(x / 12.0, y * 1.0, 73) > 0.86 - depth * 0.0008:
                level += 0.22  # a ripple catching the light
            p.px[y][x] = dither(BLUE, level, x, y)
    return p


def forest():
    # Pines on a hillside, lit from the upper left; rows further back fade
    # into the light, shafts of sun fall between them.
    p = Picture(10)
    p.sky(BLUE, 0, 90, 0.6, 0.8, [(40, 0, 120, 70, 0.3)])

    def pine(cx, base, height, width, far):
        """One tree: a trunk and a cone, its left side lit."""
        for y in range(int(base - height), base):
            if y < 0 or y >= H:
                continue
            t = (y - (base - height)) / float(height)
            half = width * t * (0.8 + 0.2 * ((y // 4) % 2))  # tiers of branches
            for x in range(int(cx - half), int(cx + half) + 1):
                if 0 <= x < W:
                    side = (x - cx) / (half + 0.01)
                    level = 0.55 - side * 0.35 - t * 0.2 + far
                    p.px[y][x] = dither(GREEN, level, x, y)
        for y in range(base, min(H, base + height // 6)):
            for x in range(int(cx - 1), int(cx + 2)):
                if 0 <= x < W:
                    p.px[y][x] = dither(WARM, 0.25 + far * 0.5, x, y)

    # The hill behind, then three rows of trees from far to near.
    top = hills_skyline(86, 20, 70.0, 81)
    p.land(top, lambda x, y, d: dither(GREEN, 0.75 - d * 0.004, x, y))
    # The forest floor under the near trees, in their shade.
    p.paint(140, H, lambda x, y: dither(WARM, 0.34 - (y - 140) * 0.002 + (noise2(x / 9.0, y / 3.0, 83) - 0.5) * 0.12,
                                        x, y))
    s = 5
    for row, (base, height, width, far, count) in enumerate(((84, 36, 9, 0.35, 16), (118, 60, 14, 0.15, 10),
                                                            (168, 100, 22, 0.0, 6))):
        for i in range(count):
            s = (s * 1103515245 + 12345) & 0x7FFFFFFF
            cx = (i + 0.5) * W / count + (s % 20) - 10
            pine(cx, base + (s >> 8) % 6, height, width, far)

    # Shafts of light between the trees: the light level of everything in
    # them goes up, in the colours of its own ramp.
    index = {}
    for ramp in (GREEN, WARM, BLUE):
        for i, c in enumerate(ramp):
            index.setdefault(c, (ramp, i / (len(ramp) - 1.0)))

    def shaft(x, y):
        u = x - y * 0.5
        if 60 < u < 84:
            edge = min(u - 60, 84 - u) / 12.0
        elif 170 < u < 186:
            edge = min(u - 170, 186 - u) / 8.0
        else:
            return None
        ramp, level = index.get(p.px[y][x], (None, 0))
        if ramp is None:
            return None
        return dither(ramp, level + 0.22 * edge * (1 - y / 260.0), x, y)

    p.paint(0, H, shaft)
    return p


def summit():
    # Sunset from the summit: the sun on the horizon behind thin clouds, the
    # ranges lit from it, the top of the hill where Ember walks (its edge
    # at about row 170), and below it the valley in the dusk, in colours the
    # houses' glow can brighten.
    p = Picture(9)
    p.sky(SUNSET, 0, 150, 0.08, 0.82, [(150, 132, 100, 56, 0.26)])

    def sun(x, y, nx, ny, nz):
        return dither([12, 13, 15], 0.6 + nz, x, y)

    p.disc(150, 128, 24, sun)

    # Thin clouds across the sun: dark, their lower edges lit.
    def cloud(x, y):
        if abs(y - 112) > 14:
            return None
        n = noise2(x / 30.0, y / 3.0, 91)
        if n < 0.7:
            return None
        lower = noise2(x / 30.0, (y + 2) / 3.0, 91) < 0.7
        return dither(SUNSET, 0.75 if lower else 0.45, x, y)

    p.paint(60, 140, cloud)
    # Two ranges, the far one in the haze, their faces towards the sun lit.
    top, apex = peaks_skyline([(20, 112, 0.6), (90, 124, 0.5), (220, 118, 0.55), (310, 110, 0.6)], 93, 10)

    def far(x, y, d):
        a = apex(x, y)
        lit = west_face(x, y, a, 0.3 if a[0] > 150 else -0.3, 0) == (a[0] > 150)
        return dither(BLUE, (0.5 if lit else 0.38) - d * 0.006, x, y)

    p.land(top, far)
    top, apex = peaks_skyline([(0, 134, 0.5), (110, 150, 0.4), (290, 132, 0.45)], 95, 8)

    def mid(x, y, d):
        a = apex(x, y)
        lit = west_face(x, y, a, 0.3 if a[0] > 150 else -0.3, 0) == (a[0] > 150)
        return dither(BLUE, (0.4 if lit else 0.28) - d * 0.006, x, y)

    p.land(top, mid)
    # The top of the hill: rock, warm in the last light, its edge lit.
    edge = [170 - 4 * fbm1(x / 30.0, 97, 3) for x in range(W)]

    cliff = [edge[x] + 6 + 14 * fbm1(x / 10.0, 98) for x in range(W)]

    def rock(x, y, d):
        if y > cliff[x]:
            return None
        grain = noise2(x / 3.0, y / 2.0, 99) * 0.14
        if d < 1.5:
            level = 0.75  # the edge in the sun
        elif d < 4:
            level = 0.55 + grain  # the top, lit
        else:
            level = 0.38 - (d - 4) * 0.02 + grain  # the face, in shadow
            if noise1(x / 2.5, 101) > 0.82:
                level -= 0.15  # a crack
        return dither(WARM, level, x, y)

    p.land(edge, rock)

    # Below the edge, the valley in the dusk: fields in deep blue, darker
    # downwards, and a river that still shows a little of the sky.
    def dusk(x, y):
        if y <= cliff[x]:
            return None
        d = y - cliff[x]
        level = 0.36 - d * 0.009 + (noise2(x / 14.0, y / 4.0, 103) - 0.5) * 0.1
        mid = 90 + (noise1(y / 6.0, 105) - 0.5) * 120
        if abs(x - mid) < 1 + (y - 176) * 0.2:
            level += 0.14
        return dither(BLUE, level, x, y)

    p.paint(150, H, dusk)
    return p


PICTURES = [("title", title), ("valley", valley), ("lake", lake), ("forest", forest), ("summit", summit)]


def main():
    args = sys.argv[1:]
    if args[:1] == ["--check"] and len(args) == 2:
        bad = 0
        for name, fn in PICTURES:
            path = os.path.join(args[1], name + ".png")
            if read_png_pixels(path) != fn().px:
                print("%s differs from what the script draws" % path)
                bad += 1
        sys.exit(1 if bad else 0)
    out = args[0] if args else os.path.join(os.path.dirname(__file__), "..", "demo", "art")
    os.makedirs(out, exist_ok=True)
    for name, fn in PICTURES:
        fn().save(os.path.join(out, name + ".png"))


if __name__ == "__main__":
    main()
