// Gradient rows, AVX2: linear and radial rows eight pixels a vector, the operations of
// gradient_line_p.h lane by lane (minimum and maximum as the scalar MinF and MaxF, NaN
// compares as C compares). Each row shape (extend mode; radial gradients by their circles,
// and rows without a step in y) has a loop of its own, chosen once a row. The pixels after the
// last eight go one at a time through the scalar helpers. Conic rows keep the portable kernel.
#include <immintrin.h>

#include <cmath>

#include "keldraw/kernels/gradient_line_p.h"

namespace kd {
namespace {

template <int32_t kExtend>
inline __m256i TableIndices(__m256 t) {
  __m256 u = t;
  if (kExtend == kExtendRepeat) {
    u = _mm256_sub_ps(t, _mm256_floor_ps(t));
  } else if (kExtend == kExtendReflect) {
    const __m256 h = _mm256_mul_ps(t, _mm256_set1_ps(0.5f));
    const __m256 v = _mm256_mul_ps(_mm256_sub_ps(h, _mm256_floor_ps(h)), _mm256_set1_ps(2.0f));
    u = _mm256_min_ps(v, _mm256_sub_ps(_mm256_set1_ps(2.0f), v));
  }
  const __m256 at = _mm256_add_ps(_mm256_mul_ps(u, _mm256_set1_ps(float(kGradientTableSize - 1))),
                                  _mm256_set1_ps(0.5f));
  const __m256 clamped = _mm256_min_ps(_mm256_max_ps(at, _mm256_setzero_ps()),
                                       _mm256_set1_ps(float(kGradientTableSize - 1)));
  return _mm256_cvttps_epi32(clamped);
}

// The table's colours at eight indices. Neighbouring pixels mostly take entries close to each
// other, in order: when all eight lie within the eight entries from the lesser of the first
// and the last pixel's, those are read at once and moved into place, else the colours are
// gathered one by one.
inline __m256i Colours(const uint32_t* table, __m256i index) {
  const __m256i base =
      _mm256_min_epi32(_mm256_permutevar8x32_epi32(index, _mm256_setzero_si256()),
                       _mm256_permutevar8x32_epi32(index, _mm256_set1_epi32(7)));
  const __m256i offsets = _mm256_sub_epi32(index, base);
  // Offsets 0..7 have no other bit set; a negative one has them all.
  if (_mm256_testz_si256(offsets, _mm256_set1_epi32(~7))) {
    const uint32_t* near = table + _mm256_cvtsi256_si32(base);
    return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(near)),
                                       offsets);
  }
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), index, 4);
}

// The same where the indices are known to lie within eight entries of the least of them.
inline __m256i NearColours(const uint32_t* table, __m256i index) {
  const __m256i base =
      _mm256_min_epi32(_mm256_permutevar8x32_epi32(index, _mm256_setzero_si256()),
                       _mm256_permutevar8x32_epi32(index, _mm256_set1_epi32(7)));
  const uint32_t* near = table + _mm256_cvtsi256_si32(base);
  return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(near)),
                                     _mm256_sub_epi32(index, base));
}

inline void StoreEight(uint32_t* out, __m256i colours) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), colours);
}

// kNear: padded rows whose eight pixels' t spans less than 6 entries, so that their indices,
// in order, lie within eight entries of the least.
template <int32_t kExtend, bool kNear>
void LinearRow(uint32_t* out, const GradientRow& g, size_t n) {
  const uint32_t* table = g.table;
  const __m256 x = _mm256_set1_ps(g.x), dx = _mm256_set1_ps(g.dx), eight = _mm256_set1_ps(8.0f);
  __m256 fi = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  size_t i = 0;
  for (; i + 8 <= n; i += 8, fi = _mm256_add_ps(fi, eight)) {
    const __m256i index = TableIndices<kExtend>(_mm256_add_ps(x, _mm256_mul_ps(fi, dx)));
    StoreEight(out + i, kNear ? NearColours(table, index) : Colours(table, index));
  }
  for (; i < n; ++i) out[i] = table[TableIndex(g.x + float(int32_t(i)) * g.dx, kExtend)];
}

// Radial rows by the shape of their circles: every point on a circle (a < 0), and of those
// the circles about one centre from radius 0 (b is 0); some points on none; a = 0.
enum RadialShape { kTotal, kConcentric, kGeneral, kLinearRadial };

