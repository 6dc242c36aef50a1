// KdMatrix: affine maps as six numbers; each named step is applied after the existing ones.
#include <cmath>

#include "keldraw/vector/path.h"

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

}  // namespace

// Equal to Then with an identity linear part: a step applied last leaves a to d alone and only
// shifts the offsets.
KdMatrix& KdMatrix::Translate(double tx, double ty) {
  e += tx;
  f += ty;
  return *this;
}

// The existing offset is scaled too: Translate(10, 0) then Scale(2, 2) gives e = 20, while the
// reverse order gives 10.
KdMatrix& KdMatrix::Scale(double sx, double sy) {
  *this = Then(KdMatrix{sx, 0, 0, sy, 0, 0});
  return *this;
}

KdMatrix& KdMatrix::Rotate(double degrees) {
  const double s = std::sin(degrees * kRadiansPerDegree);
  const double k = std::cos(degrees * kRadiansPerDegree);
  *this = Then(KdMatrix{k, s, -s, k, 0, 0});
  return *this;
}

KdMatrix& KdMatrix::Skew(double degreesX, double degreesY) {
  *this = Then(KdMatrix{1, std::tan(degreesY * kRadiansPerDegree),
                        std::tan(degreesX * kRadiansPerDegree), 1, 0, 0});
  return *this;
}

// Builds a fresh matrix from the old fields, so callers can assign the result to *this.
KdMatrix KdMatrix::Then(const KdMatrix& t) const {
  return KdMatrix{t.a * a + t.c * b,       t.b * a + t.d * b,       t.a * c + t.c * d,
                  t.b * c + t.d * d,       t.a * e + t.c * f + t.e, t.b * e + t.d * f + t.f};
}

bool KdMatrix::Invert() {
  const double det = a * d - b * c;
  if (det == 0 || !std::isfinite(det)) return false;
  const KdMatrix inv{d / det,  -b / det, -c / det, a / det, (c * f - d * e) / det,
                     (b * e - a * f) / det};
  // A tiny non-zero determinant can still overflow the quotients: a = 1e-310, d = 1 makes d / det
  // infinite. Testing before the assignment keeps the matrix unchanged on failure.
  for (double v : {inv.a, inv.b, inv.c, inv.d, inv.e, inv.f})
    if (!std::isfinite(v)) return false;
  *this = inv;
  return true;
}

void KdMatrix::Apply(double* x, double* y) const {
  // Both inputs are copied first because *x is overwritten before the new y is computed from it.
  const double px = *x, py = *y;
  *x = a * px + c * py + e;
  *y = b * px + d * py + f;
}
