#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the code-entry screen's shapes and its letter-drawing routine.

The code screen draws typed letters as polygon letters: a 5x7 block font in
which each letter is a group of horizontal runs. Because the drawing
instruction takes its shape offset as a constant, drawing "the letter held in
a variable" is a chain of comparisons, one per letter; this script writes both
the font (demo/code.shp) and that chain (into demo/code.asm, between its
"letters" marker lines).

    scripts/make-demo-code-screen.py
"""
import os

FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "J": ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
}
CELL = 4          # pixels per font dot
LETTER_Y = 100    # row of the letters' middle on the screen


def runs(row):
    out, start = [], None
    for i, ch in enumerate(row + "0"):
        if ch == "1" and start is None:
            start = i
        elif ch != "1" and start is not None:
            out.append((start, i - start))
            start = None
    return out


def shapes():
    lines = [
        "# The code-entry screen. Written by scripts/make-demo-code-screen.py.",
        "",
        "# Runs of 1 to 5 font dots, each dot 4 by 4 pixels.",
    ]
    for k in range(1, 6):
        w = CELL * k - 1
        lines += [f"polygon run{k} 14", f"  0,0 {w},0 {w},{CELL} 0,{CELL}", "end"]
    lines += ["", "# The letters, 20 by 28 pixels, drawn at their middle."]
    for letter, rows in FONT.items():
        lines.append(f"group letter_{letter} 10,14")
        for r, row in enumerate(rows):
            for start, length in runs(row):
                x = start * CELL + ((CELL * length - 1) >> 1)
                y = r * CELL + CELL // 2
                lines.append(f"  run{length} {x},{y}")
        lines.append("end")
    lines += [
        "",
        "# One place for a letter, and the screen's frame.",
        "polygon slot 10",
        "  0,0 23,0 23,3 0,3",
        "end",
        "polygon rail 11",
        "  0,0 239,0 239,3 0,3",
        "end",
        "polygon post 11",
        "  0,0 3,0 3,120 0,120",
        "end",
        "group panel 120,60",
        "  rail 120,1",
        "  rail 120,119",
        "  post 1,60",
        "  post 238,60",
        "end",
        "",
    ]
    return "\n".join(lines)


def letter_chain():
    lines = [
        "; Draws the letter whose code is in `letter` (A..Z) at x = `lx`.",
        "; Written by scripts/make-demo-code-screen.py.",
        "draw_letter:",
    ]
    for letter in FONT:
        lines.append(f"        jeq letter, '{letter}', dl_{letter}")
    lines.append("        ret")
    for letter in FONT:
        lines += [f"dl_{letter}:", f"        draw code.letter_{letter}, lx, {LETTER_Y}", "        ret"]
    return "\n".join(lines) + "\n"


def main():
    demo = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demo")
    with open(os.path.join(demo, "code.shp"), "w") as f:
        f.write(shapes())
    asm_path = os.path.join(demo, "code.asm")
    begin, end = "; --- letters: begin\n", "; --- letters: end\n"
    text = open(asm_path).read()
    a, b = text.index(begin) + len(begin), text.index(end)
    with open(asm_path, "w") as f:
        f.write(text[:a] + letter_chain() + text[b:])


if __name__ == "__main__":
    main()
