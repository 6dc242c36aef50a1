// The eight-pixel path of the masked merge: eight pixels of one grey byte or three colour
// bytes at a time, in 16-bit lanes, by the same formula as BlendChannel.
#include <emmintrin.h>

#include <cstring>

#include "keldraw/kernels/masked_merge_p.h"

namespace kd {
namespace {

// Eight channel bytes of S and B under eight mask bytes, blended.
inline void BlendEight(BYTE* out, const BYTE* background, const BYTE* mask) {
  const __m128i zero = _mm_setzero_si128();
  __m128i s, b, m;
  int64_t v;
  std::memcpy(&v, out, 8);
  s = _mm_unpacklo_epi8(_mm_cvtsi64_si128(v), zero);
  std::memcpy(&v, background, 8);
  b = _mm_unpacklo_epi8(_mm_cvtsi64_si128(v), zero);
  std::memcpy(&v, mask, 8);
  m = _mm_unpacklo_epi8(_mm_cvtsi64_si128(v), zero);
  // t = s m + b (255 - m) <= 65025 fits an unsigned 16-bit lane, and so does
  // t + (t >> 8) + 1 <= 65280.
  const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), m);
  __m128i t = _mm_add_epi16(_mm_mullo_epi16(s, m), _mm_mullo_epi16(b, inverse));
  t = _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(1));
  t = _mm_srli_epi16(t, 8);
  const int64_t result = _mm_cvtsi128_si64(_mm_packus_epi16(t, zero));
  std::memcpy(out, &result, 8);
}

}  // namespace

size_t BlendEightPixelsSse2(BYTE* out, const BYTE* background, const BYTE* mask, size_t n,
                            size_t bytesPerPixel) {
  size_t done = 0;
  if (bytesPerPixel == 1) {
    for (; done + 8 <= n; done += 8) BlendEight(out + done, background + done, mask + done);
  } else if (bytesPerPixel == 3) {
    BYTE wide[24];
    for (; done + 8 <= n; done += 8) {
      // Each mask byte widened to the three bytes of its pixel.
      for (size_t i = 0; i < 8; ++i) {
        wide[3 * i] = wide[3 * i + 1] = wide[3 * i + 2] = mask[done + i];
      }
      BYTE* o = out + 3 * done;
      const BYTE* b = background + 3 * done;
      BlendEight(o, b, wide);
      BlendEight(o + 8, b + 8, wide + 8);
      BlendEight(o + 16, b + 16, wide + 16);
    }
  }
  return done;
}

}  // namespace kd
