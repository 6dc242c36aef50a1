// The small calls a host makes by the hundred thousand, 4096 x 4096: FillRect of 8 x 8 with a
// solid brush, PKel::SetPixel, and beside them a direct store of the same 24-bit pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"

namespace {

constexpr LONG kSide = 4096;
// One benchmark iteration makes all of these calls, so a reported 1 ms means 10 ns a call.
constexpr int kCalls = 100000;

// xorshift64*: the same places in every run.
std::vector<POINT> Places(LONG room) {
  // The state must start non-zero, since shifts and xors would keep a zero state at zero forever.
  uint64_t x = 0x9E3779B97F4A7C15ull;
  std::vector<POINT> places(kCalls);
  for (POINT& p : places) {
    for (LONG* v : {&p.x, &p.y}) {
      x ^= x >> 12;
      x ^= x << 25;
      x ^= x >> 27;
      *v = static_cast<LONG>(((x * 2685821657736338717ull) >> 32) % uint64_t(room));
    }
  }
  return places;
}

// Members are destroyed in reverse order, brush before dc, so the destructor deselects the brush
// while both still exist.
struct Canvas {
  PKelDraw dc;
  PBrush brush;
  explicit Canvas(int32_t type) {
    dc.CreateImage(type, kSide, kSide, 0, nullptr, 0, 0, 15, 0, 0);
    brush.CreateSolidBrush(RGB(10, 20, 30));
    dc.SelectBrush(&brush);
  }
  ~Canvas() { dc.SelectBrush(nullptr); }
};

void FillRect8x8(benchmark::State& state) {
  Canvas c(static_cast<int32_t>(state.range(0)));
  // With range(1) 0, corners run from 0 to 4087, so the far edge is at most 4095 and no rectangle
  // is clipped; with 1, all fall within the top-left 71 x 71 pixels.
  const std::vector<POINT> places = Places(state.range(1) ? 64 : kSide - 8);
  for (auto _ : state) {
    for (const POINT& p : places) {
      RECT r{p.x, p.y, p.x + 8, p.y + 8};
      c.dc.FillRect(&r);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(FillRect8x8)->Args({KD_TYPE_RGB24, 0})->Args({KD_TYPE_RGB32, 0})->Args({KD_TYPE_RGB24, 1})->Unit(benchmark::kMillisecond);

void SetPixel24(benchmark::State& state) {
  Canvas c(KD_TYPE_RGB24);
  const std::vector<POINT> places = Places(kSide);
  uint64_t v = 0;
  for (auto _ : state) {
    for (const POINT& p : places) c.dc.SetPixel(p.x, p.y, ++v);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(SetPixel24)->Unit(benchmark::kMillisecond);

void DirectStore24(benchmark::State& state) {
  Canvas c(KD_TYPE_RGB24);
  const std::vector<POINT> places = Places(kSide);
  uint64_t v = 0;
  for (auto _ : state) {
    // Places are below kSide on both axes, which this loop relies on because it stores without a
    // bounds check.
    for (const POINT& p : places) {
      BYTE* px = c.dc.GetRowBits(p.y) + 3 * p.x;
      ++v;
      // The casts keep the low 24 bits of v, low byte first, so 0x010203 is stored as 03 02 01.
      px[0] = BYTE(v);
      px[1] = BYTE(v >> 8);
      px[2] = BYTE(v >> 16);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(DirectStore24)->Unit(benchmark::kMillisecond);

}  // namespace
