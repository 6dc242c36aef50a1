// AVX2 forms of the scalar helpers in pixel_math_p.h, for *_avx2.cpp files only: the same
// results as simd_sse2_p.h on 256-bit vectors (the unpacks and packs work per 128-bit lane, so
// a pair of them keeps the byte order).
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace kd {
namespace avx2 {

inline __m256i Div255(__m256i x) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(int16_t(0x8081))), 7);
}

// MixChannel8 on 16-bit lanes holding values up to 255, as sse2::MixLanes: c * 255 + (t - c) *
// m + kBias in wrapping 16-bit arithmetic equals c * (255 - m) + t * m + kBias, which fits 16
// bits. kBias 127 rounds; kBias 0 truncates as the masked merge's blend does.
template <int kBias = 127>
inline __m256i MixLanes(__m256i c, __m256i t, __m256i m) {
  static_assert(kBias >= 0 && kBias <= 127, "the sum must stay within 16 bits");
  __m256i x = _mm256_sub_epi16(_mm256_slli_epi16(c, 8), c);
  x = _mm256_add_epi16(x, _mm256_mullo_epi16(_mm256_sub_epi16(t, c), m));
  return Div255(_mm256_add_epi16(x, _mm256_set1_epi16(kBias)));
}

// Thirty-two mixed bytes; where m is 255 the byte of d stays. The sum c * (255 - m) + t * m
// comes from one multiply-add per pair of bytes: the weights (255 - m, m) are the unsigned
// operand and the pixels, less 128, the signed one, so each pair gives
// c * (255 - m) + t * m - 128 * 255, which lies within [-32640, 32385] and never saturates.
// Adding 128 * 255 + kBias back in wrapping 16-bit arithmetic gives the exact sum, at most
// 65025 + kBias, and Div255 divides it: kBias 127 rounds as MixChannel8 does, kBias 0
// truncates as the masked merge's blend does.
template <int kBias = 127>
inline __m256i MixBytes(__m256i c, __m256i t, __m256i m, __m256i d) {
  static_assert(kBias >= 0 && kBias <= 127, "the sum must stay within 16 bits");
  const __m256i bias = _mm256_set1_epi8(-128);
  const __m256i cs = _mm256_xor_si256(c, bias), ts = _mm256_xor_si256(t, bias);
  const __m256i w = _mm256_xor_si256(m, _mm256_set1_epi8(-1));  // 255 - m
  const __m256i back = _mm256_set1_epi16(int16_t(128 * 255 + kBias));
  const __m256i lo = Div255(_mm256_add_epi16(
      _mm256_maddubs_epi16(_mm256_unpacklo_epi8(w, m), _mm256_unpacklo_epi8(cs, ts)), back));
  const __m256i hi = Div255(_mm256_add_epi16(
      _mm256_maddubs_epi16(_mm256_unpackhi_epi8(w, m), _mm256_unpackhi_epi8(cs, ts)), back));
  const __m256i keep = _mm256_cmpeq_epi8(m, _mm256_set1_epi8(-1));
  return _mm256_blendv_epi8(_mm256_packus_epi16(lo, hi), d, keep);
}

// MixBytes on sixteen bytes, for the rows shorter than a block (short_rows_p.h).
template <int kBias = 127>
inline __m128i MixBytes128(__m128i c, __m128i t, __m128i m, __m128i d) {
  static_assert(kBias >= 0 && kBias <= 127, "the sum must stay within 16 bits");
  const __m128i bias = _mm_set1_epi8(-128);
  const __m128i cs = _mm_xor_si128(c, bias), ts = _mm_xor_si128(t, bias);
  const __m128i w = _mm_xor_si128(m, _mm_set1_epi8(-1));  // 255 - m
  const __m128i back = _mm_set1_epi16(int16_t(128 * 255 + kBias));
  const __m128i magic = _mm_set1_epi16(int16_t(0x8081));
  const auto div255 = [&](__m128i x) { return _mm_srli_epi16(_mm_mulhi_epu16(x, magic), 7); };
  const __m128i lo = div255(
      _mm_add_epi16(_mm_maddubs_epi16(_mm_unpacklo_epi8(w, m), _mm_unpacklo_epi8(cs, ts)), back));
  const __m128i hi = div255(
      _mm_add_epi16(_mm_maddubs_epi16(_mm_unpackhi_epi8(w, m), _mm_unpackhi_epi8(cs, ts)), back));
  const __m128i keep = _mm_cmpeq_epi8(m, _mm_set1_epi8(-1));
  return _mm_blendv_epi8(_mm_packus_epi16(lo, hi), d, keep);
}

// Asks for the cache line kFetchAhead bytes past p. Rows of a large image streamed through a
// kernel once (a composite, a uniform mix) come from memory a few percent faster fetched this
// far ahead, one call a cache line, than by the processor's own prefetching alone (about 3.3
// ms down to 3.2 ms for a 4096 x 4096 source-over). A prefetch never faults, so it may reach
// past the line (the address is made as a number: no pointer leaves its object).
constexpr uintptr_t kFetchAhead = 8192;
inline void FetchAhead(const void* p) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + kFetchAhead),
               _MM_HINT_T0);
}

inline __m256i Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline void Store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

}  // namespace avx2
}  // namespace kd
