// Grey lines of 32-bit pixels, SSE2: sixteen pixels a step, the tail to the portable kernel.
// 24-bit pixels stay portable (SSE2 has no byte shuffle to spread them).
#include "keldraw/kernels/line_kernels_p.h"
#include "keldraw/kernels/simd_sse2_p.h"

namespace kd {
namespace {

using sse2::Load;
using sse2::Store;

// Grey of four blue, green, red, extra pixels as 32-bit lanes: the 16-bit words of a pixel are
// (blue, red) after masking and (green, extra) after shifting, weighted and summed in pairs.
inline __m128i GreyOfFour(__m128i v) {
  const __m128i blueRed = _mm_and_si128(v, _mm_set1_epi16(0x00FF));
  const __m128i greenExtra = _mm_srli_epi16(v, 8);
  const __m128i sum = _mm_add_epi32(_mm_madd_epi16(blueRed, _mm_set1_epi32(77 << 16 | 29)),
                                    _mm_madd_epi16(greenExtra, _mm_set1_epi32(150)));
  return _mm_srli_epi32(sum, 8);
}

void GreyLine32(BYTE* grey, const BYTE* pixels, size_t n) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const BYTE* p = pixels + 4 * i;
    // Values are at most 255, so the signed 32-to-16 pack is exact.
    const __m128i lo = _mm_packs_epi32(GreyOfFour(Load(p)), GreyOfFour(Load(p + 16)));
    const __m128i hi = _mm_packs_epi32(GreyOfFour(Load(p + 32)), GreyOfFour(Load(p + 48)));
    Store(grey + i, _mm_packus_epi16(lo, hi));
  }
  portable::GreyLine32(grey + i, pixels + 4 * i, n - i);
}

}  // namespace

void FillGreyKernelsSse2(KernelTable* table) { table->greyLine32 = GreyLine32; }

}  // namespace kd
