#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes Ember's figure and the routines that draw and walk it.

Ember has nine poses (standing, four walking frames, two climbing frames,
falling, raising the lamp), each facing right and, mirrored, facing left.
The figure is needed by the parts that draw Ember from their own shape data
(the cave, the music box) and by the others through the shared second shape
data (common.shp); the script writes the same shapes into each file, between
its "ember" marker lines.

A drawing instruction takes its shape offset as a constant, so drawing "the
pose held in a variable" is a chain of comparisons; the script writes that
chain, and the walking routine every walking scene shares, into the files
the scenes include: demo/shared/ember_cave.inc, ember_box.inc (drawn from
those parts' own shapes) and ember_common.inc (from the second shape data).
It also writes the digits (into common.shp) and the routine that draws a
number with them (demo/shared/digits.inc). The routines use the names of
demo/shared/vars.inc.

    scripts/make-demo-ember.py
"""
import os

# Parts of the figure: name -> (colour, outline). Outlines are drawn with the
# middle of their box at the child position.
PARTS = {
    "head": (13, [(0, 0), (9, 0), (9, 10), (0, 10)]),
    "hood": (4, [(5, 0), (12, 6), (-2, 6)]),
    "body": (12, [(2, 0), (12, 0), (14, 20), (0, 20)]),
    "arm": (5, [(0, 0), (3, 0), (3, 18), (0, 18)]),
    "arm_up": (5, [(0, 0), (3, 0), (3, 14), (0, 14)]),
    "leg": (4, [(0, 0), (4, 0), (4, 22), (0, 22)]),
    "leg_fwd": (4, [(0, 0), (4, 0), (9, 22), (5, 22)]),
    "leg_back": (4, [(5, 0), (9, 0), (4, 22), (0, 22)]),
    "glass": (13, [(0, 0), (6, 0), (6, 8), (0, 8)]),
    "flame": (15, [(3, 0), (6, 4), (3, 9), (0, 4)]),
    "flare": (16, [(20, 0), (40, 20), (20, 40), (0, 20)]),
}

# Poses facing right: lists of (part, x, y[, colour]) around the origin 12,32
# (the middle of the body). The lamp hangs at the right hand.
POSES = [
    ("idle", [("leg", 9, 43, 8), ("leg", 15, 43), ("arm", 4, 22), ("body", 12, 22), ("arm", 20, 22),
              ("glass", 22, 34), ("flame", 22, 34), ("head", 12, 6), ("hood", 12, 2)]),
    ("walk0", [("leg", 9, 43, 8), ("leg_fwd", 16, 43), ("arm", 6, 22), ("body", 12, 22), ("arm", 18, 22),
               ("glass", 20, 34), ("flame", 20, 34), ("head", 13, 6), ("hood", 13, 2)]),
    ("walk1", [("leg_back", 9, 43, 8), ("leg_fwd", 16, 43), ("arm", 6, 22), ("body", 12, 22),
               ("arm", 18, 22), ("glass", 20, 34), ("flame", 20, 34), ("head", 13, 6), ("hood", 13, 2)]),
    ("walk2", [("leg", 15, 43, 8), ("leg", 9, 43), ("arm", 4, 22), ("body", 12, 22), ("arm", 20, 22),
               ("glass", 22, 34), ("flame", 22, 34), ("head", 13, 6), ("hood", 13, 2)]),
    ("walk3", [("leg_fwd", 16, 43, 8), ("leg_back", 9, 43), ("arm", 4, 22), ("body", 12, 22),
               ("arm", 20, 22), ("glass", 23, 33), ("flame", 23, 33), ("head", 13, 6), ("hood", 13, 2)]),
    ("climb0", [("leg", 9, 40, 8), ("leg", 15, 46), ("arm_up", 5, 8), ("body", 12, 22), ("arm_up", 19, 12),
                ("glass", 17, 38), ("flame", 17, 38), ("head", 12, 6), ("hood", 12, 2)]),
    ("climb1", [("leg", 9, 46, 8), ("leg", 15, 40), ("arm_up", 5, 12), ("body", 12, 22), ("arm_up", 19, 8),
                ("glass", 17, 38), ("flame", 17, 38), ("head", 12, 6), ("hood", 12, 2)]),
    ("fall", [("leg_back", 7, 43, 8), ("leg_fwd", 18, 43), ("arm_up", 2, 8), ("body", 12, 22),
              ("arm_up", 22, 8), ("glass", 26, 4), ("flame", 26, 4), ("head", 12, 8), ("hood", 12, 4)]),
    ("lamp", [("leg", 8, 43, 8), ("leg", 16, 43), ("arm", 4, 12), ("body", 12, 22), ("arm", 20, 12),
              ("flare", 12, 0), ("glass", 12, 0), ("flame", 12, 0), ("head", 12, 8), ("hood", 12, 4)]),
]
ORIGIN = (12, 32)
WIDTH = 24  # a child at x is drawn at WIDTH - x when mirrored


def shapes():
    out = ["# Ember, written by scripts/make-demo-ember.py: nine poses facing right",
           "# (_r) and left (_l), drawn at the middle of the body."]
    for name, (colour, outline) in PARTS.items():
        for side, pts in (("r", outline), ("l", [(-x, y) for x, y in outline])):
            out.append(f"polygon em_{name}_{side} {colour}")
            out.append("  " + " ".join(f"{x},{y}" for x, y in pts))
            out.append("end")
    for pose, children in POSES:
        for side in ("r", "l"):
            out.append(f"group em_{pose}_{side} {ORIGIN[0] + 4},{ORIGIN[1]}")
            for child in children:
                part, x, y = child[0], child[1], child[2]
                if side == "l":
                    x = WIDTH - x
                extra = f" {child[3]}" if len(child) > 3 else ""
                out.append(f"  em_{part}_{side} {x + 4},{y}{extra}")
            out.append("end")
    return "\n".join(out) + "\n"


def routines(draw):
    """The drawing chain and the walking routine; draw is the instruction
    and entry prefix, e.g. 'draw cave.' or 'draw2 common.'."""
    out = [
        "; Written by scripts/make-demo-ember.py.",
        "; Draws Ember at (ex, ey) in pose 0 standing, 1..4 walking, 5..6",
        "; climbing, 7 falling, 8 raising the lamp; face 0 right, 1 left.",
        "draw_ember:",
        "        jeq face, 1, @left",
    ]
    for side in ("r", "l"):
        if side == "l":
            out.append("@left:")
        for i, (pose, _) in enumerate(POSES[:-1]):
            out.append(f"        jeq pose, {i}, @{pose}_{side}")
        out.append(f"        {draw}em_{POSES[-1][0]}_{side}, ex, ey")
        out.append("        ret")
        for pose, _ in POSES[:-1]:
            out += [f"@{pose}_{side}:", f"        {draw}em_{pose}_{side}, ex, ey", "        ret"]
    out += [
        "",
        "; Walks Ember with the left and right arrows, 4 pixels a frame: turns",
        "; it, steps through the walking frames (a step sound on channel 0",
        "; every fourth frame) or stands.",
        "walk_ember:",
        "        mov etmp, VAR_INPUT_LEFT_RIGHT",
        "        jeq etmp, 0, @stand",
        "        seti face, 0",
        "        jgt etmp, 0, @go",
        "        seti face, 1",
        "@go:",
        "        shl etmp, 2",
        "        add ex, etmp",
        "        addi anim, 1",
        "        mov pose, anim",
        "        shr pose, 1",
        "        andi pose, 3",
        "        addi pose, 1",
        "        mov etmp, anim",
        "        andi etmp, 3",
        "        jne etmp, 1, @done",
        "        sound snd_step, 20, 14, 0",
        "@done:",
        "        ret",
        "@stand:",
        "        seti pose, 0",
        "        ret",
    ]
    return "\n".join(out) + "\n"


# Seven-segment digits: segments a (top), b, c (right, top to bottom), d
# (bottom), e, f (left, bottom to top), g (middle).
DIGITS = ["abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"]
SEGMENTS = {"a": ("seg_h", 8, 2), "b": ("seg_v", 14, 8), "c": ("seg_v", 14, 22), "d": ("seg_h", 8, 28),
            "e": ("seg_v", 2, 22), "f": ("seg_v", 2, 8), "g": ("seg_h", 8, 15)}


def digit_shapes():
    out = ["# Digits for the numbers on the screen, written by",
           "# scripts/make-demo-ember.py: seven segments, 16 by 30, drawn at the middle.",
           "polygon seg_h 15", "  0,0 10,0 12,2 10,4 0,4 -2,2", "end",
           "polygon seg_v 15", "  2,0 4,2 4,10 2,12 0,10 0,2", "end"]
    for d, segs in enumerate(DIGITS):
        out.append(f"group digit{d} 8,15")
        for seg in segs:
            shape, x, y = SEGMENTS[seg]
            out.append(f"  {shape} {x},{y}")
        out.append("end")
    return "\n".join(out) + "\n"


def digit_routines():
    out = ["; Written by scripts/make-demo-ember.py.",
           "; Draws the number in num (0..99, two digits) with its last digit's",
           "; middle at (nx, ny); nd and ntmp are its own.",
           "draw_number:",
           "        mov ntmp, num",
           "        seti nd, 0",
           "@tens:",
           "        jlt ntmp, 10, @ones",
           "        addi ntmp, -10",
           "        addi nd, 1",
           "        jmp @tens",
           "@ones:",
           "        addi nx, -20",
           "        call draw_digit",
           "        addi nx, 20",
           "        mov nd, ntmp",
           "draw_digit:"]
    for d in range(9):
        out.append(f"        jeq nd, {d}, @d{d}")
    out += ["        draw2 common.digit9, nx, ny", "        ret"]
    for d in range(9):
        out += [f"@d{d}:", f"        draw2 common.digit{d}, nx, ny", "        ret"]
    return "\n".join(out) + "\n"


def replace_between(path, begin, end, body):
    text = open(path).read()
    a, b = text.index(begin) + len(begin), text.index(end)
    with open(path, "w") as f:
        f.write(text[:a] + body + text[b:])


def main():
    demo = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demo")
    for shp in ("cave.shp", "box.shp", "common.shp"):
        replace_between(os.path.join(demo, shp), "# --- ember: begin\n", "# --- ember: end\n", shapes())
    # The parts with the second shape data draw Ember from it; the cave and
    # the music box, which have none, from their own shapes.
    for name, draw in (("cave", "draw cave."), ("box", "draw box."), ("common", "draw2 common.")):
        with open(os.path.join(demo, "shared", f"ember_{name}.inc"), "w") as f:
            f.write(routines(draw))
    replace_between(os.path.join(demo, "common.shp"), "# --- digits: begin\n", "# --- digits: end\n",
                    digit_shapes())
    with open(os.path.join(demo, "shared", "digits.inc"), "w") as f:
        f.write(digit_routines())


if __name__ == "__main__":
    main()
