// Coverage combining, SSE2: sixteen bytes a step, the tail to the portable kernels.
#include "keldraw/kernels/line_kernels_p.h"
#include "keldraw/kernels/simd_sse2_p.h"

namespace kd {
namespace {

using sse2::Load;
using sse2::Store;

// 255 - Div255((255 - cov) * g); 255 - x is the complement of a byte.
void CombineLine(BYTE* cov, const BYTE* grey, size_t n) {
  const __m128i ones = _mm_set1_epi8(-1);
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_xor_si128(Load(cov + i), ones);
    const __m128i g = Load(grey + i);
    const __m128i lo = sse2::Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(g, zero)));
    const __m128i hi = sse2::Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(g, zero)));
    Store(cov + i, _mm_xor_si128(_mm_packus_epi16(lo, hi), ones));
  }
  portable::CombineLine(cov + i, grey + i, n - i);
}

void FilterLine(BYTE* cov, const BYTE* grey, size_t n) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) Store(cov + i, _mm_max_epu8(Load(cov + i), Load(grey + i)));
  portable::FilterLine(cov + i, grey + i, n - i);
}

}  // namespace

void FillCoverageKernelsSse2(KernelTable* table) {
  table->combineLine = CombineLine;
  table->filterLine = FilterLine;
}

}  // namespace kd
