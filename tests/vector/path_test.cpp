// Paths and matrices: the order of matrix steps, what building calls store and refuse, curves
// flattened against a fine flattening, arcs against their centre form, and bounded work for
// huge curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "keldraw/support/point_array.h"
#include "keldraw/vector/flatten_p.h"

namespace {

using kd::vec::FlatContours;
using kd::vec::PointD;
using Verb = kd::vec::PathData::Verb;

constexpr double kPi = 3.14159265358979323846;

PointD Map(const KdMatrix& m, double x, double y) {
  m.Apply(&x, &y);
  return PointD{x, y};
}

FlatContours FlattenOf(const PPath& path, double tolerance = kd::vec::kFlatness,
                       const kd::vec::CullBox* cull = nullptr) {
  FlatContours out;
  kd::vec::FlattenOptions options;
  options.tolerance = tolerance;
  options.cull = cull;
  EXPECT_TRUE(kd::vec::Flatten(kd::vec::DataOf(path), options, &out));
  return out;
}

double SegmentDistance(PointD p, PointD a, PointD b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// The farthest any point of `fine` lies from the polyline `coarse`.
double Straying(const std::vector<PointD>& fine, const std::vector<PointD>& coarse) {
  double worst = 0;
  for (const PointD& p : fine) {
    double best = INFINITY;
    for (size_t i = 0; i + 1 < coarse.size(); ++i)
      best = std::min(best, SegmentDistance(p, coarse[i], coarse[i + 1]));
    worst = std::max(worst, best);
  }
  return worst;
}

TEST(Matrix, StepsApplyInTheOrderTheyAreAppended) {
  KdMatrix m;
  m.Translate(10, 0).Scale(2, 3).Rotate(90);  // (1, 1) -> (11, 1) -> (22, 3) -> (-3, 22)
  const PointD p = Map(m, 1, 1);
  EXPECT_NEAR(p.x, -3, 1e-12);
  EXPECT_NEAR(p.y, 22, 1e-12);
  KdMatrix skew;
  skew.Skew(45, 0);  // x += y
  EXPECT_NEAR(Map(skew, 1, 2).x, 3, 1e-12);
  EXPECT_NEAR(Map(skew, 1, 2).y, 2, 1e-12);

  // Then is the same as applying one matrix after the other; the inverse undoes it.
  const KdMatrix both = m.Then(skew);
  const PointD q = Map(skew, p.x, p.y), r = Map(both, 1, 1);
  EXPECT_NEAR(q.x, r.x, 1e-12);
  EXPECT_NEAR(q.y, r.y, 1e-12);
  KdMatrix inverse = both;
  ASSERT_TRUE(inverse.Invert());
  const PointD back = Map(inverse, r.x, r.y);
  EXPECT_NEAR(back.x, 1, 1e-12);
  EXPECT_NEAR(back.y, 1, 1e-12);

  KdMatrix flat;
  flat.Scale(1, 0).Translate(4, 5);
  const KdMatrix kept = flat;
  EXPECT_FALSE(flat.Invert());
  EXPECT_EQ(std::memcmp(&flat, &kept, sizeof flat), 0);
}

TEST(PathBuilding, OpensSubPathsWhereNeededAndRefusesNonFiniteArguments) {
  PPath path;
  EXPECT_TRUE(path.IsEmpty());
  EXPECT_EQ(path.LineTo(5, 0), 1);  // from (0, 0)
  EXPECT_EQ(path.LineTo(5, 5), 1);
  EXPECT_EQ(path.Close(), 1);
  EXPECT_EQ(path.QuadTo(1, 2, 3, 4), 1);  // a new sub-path from (0, 0), where the last began
  EXPECT_EQ(path.MoveTo(7, 7), 1);
  EXPECT_EQ(path.MoveTo(8, 8), 1);  // replaces the lone move
  EXPECT_EQ(path.CubicTo(1, 1, 2, 2, 3, 3), 1);
  const kd::vec::PathData& d = kd::vec::DataOf(path);
  const std::vector<Verb> verbs{Verb::kMove, Verb::kLine, Verb::kLine, Verb::kClose, Verb::kMove,
                                Verb::kQuad, Verb::kMove, Verb::kCubic};
  EXPECT_EQ(d.verbs, verbs);
  EXPECT_EQ(d.points[3].x, 0);
  EXPECT_EQ(d.points[6].x, 8);

  const PPath before = path;
  const double bad[] = {NAN, INFINITY, -INFINITY};
  for (double v : bad) {
    EXPECT_EQ(path.MoveTo(v, 0), 0);
    EXPECT_EQ(path.LineTo(0, v), 0);
    EXPECT_EQ(path.CubicTo(0, 0, v, 0, 0, 0), 0);
    EXPECT_EQ(path.ArcTo(v, 1, 0, false, false, 3, 3), 0);
    EXPECT_EQ(path.AddEllipse(0, 0, v, 1), 0);
    const double xy[] = {0, 0, v, 1};
    EXPECT_EQ(path.AddPolygon(xy, 2), 0);
  }
  EXPECT_EQ(kd::vec::DataOf(path).verbs, kd::vec::DataOf(before).verbs);
  EXPECT_EQ(kd::vec::DataOf(path).points.size(), kd::vec::DataOf(before).points.size());

  double l, t, r, b;
  ASSERT_TRUE(path.GetBounds(&l, &t, &r, &b));
  EXPECT_EQ(l, 0);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(r, 8);
  EXPECT_EQ(b, 8);
  PPath moved = std::move(path);
  EXPECT_TRUE(path.IsEmpty());
  EXPECT_FALSE(path.GetBounds(&l, &t, &r, &b));
  EXPECT_FALSE(moved.IsEmpty());
}

TEST(PathBuilding, ShapesAreClosedClockwiseSubPaths) {
  PPath path;
  PPointArray array;
  for (LONG i = 0; i < 3; ++i) ASSERT_TRUE(array.Add(i * 10, i * i));
  ASSERT_EQ(path.AddRect(10, 10, 0, 0), 1);  // corners in any order
  ASSERT_EQ(path.AddRoundRect(0, 0, 40, 20, 50, 5), 1);  // rx clamped to half the width
  ASSERT_EQ(path.AddEllipse(0, 0, 3, 2), 1);
  ASSERT_EQ(path.AddPolygon(array), 1);
  const FlatContours flat = FlattenOf(path);
  ASSERT_EQ(flat.ends.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_TRUE(flat.closed[k]);
    // The shoelace area is positive for clockwise outlines with y down.
    double area = 0;
    const size_t begin = k == 0 ? 0 : flat.ends[k - 1], end = flat.ends[k];
    for (size_t i = begin; i < end; ++i) {
      const PointD a = flat.points[i], b = flat.points[i + 1 < end ? i + 1 : begin];
      area += a.x * b.y - b.x * a.y;
    }
    EXPECT_GT(area, 0) << k;
  }
  EXPECT_EQ(flat.points[0].x, 0);  // the rectangle starts at its top-left corner
  EXPECT_EQ(flat.points[1].x, 10);
}

// The curve itself, at parameter t.
PointD Curve(Verb verb, const PointD* p, double w, double t) {
  const double u = 1 - t;
  if (verb == Verb::kCubic) {
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
            a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
  }
  // A quadratic is the conic of weight 1.
  const double a = u * u, b = 2 * w * u * t, c = t * t, s = a + b + c;
  return {(a * p[0].x + b * p[1].x + c * p[2].x) / s, (a * p[0].y + b * p[1].y + c * p[2].y) / s};
}

// Random quadratics, cubics and conics, many under squashing maps: every point of the true
// curve (sampled finely) lies within the tolerance of the polyline, which stays short.
TEST(Flattening, CurvesStayWithinTheToleranceAfterAnyMap) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coord(-300, 300), angle(0, 360), scale(0.02, 8);
  for (int trial = 0; trial < 150; ++trial) {
    const Verb verb = trial % 3 == 0 ? Verb::kQuad : trial % 3 == 1 ? Verb::kCubic : Verb::kConic;
    PointD p[4];
    for (PointD& q : p) q = PointD{coord(random), coord(random)};
    const double w = verb == Verb::kConic ? std::uniform_real_distribution<double>(0.3, 1)(random) : 1;
    PPath path;
    path.MoveTo(p[0].x, p[0].y);
    if (verb == Verb::kQuad) path.QuadTo(p[1].x, p[1].y, p[2].x, p[2].y);
    if (verb == Verb::kCubic) path.CubicTo(p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
    if (verb == Verb::kConic) {
      // A conic is reached through an arc; store this one directly.
      kd::vec::PathData& d = const_cast<kd::vec::PathData&>(kd::vec::DataOf(path));
      d.verbs.push_back(Verb::kConic);
      d.points.push_back(p[1]);
      d.points.push_back(p[2]);
      d.weights.push_back(w);
    }
    KdMatrix m;
    m.Rotate(angle(random)).Scale(scale(random), scale(random)).Rotate(angle(random));
    path.Transform(m);
    PointD mapped[4];
    for (int i = 0; i < 4; ++i) mapped[i] = Map(m, p[i].x, p[i].y);
    std::vector<PointD> fine;
    for (int i = 0; i <= 1000; ++i) fine.push_back(Curve(verb, mapped, w, i / 1000.0));
    const FlatContours flat = FlattenOf(path);
    ASSERT_EQ(flat.ends.size(), 1u);
    EXPECT_LE(Straying(fine, flat.points), kd::vec::kFlatness * 1.0001) << trial;
    // Not wastefully fine: a tenth of a pixel needs no more than a few hundred pieces here.
    EXPECT_LT(flat.points.size(), 600u) << trial;
  }
}

// An ellipse is cut into no more pieces than a circle of its larger radius needs at the
// tolerance, a quarter in equal steps of angle (not in halvings to a power of two), turned or
// not; the pieces stay within the tolerance (the random conics above).
TEST(Flattening, EllipsesTakeThePiecesTheirLargerRadiusNeeds) {
  struct Case {
    double rx, ry, degrees;
  };
  for (const Case& c : {Case{32, 24, 0}, Case{32, 24, 30}, Case{5, 200, 75}, Case{1000, 1000, 0}}) {
    PPath path;
    ASSERT_EQ(path.AddEllipse(0, 0, c.rx, c.ry), 1);
    KdMatrix turn;
    turn.Rotate(c.degrees);
    path.Transform(turn);
    const double r = std::max(c.rx, c.ry);
    const double quarter = std::ceil(kPi / 4 / std::acos(1 - kd::vec::kFlatness / r));
    EXPECT_LE(FlattenOf(path).points.size(), size_t(4 * quarter) + 1) << c.rx << " " << c.degrees;
  }
}

// Arcs built from their centre form (centre, radii, rotation, start and swept angle) and
// drawn from their endpoint form: every vertex lies on that ellipse, in the swept range.
TEST(Flattening, ArcsFollowTheirCentreForm) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int trial = 0; trial < 400; ++trial) {
    const double cx = 400 * unit(random) - 200, cy = 400 * unit(random) - 200;
    const double rx = 1 + 300 * unit(random), ry = 1 + 300 * unit(random);
    const double rot = 720 * unit(random) - 360, phi = rot * kPi / 180;
    const double start = 2 * kPi * unit(random);
    double sweep = (0.02 + 1.96 * unit(random)) * kPi * (unit(random) < 0.5 ? -1 : 1);
    auto at = [&](double a) {
      const double ex = rx * std::cos(a), ey = ry * std::sin(a);
      return PointD{cx + ex * std::cos(phi) - ey * std::sin(phi),
                    cy + ex * std::sin(phi) + ey * std::cos(phi)};
    };
    const PointD from = at(start), to = at(start + sweep);
    PPath path;
    path.MoveTo(from.x, from.y);
    ASSERT_EQ(path.ArcTo(rx, ry, rot, std::fabs(sweep) > kPi, sweep > 0, to.x, to.y), 1);
    const FlatContours flat = FlattenOf(path);
    ASSERT_EQ(flat.ends.size(), 1u);
    EXPECT_EQ(flat.points.back().x, to.x);
    double previous = 0;
    for (const PointD& p : flat.points) {
      // Back into the ellipse's own frame: on the unit circle, at an angle within the sweep.
      const double dx = p.x - cx, dy = p.y - cy;
      const double ux = (dx * std::cos(phi) + dy * std::sin(phi)) / rx;
      const double uy = (-dx * std::sin(phi) + dy * std::cos(phi)) / ry;
      ASSERT_NEAR(std::hypot(ux, uy), 1, 1e-6) << trial;
      double along = std::remainder(std::atan2(uy, ux) - start, 2 * kPi);
      if (sweep > 0 && along < -1e-6) along += 2 * kPi;
      if (sweep < 0 && along > 1e-6) along -= 2 * kPi;
      ASSERT_LE(std::fabs(along), std::fabs(sweep) + 1e-6) << trial;
      ASSERT_GE(along * (sweep > 0 ? 1 : -1), previous * (sweep > 0 ? 1 : -1) - 1e-9) << trial;
      previous = along;
    }
  }
  // Radii too small to reach grow to half the chord: a half circle; a zero radius is a line.
  PPath half;
  half.MoveTo(0, 0);
  ASSERT_EQ(half.ArcTo(1, 1, 0, false, true, 10, 0), 1);
  const FlatContours flat = FlattenOf(half);
  for (const PointD& p : flat.points) EXPECT_NEAR(std::hypot(p.x - 5, p.y), 5, 1e-9);
  EXPECT_LT(flat.points[flat.points.size() / 2].y, -4.9);  // sweep 1: clockwise, over the top
  PPath line;
  line.MoveTo(0, 0);
  ASSERT_EQ(line.ArcTo(0, 5, 0, true, true, 10, 0), 1);
  EXPECT_EQ(FlattenOf(line).points.size(), 2u);
}

