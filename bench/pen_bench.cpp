// Pen drawing: 4000-pixel lines on a 4096 x 4096 24-bit image, horizontal and diagonal, with
// round pens of sizes 9 and 31, sharp (every stamp pixel painted fully or not at all) and
// anti-aliased (soft edges); the same soft lines stamped one stamp at a time, through a class
// that replaces the stamp and under a shield; 100,000 single stamps of a 1-pixel square pen beside a direct
// store of as many 24-bit pixels; 10,000 single stamps of soft round pens of sizes 3 and 9;
// a shielded fill whose protection varies from pixel to pixel; and the stamp rebuild of
// large pens, sharp and fully feathered.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_noise.h"
#include "shape_cases.h"
#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"
#include "keldraw/objects/pen.h"
#include "keldraw/objects/shield.h"

namespace {

constexpr LONG kSide = shape_cases::kSide;
constexpr int kPixels = 100000;

struct Canvas {
  PKelDraw dc;
  Canvas() {
    dc.CreateImage(KD_TYPE_RGB24, kSide, kSide, 0, nullptr, 0, 0, 15, 0, 0);
    FillWithNoise(dc, 11);
  }
};

Canvas& SharedCanvas() {
  static Canvas canvas;
  return canvas;
}

std::vector<POINT> RandomPoints() {
  shape_cases::Random r;
  std::vector<POINT> points(kPixels);
  for (POINT& p : points)
    p = POINT{static_cast<LONG>(r.Next() % kSide), static_cast<LONG>(r.Next() % kSide)};
  return points;
}

// range(0): pen size; range(1): 1 anti-aliased, 0 sharp; range(2): 1 diagonal, 0 horizontal.
// A sharp pen draws without sub-pixel shapes; an anti-aliased one is a single soft pass.
void PenLine(benchmark::State& state) {
  Canvas& c = SharedCanvas();
  const int32_t size = static_cast<int32_t>(state.range(0));
  const bool soft = state.range(1) != 0;
  const bool diagonal = state.range(2) != 0;
  PPen pen;
  pen.EnableAntiAlias(soft);
  pen.CreatePen(size, KD_PEN_CIRCLE, RGB(200, 30, 60), soft ? 1 : 0);
  c.dc.SelectPen(&pen);
  for (auto _ : state) {
    if (diagonal)
      benchmark::DoNotOptimize(c.dc.DrawLine(634, 634, 3462, 3462));
    else
      benchmark::DoNotOptimize(c.dc.DrawLine(48, 2048, 4048, 2048));
  }
  c.dc.SelectPen(nullptr);
  state.counters["stamps/s"] = benchmark::Counter(
      double(state.iterations()) * (4000.0 / (size * 0.05) + 1), benchmark::Counter::kIsRate);
}

// A host's context class that replaces the stamp and calls the context's own: every stamp
// of a line comes through it.
class ForwardingContext : public PKelDraw {
 protected:
  int32_t xDrawPixel(POINT* point) override { return PKelDraw::xDrawPixel(point); }
};

// range(0): pen size; range(1): 1 through ForwardingContext, 0 under a shield that protects
// nothing (its filter still runs on every stamp row). Soft diagonal lines, stamp by stamp.
void PenLineStamped(benchmark::State& state) {
  ForwardingContext forwarding;
  PKelDraw shielded;
  const bool derived = state.range(1) != 0;
  PKelDraw& dc = derived ? static_cast<PKelDraw&>(forwarding) : shielded;
  dc.CreateImage(KD_TYPE_RGB24, kSide, kSide, 0, nullptr, 0, 0, 15, 0, 0);
  FillWithNoise(dc, 11);
  PShield shield;
  tagShieldCondition k{};
  k.sType = KD_SHIELD_TOLERANCE;
  k.llValue = RGB(1, 2, 3);
  k.sTolerance = 0;
  shield.AddCondition(&k);
  if (!derived) dc.SelectShield(&shield);
  const int32_t size = static_cast<int32_t>(state.range(0));
  PPen pen;
  pen.EnableAntiAlias(1);
  pen.CreatePen(size, KD_PEN_CIRCLE, RGB(200, 30, 60), 1);
  dc.SelectPen(&pen);
  for (auto _ : state) benchmark::DoNotOptimize(dc.DrawLine(634, 634, 3462, 3462));
  dc.SelectPen(nullptr);
  dc.SelectShield(nullptr);
  state.counters["ns/stamp"] = benchmark::Counter(
      double(state.iterations()) * (4000.0 / (size * 0.05) + 1),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void DrawPixels(benchmark::State& state) {
  Canvas& c = SharedCanvas();
  const std::vector<POINT> points = RandomPoints();
  PPen pen;
  pen.CreatePen(1, KD_PEN_SQUARE, RGB(200, 30, 60), 0);
  c.dc.SelectPen(&pen);
  for (auto _ : state)
    for (const POINT& p : points) benchmark::DoNotOptimize(c.dc.DrawPixel(p.x, p.y));
  c.dc.SelectPen(nullptr);
  state.counters["ns/pixel"] = benchmark::Counter(
      double(state.iterations()) * kPixels,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// range(0): pen size. Single stamps of an anti-aliased round pen, each row mixed on its own,
// in a corner of the image that stays in the cache: the cost of a stamp, not of the memory.
void DrawStamps(benchmark::State& state) {
  Canvas& c = SharedCanvas();
  const std::vector<POINT> points = RandomPoints();
  PPen pen;
  pen.EnableAntiAlias(1);
  pen.CreatePen(static_cast<int32_t>(state.range(0)), KD_PEN_CIRCLE, RGB(200, 30, 60), 1);
  c.dc.SelectPen(&pen);
  for (auto _ : state)
    for (size_t i = 0; i < points.size(); i += 10)
      benchmark::DoNotOptimize(c.dc.DrawPixel(points[i].x % 512, points[i].y % 512));
  c.dc.SelectPen(nullptr);
  state.counters["ns/stamp"] = benchmark::Counter(
      double(state.iterations()) * (kPixels / 10),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The limit of single pixels: three bytes stored at each place, the row found by the stride.
void StorePixels(benchmark::State& state) {
  Canvas& c = SharedCanvas();
  const std::vector<POINT> points = RandomPoints();
  BYTE* top = c.dc.GetRowBits(0);
  const int64_t stride = c.dc.GetRowBits(1) - top;
  for (auto _ : state) {
    for (const POINT& p : points) {
      BYTE* px = top + p.y * stride + p.x * 3;
      px[0] = 60;
      px[1] = 30;
      px[2] = 200;
    }
    benchmark::ClobberMemory();
  }
  state.counters["ns/pixel"] = benchmark::Counter(
      double(state.iterations()) * kPixels,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void FillRectShielded(benchmark::State& state) {
  PKelDraw dc;
  dc.CreateImage(KD_TYPE_RGB24, 4096, 256, 0, nullptr, 0, 0, 15, 0, 0);
  FillWithNoise(dc, 11);
  PShield shield;
  tagShieldCondition k{};
  k.sType = KD_SHIELD_TOLERANCE;
  k.llValue = RGB(128, 128, 128);
  k.sTolerance = 90;  // about half the random pixels are protected
  shield.AddCondition(&k);
  dc.SelectShield(&shield);
  PBrush brush;
  brush.CreateSolidBrush(RGB(10, 20, 30));
  dc.SelectBrush(&brush);
  for (auto _ : state) benchmark::DoNotOptimize(dc.FillRect(nullptr));
  dc.SelectBrush(nullptr);
  dc.SelectShield(nullptr);
  state.counters["pixels/s"] = benchmark::Counter(double(state.iterations()) * 4096 * 256,
                                                  benchmark::Counter::kIsRate);
}

void PenRebuild(benchmark::State& state) {
  const int32_t size = static_cast<int32_t>(state.range(0));
  const int32_t feather = static_cast<int32_t>(state.range(1));
  PPen pen;
  pen.CreatePen(size, KD_PEN_CIRCLE, 0, feather);
  for (auto _ : state) benchmark::DoNotOptimize(pen.RebuildShape());
}

BENCHMARK(PenLine)
    ->ArgNames({"size", "soft", "diagonal"})
    ->ArgsProduct({{9, 31}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PenLineStamped)
    ->ArgNames({"size", "derived"})
    ->ArgsProduct({{3, 9}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DrawPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawStamps)->Arg(3)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(StorePixels)->Unit(benchmark::kMillisecond);
BENCHMARK(FillRectShielded)->Unit(benchmark::kMillisecond);
BENCHMARK(PenRebuild)
    ->Args({64, 0})
    ->Args({64, 255})
    ->Args({255, 0})
    ->Args({255, 255})
    ->Unit(benchmark::kMillisecond);

}  // namespace
