// AVX2 forms of the scalar helpers in pixel_math_p.h, for *_avx2.cpp files only; the same
// arithmetic as simd_sse2_p.h on 256-bit vectors (the unpacks and packs work per 128-bit
// lane, so a pair of them keeps the byte order).
#pragma once

#include <immintrin.h>

namespace kd {
namespace avx2 {

inline __m256i Div255(__m256i x) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(int16_t(0x8081))), 7);
}

inline __m256i MixLanes(__m256i c, __m256i t, __m256i m) {
  __m256i x = _mm256_sub_epi16(_mm256_slli_epi16(c, 8), c);
  x = _mm256_add_epi16(x, _mm256_mullo_epi16(_mm256_sub_epi16(t, c), m));
  return Div255(_mm256_add_epi16(x, _mm256_set1_epi16(127)));
}

// Thirty-two mixed bytes; where m is 255 the byte of d stays.
inline __m256i MixBytes(__m256i c, __m256i t, __m256i m, __m256i d) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = MixLanes(_mm256_unpacklo_epi8(c, zero), _mm256_unpacklo_epi8(t, zero),
                              _mm256_unpacklo_epi8(m, zero));
  const __m256i hi = MixLanes(_mm256_unpackhi_epi8(c, zero), _mm256_unpackhi_epi8(t, zero),
                              _mm256_unpackhi_epi8(m, zero));
  const __m256i keep = _mm256_cmpeq_epi8(m, _mm256_set1_epi8(-1));
  return _mm256_blendv_epi8(_mm256_packus_epi16(lo, hi), d, keep);
}

inline __m256i Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline void Store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

}  // namespace avx2
}  // namespace kd