// A circle a trillion pixels across whose edge crosses a small box: only the part near the box
// is cut finely, and that part is within the tolerance.
TEST(Flattening, HugeCurvesCostWhatReachesTheCullBox) {
  const double r = 1e12;
  PPath path;
  path.AddEllipse(r + 50, 50, r, r);  // its left end passes through (50, 50)
  const kd::vec::CullBox box{0, 0, 100, 100};
  const FlatContours flat = FlattenOf(path, kd::vec::kFlatness, &box);
  EXPECT_LT(flat.points.size(), 20000u);
  std::vector<PointD> fine;
  for (double y = 0; y <= 100; y += 0.5) {
    const double dy = y - 50;
    fine.push_back(PointD{r + 50 - std::sqrt(r * r - dy * dy), y});
  }
  EXPECT_LE(Straying(fine, flat.points), kd::vec::kFlatness);

  // The largest finite coordinates flatten quickly too, into finite points.
  PPath far;
  far.MoveTo(-1.7e308, -1.7e308);
  far.CubicTo(1.7e308, -1.7e308, -1.7e308, 1.7e308, 1.7e308, 1.7e308);
  far.ArcTo(1e308, 1e307, 30, true, false, 0, 0);
  const FlatContours huge = FlattenOf(far, kd::vec::kFlatness, &box);
  EXPECT_LT(huge.points.size(), 100000u);
  for (const PointD& p : huge.points) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  // Without a cull box the pieces are capped.
  EXPECT_LE(FlattenOf(far).points.size(), 3u * 65536u + 8u);

  // A point that a transform made infinite is refused.
  PPath inf;
  inf.AddRect(0, 0, 1e308, 1);
  KdMatrix grow;
  grow.Scale(10, 1);
  inf.Transform(grow);
  FlatContours out;
  EXPECT_FALSE(kd::vec::Flatten(kd::vec::DataOf(inf), kd::vec::FlattenOptions{}, &out));
}

}  // namespace
