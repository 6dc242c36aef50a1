// The stroke outline against the stroke's definition: the union of a rectangle per segment, a
// join piece on the outer side of each corner and the caps. Points are sampled at random; a
// point is wound by the outline exactly when it lies in one of the pieces (round parts are
// chords inside their circle, so near them only the sure sides are compared).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "keldraw/vector/path.h"
#include "keldraw/vector/stroke_outline_p.h"

namespace {

using kd::vec::FlatLine;
using kd::vec::OutlineBuilder;
using kd::vec::OutlineSink;
using kd::vec::PointD;
using kd::vec::Stretch;
using kd::vec::StrokeStyle;

constexpr double kPi = 3.14159265358979323846;
// Added to the half width for painted points and taken from it for unpainted ones, so round parts
// get slack on both sides while straight edges are still tested at the exact width. It also scales
// the area tolerance for round caps.
constexpr double kChord = 0.07;  // how far from its circle a round part may lie

// Contours lie back to back in points, and ends holds the index just past each one, so a contour
// starts where the previous one ended. The build callback runs twice and must emit the same
// outline both times.
struct Outline {
  std::vector<PointD> points;
  std::vector<size_t> ends;

  // Counts, then writes, as the stroke does.
  template <class Build>
  explicit Outline(Build build) {
    // A sink made without arrays serves for the counting pass, and its totals size the arrays that
    // the second sink writes into.
    OutlineSink counter;
    build(counter);
    points.resize(counter.points());
    ends.resize(counter.contours());
    OutlineSink writer(points.data(), points.size(), ends.data(), ends.size());
    build(writer);
    EXPECT_EQ(writer.points(), points.size());
  }

  // Counts edges crossing a ray from p towards larger x: plus one where y grows, minus one where
  // it falls. Each edge takes in only one of its two end heights, so a vertex level with p is not
  // counted twice and horizontal edges count nothing.
  int Winding(PointD p) const {
    int winding = 0;
    size_t start = 0;
    for (size_t end : ends) {
      for (size_t i = start; i < end; ++i) {
        const PointD a = points[i], b = points[i + 1 < end ? i + 1 : start];
        const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        if (a.y <= p.y && b.y > p.y && side > 0) ++winding;
        if (a.y > p.y && b.y <= p.y && side < 0) --winding;
      }
      start = end;
    }
    return winding;
  }
  // The shoelace sum over every contour. Its sign agrees with Winding, so an outline that winds
  // negatively has a negative area, and ground covered twice counts twice.
  double SignedArea() const {
    double area = 0;
    size_t start = 0;
    for (size_t end : ends) {
      for (size_t i = start; i < end; ++i) {
        const PointD a = points[i], b = points[i + 1 < end ? i + 1 : start];
        area += a.x * b.y - b.x * a.y;
      }
      start = end;
    }
    return area / 2;
  }
};

double Dot(PointD a, PointD b) { return a.x * b.x + a.y * b.y; }
double Cross(PointD a, PointD b) { return a.x * b.y - a.y * b.x; }
PointD Sub(PointD a, PointD b) { return {a.x - b.x, a.y - b.y}; }
// Divides by the length, so v must not be zero. Reference meets this for its segments by keeping
// no equal neighbours in pts.
PointD Unit(PointD v) {
  const double l = std::hypot(v.x, v.y);
  return {v.x / l, v.y / l};
}
PointD Normal(PointD d) { return {-d.y, d.x}; }

// Inside means on the same side of every edge, whichever way poly turns; a point on an edge's line
// passes that edge. A beveled half turn gives a triangle without area, where points beside its
// line see both signs and fail.
bool InConvex(const std::vector<PointD>& poly, PointD p) {
  int sign = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const double c = Cross(Sub(poly[(i + 1) % poly.size()], poly[i]), Sub(p, poly[i]));
    if (c == 0) continue;
    const int s = c > 0 ? 1 : -1;
    if (sign != 0 && s != sign) return false;
    sign = s;
  }
  return true;
}

