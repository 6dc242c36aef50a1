#!/usr/bin/env python3
"""Writes the seed files of fuzz/corpus/png/ and fuzz/corpus/jpeg/: one tiny file for each
PNG colour type and depth and each JPEG kind the readers handle. Needs Pillow.

Run from anywhere: python3 fuzz/corpus/make_image_seeds.py
"""
import os

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def picture(mode, size=(5, 3)):
    image = Image.new("RGBA", size)
    image.putdata([(40 * x, 80 * y, 200 - 30 * x, 60 + 50 * x) for y in range(size[1])
                   for x in range(size[0])])
    return image if mode == "RGBA" else image.convert(mode)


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


if __name__ == "__main__":
    main()
