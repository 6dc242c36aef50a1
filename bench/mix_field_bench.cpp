// Mixing under coverage on the types mixed field by field (16-bit 5-5-5 and 5-6-5, 48-bit)
// on 4096-pixel rows; range(1) 0 gives coverage of every value, 1 coverage all 0. Pixels a
// second are what to compare with the 24- and 32-bit types.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "keldraw/image/kel.h"

namespace {

constexpr LONG kWidth = 4096;

void MixFields(benchmark::State& state) {
  PKel image;
  image.CreateImage(int32_t(state.range(0)), kWidth, 2, 0, nullptr, 0, 0, 15, 0, 0);
  std::mt19937 rng(4);
  std::vector<BYTE> colour(6 * kWidth), target(6 * kWidth), cov(kWidth);
  for (BYTE& b : colour) b = BYTE(rng());
  for (BYTE& b : target) b = BYTE(rng());
  for (BYTE& m : cov) m = state.range(1) == 0 ? BYTE(rng()) : 0;
  for (auto _ : state) {
    image.MixHorLineWithGrayMask(0, kWidth - 1, 1, colour.data(), target.data(), cov.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth);
}

void FieldArgs(benchmark::internal::Benchmark* b) {
  for (int64_t type : {KD_TYPE_RGB555, KD_TYPE_RGB565, KD_TYPE_RGB48, KD_TYPE_RGB32})
    for (int64_t zero : {0, 1}) b->Args({type, zero});
}

BENCHMARK(MixFields)->Apply(FieldArgs);

}  // namespace
