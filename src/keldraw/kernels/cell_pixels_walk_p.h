// The walk of the SIMD cell-to-pixel kernels over their chunks of sixteen cells, for *_sse2.cpp
// and *_avx2.cpp files only. The level gives a chunk's ink (Level::Chunk) and the mix of its
// pixels (Level::Pixels<kBytes>); the walk leaves a chunk without ink, stores the colour where
// every pixel has full ink, mixes the others, and mixes the window's last pixels through a
// copy, so that nothing past the n pixels is read or written.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "keldraw/kernels/copy_short_p.h"
#include "keldraw/kernels/kernel_table_p.h"

namespace kd {
namespace cell_pixels {

// Bit i set where byte i of the sixteen equals v.
inline uint32_t BytesEqual(__m128i a, __m128i v) {
  return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a, v)));
}

template <class Level, class Rule, size_t kBytes>
int32_t Walk(int32_t* cells, size_t count, BYTE* stored, size_t n, int32_t carry,
             const CellPaint& paint, InkedPixels* inked) {
  const typename Level::template Pixels<kBytes> pixels(paint);
  const auto twiceOpacity = Level::TwiceOpacity(paint.opacity);
  const __m128i none = _mm_setzero_si128(), whole = _mm_set1_epi8(-1);
  auto run = Level::Carry(carry);
  // The first and the last chunks with ink and their pixels with ink, for `inked`.
  size_t firstChunk = 0, lastChunk = 0;
  uint32_t firstMarked = 0, lastMarked = 0;
  // Pixels i .. i + 15 whose bits of `marked` have ink g.
  const auto paintChunk = [&](size_t i, __m128i g, uint32_t marked, BYTE* at) {
    if (firstMarked == 0) firstChunk = i, firstMarked = marked;
    lastChunk = i, lastMarked = marked;
    if (BytesEqual(g, whole) == 0xFFFF) {
      pixels.Fill(at);
    } else {
      pixels.Mix(at, _mm_xor_si128(g, whole));  // the coverage, 255 - g
    }
  };
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i g = Level::template Chunk<Rule>(cells + i, &run, twiceOpacity);
    const uint32_t marked = ~BytesEqual(g, none) & 0xFFFF;
    if (marked != 0) paintChunk(i, g, marked, stored + i * kBytes);
  }
  if (i < n) {
    const size_t rest = n - i;
    const __m128i g = Level::template Chunk<Rule>(cells + i, &run, twiceOpacity);
    const uint32_t marked = ~BytesEqual(g, none) & ((1u << rest) - 1);
    if (marked != 0) {
      alignas(32) BYTE copy[16 * kBytes] = {};
      CopyShort(copy, stored + i * kBytes, rest * kBytes);
      paintChunk(i, g, marked, copy);
      CopyShort(stored + i * kBytes, copy, rest * kBytes);
    }
    i += 16;
  }
  for (; i < count; i += 16) Level::template Chunk<Rule>(cells + i, &run, twiceOpacity);
  InkedPixels found{n, 0};
  if (firstMarked != 0) {
    found.first = firstChunk + size_t(__builtin_ctz(firstMarked));
    found.end = lastChunk + 32 - size_t(__builtin_clz(lastMarked));
  }
  *inked = found;
  return Level::Sum(run);
}

// The level's kernels of one rule, by CellPixels.
template <class Level, class Rule>
void FillRule(CellsToPixelsFn* kernels) {
  kernels[kCellPixels8] = Walk<Level, Rule, 1>;
  kernels[kCellPixels24] = Walk<Level, Rule, 3>;
  kernels[kCellPixels32] = Walk<Level, Rule, 4>;
}

}  // namespace cell_pixels
}  // namespace kd
