#!/usr/bin/env python3
"""Writes the seed files of fuzz/corpus/path_fill/ in the layout fuzz/path_fill.cpp reads:
width - 1, height - 1, image type, flags, opacity, then contours, each its point count - 1
and per coordinate a kind byte and a 16-bit value (kind 4: near the image, in 1/1024 of a
sixteenth of its side from its middle; 0: millions; 1: up to the largest doubles; 18: NaN).

Run from anywhere: python3 fuzz/corpus/make_path_fill_seeds.py
"""
import math
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "path_fill")
W, H = 32, 24


def near(v, side):
    return (4, max(-32768, min(32767, round((v - side / 2) * 1024 * 16 / side))))


def point(x, y):
    return (near(x, W), near(y, H))


def seed(name, image_type, flags, opacity, contours):
    data = bytes([W - 1, H - 1, image_type, flags, opacity])
    for points in contours:
        data += bytes([len(points) - 1])
        for coordinate in points:
            for kind, value in coordinate:
                data += bytes([kind]) + struct.pack("<h", value)
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(data)


def main():
    os.makedirs(HERE, exist_ok=True)
    star = [point(16 + 14 * math.cos(4 * math.pi * i / 5), 12 + 11 * math.sin(4 * math.pi * i / 5))
            for i in range(5)]
    square = [point(x, y) for x, y in [(4, 4), (20, 4), (20, 18), (4, 18)]]
    inner = [point(x, y) for x, y in [(8, 8), (16, 8), (16, 14), (8, 14)]]
    huge = [((0, 30000), near(5, H)), ((0, -30000), near(9, H)), (near(10, W), (1, 20000))]
    seed("star", 5, 0, 255, [star])
    seed("nested", 8, 2, 200, [square, inner, square])
    seed("curves", 1, 8 | 16, 255, [star])
    seed("huge", 0, 1, 255, [huge, square])
    seed("transformed", 2, 32, 128, [square])
    seed("not-a-number", 3, 0, 255, [[((18, 0), near(3, H)), point(4, 5), point(9, 7)]])


if __name__ == "__main__":
    main()