// The stroke by its pieces, with round parts of radius `round`.
struct Reference {
  std::vector<PointD> pts;  // without repeated points
  bool closed;
  double hw;
  int32_t join, cap;
  double limit;

  // da and db are the unit directions into and out of v. Going straight on leaves no wedge to
  // fill, so there is no join.
  bool InJoin(PointD v, PointD da, PointD db, PointD p, double round) const {
    const double cross = Cross(da, db);
    if (cross == 0 && Dot(da, db) > 0) return false;
    // The outer side's normals (a half turn is outer on both sides).
    std::vector<PointD> sides;
    // Only x is used, as the sign applied to both normals. Going along (1, 0) and then (0, 1) the
    // cross product is 1, so the sign is -1 and the normals become (0, -1) and (1, 0), away from
    // the turn.
    if (cross <= 0) sides.push_back({1, 0});
    if (cross >= 0) sides.push_back({-1, 0});
    for (const PointD s : sides) {
      const PointD na = {Normal(da).x * s.x, Normal(da).y * s.x};
      const PointD nb = {Normal(db).x * s.x, Normal(db).y * s.x};
      const PointD q = Sub(p, v);
      if (join == KD_JOIN_ROUND) {
        // The sector from na to nb the way the path turns (through da for a half turn).
        const PointD mid = Dot(na, nb) > -1 + 1e-12 ? Unit({na.x + nb.x, na.y + nb.y}) : da;
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
        // return NaN, hence the clamp.
        const double half = std::acos(std::max(-1.0, std::min(1.0, Dot(na, mid))));
        const double at = std::acos(std::max(-1.0, std::min(1.0, Dot(Unit(q), mid))));
        if (std::hypot(q.x, q.y) <= round && at <= half + 1e-12) return true;
        continue;
      }
      std::vector<PointD> piece = {v, {v.x + hw * na.x, v.y + hw * na.y}};
      const double dot = Dot(da, db);
      // The miter length over the width, squared, is 2 / (1 + dot), so this keeps the tip while
      // that ratio is within limit. A half turn has dot -1 and fails, which also keeps the
      // division below from hitting zero. Otherwise the piece stays the bevel triangle.
      if (join == KD_JOIN_MITER && (1 + dot) * limit * limit >= 2) {
        // For a right angle with hw 3, dot is 0 and k is 3, so normals (0, -1) and (1, 0) put the
        // tip at v + (3, -3).
        const double k = hw / (1 + dot);
        piece.push_back({v.x + k * (na.x + nb.x), v.y + k * (na.y + nb.y)});
      }
      piece.push_back({v.x + hw * nb.x, v.y + hw * nb.y});
      if (InConvex(piece, p)) return true;
    }
    return false;
  }

  // outward is a unit vector pointing away from the line. A cap covers only the half plane beyond
  // the end; a butt cap adds nothing.
  bool InCap(PointD end, PointD outward, PointD p, double round) const {
    const PointD q = Sub(p, end);
    const double along = Dot(q, outward), across = std::fabs(Cross(outward, q));
    if (cap == KD_CAP_SQUARE) return along >= 0 && along <= hw && across <= hw;
    if (cap == KD_CAP_ROUND) return along >= 0 && std::hypot(q.x, q.y) <= round;
    return false;
  }

