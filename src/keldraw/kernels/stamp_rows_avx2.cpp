// The kernels of pen lines painted as rows, AVX2: four stamp points a vector; eight envelope
// rows a vector; the mixed bytes held in 16-bit lanes through every step, thirty-two bytes
// (two vectors) at a time; thirty-two columns' coverage by count a vector.
#include <cstring>

#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/kernels/simd_avx2_p.h"
#include "keldraw/kernels/stamp_rows_p.h"

namespace kd {
namespace {

using avx2::Load;
using avx2::Store;

template <bool kLow>
inline __m256i Pick(__m256i x, __m256i y) {
  return kLow ? _mm256_min_epi32(x, y) : _mm256_max_epi32(x, y);
}

// Eight outputs from j; `lanes` masks the reads of a (all lanes but past the end of a).
template <bool kLow>
inline __m256i EnvelopeAt(const int32_t* a, const int32_t* b, size_t taps, size_t j,
                          __m256i lanes, bool masked) {
  const auto at = [&](size_t i) {
    const int* p = reinterpret_cast<const int*>(a + j + i);
    return masked ? _mm256_maskload_epi32(p, lanes) : Load(p);
  };
  __m256i v = _mm256_add_epi32(at(0), _mm256_set1_epi32(b[0]));
  for (size_t i = 1; i < taps; ++i) v = Pick<kLow>(v, _mm256_add_epi32(at(i), _mm256_set1_epi32(b[i])));
  return v;
}

// Rows of eight; the last eight end at n (some computed twice, to the same values); under
// eight rows the reads are masked to the ones that exist.
template <bool kLow>
void Envelope(const int32_t* a, const int32_t* b, size_t taps, int32_t* out, size_t n) {
  const __m256i all = _mm256_set1_epi32(-1);
  if (n < 8) {
    alignas(32) int32_t lanes[8], v[8];
    for (size_t k = 0; k < 8; ++k) lanes[k] = k < n ? -1 : 0;
    Store(v, EnvelopeAt<kLow>(a, b, taps, 0, Load(lanes), true));
    std::memcpy(out, v, n * sizeof(int32_t));
    return;
  }
  for (size_t j = 0;; j += 8) {
    if (j + 8 > n) j = n - 8;
    Store(out + j, EnvelopeAt<kLow>(a, b, taps, j, all, false));
    if (j + 8 == n) return;
  }
}

inline __m256i Widen(const BYTE* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// MixChannel8 on 16-bit lanes, the colour's c * 255 made once: c * 255 + (t - c) * m + 127.
inline __m256i MixLanes(__m256i c, __m256i c255, __m256i t, __m256i m) {
  const __m256i x = _mm256_add_epi16(c255, _mm256_mullo_epi16(_mm256_sub_epi16(t, c), m));
  return avx2::Div255(_mm256_add_epi16(x, _mm256_set1_epi16(127)));
}

inline __m128i Narrow(__m256i v) {
  return _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// The steps on sixteen bytes from `at`, or on two runs of sixteen (at, at + 16) when `pair`:
// the two chains of mixes interleave.
template <bool kPair>
void MixChunk(BYTE* bytes, const BYTE* colour, const BYTE* cov, size_t stride,
              const uint32_t* times, size_t steps) {
  const __m256i c0 = Widen(colour), c1 = kPair ? Widen(colour + 16) : c0;
  const __m256i k0 = _mm256_sub_epi16(_mm256_slli_epi16(c0, 8), c0);
  const __m256i k1 = _mm256_sub_epi16(_mm256_slli_epi16(c1, 8), c1);
  __m256i v0 = Widen(bytes), v1 = kPair ? Widen(bytes + 16) : v0;
  for (size_t j = 0; j < steps; ++j, cov += stride) {
    const __m256i m0 = Widen(cov), m1 = kPair ? Widen(cov + 16) : m0;
    for (uint32_t k = 0; k < times[j]; ++k) {
      v0 = MixLanes(c0, k0, v0, m0);
      if (kPair) v1 = MixLanes(c1, k1, v1, m1);
    }
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), Narrow(v0));
  if (kPair) _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 16), Narrow(v1));
}

void MixSteps8(BYTE* bytes, const BYTE* colour, const BYTE* cov, size_t stride,
               const uint32_t* times, size_t steps, size_t n) {
  size_t i = 0;
  for (; i + 32 <= n; i += 32) MixChunk<true>(bytes + i, colour + i, cov + i, stride, times, steps);
  if (i + 16 <= n) {
    MixChunk<false>(bytes + i, colour + i, cov + i, stride, times, steps);
    i += 16;
  }
  if (i == n) return;
  // The last bytes through sixteen of their own (the coverage lines may be read that far).
  BYTE pixels[16] = {}, colours[16] = {};
  std::memcpy(pixels, bytes + i, n - i);
  std::memcpy(colours, colour + i, n - i);
  MixChunk<false>(pixels, colours, cov + i, stride, times, steps);
  std::memcpy(bytes + i, pixels, n - i);
}

// RoundStampCoordinate of d t / len + c on four distances, as four 32-bit lanes.
inline __m128i Coordinates(__m256d t, double d, double len, double c) {
  const __m256d v = _mm256_add_pd(_mm256_div_pd(_mm256_mul_pd(_mm256_set1_pd(d), t), _mm256_set1_pd(len)),
                                  _mm256_set1_pd(c));
  const __m256d negative = _mm256_cmp_pd(v, _mm256_setzero_pd(), _CMP_LT_OQ);
  const __m256d half = _mm256_blendv_pd(_mm256_set1_pd(0.5), _mm256_set1_pd(-0.5), negative);
  const __m256d held = _mm256_min_pd(_mm256_max_pd(_mm256_add_pd(v, half), _mm256_set1_pd(-2147483648.0)),
                                     _mm256_set1_pd(2147483647.0));
  return _mm256_cvttpd_epi32(held);
}

// Four points a step; the last under four from distances copied beside zeros.
void StampPoints(const StampLine& line, const double* t, size_t n, POINT* out) {
  const auto four = [&](const double* at, POINT* to) {
    const __m256d v = _mm256_loadu_pd(at);
    const __m128i x = Coordinates(v, line.dx, line.len, line.cx);
    const __m128i y = Coordinates(v, line.dy, line.len, line.cy);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi32(x, y));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2), _mm_unpackhi_epi32(x, y));
  };
  size_t i = 0;
  for (; i + 4 <= n; i += 4) four(t + i, out + i);
  if (i == n) return;
  double rest[4] = {};
  POINT points[4];
  std::memcpy(rest, t + i, (n - i) * sizeof(double));
  four(rest, points);
  std::memcpy(out + i, points, (n - i) * sizeof(POINT));
}

