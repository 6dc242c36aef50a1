#!/usr/bin/env python3
"""Glyphs a second of Pillow's ImageDraw.text, beside keldraw's BM_TextKeldraw: the same
string, font (DejaVu Sans) and size (16 pixels) on a 640 x 40 RGB image.

    python3 bench/text_pillow.py [seconds]
"""
import sys
import time

from PIL import Image, ImageDraw, ImageFont

SAMPLE = "The quick brown fox jumps over the lazy dog. 0123456789"
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 2.0
    font = ImageFont.truetype(FONT, 16)
    image = Image.new("RGB", (640, 40), (255, 255, 255))
    draw = ImageDraw.Draw(image)
    draw.text((4, 4), SAMPLE, font=font, fill=(160, 40, 20))  # warm up
    runs = 0
    start = time.perf_counter()
    while time.perf_counter() - start < seconds:
        for _ in range(100):
            draw.text((4, 4), SAMPLE, font=font, fill=(160, 40, 20))
        runs += 100
    elapsed = time.perf_counter() - start
    glyphs = runs * len(SAMPLE) / elapsed
    print(f"BM_TextPillow  {elapsed / runs * 1e6:.2f} us a string  {glyphs / 1e6:.3f}M glyphs/s "
          f"(layout engine: {'raqm' if ImageFont.core.HAVE_RAQM else 'basic'})")


if __name__ == "__main__":
    main()
