// The kernels of pen lines painted as rows, SSE2: four envelope rows a vector (the minimum and
// maximum by comparison, which SSE2 lacks for 32-bit lanes); the mixed bytes held in 16-bit
// lanes through every step, sixteen bytes (two vectors) at a time.
#include <algorithm>
#include <cstring>

#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/kernels/simd_sse2_p.h"

namespace kd {
namespace {

using sse2::Load;
using sse2::Store;

template <bool kLow>
inline __m128i Pick(__m128i x, __m128i y) {
  const __m128i takeY = kLow ? _mm_cmpgt_epi32(x, y) : _mm_cmpgt_epi32(y, x);
  return _mm_or_si128(_mm_and_si128(takeY, y), _mm_andnot_si128(takeY, x));
}

// Rows of four; the last four end at n (some computed twice, to the same values). Under four
// rows, one at a time.
template <bool kLow>
void Envelope(const int32_t* a, const int32_t* b, size_t taps, int32_t* out, size_t n) {
  if (n < 4) {
    for (size_t j = 0; j < n; ++j) {
      int32_t v = a[j] + b[0];
      for (size_t i = 1; i < taps; ++i) v = kLow ? std::min(v, a[j + i] + b[i]) : std::max(v, a[j + i] + b[i]);
      out[j] = v;
    }
    return;
  }
  for (size_t j = 0;; j += 4) {
    if (j + 4 > n) j = n - 4;
    __m128i v = _mm_add_epi32(Load(a + j), _mm_set1_epi32(b[0]));
    for (size_t i = 1; i < taps; ++i) v = Pick<kLow>(v, _mm_add_epi32(Load(a + j + i), _mm_set1_epi32(b[i])));
    Store(out + j, v);
    if (j + 4 == n) return;
  }
}

// MixChannel8 on 16-bit lanes, the colour's c * 255 made once: c * 255 + (t - c) * m + 127.
inline __m128i MixLanes(__m128i c, __m128i c255, __m128i t, __m128i m) {
  const __m128i x = _mm_add_epi16(c255, _mm_mullo_epi16(_mm_sub_epi16(t, c), m));
  return sse2::Div255(_mm_add_epi16(x, _mm_set1_epi16(127)));
}

// The steps on sixteen bytes from `bytes`, as two chains of eight lanes.
void MixChunk(BYTE* bytes, const BYTE* colour, const BYTE* cov, size_t stride,
              const uint32_t* times, size_t steps) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c = Load(colour);
  const __m128i c0 = _mm_unpacklo_epi8(c, zero), c1 = _mm_unpackhi_epi8(c, zero);
  const __m128i k0 = _mm_sub_epi16(_mm_slli_epi16(c0, 8), c0);
  const __m128i k1 = _mm_sub_epi16(_mm_slli_epi16(c1, 8), c1);
  const __m128i v = Load(bytes);
  __m128i v0 = _mm_unpacklo_epi8(v, zero), v1 = _mm_unpackhi_epi8(v, zero);
  for (size_t j = 0; j < steps; ++j, cov += stride) {
    const __m128i m = Load(cov);
    const __m128i m0 = _mm_unpacklo_epi8(m, zero), m1 = _mm_unpackhi_epi8(m, zero);
    for (uint32_t k = 0; k < times[j]; ++k) {
      v0 = MixLanes(c0, k0, v0, m0);
      v1 = MixLanes(c1, k1, v1, m1);
    }
  }
  Store(bytes, _mm_packus_epi16(v0, v1));
}

void MixSteps8(BYTE* bytes, const BYTE* colour, const BYTE* cov, size_t stride,
               const uint32_t* times, size_t steps, size_t n) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) MixChunk(bytes + i, colour + i, cov + i, stride, times, steps);
  if (i == n) return;
  // The last bytes through sixteen of their own (the coverage lines may be read that far).
  BYTE pixels[16] = {}, colours[16] = {};
  std::memcpy(pixels, bytes + i, n - i);
  std::memcpy(colours, colour + i, n - i);
  MixChunk(pixels, colours, cov + i, stride, times, steps);
  std::memcpy(bytes + i, pixels, n - i);
}

}  // namespace

void FillStampRowKernelsSse2(KernelTable* table) {
  table->envelopeLow = Envelope<true>;
  table->envelopeHigh = Envelope<false>;
  table->mixSteps8 = MixSteps8;
}

}  // namespace kd
