// Row access and the coverage operations on 4096-pixel rows, beside a memcpy of the same
// bytes in the same run: the ratios to the memcpy are what to watch.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "keldraw/image/kel.h"

namespace {

// Compares row calls on a PKel with a plain memcpy, for a few pixel types. Each benchmark builds
// its own RowFixture from the type in range(0), repeats one call on a full row, and reports the
// fixture's rowBytes per iteration through SetBytes. Memcpy takes the type as well, so its figure
// covers the same number of bytes as the call it is compared with.
constexpr LONG kWidth = 4096;
constexpr LONG kRows = 4;

// One image of the type with its lines, made once per benchmark.
struct RowFixture {
  PKel image;
  size_t rowBytes = 0;
  std::vector<BYTE> colour, target, zero, varied, grey;

  explicit RowFixture(int32_t type) {
    image.CreateImage(type, kWidth, kRows, 0, nullptr, 0, 0, 15, 0, 0);
    // Holds for whole-byte pixels only: 24 bits give 4096 * 3 = 12288, but a depth below 8 would
    // divide to 0 and leave the lines empty.
    rowBytes = size_t(kWidth) * size_t(image.GetBitCount() / 8);
    // The fixed seed gives the same bytes in every run, so runs are comparable.
    std::mt19937 rng(5);
    colour.resize(rowBytes);
    target.resize(rowBytes);
    for (size_t i = 0; i < rowBytes; ++i) {
      colour[i] = BYTE(rng());
      target[i] = BYTE(rng());
    }
    zero.assign(kWidth, 0);
    varied.resize(kWidth);
    // rng() % 254 is 0 to 253, so the coverage is 1 to 254 and never reaches 0 or 255.
    for (BYTE& m : varied) m = BYTE(1 + rng() % 254);  // never a run the kernels can skip
    grey = varied;
    for (LONG y = 0; y < kRows; ++y) image.PutHorLine(0, kWidth - 1, y, target.data());
  }
};

void SetBytes(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void Memcpy(benchmark::State& state) {
  RowFixture f(int32_t(state.range(0)));
  std::vector<BYTE> dst(f.rowBytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), f.colour.data(), f.rowBytes);
    // Nothing reads dst afterwards. Exposing its pointer and then clobbering memory makes the
    // compiler treat the copy as used; without both it could drop the memcpy.
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, f.rowBytes);
}

void RowRead(benchmark::State& state) {
  RowFixture f(int32_t(state.range(0)));
  std::vector<BYTE> buf(f.rowBytes);
  for (auto _ : state) {
    // Both column bounds are part of the row, so 0 to 4095 is 4096 pixels and fills buf exactly.
    f.image.GetHorLine(0, kWidth - 1, 1, buf.data());
    benchmark::DoNotOptimize(buf.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, f.rowBytes);
}

void RowWrite(benchmark::State& state) {
  RowFixture f(int32_t(state.range(0)));
  for (auto _ : state) {
    f.image.PutHorLine(0, kWidth - 1, 1, f.colour.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, f.rowBytes);
}

// Registered benchmarks take only the state, so the two wrappers below supply the flag that picks
// the coverage line.
void Mix(benchmark::State& state, bool varied) {
  RowFixture f(int32_t(state.range(0)));
  const BYTE* cov = varied ? f.varied.data() : f.zero.data();
  for (auto _ : state) {
    f.image.MixHorLineWithGrayMask(0, kWidth - 1, 1, f.colour.data(), f.target.data(), cov);
    benchmark::ClobberMemory();
  }
  SetBytes(state, f.rowBytes);
}
void MixZeroCoverage(benchmark::State& state) { Mix(state, false); }
void MixVariedCoverage(benchmark::State& state) { Mix(state, true); }

void CombineMask(benchmark::State& state) {
  RowFixture f(int32_t(state.range(0)));
  // The call gets a writable pointer, so it works on a copy and the fixture's own line keeps its
  // values.
  std::vector<BYTE> cov(f.varied);
  for (auto _ : state) {
    f.image.CombineMaskLine(0, kWidth - 1, 1, cov.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, f.rowBytes);
}

void FilterLine(benchmark::State& state) {
  RowFixture f(int32_t(state.range(0)));
  std::vector<BYTE> cov(f.varied);
  for (auto _ : state) {
    f.image.FilterHorLine(0, kWidth - 1, 1, cov.data());
    benchmark::ClobberMemory();
  }
  // Coverage is one byte a pixel, yet the rate counts pixel bytes: 12288 for 4096 coverage bytes
  // on 24-bit rows.
  SetBytes(state, f.rowBytes);
}

// Each on types 1 (24-bit), 5 (8-bit grey) and 8 (32-bit).
const bool kRegistered = [] {
  const struct {
    const char* name;
    void (*fn)(benchmark::State&);
  } benches[] = {{"Memcpy", Memcpy},
                 {"RowRead", RowRead},
                 {"RowWrite", RowWrite},
                 {"MixZeroCoverage", MixZeroCoverage},
                 {"MixVariedCoverage", MixVariedCoverage},
                 {"CombineMask", CombineMask},
                 {"FilterLine", FilterLine}};
  // Runs during static initialization, before the benchmarks start, and registers each of the
  // seven functions with three types, 21 cases in all.
  for (const auto& b : benches)
    benchmark::RegisterBenchmark(b.name, b.fn)
        ->ArgName("type")
        ->Arg(KD_TYPE_RGB24)
        ->Arg(KD_TYPE_GRAY8)
        ->Arg(KD_TYPE_RGB32);
  return true;
}();

}  // namespace
