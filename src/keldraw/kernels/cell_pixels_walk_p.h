// The walk of the SIMD cell-to-pixel kernels over a row's runs of marked chunks of sixteen
// cells and the stretches between them, for *_sse2.cpp and *_avx2.cpp files only. The level
// gives a chunk's ink (Level::Chunk) and the mix of its pixels (Level::Pixels<kBytes>); the
// walk leaves sixteen pixels without ink, stores the colour where every pixel has full ink,
// mixes the others, and mixes the window's last pixels through a copy, so that nothing past
// the row's pixels is read or written.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "keldraw/kernels/cell_coverage_p.h"
#include "keldraw/kernels/cell_runs_p.h"
#include "keldraw/kernels/copy_short_p.h"
#include "keldraw/kernels/kernel_table_p.h"

namespace kd {
namespace cell_pixels {

// Bit i set where byte i of the sixteen equals v.
inline uint32_t BytesEqual(__m128i a, __m128i v) {
  return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a, v)));
}

template <class Level, class Rule, size_t kBytes>
InkedPixels CellRow(int32_t* cells, size_t count, uint64_t* bits, size_t words, BYTE* stored,
                    size_t width, const CellPaint& paint) {
  const typename Level::template Pixels<kBytes> pixels(paint);
  const auto twiceOpacity = Level::TwiceOpacity(paint.opacity);
  const __m128i none = _mm_setzero_si128(), whole = _mm_set1_epi8(-1);
  auto run = Level::Carry(0);
  // The first and the last chunks with ink and their pixels with ink.
  size_t firstChunk = 0, lastChunk = 0;
  uint32_t firstMarked = 0, lastMarked = 0;
  // Pixels i .. i + 15 of ink g, the first n of them the window's.
  const auto paint16 = [&](size_t i, __m128i g, size_t n) __attribute__((always_inline)) {
    const uint32_t marked = ~BytesEqual(g, none) & (n >= 16 ? 0xFFFFu : (1u << n) - 1);
    if (marked == 0) return;
    if (firstMarked == 0) firstChunk = i, firstMarked = marked;
    lastChunk = i, lastMarked = marked;
    const bool full = BytesEqual(g, whole) == 0xFFFF;
    const auto onto = [&](BYTE* at) {
      if (full) {
        pixels.Fill(at);
      } else {
        pixels.Mix(at, _mm_xor_si128(g, whole));  // the coverage, 255 - g
      }
    };
    if (n >= 16) {
      onto(stored + i * kBytes);
      return;
    }
    alignas(32) BYTE copy[16 * kBytes] = {};
    CopyShort(copy, stored + i * kBytes, n * kBytes);
    onto(copy);
    CopyShort(stored + i * kBytes, copy, n * kBytes);
  };
  // Pixels from (a chunk's first) .. to - 1, of the ink of the sum so far: whole chunks stored
  // or mixed in one go, the last few through paint16.
  const auto level = [&](size_t from, size_t to) __attribute__((always_inline)) {
    const int32_t s = Level::Sum(run);
    if (s == 0 || from >= to) return;
    const uint32_t g = InkOfArea(Rule::Scalar(s), paint.opacity);
    if (g == 0) return;
    const size_t last = to - 1 - from;
    if (firstMarked == 0) firstChunk = from, firstMarked = 1;
    lastChunk = from + (last & ~size_t{15}), lastMarked = 1u << (last & 15);
    // A long stretch of full ink is copied from the colour line: a copy of that size stores
    // past the reads a vector loop would make the caches do.
    constexpr size_t kCopiedBytes = 256;
    if (g == 255 && (to - from) * kBytes >= kCopiedBytes) {
      std::memcpy(stored + from * kBytes, paint.line + from * kBytes, (to - from) * kBytes);
      return;
    }
    const auto own = pixels;  // a copy no store can reach, so it stays in registers
    const __m128i ink = _mm_set1_epi8(char(g)), cover = _mm_xor_si128(ink, whole);
    size_t i = from;
    for (; g == 255 && i + 16 <= to; i += 16) own.Fill(stored + i * kBytes);
    for (; i + 16 <= to; i += 16) own.Mix(stored + i * kBytes, cover);
    if (i < to) paint16(i, ink, to - i);
  };
  size_t pos = 0;
  // The walk's steps are inlined into it (as level is) so that the running sum and the marks
  // stay in registers from chunk to chunk; a call for each run kept them on the stack.
  TakeRuns(bits, words, [&](size_t k0, size_t k1) __attribute__((always_inline)) {
    const size_t c0 = k0 << kChunkShift, c1 = k1 << kChunkShift;
    level(pos, c0 < width ? c0 : width);
    for (size_t i = c0; i < c1; i += 16) {
      const __m128i g = Level::template Chunk<Rule>(cells + i, &run, twiceOpacity);
      if (i < width) paint16(i, g, width - i);
    }
    if (c1 < count && cells[c1] != 0) run = Level::Carry(FoldCellAfter(cells, count, k1, Level::Sum(run)));
    pos = c1;
  });
  level(pos, width);
  InkedPixels found{width, 0};
  if (firstMarked != 0) {
    found.first = firstChunk + size_t(__builtin_ctz(firstMarked));
    found.end = lastChunk + 32 - size_t(__builtin_clz(lastMarked));
  }
  return found;
}

// The level's kernels of one rule, by CellPixels.
template <class Level, class Rule>
void FillRule(CellRowFn* kernels) {
  kernels[kCellPixels8] = CellRow<Level, Rule, 1>;
  kernels[kCellPixels24] = CellRow<Level, Rule, 3>;
  kernels[kCellPixels32] = CellRow<Level, Rule, 4>;
}

}  // namespace cell_pixels
}  // namespace kd
