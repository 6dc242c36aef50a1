// Mixing under coverage on the picked types (one-bit, four-bit and eight-bit palette rows) on
// 4096-pixel rows, starting on a byte and off it; range(1) 0 gives coverage of every value,
// 1 coverage all 0. Pixels a second are what to compare with the grey and colour types.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "keldraw/image/kel.h"

namespace {

constexpr LONG kWidth = 4096;

void PickRow(benchmark::State& state, LONG start) {
  PKel image;
  image.CreateImage(int32_t(state.range(0)), kWidth, 2, 0, nullptr, 0, 0, 15, 0, 0);
  std::mt19937 rng(9);
  std::vector<BYTE> colour(kWidth), target(kWidth), cov(kWidth);
  for (LONG i = 0; i < kWidth; ++i) {
    colour[size_t(i)] = BYTE(rng());
    target[size_t(i)] = BYTE(rng());
    cov[size_t(i)] = state.range(1) == 0 ? BYTE(rng()) : 0;
  }
  for (auto _ : state) {
    image.MixHorLineWithGrayMask(start, kWidth - 1, 1, colour.data(), target.data(), cov.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * (kWidth - start));
}

void PickAligned(benchmark::State& state) { PickRow(state, 0); }
void PickOffByte(benchmark::State& state) { PickRow(state, 3); }

void PickArgs(benchmark::internal::Benchmark* b) {
  for (int64_t type : {KD_TYPE_MONO, KD_TYPE_PAL4, KD_TYPE_PAL8})
    for (int64_t zero : {0, 1}) b->Args({type, zero});
}

BENCHMARK(PickAligned)->Apply(PickArgs);
BENCHMARK(PickOffByte)->Apply(PickArgs);

}  // namespace