  bool Inside(PointD p, double round) const {
    const size_t n = pts.size();
    // A line shrunk to one point has no direction. Its square is aligned to the axes, matching the
    // direction (1, 0) that Compare hands to AddOpen.
    if (n == 1) {
      const PointD q = Sub(p, pts[0]);
      if (cap == KD_CAP_ROUND) return std::hypot(q.x, q.y) <= round;
      return cap == KD_CAP_SQUARE && std::fabs(q.x) <= hw && std::fabs(q.y) <= hw;
    }
    const size_t segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
      const PointD a = pts[i], b = pts[(i + 1) % n];
      const PointD d = Unit(Sub(b, a));
      const double along = Dot(Sub(p, a), d), len = std::hypot(b.x - a.x, b.y - a.y);
      if (along >= 0 && along <= len && std::fabs(Cross(d, Sub(p, a))) <= hw) return true;
    }
    // An open line has joins only at its inner points. A closed one has them everywhere, with
    // neighbours taken around the end; with two points both corners are half turns.
    for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
      const PointD v = pts[i];
      const PointD da = Unit(Sub(v, pts[(i + n - 1) % n])), db = Unit(Sub(pts[(i + 1) % n], v));
      if (InJoin(v, da, db, p, round)) return true;
    }
    if (!closed) {
      if (InCap(pts[n - 1], Unit(Sub(pts[n - 1], pts[n - 2])), p, round)) return true;
      if (InCap(pts[0], Unit(Sub(pts[0], pts[1])), p, round)) return true;
    }
    return false;
  }
};

// Builds the outline from the raw input, repeats included, but the reference from the cleaned
// points, so the builder has to cope with zero-length segments itself. An open input needs at
// least two points, or input.size() - 2 would wrap around.
void Compare(const std::vector<PointD>& input, bool closed, double width, int32_t join,
             int32_t cap, double limit, std::mt19937& rng, const char* label) {
  const StrokeStyle style(width, join, cap, limit);
  const FlatLine line{input.data(), nullptr, input.size(), closed};
  const Outline outline([&](OutlineSink& sink) {
    OutlineBuilder builder(style, sink);
    if (closed) {
      builder.AddClosed(line);
    } else {
      builder.AddOpen(line, Stretch{input.front(), 1, input.size() - 2, input.back()}, PointD{1, 0});
    }
  });
  Reference ref{{}, closed, width / 2, join, cap, limit};
  for (const PointD p : input) {
    if (ref.pts.empty() || p.x != ref.pts.back().x || p.y != ref.pts.back().y) ref.pts.push_back(p);
  }
  // A closed line that ends on its first point would otherwise have a closing segment of no
  // length. One point is kept even if all are equal.
  while (closed && ref.pts.size() > 1 && ref.pts.back().x == ref.pts[0].x &&
         ref.pts.back().y == ref.pts[0].y) {
    ref.pts.pop_back();
  }
  if (ref.pts.size() == 1 && cap == KD_CAP_BUTT) {
    EXPECT_TRUE(outline.ends.empty()) << label;
    return;
  }
  std::uniform_real_distribution<double> coord(-8, 28);
  int wrong = 0;
  // Three failures are enough to show a bad case, so sampling stops there.
  for (int k = 0; k < 3000 && wrong < 3; ++k) {
    const PointD p{coord(rng), coord(rng)};
    const int winding = outline.Winding(p);
    // The pieces all turn one way, so the winding never changes its sign.
    EXPECT_LE(winding, 0) << label;
    const bool painted = winding != 0;
    // At width 6, a painted point must lie within round parts of radius 3.07, and an unpainted one
    // must lie outside those of radius 2.93. Between the two radii either answer passes.
    if (painted ? !ref.Inside(p, width / 2 + kChord) : ref.Inside(p, width / 2 - kChord)) {
      ++wrong;
      ADD_FAILURE() << label << ": (" << p.x << ", " << p.y << ") is "
                    << (painted ? "painted outside the stroke" : "a gap in the stroke");
    }
  }
}