template <int32_t kExtend, int kShape, bool kFlat>
void RadialRow(uint32_t* out, const GradientRow& g, size_t n) {
  const uint32_t* table = g.table;
  const __m256 x = _mm256_set1_ps(g.x), dx = _mm256_set1_ps(g.dx);
  const __m256 y = _mm256_set1_ps(g.y), dy = _mm256_set1_ps(g.dy);
  const __m256 cdx = _mm256_set1_ps(g.cdx), cdy = _mm256_set1_ps(g.cdy);
  const __m256 r0 = _mm256_set1_ps(g.r0), dr = _mm256_set1_ps(g.dr), a = _mm256_set1_ps(g.a);
  const __m256 inverseA = _mm256_set1_ps(g.inverseA);
  const __m256 r0dr = _mm256_set1_ps(g.r0 * g.dr), r0r0 = _mm256_set1_ps(g.r0 * g.r0);
  const __m256 zero = _mm256_setzero_ps(), eight = _mm256_set1_ps(8.0f);
  // The terms of y, once for a row that has no step in y.
  const float flatB = g.y * g.cdy + g.r0 * g.dr, flatC = g.y * g.y - g.r0 * g.r0;
  const auto reaches = [&](__m256 t) {
    return _mm256_cmp_ps(_mm256_add_ps(r0, _mm256_mul_ps(t, dr)), zero, _CMP_GE_OQ);
  };
  __m256 fi = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  size_t i = 0;
  for (; i + 8 <= n; i += 8, fi = _mm256_add_ps(fi, eight)) {
    const __m256 px = _mm256_add_ps(x, _mm256_mul_ps(fi, dx));
    __m256 yb = _mm256_set1_ps(flatB), yc = _mm256_set1_ps(flatC);
    if (!kFlat) {
      const __m256 py = _mm256_add_ps(y, _mm256_mul_ps(fi, dy));
      yb = _mm256_add_ps(_mm256_mul_ps(py, cdy), r0dr);
      yc = _mm256_sub_ps(_mm256_mul_ps(py, py), r0r0);
    }
    constexpr bool kAll = kShape == kTotal || kShape == kConcentric;
    const __m256 b = kShape == kConcentric ? zero : _mm256_add_ps(_mm256_mul_ps(px, cdx), yb);
    const __m256 c = _mm256_add_ps(_mm256_mul_ps(px, px), yc);
    __m256 t, ok = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    if (kShape == kLinearRadial) {
      t = _mm256_div_ps(c, _mm256_mul_ps(_mm256_set1_ps(2.0f), b));
      ok = _mm256_and_ps(_mm256_cmp_ps(b, zero, _CMP_NEQ_UQ), reaches(t));
    } else {
      // 0 - a c is b b - a c where b is 0, to the bit.
      const __m256 disc = _mm256_sub_ps(kShape == kConcentric ? zero : _mm256_mul_ps(b, b),
                                        _mm256_mul_ps(a, c));
      const __m256 root = _mm256_sqrt_ps(_mm256_max_ps(disc, zero));
      if (kAll) {
        t = _mm256_mul_ps(_mm256_sub_ps(b, root), inverseA);
      } else {
        const __m256 t1 = _mm256_mul_ps(_mm256_add_ps(b, root), inverseA);
        const __m256 t2 = _mm256_mul_ps(_mm256_sub_ps(b, root), inverseA);
        const __m256 hi = _mm256_max_ps(t1, t2), lo = _mm256_min_ps(t1, t2);
        const __m256 hiOk = reaches(hi), loOk = reaches(lo);
        t = _mm256_blendv_ps(lo, hi, hiOk);
        ok = _mm256_and_ps(_mm256_cmp_ps(disc, zero, _CMP_GE_OQ), _mm256_or_ps(hiOk, loOk));
      }
    }
    const __m256i colours = Colours(table, TableIndices<kExtend>(t));
    StoreEight(out + i, kAll ? colours : _mm256_and_si256(colours, _mm256_castps_si256(ok)));
  }
  for (; i < n; ++i) {
    const float f = float(int32_t(i));
    float t;
    const bool ok = RadialT(g, g.x + f * g.dx, g.y + f * g.dy, &t);
    out[i] = ok ? table[TableIndex(t, kExtend)] : 0;
  }
}

template <int32_t kExtend>
GradientLineFn RadialOfShape(const GradientRow& g) {
  const bool flat = g.dy == 0.0f;
  if (g.total && g.cdx == 0.0f && g.cdy == 0.0f && g.r0 == 0.0f)
    return flat ? RadialRow<kExtend, kConcentric, true> : RadialRow<kExtend, kConcentric, false>;
  if (g.total) return flat ? RadialRow<kExtend, kTotal, true> : RadialRow<kExtend, kTotal, false>;
  if (g.linearRadial)
    return flat ? RadialRow<kExtend, kLinearRadial, true> : RadialRow<kExtend, kLinearRadial, false>;
  return flat ? RadialRow<kExtend, kGeneral, true> : RadialRow<kExtend, kGeneral, false>;
}

void LinearLine(uint32_t* out, const GradientRow& g, size_t n) {
  switch (g.extend) {
    case kExtendRepeat: return LinearRow<kExtendRepeat, false>(out, g, n);
    case kExtendReflect: return LinearRow<kExtendReflect, false>(out, g, n);
    default:
      if (std::fabs(g.dx) * float(kGradientTableSize - 1) * 7 < 6)
        return LinearRow<kExtendPad, true>(out, g, n);
      return LinearRow<kExtendPad, false>(out, g, n);
  }
}

void RadialLine(uint32_t* out, const GradientRow& g, size_t n) {
  switch (g.extend) {
    case kExtendRepeat: return RadialOfShape<kExtendRepeat>(g)(out, g, n);
    case kExtendReflect: return RadialOfShape<kExtendReflect>(g)(out, g, n);
    default: return RadialOfShape<kExtendPad>(g)(out, g, n);
  }
}

}  // namespace

void FillGradientKernelsAvx2(KernelTable* table) {
  table->gradientLine[kGradientLinear] = LinearLine;
  table->gradientLine[kGradientRadial] = RadialLine;
}

}  // namespace kd
