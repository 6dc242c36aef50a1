// Rows over small repeating tiles, as textures, masks and pattern brushes are read: a
// 4096-pixel span over tiles 1 to 64 pixels wide, as pixels, as grey and as mask coverage.
// Pixels a second should hardly depend on the tile's width.
#include <benchmark/benchmark.h>

#include <vector>

#include "keldraw/image/kel.h"

namespace {

constexpr LONG kSpan = 4096;

// range(0): image type, range(1): tile width.
struct Tile {
  PKel image;
  explicit Tile(const benchmark::State& state) {
    const LONG side = LONG(state.range(1));
    image.CreateImage(int32_t(state.range(0)), side, side, 0, nullptr, 0, 1, 15, 0, 0);
    image.SetRepeat(0, 0);
  }
};

void SetPixels(benchmark::State& state) {
  state.SetItemsProcessed(int64_t(state.iterations()) * kSpan);
}

void TilePixels(benchmark::State& state) {
  Tile t(state);
  std::vector<BYTE> buf(6 * kSpan);
  for (auto _ : state) {
    t.image.GetHorLine(-17, kSpan - 18, 3, buf.data());
    benchmark::ClobberMemory();
  }
  SetPixels(state);
}

void TileGrey(benchmark::State& state) {
  Tile t(state);
  std::vector<BYTE> buf(kSpan);
  for (auto _ : state) {
    t.image.GetGrayHorLine(-17, kSpan - 18, 3, buf.data());
    benchmark::ClobberMemory();
  }
  SetPixels(state);
}

void TileMaskCoverage(benchmark::State& state) {
  Tile t(state);
  std::vector<BYTE> cov(kSpan, 100);
  for (auto _ : state) {
    t.image.CombineMaskLine(-17, kSpan - 18, 3, cov.data());
    benchmark::ClobberMemory();
  }
  SetPixels(state);
}

void TileArgs(benchmark::internal::Benchmark* b) {
  for (int64_t type : {0, 1, 5, 8})
    for (int64_t side : {1, 2, 8, 64}) b->Args({type, side});
}

BENCHMARK(TilePixels)->Apply(TileArgs);
BENCHMARK(TileGrey)->Apply(TileArgs);
BENCHMARK(TileMaskCoverage)->Apply(TileArgs);

}  // namespace
