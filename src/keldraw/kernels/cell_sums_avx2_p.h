// Running sums of area cells and their ink on 256-bit vectors, for *_avx2.cpp files only: the
// arithmetic of cell_coverage_p.h, lane for lane.
#pragma once

#include <cstdint>

#include "keldraw/kernels/cell_coverage_p.h"
#include "keldraw/kernels/simd_avx2_p.h"

namespace kd {
namespace avx2 {

// Running sums of eight lanes after the carry: within each 128-bit half, then the low half's
// total carried into the high half.
inline __m256i PrefixSum(__m256i x, __m256i carry) {
  x = _mm256_add_epi32(x, _mm256_slli_si256(x, 4));
  x = _mm256_add_epi32(x, _mm256_slli_si256(x, 8));
  const __m256i lowTotal = _mm256_permute2x128_si256(_mm256_shuffle_epi32(x, 0xFF), x, 0x08);
  return _mm256_add_epi32(_mm256_add_epi32(x, lowTotal), carry);
}

// AreaNonZero and AreaEvenOdd on eight lanes.
struct NonZero {
  static uint32_t Scalar(int32_t s) { return AreaNonZero(s); }
  static __m256i Area(__m256i s) {
    const __m256i top = _mm256_set1_epi32(kCellFull - 1);
    return _mm256_min_epi32(_mm256_abs_epi32(_mm256_max_epi32(s, _mm256_sub_epi32(_mm256_setzero_si256(), top))), top);
  }
};
struct EvenOdd {
  static uint32_t Scalar(int32_t s) { return AreaEvenOdd(s); }
  static __m256i Area(__m256i s) {
    const __m256i full = _mm256_set1_epi32(kCellFull);
    const __m256i t = _mm256_sub_epi32(_mm256_and_si256(s, _mm256_set1_epi32(2 * kCellFull - 1)), full);
    return _mm256_min_epi32(_mm256_sub_epi32(full, _mm256_abs_epi32(t)),
                            _mm256_set1_epi32(kCellFull - 1));
  }
};

// InkOfArea on sixteen 16-bit lanes of a >> kInkShift.
inline __m256i Ink(__m256i quarter, __m256i twiceOpacity) {
  const __m256i high = _mm256_mulhi_epu16(quarter, twiceOpacity);
  const __m256i low = _mm256_mullo_epi16(quarter, twiceOpacity);
  return _mm256_add_epi16(high, _mm256_srli_epi16(low, 15));
}

// The ink of sixteen cells summed after *run (every lane the carry), as bytes: *run becomes
// the last sum and the cells zero.
template <typename Rule>
inline __m128i InkOfChunk(int32_t* cells, __m256i* run, __m256i twiceOpacity) {
  const __m256i last = _mm256_set1_epi32(7);
  const __m256i s0 = PrefixSum(Load(cells), *run);
  const __m256i s1 = PrefixSum(Load(cells + 8), _mm256_permutevar8x32_epi32(s0, last));
  *run = _mm256_permutevar8x32_epi32(s1, last);
  Store(cells, _mm256_setzero_si256());
  Store(cells + 8, _mm256_setzero_si256());
  // The pack works per 128-bit half: lanes come out as s0 low, s1 low, s0 high, s1 high;
  // the 64-bit permute puts them back in order.
  const __m256i quarters = _mm256_packs_epi32(_mm256_srli_epi32(Rule::Area(s0), kInkShift),
                                              _mm256_srli_epi32(Rule::Area(s1), kInkShift));
  const __m256i g = Ink(_mm256_permute4x64_epi64(quarters, 0xD8), twiceOpacity);
  return _mm_packus_epi16(_mm256_castsi256_si128(g), _mm256_extracti128_si256(g, 1));
}

}  // namespace avx2
}  // namespace kd
