// Running sums of area cells and their ink on 128-bit vectors, for *_sse2.cpp files only: the
// arithmetic of cell_coverage_p.h, lane for lane.
#pragma once

#include <cstdint>

#include "keldraw/kernels/cell_coverage_p.h"
#include "keldraw/kernels/simd_sse2_p.h"

namespace kd {
namespace sse2 {

// Running sums of four lanes after the carry.
inline __m128i PrefixSum(__m128i x, __m128i carry) {
  x = _mm_add_epi32(x, _mm_slli_si128(x, 4));
  x = _mm_add_epi32(x, _mm_slli_si128(x, 8));
  return _mm_add_epi32(x, carry);
}

// min(max(v, lo), hi) with signed compares, which SSE2 has for 32-bit lanes.
inline __m128i Clamp(__m128i v, __m128i lo, __m128i hi) {
  __m128i m = _mm_cmpgt_epi32(v, hi);
  v = _mm_or_si128(_mm_and_si128(m, hi), _mm_andnot_si128(m, v));
  m = _mm_cmplt_epi32(v, lo);
  return _mm_or_si128(_mm_and_si128(m, lo), _mm_andnot_si128(m, v));
}

inline __m128i Abs(__m128i v) {
  const __m128i sign = _mm_srai_epi32(v, 31);
  return _mm_sub_epi32(_mm_xor_si128(v, sign), sign);
}

// AreaNonZero and AreaEvenOdd on four lanes.
struct NonZero {
  static uint32_t Scalar(int32_t s) { return AreaNonZero(s); }
  static __m128i Area(__m128i s) {
    const __m128i top = _mm_set1_epi32(kCellFull - 1);
    return Abs(Clamp(s, _mm_sub_epi32(_mm_setzero_si128(), top), top));
  }
};
struct EvenOdd {
  static uint32_t Scalar(int32_t s) { return AreaEvenOdd(s); }
  static __m128i Area(__m128i s) {
    const __m128i full = _mm_set1_epi32(kCellFull);
    const __m128i t = _mm_sub_epi32(_mm_and_si128(s, _mm_set1_epi32(2 * kCellFull - 1)), full);
    const __m128i a = _mm_sub_epi32(full, Abs(t));
    const __m128i top = _mm_set1_epi32(kCellFull - 1);
    const __m128i m = _mm_cmpgt_epi32(a, top);
    return _mm_or_si128(_mm_and_si128(m, top), _mm_andnot_si128(m, a));
  }
};

// InkOfArea on eight 16-bit lanes of a >> kInkShift.
inline __m128i Ink(__m128i quarter, __m128i twiceOpacity) {
  const __m128i high = _mm_mulhi_epu16(quarter, twiceOpacity);
  const __m128i low = _mm_mullo_epi16(quarter, twiceOpacity);
  return _mm_add_epi16(high, _mm_srli_epi16(low, 15));
}

// The ink of sixteen cells summed after *run (every lane the carry), as bytes: *run becomes
// the last sum and the cells zero.
template <typename Rule>
inline __m128i InkOfChunk(int32_t* cells, __m128i* run, __m128i twiceOpacity) {
  __m128i area[4];
  for (int k = 0; k < 4; ++k) {
    const __m128i s = PrefixSum(Load(cells + 4 * k), *run);
    *run = _mm_shuffle_epi32(s, 0xFF);
    area[k] = _mm_srli_epi32(Rule::Area(s), kInkShift);  // at most 32767: the signed pack is exact
    Store(cells + 4 * k, _mm_setzero_si128());
  }
  const __m128i lo = Ink(_mm_packs_epi32(area[0], area[1]), twiceOpacity);
  const __m128i hi = Ink(_mm_packs_epi32(area[2], area[3]), twiceOpacity);
  return _mm_packus_epi16(lo, hi);
}

}  // namespace sse2
}  // namespace kd
