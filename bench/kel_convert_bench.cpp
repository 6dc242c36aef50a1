// Colour and grey rows of every image type, sub-byte rows at an odd start, and wrapped reads,
// on 4096-pixel rows; pixels a second are what to compare across types.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_noise.h"
#include "keldraw/image/kel.h"

namespace {

constexpr LONG kWidth = 4096;

struct Image {
  PKel image;
  explicit Image(int32_t type) {
    image.CreateImage(type, kWidth, 2, 0, nullptr, 0, 0, 15, 0, 0);
    FillWithNoise(image, 3);
  }
};

void SetPixels(benchmark::State& state, int64_t pixels) {
  state.SetItemsProcessed(int64_t(state.iterations()) * pixels);
}

void ColourRow(benchmark::State& state) {
  Image f(int32_t(state.range(0)));
  std::vector<BYTE> buf(3 * kWidth);
  for (auto _ : state) {
    f.image.Get24bitHorLine(0, kWidth - 1, 1, buf.data());
    benchmark::DoNotOptimize(buf.data());
    benchmark::ClobberMemory();
  }
  SetPixels(state, kWidth);
}

void GreyRow(benchmark::State& state) {
  Image f(int32_t(state.range(0)));
  std::vector<BYTE> buf(kWidth);
  for (auto _ : state) {
    f.image.GetGrayHorLine(0, kWidth - 1, 1, buf.data());
    benchmark::DoNotOptimize(buf.data());
    benchmark::ClobberMemory();
  }
  SetPixels(state, kWidth);
}

// One- and four-bit rows from column 3 and to column 5: every byte is shifted.
void SubByteRowRealigned(benchmark::State& state) {
  Image f(int32_t(state.range(0)));
  std::vector<BYTE> buf(kWidth);
  for (auto _ : state) {
    f.image.GetHorLine(3, kWidth - 1, 1, buf.data());
    f.image.PutHorLine(5, kWidth - 1, 0, buf.data());
    benchmark::DoNotOptimize(buf.data());
    benchmark::ClobberMemory();
  }
  SetPixels(state, 2 * (kWidth - 4));
}

// A tile of 64 pixels read as a 4096-pixel row, as brushes and textures do.
void WrappedRead(benchmark::State& state) {
  PKel tile;
  tile.CreateImage(int32_t(state.range(0)), 64, 64, 0, nullptr, 0, 1, 15, 0, 0);
  tile.SetRepeat(0, 0);
  std::vector<BYTE> buf(6 * kWidth);
  for (auto _ : state) {
    tile.GetHorLine(-17, kWidth - 18, 70, buf.data());
    benchmark::DoNotOptimize(buf.data());
    benchmark::ClobberMemory();
  }
  SetPixels(state, kWidth);
}

void SinglePixels(benchmark::State& state) {
  Image f(int32_t(state.range(0)));
  uint64_t sum = 0;
  for (auto _ : state) {
    for (LONG x = 0; x < kWidth; x += 7) sum += f.image.GetPixel(x, 1);
    benchmark::DoNotOptimize(sum);
  }
  SetPixels(state, (kWidth + 6) / 7);
}

BENCHMARK(ColourRow)->DenseRange(0, 9);
BENCHMARK(GreyRow)->DenseRange(0, 9);
BENCHMARK(SubByteRowRealigned)->Arg(0)->Arg(2);
BENCHMARK(WrappedRead)->Arg(0)->Arg(1)->Arg(3);
BENCHMARK(SinglePixels)->Arg(0)->Arg(1);

}  // namespace
