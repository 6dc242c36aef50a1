// Pen drawing: a 4000-pixel line on a 24-bit image with solid pens of sizes 1, 9 and 31
// (stamps and mixed pixels a second), beside a shielded fill whose protection varies from
// pixel to pixel; and the stamp rebuild of large pens, sharp and fully feathered.
#include <benchmark/benchmark.h>

#include "bench_noise.h"
#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"
#include "keldraw/objects/pen.h"
#include "keldraw/objects/shield.h"

namespace {

constexpr LONG kWidth = 4096;
constexpr LONG kHeight = 256;
constexpr LONG kLine = 4000;

struct Canvas {
  PKelDraw dc;
  Canvas() {
    dc.CreateImage(KD_TYPE_RGB24, kWidth, kHeight, 0, nullptr, 0, 0, 15, 0, 0);
    FillWithNoise(dc, 11);
  }
};

Canvas& SharedCanvas() {
  static Canvas canvas;
  return canvas;
}

void PenLine(benchmark::State& state) {
  Canvas& c = SharedCanvas();
  const int32_t size = static_cast<int32_t>(state.range(0));
  PPen pen;
  pen.CreatePen(size, KD_PEN_CIRCLE, RGB(200, 30, 60), 0);
  c.dc.SelectPen(&pen);
  // The stamps of one line: every spacing from 0 to the length.
  const double spacing = size * 0.05;
  const int64_t stamps = static_cast<int64_t>(kLine / spacing) + 1;
  for (auto _ : state) benchmark::DoNotOptimize(c.dc.DrawLine(48, 128, 48 + kLine, 128));
  c.dc.SelectPen(nullptr);
  const double n = double(state.iterations()) * double(stamps);
  state.counters["stamps/s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
  state.counters["pixels/s"] =
      benchmark::Counter(n * size * size, benchmark::Counter::kIsRate);
}

void FillRectShielded(benchmark::State& state) {
  Canvas& c = SharedCanvas();
  PShield shield;
  tagShieldCondition k{};
  k.sType = KD_SHIELD_TOLERANCE;
  k.llValue = RGB(128, 128, 128);
  k.sTolerance = 90;  // about half the random pixels are protected
  shield.AddCondition(&k);
  c.dc.SelectShield(&shield);
  PBrush brush;
  brush.CreateSolidBrush(RGB(10, 20, 30));
  c.dc.SelectBrush(&brush);
  for (auto _ : state) benchmark::DoNotOptimize(c.dc.FillRect(nullptr));
  c.dc.SelectBrush(nullptr);
  c.dc.SelectShield(nullptr);
  state.counters["pixels/s"] = benchmark::Counter(
      double(state.iterations()) * kWidth * kHeight, benchmark::Counter::kIsRate);
}

void PenRebuild(benchmark::State& state) {
  const int32_t size = static_cast<int32_t>(state.range(0));
  const int32_t feather = static_cast<int32_t>(state.range(1));
  PPen pen;
  pen.CreatePen(size, KD_PEN_CIRCLE, 0, feather);
  for (auto _ : state) benchmark::DoNotOptimize(pen.RebuildShape());
}

BENCHMARK(PenLine)->Arg(1)->Arg(9)->Arg(31)->Unit(benchmark::kMillisecond);
BENCHMARK(FillRectShielded)->Unit(benchmark::kMillisecond);
BENCHMARK(PenRebuild)
    ->Args({64, 0})
    ->Args({64, 255})
    ->Args({255, 0})
    ->Args({255, 255})
    ->Unit(benchmark::kMillisecond);

}  // namespace
