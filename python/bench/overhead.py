#!/usr/bin/env python3
"""Per-call overhead of the Python module beside C++ and Pillow's ImageDraw.

Times 100,000 SetPixel calls and 10,000 small (8 x 8) FillRect calls from Python, the same
with Pillow (putpixel, ImageDraw.rectangle), and one 4096 x 4096 FillRect; with --cxx the
path of the kd_call_overhead benchmark program (built beside the module) it runs the same
calls in C++ and prints the ratios. Each figure is the median of --repeat runs (the C++
program's own median of as many repetitions).

    PYTHONPATH=build/release/python python3 python/bench/overhead.py \\
        --cxx build/release/python/kd_call_overhead
"""
import argparse
import json
import statistics
import subprocess
import time

import keldraw as kd

SET_PIXELS = 100_000
SMALL_FILLS = 10_000


def median(function, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def keldraw_calls():
    image = kd.PKel()
    image.CreateImage(kd.KD_TYPE_RGB24, 256, 256)
    set_pixel = image.SetPixel

    def set_pixels():
        for i in range(SET_PIXELS):
            set_pixel(i & 255, (i >> 8) & 255, 0x123456)

    dc = kd.PKelDraw()
    dc.CreateImage(kd.KD_TYPE_RGB24, 256, 256)
    brush = kd.PBrush()
    brush.CreateSolidBrush(0x2040E0)
    dc.SelectBrush(brush)
    fill_rect = dc.FillRect
    rects = [((i * 8) & 255, ((i >> 5) * 8) & 255) for i in range(SMALL_FILLS)]
    rects = [(x, y, x + 8, y + 8) for x, y in rects]

    def small_fills():
        for r in rects:
            fill_rect(r)

    big = kd.PKelDraw()
    big.CreateImage(kd.KD_TYPE_RGB24, 4096, 4096)
    big.SelectBrush(brush)

    def large_fill():
        big.FillRect((0, 0, 4096, 4096))

    return set_pixels, small_fills, large_fill


def pillow_calls():
    from PIL import Image, ImageDraw

    image = Image.new("RGB", (256, 256))
    put = image.putpixel
    draw = ImageDraw.Draw(image)

    def set_pixels():
        for i in range(SET_PIXELS):
            put((i & 255, (i >> 8) & 255), (0x56, 0x34, 0x12))

    rects = [((i * 8) & 255, ((i >> 5) * 8) & 255) for i in range(SMALL_FILLS)]
    rects = [(x, y, x + 7, y + 7) for x, y in rects]  # Pillow includes the far corner

    def small_fills():
        for r in rects:
            draw.rectangle(r, fill=(0xE0, 0x40, 0x20))

    big = Image.new("RGB", (4096, 4096))
    big_draw = ImageDraw.Draw(big)

    def large_fill():
        big_draw.rectangle((0, 0, 4095, 4095), fill=(0xE0, 0x40, 0x20))

    return set_pixels, small_fills, large_fill


def cxx_calls(program, repeat):
    out = subprocess.run([program, "--benchmark_format=json",
                          "--benchmark_repetitions=%d" % repeat,
                          "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    figures = {b["run_name"]: b["real_time"] / 1e3 for b in json.loads(out)["benchmarks"]
               if b.get("aggregate_name") == "median"}
    return (figures["SetPixelCalls"], figures["SmallFillRectCalls"], figures["LargeFillRect"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cxx", help="the kd_call_overhead program")
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()

    rows = {"keldraw (Python)": [median(f, args.repeat) for f in keldraw_calls()]}
    try:
        rows["Pillow ImageDraw"] = [median(f, args.repeat) for f in pillow_calls()]
    except ImportError:
        pass
    if args.cxx:
        rows["keldraw (C++)"] = list(cxx_calls(args.cxx, args.repeat))
    counts = (SET_PIXELS, SMALL_FILLS, 1)
    print("%-18s %16s %18s %18s" % ("", "SetPixel ns/call", "FillRect 8x8 ns/call",
                                    "FillRect 4096^2 ms"))
    for name, (pixels, fills, large) in rows.items():
        print("%-18s %16.0f %18.0f %18.2f" % (name, pixels / counts[0] * 1e9,
                                               fills / counts[1] * 1e9, large * 1e3))
    if args.cxx:
        py, cxx = rows["keldraw (Python)"], rows["keldraw (C++)"]
        print("Python overhead per call: SetPixel %.0f ns, small FillRect %.0f ns; "
              "4096^2 FillRect Python/C++ = %.3f" % (
                  (py[0] - cxx[0]) / SET_PIXELS * 1e9, (py[1] - cxx[1]) / SMALL_FILLS * 1e9,
                  py[2] / cxx[2]))


if __name__ == "__main__":
    main()
