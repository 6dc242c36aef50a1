#!/usr/bin/env python3
"""Image files between keldraw and an independent reader and writer, Pillow.

  pillow_interop.py write DIR   writes PNG and JPEG files in every mode the tests read, each
                                NAME.EXT beside NAME.expect (the pixels keldraw must read)
  pillow_interop.py read DIR    reads every NAME.EXT that has a NAME.expect (written by the
                                C++ test) and compares Pillow's pixels with it

A .expect file is one line "WIDTH HEIGHT BITS TYPE TOLERANCE [CHANNELS]" followed by the
pixels as red, green, blue (and with CHANNELS 4 alpha) samples of BITS (8, or 16 big-endian)
bits, rows from the top. With alpha the colour is premultiplied in what keldraw must read
(round(c a / 255)) and straight in what Pillow must read. TYPE is the
keldraw type code the file must read as (-1: any), TOLERANCE the largest difference of a
sample allowed (JPEG decoders may round differently). Files Pillow cannot write (16-bit
colour, interlaced, 2-bit grey) are made here with zlib.
"""
import os
import struct
import sys
import zlib

from PIL import Image

W, H = 13, 7


def expect(path, width, height, bits, kd_type, tolerance, rgb, channels=3):
    with open(path, "wb") as out:
        out.write(f"{width} {height} {bits} {kd_type} {tolerance} {channels}\n".encode())
        if bits == 8:
            out.write(bytes(rgb))
        else:
            out.write(b"".join(struct.pack(">H", v) for v in rgb))


def colours():
    """A picture of every sort of pixel: (r, g, b, a) for each pixel, rows from the top."""
    return [((x * 37 + y * 11) % 256, (x * 19 + 140 * (y % 2)) % 256, (255 - x * 13 - y * 7) % 256,
             (x * 20 + y * 30) % 256) for y in range(H) for x in range(W)]


def flat(pixels):
    return [c for p in pixels for c in p[:3]]


def premultiplied(pixels):
    """(r, g, b, a) pixels as keldraw's type 10 holds them, red first."""
    return [v for r, g, b, a in pixels for v in ((r * a * 2 + 255) // 510, (g * a * 2 + 255) // 510,
                                                  (b * a * 2 + 255) // 510, a)]


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, depth, colour, rows, interlace=0):
    """A PNG file from rows of filter-free packed samples (or, interlaced, a list of passes
    each a list of rows)."""
    head = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    data = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(data)) +
            chunk(b"IEND", b""))


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2)]


def interlaced_rows(width, height, sample):
    """The rows of the seven Adam7 passes, each pixel given as bytes by sample(x, y)."""
    rows = []
    for x0, y0, dx, dy in ADAM7:
        xs = range(x0, width, dx)
        if not xs:
            continue
        for y in range(y0, height, dy):
            rows.append(b"".join(sample(x, y) for x in xs))
    return rows


