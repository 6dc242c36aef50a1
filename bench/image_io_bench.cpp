// PNG and JPEG files through the library: saving to memory and opening from memory, on a
// 512 x 512 picture of smooth gradients (what photographs and drawings compress like) in a
// few types; pixels a second are what to compare.
#include <benchmark/benchmark.h>

#include <vector>

#include "keldraw/io/image_io.h"

namespace {

// Measures encoding and decoding of one synthetic picture held in memory, so no disk access enters
// the times. Picture draws it, Save encodes it in every iteration, and Open encodes it once before
// its loop and then decodes the same bytes repeatedly. Cases gives both the same format and type
// pairs.
constexpr LONG kSide = 512;

void Picture(int32_t type, PKel* image) {
  image->CreateImage(type, kSide, kSide);
  for (LONG y = 0; y < kSide; ++y) {
    for (LONG x = 0; x < kSide; ++x) {
      // At this size the masks never wrap: x / 2 and y / 2 end at 255, and (511 + 511) / 4 is 255
      // too.
      const uint64_t r = (x / 2) & 255, g = (y / 2) & 255, b = ((x + y) / 4) & 255;
      // For x = 100, y = 40 the channels are r 50, g 20, b 35, and the one-channel types get (50 +
      // 20) / 2 = 35. Multiplying by 257 widens all three 16-bit fields at once; 255 becomes
      // 65535, so no field carries into the next.
      const uint64_t value = type == KD_TYPE_RGB24   ? b | g << 8 | r << 16
                             : type == KD_TYPE_RGB48 ? (b | g << 16 | r << 32) * 257
                                                     : (r + g) / 2;
      image->SetPixel(x, y, value);
    }
  }
}

void Save(benchmark::State& state) {
  const int32_t format = int32_t(state.range(0));
  if (!KdHaveImageFormat(format)) return state.SkipWithError("format not built");
  PKel image;
  Picture(int32_t(state.range(1)), &image);
  std::vector<BYTE> bytes;
  for (auto _ : state) {
    KdSaveImageToMemory(&image, format, &bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
  state.counters["bytes"] = double(bytes.size());
}

void Open(benchmark::State& state) {
  const int32_t format = int32_t(state.range(0));
  if (!KdHaveImageFormat(format)) return state.SkipWithError("format not built");
  PKel image;
  Picture(int32_t(state.range(1)), &image);
  std::vector<BYTE> bytes;
  KdSaveImageToMemory(&image, format, &bytes);
  PKel loaded;
  for (auto _ : state) {
    KdOpenImageFromMemory(&loaded, bytes.data(), bytes.size());
    benchmark::DoNotOptimize(loaded.GetRowBits(0));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

// The order of each pair matters: Save and Open read the format from range(0) and the type from
// range(1).
void Cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"format", "type"});
  for (int32_t type : {KD_TYPE_RGB24, KD_TYPE_GRAY8, KD_TYPE_PAL8, KD_TYPE_RGB48}) {
    b->Args({KD_FILE_PNG, type});
  }
  for (int32_t type : {KD_TYPE_RGB24, KD_TYPE_GRAY8}) b->Args({KD_FILE_JPEG, type});
  b->Args({KD_FILE_BMP, KD_TYPE_RGB24});
}

BENCHMARK(Save)->Apply(Cases)->Unit(benchmark::kMicrosecond);
BENCHMARK(Open)->Apply(Cases)->Unit(benchmark::kMicrosecond);

}  // namespace
