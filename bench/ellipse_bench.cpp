// Ellipse fills beside FillRect over the same rectangle (the ratio shows what a square root
// and a span call per row cost), outlines by pen size, and a rectangle four billion rows
// high over a small image, whose rows outside the image are only counted for progress.
// A large ellipse and 10,000 small ones on 4096 x 4096 are the cases timed beside other
// libraries.
#include <benchmark/benchmark.h>

#include <climits>
#include <vector>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"
#include "keldraw/objects/pen.h"
#include "shape_cases.h"

namespace {

struct Canvas {
  PKelDraw dc;
  PBrush brush;
  PPen pen;
  explicit Canvas(LONG side) {
    dc.CreateImage(KD_TYPE_RGB24, side, side, 0, nullptr, 0, 0, 15, 0, 0);
    brush.CreateSolidBrush(RGB(200, 30, 60));
    dc.SelectBrush(&brush);
  }
  ~Canvas() {
    dc.SelectBrush(nullptr);
    dc.SelectPen(nullptr);
  }
};

int32_t Quiet(int32_t, int32_t, int32_t) { return 0; }

void FillEllipseSquare(benchmark::State& state) {
  const LONG side = static_cast<LONG>(state.range(0));
  Canvas c(side);
  RECT r{0, 0, side, side};
  for (auto _ : state) benchmark::DoNotOptimize(c.dc.FillEllipse(&r, Quiet, 0, 100));
  state.SetItemsProcessed(int64_t(state.iterations()) * side);  // rows
}

void FillRectSquare(benchmark::State& state) {
  const LONG side = static_cast<LONG>(state.range(0));
  Canvas c(side);
  RECT r{0, 0, side, side};
  for (auto _ : state) benchmark::DoNotOptimize(c.dc.FillRect(&r, Quiet, 0, 100));
  state.SetItemsProcessed(int64_t(state.iterations()) * side);
}

void FrameEllipseByPen(benchmark::State& state) {
  Canvas c(512);
  c.pen.CreatePen(static_cast<int32_t>(state.range(0)), KD_PEN_SQUARE, 0, 0);
  c.dc.SelectPen(&c.pen);
  RECT r{8, 8, 504, 504};
  for (auto _ : state) benchmark::DoNotOptimize(c.dc.FrameEllipse(&r));
}

void FillEllipseFullRange(benchmark::State& state) {
  Canvas c(64);
  RECT r{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  for (auto _ : state) benchmark::DoNotOptimize(c.dc.FillEllipse(&r, Quiet, 0, 100000));
}

void FillEllipseLarge(benchmark::State& state) {
  Canvas c(shape_cases::kSide);
  RECT r{2048 - 2040, 2048 - 1800, 2048 + 2040, 2048 + 1800};
  for (auto _ : state) benchmark::DoNotOptimize(c.dc.FillEllipse(&r));
}

void FillEllipseSmall(benchmark::State& state) {
  Canvas c(shape_cases::kSide);
  std::vector<RECT> rects;
  shape_cases::Random random;
  for (int i = 0; i < 10000; ++i) {
    const LONG x = random.Below(shape_cases::kSide), y = random.Below(shape_cases::kSide);
    rects.push_back(RECT{x - 32, y - 24, x + 32, y + 24});
  }
  for (auto _ : state) {
    for (RECT& r : rects) benchmark::DoNotOptimize(c.dc.FillEllipse(&r));
  }
}

}  // namespace

BENCHMARK(FillEllipseSquare)->Arg(64)->Arg(512)->Arg(2048);
BENCHMARK(FillRectSquare)->Arg(64)->Arg(512)->Arg(2048);
BENCHMARK(FrameEllipseByPen)->Arg(1)->Arg(5)->Arg(21);
BENCHMARK(FillEllipseFullRange);
BENCHMARK(FillEllipseLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(FillEllipseSmall)->Unit(benchmark::kMillisecond);
