/*
 * Blends one row of 3- or 4-byte pixels over the target in place, with AVX2 for the bulk and
 * BlendByte for the rest. BlendRowAvx2 hands the row to a loop for its pixel size, which spreads
 * each mask byte over its pixel's bytes, blends 16 bytes at a time and reports how many pixels it
 * finished. The caller must ask HaveAvx2Limit first, because BlendRowAvx2 does not test the
 * processor itself.
 */
#include "blend_limit.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

// The blend of 16 bytes, with their 16 mask bytes already widened to the bytes' pixels.
__attribute__((target("avx2"))) inline __m128i Blend16(__m128i s8, __m128i d8, __m128i m8) {
  const __m256i s = _mm256_cvtepu8_epi16(s8), d = _mm256_cvtepu8_epi16(d8);
  const __m256i m = _mm256_cvtepu8_epi16(m8);
  const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(255), m);
  // t <= 255 * 255 fits 16 unsigned bits, and (t + (t >> 8) + 1) >> 8 is t / 255 truncated.
  const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(s, m), _mm256_mullo_epi16(d, inverse));
  // For s = 200, d = 100, m = 128: t = 38300, t >> 8 = 149, and 38450 >> 8 = 150, as 38300 / 255
  // truncated. The largest sum, 65025 + 254 + 1 = 65280, still fits 16 bits.
  const __m256i q = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(1)), 8);
  // Packing the two 128-bit halves as separate operands keeps the bytes in order; a 256-bit pack
  // works within lanes and would interleave them.
  return _mm_packus_epi16(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
}

__attribute__((target("avx2"))) void Blend24(const uint8_t* s, uint8_t* d, const uint8_t* m,
                                             size_t n, size_t& done) {
  // Byte i of 16 pixels belongs to pixel i / 3: the three 16-byte thirds of 48 bytes.
  const __m128i third0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  // Pixel 5 straddles the first two thirds: its first byte is byte 15, its other two open this
  // one.
  const __m128i third1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
  const __m128i third2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i));
    const __m128i* sp = reinterpret_cast<const __m128i*>(s + 3 * i);
    __m128i* dp = reinterpret_cast<__m128i*>(d + 3 * i);
    const __m128i thirds[3] = {third0, third1, third2};
    for (int k = 0; k < 3; ++k) {
      _mm_storeu_si128(dp + k, Blend16(_mm_loadu_si128(sp + k), _mm_loadu_si128(dp + k),
                                       _mm_shuffle_epi8(mask, thirds[k])));
    }
  }
  done = i;
}

__attribute__((target("avx2"))) void Blend32(const uint8_t* s, uint8_t* d, const uint8_t* m,
                                             size_t n, size_t& done) {
  const __m128i half0 = _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
  const __m128i half1 = _mm_setr_epi8(4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    // Loads exactly 8 mask bytes, so the last group does not read past the n mask bytes.
    const __m128i mask = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + i));
    const __m128i* sp = reinterpret_cast<const __m128i*>(s + 4 * i);
    __m128i* dp = reinterpret_cast<__m128i*>(d + 4 * i);
    _mm_storeu_si128(dp, Blend16(_mm_loadu_si128(sp), _mm_loadu_si128(dp), _mm_shuffle_epi8(mask, half0)));
    _mm_storeu_si128(dp + 1, Blend16(_mm_loadu_si128(sp + 1), _mm_loadu_si128(dp + 1),
                                     _mm_shuffle_epi8(mask, half1)));
  }
  done = i;
}

}  // namespace

bool HaveAvx2Limit() { return __builtin_cpu_supports("avx2"); }

void BlendRowAvx2(const uint8_t* s, uint8_t* d, const uint8_t* m, size_t n, int bytesPerPixel) {
  size_t done = 0;
  if (bytesPerPixel == 3) Blend24(s, d, m, n, done);
  else Blend32(s, d, m, n, done);
  // The tail of fewer than 16 or 8 pixels: with n = 20 at 3 bytes, Blend24 stops at 16 and this
  // loop blends pixels 16 to 19.
  for (size_t i = done; i < n; ++i) {
    for (int k = 0; k < bytesPerPixel; ++k) {
      const size_t b = i * size_t(bytesPerPixel) + size_t(k);
      d[b] = BlendByte(s[b], d[b], m[i]);
    }
  }
}

#else

bool HaveAvx2Limit() { return false; }
// Leaves d untouched, so callers must heed the false above.
void BlendRowAvx2(const uint8_t*, uint8_t*, const uint8_t*, size_t, int) {}

#endif
