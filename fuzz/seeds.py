#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes raw seed inputs for the fuzz targets from the demo's sources and the
examples in docs/, one directory per target under OUTDIR. scripts/fuzz-long
--seed merges them (minimised) into fuzz/corpus/<target>/.

usage: fuzz/seeds.py ORVKIT OUTDIR
ORVKIT is a built orvkit, with the demo built beside it (BUILD/demo): assembly sources that use names of other entries
get those names defined with .equ, found by asking the assembler."""
import glob
import io
import os
import re
import struct
import subprocess
import sys
import tempfile
import wave
import zlib

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
orvkit, outdir = sys.argv[1], sys.argv[2]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def doc_blocks(name):
    """The fenced blocks of docs/NAME.md."""
    text = read(os.path.join(root, "docs", name + ".md")).decode()
    return [m.encode() for m in re.findall(r"^```[a-z]*\n(.*?)^```", text, re.S | re.M)]


def demo(pattern):
    return [read(p) for p in sorted(glob.glob(os.path.join(root, "demo", pattern)))]


def with_names_defined(source):
    """The source with an .equ line for every name the assembler does not know."""
    prefix = b""
    with tempfile.TemporaryDirectory() as tmp:
        src, out = os.path.join(tmp, "s.asm"), os.path.join(tmp, "s.bin")
        for _ in range(200):
            with open(src, "wb") as f:
                f.write(prefix + source)
            r = subprocess.run([orvkit, "asm", src, out], capture_output=True)
            m = re.search(rb"undefined name '([^']+)'", r.stderr)
            if r.returncode == 0 or not m:
                break
            prefix += b".equ " + m.group(1) + b", 2\n"
    return prefix + source


def wav(channels, width, rate, frames):
    """A small WAV file of a rising saw."""
    buf = io.BytesIO()
    with wave.open(buf, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        top = 1 << (8 * width)
        data = bytearray()
        for i in range(frames):
            v = (i * 37) % top
            if width > 1:
                v -= top // 2
            data += v.to_bytes(width, "little", signed=width > 1) * channels
        w.writeframes(bytes(data))
    return buf.getvalue()


def indexed_png(width, height):
    """An 8-bit indexed PNG of 16 colours in stripes, as the slot pictures are."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    rows = b"".join(b"\x00" + bytes((x + y) % 16 for x in range(width)) for y in range(height))
    palette = b"".join(bytes((i * 16, 255 - i * 16, i * 8)) for i in range(16))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
            + chunk(b"PLTE", palette) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def packed_streams():
    """Streams packed by orvkit from the demo's sources, each behind the two
    bytes the bank target reads as the room (here: the unpacked size)."""
    out = []
    with tempfile.TemporaryDirectory() as tmp:
        for src in sorted(glob.glob(os.path.join(root, "demo", "*.*")))[:12]:
            dst = os.path.join(tmp, "p")
            if subprocess.run([orvkit, "pack", src, dst], capture_output=True).returncode != 0:
                continue
            stream = read(dst)
            room = (int.from_bytes(stream[-4:], "big") & 0xFFFF) - 1
            out.append(bytes([room >> 8 & 0xFF, room & 0xFF]) + stream)
    return out


def game_directory(path):
    """A built game directory as the game target's records: a tag (0
    memlist.bin, 0xFF texts.txt, N bank N), a 16-bit size and the bytes."""
    out = b""
    for name in sorted(os.listdir(path)):
        tag = {"memlist.bin": 0, "texts.txt": 0xFF}.get(name)
        if tag is None and re.fullmatch(r"bank[0-9a-f]{2}", name):
            tag = int(name[4:], 16)
        if tag is not None:
            data = read(os.path.join(path, name))
            out += bytes([tag]) + len(data).to_bytes(2, "big") + data
    return out


def entries(path, kind):
    """The entries of one type (0 sample, 1 module, 4 bytecode, 5 shapes) of a
    built game directory, unpacked."""
    out = []
    listing = subprocess.run([orvkit, "list", path], capture_output=True, text=True).stdout
    with tempfile.TemporaryDirectory() as tmp:
        for line in listing.splitlines()[1:]:
            f = line.split()
            if len(f) > 1 and f[1] == str(kind):
                dst = os.path.join(tmp, "e")
                subprocess.run([orvkit, "extract", path, f[0], dst], check=True, capture_output=True)
                out.append(read(dst))
    return out


demo_dir = os.path.join(os.path.dirname(orvkit), "demo")
seeds = {
    "asm_fuzz": [with_names_defined(s) for s in demo("*.asm") + doc_blocks("assembly")],
    "shapetext_fuzz": demo("*.shp") + doc_blocks("shapes"),
    "palette_fuzz": demo("*.pal") + doc_blocks("palettes"),
    "modtext_fuzz": demo("*.mod") + doc_blocks("modules"),
    "tone_fuzz": demo("*.tone") + doc_blocks("samples"),
    "manifest_fuzz": demo("manifest.txt") + doc_blocks("manifest"),
    "texts_fuzz": demo("texts.txt") + doc_blocks("texts"),
    "inputscript_fuzz": [read(p) for p in sorted(glob.glob(os.path.join(root, "tests", "demo", "*.txt")))]
    + doc_blocks("input-script"),
    # The window's settings file: the documented example, and every key with a bad value.
    "settings_fuzz": doc_blocks("settings")
    + [b"fullscreen = maybe\nscale = 4\nvolume = 55\nmute = 1\npad_action = 32\npad_code = -1\npad_pause = x\n",
       b"# comment\n\nscale = auto # trailing\r\nnokey\n= 3\n"],
    "png_fuzz": demo("art/*.png"),
    # A slot's picture, and one of another size (not shown).
    "slotthumb_fuzz": [indexed_png(80, 50), indexed_png(81, 50)],
    "bank_fuzz": packed_streams(),
    # The demo built beside the orvkit given.
    "game_fuzz": [game_directory(demo_dir)],
    "bytecode_fuzz": entries(demo_dir, 4),
    "disasm_fuzz": entries(demo_dir, 4),
    # Sample word counts, start order and tempo, then the module.
    "module_fuzz": [b"\x00\x10\x00\x08\x00\x00" + m for m in entries(demo_dir, 1)],
    # Offset, zoom, colour and position, then the segment.
    "shape_fuzz": [b"\x00\x00\x00\x40\xff\x00\xa0\x00\x64" + m for m in entries(demo_dir, 5)],
    # A patch of the good state (mode 2) and a cut one (mode 1).
    "state_fuzz": [b"\x02\x00\x00\x10\x05", b"\x01\x00\x20\x00\x00"],
    "pack_fuzz": [d[:0x1000] for d in demo("*.asm")[:4] + demo("*.shp")[:4] + demo("art/*.png")[:2]],
    # The wav target's first four bytes are the loop start and length.
    "wav_fuzz": [b"\xff\xff\xff\xff" + wav(1, 1, 8363, 64), b"\x00\x04\xff\xff" + wav(2, 2, 22050, 40),
                 b"\x00\x02\x00\x05" + wav(3, 3, 44100, 16)],
}
for target, inputs in seeds.items():
    d = os.path.join(outdir, target)
    os.makedirs(d, exist_ok=True)
    for i, data in enumerate(inputs):
        with open(os.path.join(d, "seed%03d" % i), "wb") as f:
            f.write(data)
