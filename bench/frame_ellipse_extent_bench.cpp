// What an ellipse outline costs by the size of its rectangle, not by what lands on the image:
// outlines of growing rectangles beside a 13 x 7 non-repeating image, so that nearly every
// stamp falls off it. The counter per_side_pixel (the time per pixel of the side) is the figure docs/limits.md gives
// callers for bounding the rectangle.
#include <benchmark/benchmark.h>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/pen.h"

namespace {

// Arguments: the rectangle's side, the pen size.
void FrameEllipseOffImage(benchmark::State& state) {
  const LONG side = static_cast<LONG>(state.range(0));
  PKelDraw dc;
  PPen pen;
  dc.CreateImage(KD_TYPE_RGB24, 13, 7, 0);
  pen.CreatePen(static_cast<int32_t>(state.range(1)), 0, RGB(20, 40, 200), 0);
  dc.SelectPen(&pen);
  RECT r{-side / 2, -side / 2, side - side / 2, side - side / 2};
  for (auto _ : state) benchmark::DoNotOptimize(dc.FrameEllipse(&r));
  dc.SelectPen(nullptr);
  state.counters["per_side_pixel"] =
      benchmark::Counter(static_cast<double>(side) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(FrameEllipseOffImage)
    ->ArgsProduct({{4096, 65536}, {1, 3, 32, 512}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
