#!/usr/bin/env python3
"""Writes the seed files of fuzz/corpus/paint_args/: byte streams in the order
fuzz/paint_args.cpp reads them, each a composite or gradient fill on small images.

Run from anywhere: python3 fuzz/corpus/make_paint_seeds.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def image(kind, width, height, line_bytes, fill):
    """An image header (type, width - 1, height - 1, flags) and its stored bytes."""
    return bytes([kind, width - 1, height - 1, 0]) + bytes([fill]) * (line_bytes * height)


def small(v):
    """A number Real() reads as v (v * 64 must be a 16-bit integer)."""
    return bytes([0]) + struct.pack("<h", int(v * 64))


def composite(op, opacity, x, y, rect=None):
    out = bytes([opacity & 0x7F, 1, 1, 1]) + struct.pack("<ii", x, y)
    out += bytes([0 if rect else 1]) + struct.pack("<iiii", *(rect or (0, 0, 0, 0)))
    return out + bytes([op])


def gradient(kind, geometry, stops, extend, rect=None):
    out = bytes([255, 0, kind]) + b"".join(small(v) for v in geometry)
    out += bytes([len(stops)])
    for offset, colour in stops:
        out += small(offset) + struct.pack("<Q", colour)
    out += bytes([extend, 0, 0 if rect else 1]) + struct.pack("<iiii", *(rect or (0, 0, 0, 0)))
    return out


def main():
    folder = os.path.join(HERE, "paint_args")
    os.makedirs(folder, exist_ok=True)
    rgba = image(10, 6, 4, 24, 0x40) + image(10, 5, 3, 20, 0x80) + bytes([0])
    rgb = image(1, 6, 4, 20, 0x10) + image(10, 5, 3, 20, 0xC0) + bytes([1, 2, 2, 0x80, 0, 0, 0, 0, 0, 0, 0])
    pal = image(3, 7, 3, 8, 5) + image(1, 4, 4, 12, 0x33) + bytes([2, 0x30, 0x20, 0x10, 9])
    stops = [(0, 0xFF000000000000FF), (0.5, 0x0000FF00), (1, 0x40FF0000)]
    seeds = {
        "over.bin": rgba + composite(0, 255, 1, 1),
        "multiply-part.bin": rgba + composite(9, 200, -2, 1, (1, 1, 4, 9)),
        "soft-light-mask.bin": rgb + composite(17, 128, 0, 0),
        "palette-xor.bin": pal + composite(7, 255, 2, -1),
        "linear.bin": rgba + gradient(0, (0, 0, 6, 4, 0, 0), stops, 0),
        "radial-cone.bin": rgb + gradient(1, (1, 1, 1, 5, 2, 2), stops, 2, (0, 1, 5, 3)),
        "conic.bin": pal + gradient(2, (3, 1, 45, 0, 0, 0), stops, 1),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
