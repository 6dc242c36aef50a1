// KdMeasurePath: a bound of what flattening a path makes, from its verbs and points alone.
#include <algorithm>
#include <cmath>

#include "keldraw/vector/flatten_p.h"
#include "keldraw/vector/path_data_p.h"

namespace {

using kd::vec::PointD;
using Verb = kd::vec::PathData::Verb;

constexpr double kMaxPieces = 65536;  // of one curve

double Distance(PointD a, PointD b) { return std::hypot(b.x - a.x, b.y - a.y); }
double Bend(PointD a, PointD b, PointD c) {
  return std::hypot(a.x - 2 * b.x + c.x, a.y - 2 * b.y + c.y);
}

// The steps of a curve whose second derivative is at most `bound`: a chord of parameter
// length h strays at most bound h^2 / 8 from it.
double Steps(double bound) {
  const double steps = std::ceil(std::sqrt(bound / (8 * kd::vec::kFlatness)));
  return std::isfinite(steps) ? std::clamp(steps, 1.0, kMaxPieces) : kMaxPieces;
}

}  // namespace

KdPathCost KdMeasurePath(const PPath& path) {
  const kd::vec::PathData& d = kd::vec::DataOf(path);
  KdPathCost cost;
  PointD at{0, 0}, start{0, 0};
  size_t next = 0;
  for (const Verb verb : d.verbs) {
    const PointD* p = &d.points[next];
    switch (verb) {
      case Verb::kMove:
        at = start = p[0];
        next += 1;
        continue;
      case Verb::kClose:
        cost.pieces += 1;
        cost.travel += Distance(at, start);
        at = start;
        continue;
      case Verb::kLine:
        cost.pieces += 1;
        cost.travel += Distance(at, p[0]);
        at = p[0];
        next += 1;
        continue;
      case Verb::kQuad:
      case Verb::kConic:
        // A conic of weight up to 1 (every arc's) bends no more than the quadratic of its
        // control points; halving makes up to twice the steps.
        cost.pieces += (verb == Verb::kConic ? 2 : 1) * Steps(2 * Bend(at, p[0], p[1]));
        cost.travel += Distance(at, p[0]) + Distance(p[0], p[1]);
        at = p[1];
        next += 2;
        continue;
      case Verb::kCubic:
        cost.pieces += Steps(6 * std::max(Bend(at, p[0], p[1]), Bend(p[0], p[1], p[2])));
        cost.travel += Distance(at, p[0]) + Distance(p[0], p[1]) + Distance(p[1], p[2]);
        at = p[2];
        next += 3;
        continue;
    }
  }
  return cost;
}
