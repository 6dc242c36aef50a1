// Ellipse fills beside FillRect over the same rectangle (the ratio shows what a square root
// and a span call per row cost), outlines by pen size, and a rectangle four billion rows
// high over a small image, whose rows outside the image are only counted for progress.
#include <benchmark/benchmark.h>

#include <climits>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"
#include "keldraw/objects/pen.h"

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

}  // namespace

BENCHMARK(FillEllipseSquare)->Arg(64)->Arg(512)->Arg(2048);
BENCHMARK(FillRectSquare)->Arg(64)->Arg(512)->Arg(2048);
BENCHMARK(FrameEllipseByPen)->Arg(1)->Arg(5)->Arg(21);
BENCHMARK(FillEllipseFullRange);
