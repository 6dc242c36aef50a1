// Coverage combining, AVX2: thirty-two bytes a step, the tail to the portable kernels.
#include "keldraw/kernels/line_kernels_p.h"
#include "keldraw/kernels/simd_avx2_p.h"

namespace kd {
namespace {

using avx2::Load;
using avx2::Store;

// 255 - Div255((255 - cov) * g); 255 - x is the complement of a byte.
void CombineLine(BYTE* cov, const BYTE* grey, size_t n) {
  const __m256i ones = _mm256_set1_epi8(-1);
  const __m256i zero = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i a = _mm256_xor_si256(Load(cov + i), ones);
    const __m256i g = Load(grey + i);
    const __m256i lo = avx2::Div255(
        _mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(g, zero)));
    const __m256i hi = avx2::Div255(
        _mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(g, zero)));
    Store(cov + i, _mm256_xor_si256(_mm256_packus_epi16(lo, hi), ones));
  }
  portable::CombineLine(cov + i, grey + i, n - i);
}

void FilterLine(BYTE* cov, const BYTE* grey, size_t n) {
  size_t i = 0;
  for (; i + 32 <= n; i += 32) Store(cov + i, _mm256_max_epu8(Load(cov + i), Load(grey + i)));
  portable::FilterLine(cov + i, grey + i, n - i);
}

}  // namespace

void FillCoverageKernelsAvx2(KernelTable* table) {
  table->combineLine = CombineLine;
  table->filterLine = FilterLine;
}

}  // namespace kd
