// Grey lines of 24- and 32-bit pixels, AVX2: thirty-two pixels a step, the tail to the
// portable kernels.
#include "keldraw/kernels/line_kernels_p.h"
#include "keldraw/kernels/simd_avx2_p.h"

namespace kd {
namespace {

using avx2::Load;
using avx2::Store;

// Grey of eight blue, green, red, extra pixels as 32-bit lanes (see the SSE2 sibling).
inline __m256i GreyOfEight(__m256i v) {
  const __m256i blueRed = _mm256_and_si256(v, _mm256_set1_epi16(0x00FF));
  const __m256i greenExtra = _mm256_srli_epi16(v, 8);
  const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(blueRed, _mm256_set1_epi32(77 << 16 | 29)),
                                       _mm256_madd_epi16(greenExtra, _mm256_set1_epi32(150)));
  return _mm256_srli_epi32(sum, 8);
}

// Thirty-two grey bytes from four vectors of eight pixels' greys, in pixel order: the packs
// work per 128-bit lane, the permutation puts the groups of four back in order.
inline void StoreGreys(BYTE* grey, __m256i g0, __m256i g1, __m256i g2, __m256i g3) {
  const __m256i packed = _mm256_packus_epi16(_mm256_packus_epi32(g0, g1), _mm256_packus_epi32(g2, g3));
  Store(grey, _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
}

void GreyLine32(BYTE* grey, const BYTE* pixels, size_t n) {
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const BYTE* p = pixels + 4 * i;
    StoreGreys(grey + i, GreyOfEight(Load(p)), GreyOfEight(Load(p + 32)), GreyOfEight(Load(p + 64)),
               GreyOfEight(Load(p + 96)));
  }
  portable::GreyLine32(grey + i, pixels + 4 * i, n - i);
}

// Eight 24-bit pixels from p spread to the 32-bit layout: four pixels a lane, the lanes loaded
// from p and p + 12. The second load reads 4 bytes past the eight pixels.
inline __m256i Widen24(const BYTE* p) {
  const __m256i v = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  return _mm256_shuffle_epi8(v, spread);
}

void GreyLine24(BYTE* grey, const BYTE* pixels, size_t n) {
  size_t i = 0;
  // Two pixels to spare, for the last load's reach.
  for (; i + 34 <= n; i += 32) {
    const BYTE* p = pixels + 3 * i;
    StoreGreys(grey + i, GreyOfEight(Widen24(p)), GreyOfEight(Widen24(p + 24)),
               GreyOfEight(Widen24(p + 48)), GreyOfEight(Widen24(p + 72)));
  }
  portable::GreyLine24(grey + i, pixels + 3 * i, n - i);
}

}  // namespace

void FillGreyKernelsAvx2(KernelTable* table) {
  table->greyLine24 = GreyLine24;
  table->greyLine32 = GreyLine32;
}

}  // namespace kd
