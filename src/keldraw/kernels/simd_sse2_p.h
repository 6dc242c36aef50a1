// SSE2 forms of the scalar helpers in pixel_math_p.h, for *_sse2.cpp files only. Each gives
// exactly the scalar result lane by lane.
#pragma once

#include <emmintrin.h>

namespace kd {
namespace sse2 {

// Div255 on 16-bit lanes (0..65535): the high half of x * 0x8081, shifted right by 7.
inline __m128i Div255(__m128i x) {
  return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(int16_t(0x8081))), 7);
}

// MixChannel8 on 16-bit lanes holding bytes: c * 255 + (t - c) * m + kBias in wrapping 16-bit
// arithmetic equals c * (255 - m) + t * m + kBias, whose value fits 16 bits. kBias 127 rounds
// as MixChannel8 does; kBias 0 truncates as the masked merge's blend (c the background, t the
// source) does.
template <int kBias = 127>
inline __m128i MixLanes(__m128i c, __m128i t, __m128i m) {
  static_assert(kBias >= 0 && kBias <= 127, "the sum must stay within 16 bits");
  __m128i x = _mm_sub_epi16(_mm_slli_epi16(c, 8), c);
  x = _mm_add_epi16(x, _mm_mullo_epi16(_mm_sub_epi16(t, c), m));
  return Div255(_mm_add_epi16(x, _mm_set1_epi16(kBias)));
}

// Sixteen mixed bytes; where m is 255 the byte of d stays.
template <int kBias = 127>
inline __m128i MixBytes(__m128i c, __m128i t, __m128i m, __m128i d) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = MixLanes<kBias>(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(t, zero),
                              _mm_unpacklo_epi8(m, zero));
  const __m128i hi = MixLanes<kBias>(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(t, zero),
                              _mm_unpackhi_epi8(m, zero));
  const __m128i keep = _mm_cmpeq_epi8(m, _mm_set1_epi8(-1));
  return _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, _mm_packus_epi16(lo, hi)));
}

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

}  // namespace sse2
}  // namespace kd