// Returns two to seven points. The special kinds each come up about one time in ten, and the two
// that need a previous point fall back to a random one while there is none.
std::vector<PointD> RandomLine(std::mt19937& rng) {
  std::uniform_real_distribution<double> coord(0, 20);
  std::uniform_int_distribution<int> count(1, 6), kind(0, 9);
  std::vector<PointD> pts{{coord(rng), coord(rng)}};
  const int n = count(rng);
  for (int i = 0; i < n; ++i) {
    const int k = kind(rng);
    const PointD last = pts.back();
    if (k == 0) {
      pts.push_back(last);  // a zero-length segment
    } else if (k == 1 && pts.size() >= 2) {
      pts.push_back(pts[pts.size() - 2]);  // straight back: a half turn
    } else if (k == 2 && pts.size() >= 2) {
      const PointD prev = pts[pts.size() - 2];
      // Mirrors prev through last, so (1, 1), (3, 2) goes on to (5, 3). This can leave the 0 to 20
      // square.
      pts.push_back({2 * last.x - prev.x, 2 * last.y - prev.y});  // straight on
    } else {
      pts.push_back({coord(rng), coord(rng)});
    }
  }
  return pts;
}

TEST(StrokeOutline, CoversThePiecesAndNothingElse) {
  // The seed is fixed, so runs repeat. Compare draws its samples from the same generator, so
  // changing how many it takes changes every later case.
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> widths(0.5, 7);
  for (int c = 0; c < 300; ++c) {
    const std::vector<PointD> line = RandomLine(rng);
    const bool closed = c % 3 == 0;
    const int32_t join = c % 3, cap = (c / 3) % 3;
    // With limit 1 a miter passes only when going straight on, so real corners fall back to
    // bevels.
    const double limit = c % 7 == 0 ? 1.0 : 4.0;
    const std::string label = "case " + std::to_string(c);
    Compare(line, closed, widths(rng), join, cap, limit, rng, label.c_str());
  }
}

// A corner at every angle, from straight on to a half turn, with every join.
TEST(StrokeOutline, JoinsAtEveryAngle) {
  std::mt19937 rng(7);
  for (int degrees = 0; degrees <= 180; degrees += 5) {
    const double t = degrees * kPi / 180;
    const std::vector<PointD> line{{0, 10}, {10, 10}, {10 + 8 * std::cos(t), 10 + 8 * std::sin(t)}};
    for (int32_t join : {KD_JOIN_MITER, KD_JOIN_ROUND, KD_JOIN_BEVEL}) {
      const std::string label = std::to_string(degrees) + " degrees, join " + std::to_string(join);
      // With limit 10 the miter holds while cos t is at least -0.98: the 165 degree corner still
      // has its tip, and from 170 degrees on it is beveled.
      Compare(line, false, 6, join, KD_CAP_BUTT, 10, rng, label.c_str());
    }
  }
}

TEST(StrokeOutline, StraightStrokeCoversWidthTimesLengthAndItsCaps) {
  const double w = 3, L = 17;
  // (0.6, 0.8) is a unit vector, so the slanted line is L long.
  const std::vector<PointD> line{{2, 3}, {2 + L * 0.6, 3 + L * 0.8}};
  // Square caps add w / 2 at each end, giving 3 * 20 = 60 against 51 for butt; two round caps add
  // one full disc of diameter w.
  const struct {
    int32_t cap;
    double area;
  } cases[] = {{KD_CAP_BUTT, w * L}, {KD_CAP_SQUARE, w * (L + w)}, {KD_CAP_ROUND, w * L + kPi * w * w / 4}};
  for (const auto& c : cases) {
    const StrokeStyle style(w, KD_JOIN_MITER, c.cap, 4);
    const FlatLine flat{line.data(), nullptr, 2, false};
    const Outline outline([&](OutlineSink& sink) {
      OutlineBuilder(style, sink).AddOpen(flat, Stretch{line[0], 1, 0, line[1]}, PointD{1, 0});
    });
    ASSERT_EQ(outline.ends.size(), 1u);
    // Round caps are chords inside their circle, at most kChord deep.
    EXPECT_NEAR(-outline.SignedArea(), c.area, c.cap == KD_CAP_ROUND ? kPi * w * kChord / 2 : 1e-9)
        << "cap " << c.cap;
    if (c.cap == KD_CAP_BUTT) {
      EXPECT_EQ(outline.points.size(), 4u);  // one quadrilateral
    }
  }
}

}  // namespace
