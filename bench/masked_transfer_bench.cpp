// Masked block transfer of a whole 4096 x 4096 image under an 8-bit mask, beside the limit
// in the same run: a plain AVX2 loop of d = (s m + d (255 - m)) / 255 over the same bytes.
// Masks of random bytes and of diagonal bands (about 48 % 0, 48 % 255, the rest ramps).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "keldraw/context/kel_draw.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr LONG kSide = 4096;

// xorshift64*, the top byte of each number.
struct Random {
  uint64_t x = 0x9E3779B97F4A7C15ull;
  BYTE Next() {
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return BYTE((x * 2685821657736338717ull) >> 56);
  }
};

void RandomPixels(PKel& image, Random& rng) {
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    BYTE* row = image.GetRowBits(y);
    for (LONG i = 0; i < image.GetLineBytes(); ++i) row[i] = rng.Next();
  }
}

// Diagonal bands of period 256: 123 columns of 0, a ramp of 5 up, 123 of 255, 5 down.
BYTE Band(LONG x, LONG y) {
  const int p = (x + y) & 255;
  if (p < 123) return 0;
  if (p < 128) return BYTE((p - 122) * 42);
  if (p < 251) return 255;
  return BYTE((256 - p) * 42);
}

struct Transfer {
  PKelDraw source, target;
  PKel mask;
  Transfer(int32_t type, bool bands) {
    Random rng;
    source.CreateImage(type, kSide, kSide, 0, nullptr, 0, 0, 15, 0, 0);
    target.CreateImage(type, kSide, kSide, 0, nullptr, 0, 0, 15, 0, 0);
    mask.CreateImage(KD_TYPE_GRAY8, kSide, kSide, 0, nullptr, 0, 0, 15, 0, 0);
    RandomPixels(source, rng);
    RandomPixels(target, rng);
    if (bands) {
      for (LONG y = 0; y < kSide; ++y) {
        BYTE* row = mask.GetRowBits(y);
        for (LONG x = 0; x < kSide; ++x) row[x] = Band(x, y);
      }
    } else {
      RandomPixels(mask, rng);
    }
    source.SelectMask(&mask);
  }
  ~Transfer() { source.SelectMask(nullptr); }
};

void BitBltMasked(benchmark::State& state) {
  Transfer t(static_cast<int32_t>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(t.target.BitBlt(0, 0, kSide, kSide, &t.source, 0, 0));
    benchmark::ClobberMemory();
  }
}

#if defined(__x86_64__)
// The limit: each byte blended by its pixel's mask byte, 16 bytes at a time, with the mask
// bytes spread to the pixel bytes by a shuffle; t / 255 truncated as (t + (t >> 8) + 1) >> 8.
__attribute__((target("avx2"))) __m128i Blend16(__m128i s8, __m128i d8, __m128i m8) {
  const __m256i s = _mm256_cvtepu8_epi16(s8), d = _mm256_cvtepu8_epi16(d8);
  const __m256i m = _mm256_cvtepu8_epi16(m8);
  const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(s, m),
                                     _mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), m)));
  const __m256i q = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(1)), 8);
  return _mm_packus_epi16(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
}

// 16 pixels of 3 bytes, or 4 of 4 bytes, per group of mask bytes.
__attribute__((target("avx2"))) void LimitRow(const BYTE* s, BYTE* d, const BYTE* m, size_t n,
                                              int bytes) {
  if (bytes == 3) {
    const __m128i spread[3] = {
        _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5),
        _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10),
        _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15)};
    for (size_t i = 0; i + 16 <= n; i += 16) {
      const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i));
      for (int k = 0; k < 3; ++k) {
        const size_t at = 3 * i + 16 * size_t(k);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at),
                         Blend16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at)),
                                 _mm_shuffle_epi8(mask, spread[k])));
      }
    }
  } else {
    const __m128i spread = _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    for (size_t i = 0; i + 4 <= n; i += 4) {
      int32_t four;
      __builtin_memcpy(&four, m + i, 4);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i),
                       Blend16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * i)),
                               _mm_shuffle_epi8(_mm_cvtsi32_si128(four), spread)));
    }
  }
}

void Avx2Limit(benchmark::State& state) {
  if (!__builtin_cpu_supports("avx2")) {
    state.SkipWithError("no AVX2");
    return;
  }
  Transfer t(static_cast<int32_t>(state.range(0)), state.range(1) != 0);
  const int bytes = t.target.GetBitCount() / 8;
  for (auto _ : state) {
    // Bottom-up stores: the last row first walks the memory upwards.
    for (LONG y = kSide - 1; y >= 0; --y)
      LimitRow(t.source.GetRowBits(y), t.target.GetRowBits(y), t.mask.GetRowBits(y), kSide, bytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(Avx2Limit)
    ->ArgsProduct({{KD_TYPE_RGB24, KD_TYPE_RGB32}, {0, 1}})
    ->ArgNames({"type", "bands"})
    ->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BitBltMasked)
    ->ArgsProduct({{KD_TYPE_RGB24, KD_TYPE_RGB32, KD_TYPE_GRAY8, KD_TYPE_RGB565, KD_TYPE_RGB48},
                   {0, 1}})
    ->ArgNames({"type", "bands"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
