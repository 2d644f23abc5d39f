#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Tests of the demo's picture generator, scripts/make-demo-art.py: its
ordered dithering, its PNG output, and that the committed pictures in
demo/art are what it draws.

    tests/demo_art_tests.py        (also run by ctest as demo_art_tests)
"""
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SCRIPT = os.path.join(ROOT, "scripts", "make-demo-art.py")

script_module = importlib.util.spec_from_file_location("make_demo_art", SCRIPT)
art = importlib.util.module_from_spec(script_module)
script_module.loader.exec_module(art)


def tile(ramp, level, ox=0, oy=0):
    """The 8 x 8 pixels dithered at one level, from pixel ox, oy on."""
    return [[art.dither(ramp, level, ox + x, oy + y) for x in range(8)] for y in range(8)]


class Dither(unittest.TestCase):
    def test_the_matrix_holds_each_threshold_once(self):
        self.assertEqual(art.bayer(2), [[0, 2], [3, 1]])
        for n in (4, 8):
            values = sorted(v for row in art.bayer(n) for v in row)
            self.assertEqual(values, list(range(n * n)), n)

    def test_a_level_sets_its_share_of_every_tile(self):
        # k/64 of the way from one colour to the next lights exactly k pixels
        # of each 8 x 8 tile, wherever the tile lies.
        for k in (0, 1, 16, 31, 32, 33, 48, 63):
            for ox, oy in ((0, 0), (8, 0), (16, 24), (312, 192)):
                pixels = [c for row in tile([3, 9], k / 64.0, ox, oy) for c in row]
                self.assertEqual(pixels.count(9), k, (k, ox, oy))
                self.assertEqual(pixels.count(3), 64 - k, (k, ox, oy))

    def test_the_lit_pixels_of_a_lower_level_stay_lit_at_a_higher(self):
        # Ordered dithering adds pixels as the level rises, so a gradient
        # has no pixel that flickers between the two colours.
        previous = tile([0, 1], 0.0)
        for k in range(1, 65):
            current = tile([0, 1], k / 64.0)
            for y in range(8):
                for x in range(8):
                    self.assertGreaterEqual(current[y][x], previous[y][x], (k, x, y))
            previous = current

    def test_half_way_is_a_checkerboard(self):
        half = tile([2, 10], 0.5)
        for y in range(8):
            self.assertEqual(half[y], [10 if (x + y) % 2 == 0 else 2 for x in range(8)], y)

    def test_a_quarter_lights_one_pixel_of_every_two_by_two(self):
        quarter = tile([0, 15], 0.25)
        for y in range(0, 8, 2):
            for x in range(0, 8, 2):
                block = [quarter[y][x], quarter[y][x + 1], quarter[y + 1][x], quarter[y + 1][x + 1]]
                self.assertEqual(block.count(15), 1, (x, y))

    def test_levels_fall_between_the_right_neighbours_of_a_ramp(self):
        ramp = art.BLUE  # 8 colours: steps of 1/7
        cases = [
            (0.0, {0}), (-0.5, {0}), (1.0, {15}), (2.0, {15}),
            (1 / 7.0, {1}), (3.5 / 7, {3, 9}), (6.9 / 7, {11, 15}), (0.9995, {15}),
        ]
        for level, colours in cases:
            used = {c for row in tile(ramp, level) for c in row}
            self.assertEqual(used, colours, level)


class Pictures(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def test_a_picture_reads_back_as_drawn(self):
        p = art.Picture(5)
        p.sky(art.WARM, 10, 60, 0.0, 1.0)
        p.disc(100, 100, 20, lambda x, y, nx, ny, nz: art.dither(art.BLUE, nz, x, y))
        path = os.path.join(self.dir, "p.png")
        p.save(path)
        self.assertEqual(art.read_png_pixels(path), p.px)
        self.assertEqual(p.px[0][0], 5)  # outside the gradient and the disc
        self.assertEqual(p.px[10][0], 0)  # the gradient's first row, level 0
        self.assertEqual(p.px[100][100], 15)  # the middle of the disc faces us

    def test_the_pictures_fit_the_bitmap_format(self):
        for name, fn in art.PICTURES:
            px = fn().px
            self.assertEqual((len(px), {len(row) for row in px}), (200, {320}), name)
            self.assertLessEqual(max(max(row) for row in px), 15, name)

    def test_the_committed_pictures_are_what_the_script_draws(self):
        run = subprocess.run([sys.executable, SCRIPT, "--check", os.path.join(ROOT, "demo", "art")],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)

    def test_the_check_names_a_picture_that_differs(self):
        subprocess.run([sys.executable, SCRIPT, self.dir], check=True)
        path = os.path.join(self.dir, "lake.png")
        p = art.Picture()
        p.px = art.read_png_pixels(path)
        p.px[150][33] ^= 1
        p.save(path)
        run = subprocess.run([sys.executable, SCRIPT, "--check", self.dir], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stdout.strip(), path + " differs from what the script draws")


if __name__ == "__main__":
    unittest.main()
