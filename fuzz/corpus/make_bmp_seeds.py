#!/usr/bin/env python3
"""Writes the seed files of fuzz/corpus/bmp/: one tiny valid BMP file for each header version,
pixel format and run-length escape the reader handles, so that fuzzing starts from every path.

Run from anywhere: python3 fuzz/corpus/make_bmp_seeds.py
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bmp")


def rows(data, width, bits, height):
    """Pads each row of `data` (bytes, row after row, unpadded) to 4 bytes."""
    row_bytes = (width * bits + 7) // 8
    stride = (width * bits + 31) // 32 * 4
    out = b""
    for r in range(height):
        out += data[r * row_bytes:(r + 1) * row_bytes] + bytes(stride - row_bytes)
    return out


def bmp(width, height, bits, pixels, palette=(), compression=0, masks=(), header=40):
    """A file with the given header size (12, 40, 108 or 124); masks go behind a 40-byte
    header and inside longer ones."""
    core = header == 12
    entry = 3 if core else 4
    if core:
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression,
                           len(pixels), 2835, 2835, len(palette), 0)
        if header > 40:
            inner = b"".join(struct.pack("<I", m) for m in masks)
            info += inner + bytes(header - 40 - len(inner))
    behind = b"".join(struct.pack("<I", m) for m in masks) if header == 40 else b""
    pal = b"".join(bytes((b, g, r, 0)[:entry]) for (r, g, b) in palette)
    offset = 14 + len(info) + len(behind) + len(pal)
    head = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return head + info + behind + pal + pixels


COLOURS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (16, 32, 48), (255, 255, 255), (200, 100, 0)]
GREYS = [(v, v, v) for v in (0, 30, 60, 90, 200, 255)]
W, H = 5, 3


def seeds():
    idx8 = bytes((x + 2 * y) % 6 for y in range(H) for x in range(W))
    idx4 = bytes([0x01, 0x23, 0x40, 0x12, 0x34, 0x50, 0x55, 0x41, 0x30])  # 3 bytes a row
    yield "pal1", bmp(W, H, 1, rows(bytes([0xA8, 0x50, 0xF8]), W, 1, H), COLOURS[:2])
    yield "pal4", bmp(W, H, 4, rows(idx4, W, 4, H), COLOURS)
    yield "pal4grey", bmp(W, H, 4, rows(idx4, W, 4, H), GREYS)
    yield "pal8short", bmp(W, H, 8, rows(idx8, W, 8, H), COLOURS[:4])
    yield "pal8grey-topdown", bmp(W, -H, 8, rows(idx8, W, 8, H), GREYS)
    yield "pal8core", bmp(W, H, 8, rows(idx8, W, 8, H), COLOURS, header=12)
    yield "pal8v4", bmp(W, H, 8, rows(idx8, W, 8, H), COLOURS, header=108)
    yield "pal8v5", bmp(W, H, 8, rows(idx8, W, 8, H), COLOURS, header=124)
    # Runs, a padded absolute run, end of line, a delta, end of bitmap.
    rle8 = bytes([3, 1, 2, 4, 0, 0, 0, 3, 5, 4, 3, 0, 2, 2, 0, 0, 0, 2, 1, 0, 2, 3, 0, 1])
    yield "rle8", bmp(W, H, 8, rle8, COLOURS, compression=1)
    rle4 = bytes([5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 2, 0x11, 0, 0, 0, 2, 2, 0, 3, 0x45, 0, 1])
    yield "rle4", bmp(W, H, 4, rle4, COLOURS, compression=2)
    px16 = b"".join(struct.pack("<H", (i * 0x0891) & 0xFFFF) for i in range(W * H))
    yield "rgb555", bmp(W, H, 16, rows(px16, W, 16, H))
    yield "rgb565", bmp(W, H, 16, rows(px16, W, 16, H), compression=3,
                        masks=(0xF800, 0x07E0, 0x001F))
    yield "rgb565pal", bmp(W, H, 16, rows(px16, W, 16, H), COLOURS[:2], compression=3,
                           masks=(0xF800, 0x07E0, 0x001F))
    yield "rgb444v5", bmp(W, H, 16, rows(px16, W, 16, H), compression=3,
                          masks=(0x0F00, 0x00F0, 0x000F, 0xF000), header=124)
    px24 = bytes((i * 37) & 0xFF for i in range(W * H * 3))
    yield "rgb24", bmp(W, H, 24, rows(px24, W, 24, H))
    px32 = bytes((i * 53) & 0xFF for i in range(W * H * 4))
    yield "rgb32", bmp(W, H, 32, rows(px32, W, 32, H))
    yield "rgb32-101010", bmp(W, H, 32, rows(px32, W, 32, H), compression=3,
                              masks=(0x3FF00000, 0x000FFC00, 0x000003FF))
    yield "rgba32v5", bmp(W, H, 32, rows(px32, W, 32, H), compression=3,
                          masks=(0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000), header=124)
    yield "rgba32alphafields", bmp(W, H, 32, rows(px32, W, 32, H), compression=6,
                                   masks=(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000))


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(OUT, name + ".bmp"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