def write(folder):
    pixels = colours()
    rgba = Image.new("RGBA", (W, H))
    rgba.putdata(pixels)

    def save(name, image, kd_type, bits=8, rgb=None, channels=3, **options):
        path = os.path.join(folder, name)
        image.save(path, **options)
        if name.endswith(".jpg"):  # lossy: what Pillow itself decodes from the file
            rgb = flat(Image.open(path).convert("RGB").getdata())
        elif rgb is None:
            rgb = flat(image.convert("RGB").getdata())
        stem = os.path.splitext(name)[0]
        expect(os.path.join(folder, stem + ".expect"), W, H, bits, kd_type,
               2 if name.endswith(".jpg") else 0, rgb, channels)

    grey = rgba.convert("L")
    save("mode-1.png", grey.convert("1"), 0)
    save("mode-L.png", grey, 5)
    grey_alpha = [(v, v, v, a) for v, a in rgba.convert("LA").getdata()]
    save("mode-LA.png", rgba.convert("LA"), 10, rgb=premultiplied(grey_alpha), channels=4)
    palette = rgba.convert("RGB").quantize(256, dither=Image.Dither.NONE)
    palette.putpalette(palette.getpalette() + [0] * (768 - len(palette.getpalette())))
    save("mode-P.png", palette, 3)
    save("mode-P-2bit.png", rgba.convert("RGB").quantize(4, dither=Image.Dither.NONE), 2, bits=8)
    save("mode-RGB.png", rgba.convert("RGB"), 1)
    save("mode-RGBA.png", rgba, 10, rgb=premultiplied(pixels), channels=4)
    # Pillow writes RGBA as a 32-bit BMP file without an alpha mask, whose fourth byte is no
    # alpha (Pillow reads it back as RGB): it opens as type 8, the colours as they are.
    save("bmp-RGBA.bmp", rgba, 8)
    levels = [v * 257 + (i % 3) for i, v in enumerate(grey.getdata())]
    wide = Image.new("I;16", (W, H))
    wide.putdata(levels)
    save("mode-I16.png", wide, 9, bits=16, rgb=[v for v in levels for _ in range(3)])
    save("grey.jpg", grey, 5, quality=90)
    save("colour.jpg", rgba.convert("RGB"), 1, quality=90)
    save("progressive.jpg", rgba.convert("RGB"), 1, quality=85, progressive=True)

    # What Pillow cannot write: 16-bit colour, interlaced colour, 2-bit grey.
    wide_rgb = [(r * 256 + i * 7 % 256, g * 256 + i * 13 % 256, b * 256 + i * 3 % 256)
                for i, (r, g, b, _) in enumerate(pixels)]
    rows = [b"".join(struct.pack(">HHH", *wide_rgb[y * W + x]) for x in range(W))
            for y in range(H)]
    with open(os.path.join(folder, "rgb16.png"), "wb") as out:
        out.write(png(W, H, 16, 2, rows))
    expect(os.path.join(folder, "rgb16.expect"), W, H, 16, 9, 0, [c for p in wide_rgb for c in p])
    sample = lambda x, y: bytes(pixels[y * W + x][:3])
    with open(os.path.join(folder, "interlaced.png"), "wb") as out:
        out.write(png(W, H, 8, 2, interlaced_rows(W, H, sample), interlace=1))
    expect(os.path.join(folder, "interlaced.expect"), W, H, 8, 1, 0, flat(pixels))
    levels2 = [(x + y) % 4 for y in range(H) for x in range(W)]
    rows2 = []
    for y in range(H):
        bits = 0
        for x in range(W):
            bits = bits << 2 | levels2[y * W + x]
        pad = (4 - W % 4) % 4
        rows2.append((bits << (2 * pad)).to_bytes((W + 3) // 4, "big"))
    with open(os.path.join(folder, "grey2.png"), "wb") as out:
        out.write(png(W, H, 2, 0, rows2))
    expect(os.path.join(folder, "grey2.expect"), W, H, 8, 4, 0,
           [v * 85 for v in levels2 for _ in range(3)])


def read(folder):
    failures = 0
    checked = 0
    for name in sorted(os.listdir(folder)):
        stem, ext = os.path.splitext(name)
        if ext == ".expect" or not os.path.exists(os.path.join(folder, stem + ".expect")):
            continue
        with open(os.path.join(folder, stem + ".expect"), "rb") as f:
            head, _, data = f.read().partition(b"\n")
        fields = [int(v) for v in head.split()]
        width, height, bits, _, tolerance = fields[:5]
        channels = fields[5] if len(fields) > 5 else 3
        image = Image.open(os.path.join(folder, name))
        if channels == 4:
            want = list(data)
            got = [c for p in image.convert("RGBA").getdata() for c in p]
        elif bits == 16:
            # Pillow reads 16-bit grey as I;16 and 16-bit colour only at 8 bits: compare the
            # high bytes of colour, the whole level of grey.
            want = struct.unpack(f">{len(data) // 2}H", data)
            if image.mode.startswith("I"):
                got = [v for v in image.getdata() for _ in range(3)]
            else:
                got = flat(image.convert("RGB").getdata())
                want = [v >> 8 for v in want]
        else:
            want = list(data)
            got = flat(image.convert("RGB").getdata())
        checked += 1
        if image.size != (width, height):
            print(f"{name}: {image.size} instead of {width} x {height}")
            failures += 1
            continue
        worst = max(abs(a - b) for a, b in zip(got, want))
        if len(got) != len(want) or worst > tolerance:
            print(f"{name} ({image.format} {image.mode}): samples differ by up to {worst}")
            failures += 1
    print(f"{checked} files checked, {failures} failed")
    return 1 if failures or not checked else 0


if __name__ == "__main__":
    command, folder = sys.argv[1], sys.argv[2]
    if command == "write":
        write(folder)
    else:
        sys.exit(read(folder))
