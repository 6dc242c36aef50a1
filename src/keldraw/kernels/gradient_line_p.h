// Rows of a gradient: at each pixel centre its parameter t, extended (pad, repeat, reflect),
// picks one of kGradientTableSize premultiplied colours. Every level computes t with the same
// single-precision operations in the same order (no fused multiply-add), so the colours are
// the same bytes at every level.
//
// Pixel i of a row lies at (x + i dx, y + i dy) in the gradient's own space; for a linear
// gradient x is t itself and dx its step. Radial gradients (two circles, centres c0 and
// c0 + (cdx, cdy), radii r0 and r0 + dr) measure from c0; the pixel takes the largest t whose
// circle passes through it with a radius of 0 or more, solving
//   a t^2 - 2 b t + c = 0,  a = cdx^2 + cdy^2 - dr^2,  b = p . cd + r0 dr,  c = p . p - r0^2
// and a pixel on no such circle takes the colour 0 (transparent). Conic gradients take t as
// the angle of p around c0, a turn counted from `angle` (in turns) clockwise.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "keldraw/kernels/kernel_table_p.h"

namespace kd {

constexpr int kGradientTableSize = 1024;
// Entries a table holds after its last: the vector kernels read eight neighbouring entries at
// once, and use only those of the table.
constexpr int kGradientTablePadding = 7;
constexpr int32_t kExtendPad = 0, kExtendRepeat = 1, kExtendReflect = 2;

struct GradientRow {
  // kGradientTableSize colours for t from 0 to 1, then kGradientTablePadding more.
  const uint32_t* table;
  int32_t extend;
  float x, y, dx, dy;
  // Radial: the circles; a (above) and its inverse; whether a is 0, where t = c / (2 b), and
  // whether it is negative, where every point lies on a circle at the larger root.
  float cdx, cdy, r0, dr, a, inverseA;
  bool linearRadial;
  bool total;
  // Conic: where t is 0, in turns.
  float angle;
};

// Each file keeps its own copy: the AVX2 files build these with other instructions.
namespace {

// The vector instructions' minimum and maximum: the second operand where either is NaN.
inline float MinF(float a, float b) { return a < b ? a : b; }
inline float MaxF(float a, float b) { return a > b ? a : b; }

// t extended into 0..1, then the table entry: (int)(u * (size - 1) + 0.5), NaN to entry 0.
inline int32_t TableIndex(float t, int32_t extend) {
  float u;
  if (extend == kExtendRepeat) {
    u = t - std::floor(t);
  } else if (extend == kExtendReflect) {
    const float h = t * 0.5f;
    const float v = (h - std::floor(h)) * 2.0f;
    u = MinF(v, 2.0f - v);
  } else {
    u = t;
  }
  const float at = u * float(kGradientTableSize - 1) + 0.5f;
  return static_cast<int32_t>(MinF(MaxF(at, 0.0f), float(kGradientTableSize - 1)));
}

// The radial t of a pixel at p (relative to c0); false where no circle reaches it. The terms
// of y are summed first, so that a row without a step in y has them once.
inline bool RadialT(const GradientRow& g, float px, float py, float* t) {
  const float b = px * g.cdx + (py * g.cdy + g.r0 * g.dr);
  const float c = px * px + (py * py - g.r0 * g.r0);
  if (g.total) {
    const float disc = b * b - g.a * c;
    *t = (b - std::sqrt(MaxF(disc, 0.0f))) * g.inverseA;
    return true;
  }
  if (g.linearRadial) {
    *t = c / (2.0f * b);
    return b != 0.0f && g.r0 + *t * g.dr >= 0.0f;
  }
  const float disc = b * b - g.a * c;
  const float root = std::sqrt(MaxF(disc, 0.0f));
  const float t1 = (b + root) * g.inverseA, t2 = (b - root) * g.inverseA;
  const float hi = MaxF(t1, t2), lo = MinF(t1, t2);
  const bool hiOk = g.r0 + hi * g.dr >= 0.0f, loOk = g.r0 + lo * g.dr >= 0.0f;
  *t = hiOk ? hi : lo;
  return disc >= 0.0f && (hiOk || loOk);
}

}  // namespace
}  // namespace kd