// Thirty-two columns: counts >= times where times - counts saturates to 0; the 16-bit masks
// packed to bytes (within each 128-bit half, then the quarters put in order) choose the value
// or 255.
inline __m256i CoverageAt(const uint16_t* counts, __m256i times, __m256i value) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = _mm256_cmpeq_epi16(_mm256_subs_epu16(times, Load(counts)), zero);
  const __m256i hi = _mm256_cmpeq_epi16(_mm256_subs_epu16(times, Load(counts + 16)), zero);
  const __m256i standing = _mm256_permute4x64_epi64(_mm256_packs_epi16(lo, hi), 0xD8);
  return _mm256_blendv_epi8(_mm256_set1_epi8(-1), value, standing);
}

// Thirty-two columns a step, the last thirty-two ending at n (some made twice, to the same
// bytes); under thirty-two from counts copied beside zeros.
void CoverageByCount(BYTE* out, const uint16_t* counts, uint16_t times, BYTE value, size_t n) {
  const __m256i t = _mm256_set1_epi16(static_cast<int16_t>(times));
  const __m256i v = _mm256_set1_epi8(static_cast<char>(value));
  if (n == 0) return;
  if (n < 32) {
    uint16_t rest[32] = {};
    BYTE bytes[32];
    std::memcpy(rest, counts, n * sizeof(uint16_t));
    Store(bytes, CoverageAt(rest, t, v));
    std::memcpy(out, bytes, n);
    return;
  }
  for (size_t i = 0;; i += 32) {
    if (i + 32 > n) i = n - 32;
    Store(out + i, CoverageAt(counts + i, t, v));
    if (i + 32 == n) return;
  }
}

}  // namespace

void FillStampRowKernelsAvx2(KernelTable* table) {
  table->envelopeLow = Envelope<true>;
  table->envelopeHigh = Envelope<false>;
  table->mixSteps8 = MixSteps8;
  table->stampPoints = StampPoints;
  table->coverageByCount = CoverageByCount;
}

}  // namespace kd
