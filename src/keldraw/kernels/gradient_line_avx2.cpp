// Gradient rows, AVX2: linear and radial rows eight pixels a vector, the operations of
// gradient_line_p.h lane by lane (minimum and maximum as the scalar MinF and MaxF, NaN
// compares as C compares), the colours gathered from the table. The pixels after the last
// eight go one at a time through the scalar helpers. Conic rows keep the portable kernel.
#include <immintrin.h>

#include "keldraw/kernels/gradient_line_p.h"

namespace kd {
namespace {

// Lane i: the pixel index base + i as a float.
inline __m256 PixelIndex(size_t base) {
  return _mm256_cvtepi32_ps(
      _mm256_add_epi32(_mm256_set1_epi32(int32_t(base)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
}

inline __m256i TableIndices(__m256 t, int32_t extend) {
  __m256 u = t;
  if (extend == kExtendRepeat) {
    u = _mm256_sub_ps(t, _mm256_floor_ps(t));
  } else if (extend == kExtendReflect) {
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

inline __m256i Colours(const GradientRow& g, __m256i index) {
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(g.table), index, 4);
}

void LinearLine(uint32_t* out, const GradientRow& g, size_t n) {
  const __m256 x = _mm256_set1_ps(g.x), dx = _mm256_set1_ps(g.dx);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256 t = _mm256_add_ps(x, _mm256_mul_ps(PixelIndex(i), dx));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), Colours(g, TableIndices(t, g.extend)));
  }
  for (; i < n; ++i) out[i] = g.table[TableIndex(g.x + float(int32_t(i)) * g.dx, g.extend)];
}

void RadialLine(uint32_t* out, const GradientRow& g, size_t n) {
  const __m256 x = _mm256_set1_ps(g.x), dx = _mm256_set1_ps(g.dx);
  const __m256 y = _mm256_set1_ps(g.y), dy = _mm256_set1_ps(g.dy);
  const __m256 cdx = _mm256_set1_ps(g.cdx), cdy = _mm256_set1_ps(g.cdy);
  const __m256 r0 = _mm256_set1_ps(g.r0), dr = _mm256_set1_ps(g.dr), a = _mm256_set1_ps(g.a);
  const __m256 r0dr = _mm256_set1_ps(g.r0 * g.dr), r0r0 = _mm256_set1_ps(g.r0 * g.r0);
  const __m256 zero = _mm256_setzero_ps();
  const auto reaches = [&](__m256 t) {
    return _mm256_cmp_ps(_mm256_add_ps(r0, _mm256_mul_ps(t, dr)), zero, _CMP_GE_OQ);
  };
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256 fi = PixelIndex(i);
    const __m256 px = _mm256_add_ps(x, _mm256_mul_ps(fi, dx));
    const __m256 py = _mm256_add_ps(y, _mm256_mul_ps(fi, dy));
    const __m256 b =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(px, cdx), _mm256_mul_ps(py, cdy)), r0dr);
    const __m256 c = _mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(px, px), _mm256_mul_ps(py, py)), r0r0);
    __m256 t, ok;
    if (g.linearRadial) {
      t = _mm256_div_ps(c, _mm256_mul_ps(_mm256_set1_ps(2.0f), b));
      ok = _mm256_and_ps(_mm256_cmp_ps(b, zero, _CMP_NEQ_UQ), reaches(t));
    } else {
      const __m256 disc = _mm256_sub_ps(_mm256_mul_ps(b, b), _mm256_mul_ps(a, c));
      const __m256 root = _mm256_sqrt_ps(_mm256_max_ps(disc, zero));
      const __m256 t1 = _mm256_div_ps(_mm256_add_ps(b, root), a);
      const __m256 t2 = _mm256_div_ps(_mm256_sub_ps(b, root), a);
      const __m256 hi = _mm256_max_ps(t1, t2), lo = _mm256_min_ps(t1, t2);
      const __m256 hiOk = reaches(hi), loOk = reaches(lo);
      t = _mm256_blendv_ps(lo, hi, hiOk);
      ok = _mm256_and_ps(_mm256_cmp_ps(disc, zero, _CMP_GE_OQ), _mm256_or_ps(hiOk, loOk));
    }
    const __m256i colours = Colours(g, TableIndices(t, g.extend));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_and_si256(colours, _mm256_castps_si256(ok)));
  }
  for (; i < n; ++i) {
    const float fi = float(int32_t(i));
    float t;
    const bool ok = RadialT(g, g.x + fi * g.dx, g.y + fi * g.dy, &t);
    out[i] = ok ? g.table[TableIndex(t, g.extend)] : 0;
  }
}

}  // namespace

void FillGradientKernelsAvx2(KernelTable* table) {
  table->gradientLine[kGradientLinear] = LinearLine;
  table->gradientLine[kGradientRadial] = RadialLine;
}

}  // namespace kd
