// The kernels of pen lines painted as rows, SSE2: two stamp points a vector; four envelope
// rows a vector (the minimum and maximum by comparison, which SSE2 lacks for 32-bit lanes);
// the mixed bytes held in 16-bit lanes through every step, sixteen bytes (two vectors) at a
// time; sixteen columns' coverage by count a vector.
#include <algorithm>
#include <cstring>

#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/kernels/simd_sse2_p.h"
#include "keldraw/kernels/stamp_rows_p.h"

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

// RoundStampCoordinate of d t / len + c on two distances, as the low two 32-bit lanes.
inline __m128i Coordinates(__m128d t, double d, double len, double c) {
  const __m128d v = _mm_add_pd(_mm_div_pd(_mm_mul_pd(_mm_set1_pd(d), t), _mm_set1_pd(len)), _mm_set1_pd(c));
  const __m128d negative = _mm_cmplt_pd(v, _mm_setzero_pd());
  const __m128d half = _mm_or_pd(_mm_and_pd(negative, _mm_set1_pd(-0.5)),
                                 _mm_andnot_pd(negative, _mm_set1_pd(0.5)));
  const __m128d held = _mm_min_pd(_mm_max_pd(_mm_add_pd(v, half), _mm_set1_pd(-2147483648.0)),
                                  _mm_set1_pd(2147483647.0));
  return _mm_cvttpd_epi32(held);
}

// Two points a step; a last one alone from a distance copied beside a zero.
void StampPoints(const StampLine& line, const double* t, size_t n, POINT* out) {
  const auto two = [&](const double* at, POINT* to) {
    const __m128d v = _mm_loadu_pd(at);
    const __m128i xy = _mm_unpacklo_epi32(Coordinates(v, line.dx, line.len, line.cx),
                                          Coordinates(v, line.dy, line.len, line.cy));
    Store(to, xy);
  };
  size_t i = 0;
  for (; i + 2 <= n; i += 2) two(t + i, out + i);
  if (i == n) return;
  const double rest[2] = {t[i], 0.0};
  POINT points[2];
  two(rest, points);
  out[i] = points[0];
}

// Sixteen columns: counts >= times where times - counts saturates to 0; the 16-bit masks
// packed to bytes choose the value or 255.
inline __m128i CoverageAt(const uint16_t* counts, __m128i times, __m128i value) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = _mm_cmpeq_epi16(_mm_subs_epu16(times, Load(counts)), zero);
  const __m128i hi = _mm_cmpeq_epi16(_mm_subs_epu16(times, Load(counts + 8)), zero);
  const __m128i standing = _mm_packs_epi16(lo, hi);
  return _mm_or_si128(_mm_and_si128(standing, value), _mm_andnot_si128(standing, _mm_set1_epi8(-1)));
}

// Sixteen columns a step, the last sixteen ending at n (some made twice, to the same bytes);
// under sixteen from counts copied beside zeros.
void CoverageByCount(BYTE* out, const uint16_t* counts, uint16_t times, BYTE value, size_t n) {
  const __m128i t = _mm_set1_epi16(static_cast<int16_t>(times));
  const __m128i v = _mm_set1_epi8(static_cast<char>(value));
  if (n == 0) return;
  if (n < 16) {
    uint16_t rest[16] = {};
    BYTE bytes[16];
    std::memcpy(rest, counts, n * sizeof(uint16_t));
    Store(bytes, CoverageAt(rest, t, v));
    std::memcpy(out, bytes, n);
    return;
  }
  for (size_t i = 0;; i += 16) {
    if (i + 16 > n) i = n - 16;
    Store(out + i, CoverageAt(counts + i, t, v));
    if (i + 16 == n) return;
  }
}

}  // namespace

void FillStampRowKernelsSse2(KernelTable* table) {
  table->envelopeLow = Envelope<true>;
  table->envelopeHigh = Envelope<false>;
  table->mixSteps8 = MixSteps8;
  table->stampPoints = StampPoints;
  table->coverageByCount = CoverageByCount;
}

}  // namespace kd
