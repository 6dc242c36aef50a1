// The endpoint form of an elliptical arc to its centre form and conics.
#include "keldraw/vector/arc_conics_p.h"

#include <algorithm>
#include <cmath>

#include "keldraw/vector/path.h"

namespace kd::vec {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The signed angle from u to v.
double Angle(double ux, double uy, double vx, double vy) {
  return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

}  // namespace

bool ArcToConics(PointD from, double rx, double ry, double rotationDegrees, bool largeArc,
                 bool sweep, PointD to, ArcConics* out) {
  out->count = 0;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx == 0 || ry == 0 || (from.x == to.x && from.y == to.y)) return true;

  const double phi = std::fmod(rotationDegrees, 360.0) * kPi / 180.0;
  const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
  // The start point in the ellipse's axes, relative to the chord's midpoint.
  const double hx = (from.x - to.x) / 2, hy = (from.y - to.y) / 2;
  const double x1 = cosPhi * hx + sinPhi * hy;
  const double y1 = -sinPhi * hx + cosPhi * hy;
  // Radii too small for the endpoints grow until they just reach. Ratios keep the sums of
  // squares in range for any radius; radii so large that the chord vanishes beside them
  // leave a straight line.
  const double lambda = (x1 / rx) * (x1 / rx) + (y1 / ry) * (y1 / ry);
  if (!(lambda > 0) || !std::isfinite(lambda)) return true;
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double root =
      (largeArc == sweep ? -1 : 1) * std::sqrt(std::fmax(0.0, (1 - lambda) / lambda));
  const double cx1 = root * rx * (y1 / ry), cy1 = -root * ry * (x1 / rx);
  const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.x + to.x) / 2;
  const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.y + to.y) / 2;
  const double ux = (x1 - cx1) / rx, uy = (y1 - cy1) / ry;
  const double start = Angle(1, 0, ux, uy);
  double span = Angle(ux, uy, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
  if (!sweep && span > 0) span -= 2 * kPi;
  if (sweep && span < 0) span += 2 * kPi;
  // A centre form that overflows (end points near the largest doubles, or radii so unequal
  // over a tiny chord that the centre cannot be held) leaves a straight line.
  for (double v : {cx, cy, start, span})
    if (!std::isfinite(v)) return true;

  // The unit circle's arc in equal pieces of at most 90 degrees, mapped onto the ellipse.
  const size_t pieces = std::clamp<size_t>(
      size_t(std::ceil(std::fabs(span) / (kPi / 2) - 1e-9)), 1, ArcConics::kMaxPieces);
  const double step = span / double(pieces);
  const double weight = std::cos(step / 2);
  const KdMatrix onto{rx * cosPhi, rx * sinPhi, -ry * sinPhi, ry * cosPhi, cx, cy};
  for (size_t i = 0; i < pieces; ++i) {
    const double middle = start + (double(i) + 0.5) * step;
    PointD control{std::cos(middle) / weight, std::sin(middle) / weight};
    onto.Apply(&control.x, &control.y);
    PointD end = to;
    if (i + 1 < pieces) {
      end = PointD{std::cos(start + double(i + 1) * step), std::sin(start + double(i + 1) * step)};
      onto.Apply(&end.x, &end.y);
    }
    if (!std::isfinite(control.x) || !std::isfinite(control.y) || !std::isfinite(end.x) ||
        !std::isfinite(end.y))
      return false;
    out->controls[i] = control;
    out->ends[i] = end;
    out->weights[i] = weight;
  }
  out->count = pieces;
  return true;
}

}  // namespace kd::vec
