// The C++ side of the per-call overhead comparison (python/bench/overhead.py runs the same
// calls from Python and through Pillow): SetPixel, a small FillRect, and one large FillRect.
#include <benchmark/benchmark.h>

#include <keldraw.h>

namespace {

constexpr int kSetPixels = 100000;
constexpr int kSmallFills = 10000;

void SetPixelCalls(benchmark::State& state) {
  PKel image;
  image.CreateImage(KD_TYPE_RGB24, 256, 256);
  for (auto _ : state) {
    for (int i = 0; i < kSetPixels; ++i) image.SetPixel(i & 255, (i >> 8) & 255, 0x123456);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSetPixels);
}
BENCHMARK(SetPixelCalls)->Unit(benchmark::kMillisecond);

// A context of the given side with a solid brush selected.
struct BrushContext {
  explicit BrushContext(int side) {
    dc.CreateImage(KD_TYPE_RGB24, side, side);
    brush.CreateSolidBrush(0x2040e0);
    dc.SelectBrush(&brush);
  }
  ~BrushContext() { dc.SelectBrush(nullptr); }
  PKelDraw dc;
  PBrush brush;
};

void SmallFillRectCalls(benchmark::State& state) {
  BrushContext c(256);
  for (auto _ : state) {
    for (int i = 0; i < kSmallFills; ++i) {
      const LONG x = (i * 8) & 255, y = ((i >> 5) * 8) & 255;
      RECT r{x, y, x + 8, y + 8};
      c.dc.FillRect(&r);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSmallFills);
}
BENCHMARK(SmallFillRectCalls)->Unit(benchmark::kMillisecond);

void LargeFillRect(benchmark::State& state) {
  BrushContext c(4096);
  RECT r{0, 0, 4096, 4096};
  for (auto _ : state) {
    c.dc.FillRect(&r);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(LargeFillRect)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
