// Brush fills of a whole 4096 x 4096 24-bit image beside a memset of the same pixel bytes in
// the same run, and the shield's full rebuild: the ratios to the memset and to the solid
// fill are what to watch.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_noise.h"
#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"
#include "keldraw/objects/shield.h"

namespace {

// Times whole-image work on a single Canvas that every benchmark here shares through SharedCanvas.
// Each one sets up what it needs on that canvas, runs only the measured call in its loop, and
// takes back the brush or shield it selected before it returns, so the next starts with nothing
// selected. All of them report the same byte count per iteration, PixelBytes, which is what makes
// their rates comparable with Memset. Because they change the shared brush, shield and pixels,
// they must not run on several threads at once.
constexpr LONG kSide = 4096;

struct Canvas {
  PKelDraw dc;
  PBrush brush;
  PShield shield;
  Canvas() {
    dc.CreateImage(KD_TYPE_RGB24, kSide, kSide, 0, nullptr, 0, 0, 15, 0, 0);
    // Varied pixels, so that the shield's conditions have something to decide.
    FillWithNoise(dc, 7);
  }
  // Members are destroyed in reverse order, so dc outlives the brush and shield; deselecting first
  // keeps it from being left with pointers to destroyed objects.
  ~Canvas() {
    dc.SelectBrush(nullptr);
    dc.SelectShield(nullptr);
  }
  size_t PixelBytes() const { return size_t(dc.GetLineBytes()) * kSide; }
};

// The static is built on the first call and then reused. Callers fetch it before their loop, so
// creating the image is not timed.
Canvas& SharedCanvas() {
  static Canvas canvas;
  return canvas;
}

tagShieldCondition Condition(int16_t type, int64_t value, int16_t tolerance) {
  tagShieldCondition c{};
  c.sType = type;
  c.llValue = value;
  c.sTolerance = tolerance;
  return c;
}

void Memset(benchmark::State& state) {
  Canvas& c = SharedCanvas();
  BYTE* bits = c.dc.GetRowBits(kSide - 1);  // bottom-up: the last row starts the store
  int v = 0;
  for (auto _ : state) {
    // Only the low byte of v is stored, so the fill value changes with each iteration and repeats
    // after 256: 257 writes 1 again.
    std::memset(bits, ++v, c.PixelBytes());
    benchmark::ClobberMemory();
  }
  // The product needs 64 bits: with 12288 bytes a row an iteration covers 50331648, and 43
  // iterations already pass the 32-bit signed range.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.PixelBytes()));
}

void FillRectSolid(benchmark::State& state) {
  Canvas& c = SharedCanvas();
  c.brush.CreateSolidBrush(RGB(10, 20, 30));
  c.dc.SelectBrush(&c.brush);
  for (auto _ : state) benchmark::DoNotOptimize(c.dc.FillRect(nullptr));
  c.dc.SelectBrush(nullptr);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.PixelBytes()));
}

void FillRectHatch(benchmark::State& state) {
  Canvas& c = SharedCanvas();
  c.brush.CreateHatchBrush(5, RGB(10, 20, 30), RGB(200, 210, 220));
  c.dc.SelectBrush(&c.brush);
  for (auto _ : state) benchmark::DoNotOptimize(c.dc.FillRect(nullptr));
  c.dc.SelectBrush(nullptr);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.PixelBytes()));
}

void FillRectShield3(benchmark::State& state) {
  Canvas& c = SharedCanvas();
  // The shield is shared and the library may call this function several times while it settles the
  // iteration count, so earlier conditions are dropped before the three are added.
  c.shield.DeleteObject();
  tagShieldCondition conditions[3] = {Condition(KD_SHIELD_COLOR, RGB(1, 2, 3), 0),
                                      Condition(KD_SHIELD_TOLERANCE, RGB(128, 40, 200), 30),
                                      Condition(KD_SHIELD_HUE, 200, 15)};
  for (tagShieldCondition& k : conditions) c.shield.AddCondition(&k);
  c.dc.SelectShield(&c.shield);
  c.brush.CreateSolidBrush(RGB(10, 20, 30));
  c.dc.SelectBrush(&c.brush);
  for (auto _ : state) benchmark::DoNotOptimize(c.dc.FillRect(nullptr));
  c.dc.SelectBrush(nullptr);
  c.dc.SelectShield(nullptr);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.PixelBytes()));
}

void RebuildShieldAllKinds(benchmark::State& state) {
  Canvas& c = SharedCanvas();
  c.shield.DeleteObject();
  tagShieldCondition conditions[4] = {Condition(KD_SHIELD_COLOR, RGB(1, 2, 3), 0),
                                      Condition(KD_SHIELD_TOLERANCE, RGB(128, 40, 200), 30),
                                      Condition(KD_SHIELD_HUE, 200, 15),
                                      Condition(KD_SHIELD_LIGHTNESS, 90, 10)};
  for (tagShieldCondition& k : conditions) c.shield.AddCondition(&k);
  c.dc.SelectShield(&c.shield);
  // The rate counts the image's pixel bytes, as the fills do, not the size of anything the shield
  // stores.
  for (auto _ : state) benchmark::DoNotOptimize(c.shield.RebuildShield(1));
  c.dc.SelectShield(nullptr);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.PixelBytes()));
}

BENCHMARK(Memset)->Unit(benchmark::kMillisecond);
BENCHMARK(FillRectSolid)->Unit(benchmark::kMillisecond);
BENCHMARK(FillRectHatch)->Unit(benchmark::kMillisecond);
BENCHMARK(FillRectShield3)->Unit(benchmark::kMillisecond);
BENCHMARK(RebuildShieldAllKinds)->Unit(benchmark::kMillisecond);

}  // namespace
