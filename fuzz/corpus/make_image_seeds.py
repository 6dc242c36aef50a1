#!/usr/bin/env python3
"""Writes the seed files of fuzz/corpus/png/ and fuzz/corpus/jpeg/: one tiny file for each
PNG colour type and depth and each JPEG kind the readers handle, an interlaced PNG file, and
files that lie: a PNG header declaring far more than its data holds, PNG data that stops
after a few rows, JPEG headers without data, a JPEG file of more scans than its declared
size allows. Needs Pillow.

Run from anywhere: python3 fuzz/corpus/make_image_seeds.py
"""
import io
import os
import random
import struct
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def picture(mode, size=(5, 3)):
    image = Image.new("RGBA", size)
    image.putdata([(40 * x, 80 * y, 200 - 30 * x, 60 + 50 * x) for y in range(size[1])
                   for x in range(size[0])])
    return image if mode == "RGBA" else image.convert(mode)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_file(width, height, depth, colour, data, interlace=0):
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) +
            chunk(b"IEND", b""))


def adam7(rows, width):
    """The filtered rows of an 8-bit grey image in the seven passes of interlacing."""
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
              (0, 1, 1, 2)]
    out = b""
    for x0, y0, dx, dy in passes:
        if x0 < width:
            for y in range(y0, len(rows), dy):
                out += b"\0" + bytes(rows[y][x0::dx])
    return out


def jpeg_declaring(width, height, progressive):
    """A 16 x 16 JPEG file whose frame header then declares width x height."""
    buffer = io.BytesIO()
    picture("L", (16, 16)).save(buffer, "JPEG", progressive=progressive)
    data = bytearray(buffer.getvalue())
    for i in range(len(data) - 8):
        if data[i] == 0xFF and data[i + 1] in (0xC0, 0xC2):
            data[i + 5:i + 9] = struct.pack(">HH", height, width)
            break
    return bytes(data)


def write(folder, name, data):
    with open(os.path.join(HERE, folder, name), "wb") as f:
        f.write(data)


def lying_seeds():
    write("png", "lying-header.png", png_file(16384, 16384, 16, 6, zlib.compress(b"")))
    rng = random.Random(7)
    rows = b"".join(b"\0" + bytes(rng.randrange(256) for _ in range(64)) for _ in range(40))
    cut = zlib.compressobj()
    write("png", "cut-rows.png", png_file(64, 4096, 8, 0, cut.compress(rows) + cut.flush(zlib.Z_SYNC_FLUSH)))
    grey = [[(x * 29 + y * 47) & 255 for x in range(13)] for y in range(11)]
    write("png", "interlaced.png", png_file(13, 11, 8, 0, zlib.compress(adam7(grey, 13)), 1))
    headers = jpeg_declaring(16384, 16384, False)
    sos = headers.index(b"\xff\xda")
    write("jpeg", "header-only.jpg", headers[:sos + 2 + struct.unpack(">H", headers[sos + 2:sos + 4])[0]])
    scans = jpeg_declaring(8192, 8192, True)
    last = scans.rindex(b"\xff\xda")
    write("jpeg", "many-scans.jpg", scans[:-2] + scans[last:-2] * 16 + b"\xff\xd9")


def main():
    os.makedirs(os.path.join(HERE, "png"), exist_ok=True)
    os.makedirs(os.path.join(HERE, "jpeg"), exist_ok=True)
    for mode in ("1", "L", "LA", "P", "RGB", "RGBA", "I;16"):
        image = picture("L" if mode == "I;16" else mode)
        if mode == "I;16":
            image = image.convert("I").point(lambda v: v * 257).convert("I;16")
        name = mode.replace(";", "")
        image.save(os.path.join(HERE, "png", f"{name}.png"))
    picture("P").save(os.path.join(HERE, "png", "P-transparent.png"), transparency=2)
    picture("P").save(os.path.join(HERE, "png", "P2.png"), bits=2)
    picture("L").save(os.path.join(HERE, "png", "L-transparent.png"), transparency=80)
    picture("RGB", (17, 9)).save(os.path.join(HERE, "jpeg", "colour.jpg"), quality=80)
    picture("L", (17, 9)).save(os.path.join(HERE, "jpeg", "grey.jpg"), quality=80)
    picture("RGB", (17, 9)).save(os.path.join(HERE, "jpeg", "progressive.jpg"), progressive=True)
    picture("CMYK", (9, 9)).save(os.path.join(HERE, "jpeg", "cmyk.jpg"))
    lying_seeds()


if __name__ == "__main__":
    main()
