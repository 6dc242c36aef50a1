// The stroke outline against the stroke's definition: the union of a rectangle per segment, a
// join piece on the outer side of each corner and the caps. Points are sampled at random; a
// point is wound by the outline exactly when it lies in one of the pieces (round parts are
// chords across their circle, so near them only the sure sides are compared). Dashes against
// the strokes of the pieces of the line a plainly unrolled pattern keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "keldraw/vector/path.h"
#include "keldraw/vector/stroke_dash_p.h"
#include "keldraw/vector/stroke_outline_p.h"

namespace {

using kd::vec::CullBox;
using kd::vec::Dasher;
using kd::vec::DashPattern;
using kd::vec::FlatLine;
using kd::vec::OutlineBuilder;
using kd::vec::OutlineSink;
using kd::vec::PointD;
using kd::vec::Stretch;
using kd::vec::StrokeStyle;

constexpr double kPi = 3.14159265358979323846;
constexpr double kChord = 0.03;  // how far from its circle a round part may lie

struct Outline {
  std::vector<PointD> points;
  std::vector<size_t> ends;

  // Counts, then writes, as the stroke does.
  template <class Build>
  explicit Outline(Build build) {
    OutlineSink counter;
    build(counter);
    points.resize(counter.points());
    ends.resize(counter.contours());
    OutlineSink writer(points.data(), points.size(), ends.data(), ends.size());
    build(writer);
    EXPECT_EQ(writer.points(), points.size());
  }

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
PointD Unit(PointD v) {
  const double l = std::hypot(v.x, v.y);
  return {v.x / l, v.y / l};
}
PointD Normal(PointD d) { return {-d.y, d.x}; }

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
  PointD dot{1, 0};             // how a square dot is turned
  std::vector<uint8_t> smooth;  // per point: rounded whatever the join

  bool InJoin(PointD v, PointD da, PointD db, PointD p, double round, int32_t join) const {
    const double cross = Cross(da, db);
    if (cross == 0 && Dot(da, db) > 0) return false;
    // The outer side's normals (a half turn is outer on both sides).
    std::vector<PointD> sides;
    if (cross <= 0) sides.push_back({1, 0});
    if (cross >= 0) sides.push_back({-1, 0});
    for (const PointD s : sides) {
      const PointD na = {Normal(da).x * s.x, Normal(da).y * s.x};
      const PointD nb = {Normal(db).x * s.x, Normal(db).y * s.x};
      const PointD q = Sub(p, v);
      if (join == KD_JOIN_ROUND) {
        // The sector from na to nb the way the path turns (through da for a half turn).
        const PointD mid = Dot(na, nb) > -1 + 1e-12 ? Unit({na.x + nb.x, na.y + nb.y}) : da;
        const double half = std::acos(std::max(-1.0, std::min(1.0, Dot(na, mid))));
        const double at = std::acos(std::max(-1.0, std::min(1.0, Dot(Unit(q), mid))));
        if (std::hypot(q.x, q.y) <= round && at <= half + 1e-12) return true;
        continue;
      }
      std::vector<PointD> piece = {v, {v.x + hw * na.x, v.y + hw * na.y}};
      const double dot = Dot(da, db);
      if (join == KD_JOIN_MITER && (1 + dot) * limit * limit >= 2) {
        const double k = hw / (1 + dot);
        piece.push_back({v.x + k * (na.x + nb.x), v.y + k * (na.y + nb.y)});
      }
      piece.push_back({v.x + hw * nb.x, v.y + hw * nb.y});
      if (InConvex(piece, p)) return true;
    }
    return false;
  }

  bool InCap(PointD end, PointD outward, PointD p, double round) const {
    const PointD q = Sub(p, end);
    const double along = Dot(q, outward), across = std::fabs(Cross(outward, q));
    if (cap == KD_CAP_SQUARE) return along >= 0 && along <= hw && across <= hw;
    if (cap == KD_CAP_ROUND) return along >= 0 && std::hypot(q.x, q.y) <= round;
    return false;
  }

  bool Inside(PointD p, double round) const {
    const size_t n = pts.size();
    if (n == 1) {
      const PointD q = Sub(p, pts[0]);
      if (cap == KD_CAP_ROUND) return std::hypot(q.x, q.y) <= round;
      return cap == KD_CAP_SQUARE && std::fabs(Dot(q, dot)) <= hw && std::fabs(Cross(dot, q)) <= hw;
    }
    const size_t segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
      const PointD a = pts[i], b = pts[(i + 1) % n];
      const PointD d = Unit(Sub(b, a));
      const double along = Dot(Sub(p, a), d), len = std::hypot(b.x - a.x, b.y - a.y);
      if (along >= 0 && along <= len && std::fabs(Cross(d, Sub(p, a))) <= hw) return true;
    }
    for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
      const PointD v = pts[i];
      const PointD da = Unit(Sub(v, pts[(i + n - 1) % n])), db = Unit(Sub(pts[(i + 1) % n], v));
      const bool rounded = smooth[i] != 0;
      if (InJoin(v, da, db, p, round, rounded ? KD_JOIN_ROUND : join)) return true;
    }
    if (!closed) {
      if (InCap(pts[n - 1], Unit(Sub(pts[n - 1], pts[n - 2])), p, round)) return true;
      if (InCap(pts[0], Unit(Sub(pts[0], pts[1])), p, round)) return true;
    }
    return false;
  }
};

Reference MakeReference(const std::vector<PointD>& input, bool closed, double width, int32_t join,
                        int32_t cap, double limit, const std::vector<uint8_t>& smooth = {}) {
  Reference ref{{}, closed, width / 2, join, cap, limit, {1, 0}, {}};
  // Points closer than a billionth of a pixel are one, rounded when any of them is, as for
  // the builder.
  const auto same = [](PointD a, PointD b) { return std::hypot(a.x - b.x, a.y - b.y) <= 1e-9; };
  for (size_t i = 0; i < input.size(); ++i) {
    const uint8_t flag = smooth.empty() ? 0 : smooth[i];
    if (!ref.pts.empty() && same(input[i], ref.pts.back())) {
      ref.smooth.back() |= flag;
      continue;
    }
    ref.pts.push_back(input[i]);
    ref.smooth.push_back(flag);
  }
  while (closed && ref.pts.size() > 1 && same(ref.pts.back(), ref.pts[0])) {
    ref.smooth[0] |= ref.smooth.back();
    ref.pts.pop_back();
    ref.smooth.pop_back();
  }
  return ref;
}

// Random points of the box painted by the outline exactly when inside one of the pieces.
void ExpectCover(const Outline& outline, const std::vector<Reference>& pieces, double hw,
                 std::mt19937& rng, const std::string& label) {
  const auto inside = [&](PointD p, double round) {
    for (const Reference& ref : pieces) {
      if (ref.Inside(p, round)) return true;
    }
    return false;
  };
  std::uniform_real_distribution<double> coord(-8, 28);
  int wrong = 0;
  for (int k = 0; k < 3000 && wrong < 3; ++k) {
    const PointD p{coord(rng), coord(rng)};
    const int winding = outline.Winding(p);
    // The pieces all turn one way, so the winding never changes its sign.
    EXPECT_LE(winding, 0) << label;
    const bool painted = winding != 0;
    if (painted ? !inside(p, hw + kChord) : inside(p, hw - kChord)) {
      ++wrong;
      ADD_FAILURE() << label << ": (" << p.x << ", " << p.y << ") is "
                    << (painted ? "painted outside the stroke" : "a gap in the stroke");
    }
  }
}

void Compare(const std::vector<PointD>& input, bool closed, double width, int32_t join, int32_t cap,
             double limit, std::mt19937& rng, const std::string& label,
             const std::vector<uint8_t>& smooth = {}) {
  const StrokeStyle style(width, join, cap, limit);
  const FlatLine line{input.data(), smooth.empty() ? nullptr : smooth.data(), input.size(), closed};
  const Outline outline([&](OutlineSink& sink) {
    OutlineBuilder builder(style, sink);
    if (closed) {
      builder.AddClosed(line);
    } else {
      builder.AddOpen(line, Stretch{input.front(), 1, input.size() - 2, input.back()},
                      PointD{1, 0});
    }
  });
  const Reference ref = MakeReference(input, closed, width, join, cap, limit, smooth);
  if (ref.pts.size() == 1 && cap == KD_CAP_BUTT) {
    EXPECT_TRUE(outline.ends.empty()) << label;
    return;
  }
  ExpectCover(outline, {ref}, width / 2, rng, label);
}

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
      pts.push_back({2 * last.x - prev.x, 2 * last.y - prev.y});  // straight on
    } else {
      pts.push_back({coord(rng), coord(rng)});
    }
  }
  return pts;
}

TEST(StrokeOutline, CoversThePiecesAndNothingElse) {
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> widths(0.5, 7);
  for (int c = 0; c < 300; ++c) {
    const std::vector<PointD> line = RandomLine(rng);
    const bool closed = c % 3 == 0;
    const int32_t join = c % 3, cap = (c / 3) % 3;
    const double limit = c % 7 == 0 ? 1.0 : 4.0;
    // Vertices inside curves, rounded whatever the join.
    std::vector<uint8_t> smooth;
    for (size_t i = 0; c % 4 == 1 && i < line.size(); ++i) smooth.push_back(rng() % 2);
    Compare(line, closed, widths(rng), join, cap, limit, rng, "case " + std::to_string(c), smooth);
  }
}

// A corner at every angle, from straight on to a half turn, with every join, after a long
// and a short segment (shorter than the stroke is wide, so that its inner edge ends before
// the other's); and small closed triangles whose inner edges meet nowhere.
TEST(StrokeOutline, JoinsAtEveryAngle) {
  std::mt19937 rng(7);
  for (int degrees = 0; degrees <= 180; degrees += 5) {
    const double t = degrees * kPi / 180;
    for (const double leg : {8.0, 2.0}) {
      const std::vector<PointD> line{
          {0, 10}, {10, 10}, {10 + leg * std::cos(t), 10 + leg * std::sin(t)}};
      for (int32_t join : {KD_JOIN_MITER, KD_JOIN_ROUND, KD_JOIN_BEVEL}) {
        Compare(line, false, 6, join, KD_CAP_BUTT, 10, rng,
                std::to_string(degrees) + " degrees, leg " + std::to_string(leg) + ", join " +
                    std::to_string(join));
      }
      if (degrees > 0 && degrees < 180) {
        Compare(line, true, 6, KD_JOIN_MITER, KD_CAP_BUTT, 10, rng,
                std::to_string(degrees) + " degrees, closed, leg " + std::to_string(leg));
      }
    }
  }
}

TEST(StrokeOutline, StraightStrokeCoversWidthTimesLengthAndItsCaps) {
  const double w = 3, L = 17;
  const std::vector<PointD> line{{2, 3}, {2 + L * 0.6, 3 + L * 0.8}};
  const struct {
    int32_t cap;
    double area;
  } cases[] = {
      {KD_CAP_BUTT, w * L}, {KD_CAP_SQUARE, w * (L + w)}, {KD_CAP_ROUND, w * L + kPi * w * w / 4}};
  for (const auto& c : cases) {
    const StrokeStyle style(w, KD_JOIN_MITER, c.cap, 4);
    const FlatLine flat{line.data(), nullptr, 2, false};
    const Outline outline([&](OutlineSink& sink) {
      OutlineBuilder(style, sink).AddOpen(flat, Stretch{line[0], 1, 0, line[1]}, PointD{1, 0});
    });
    ASSERT_EQ(outline.ends.size(), 1u);
    // Round caps are chords across their circle, enclosing its area.
    EXPECT_NEAR(-outline.SignedArea(), c.area, 1e-9) << "cap " << c.cap;
    if (c.cap == KD_CAP_BUTT) {
      EXPECT_EQ(outline.points.size(), 4u);  // one quadrilateral
    }
  }
}

}  // namespace

namespace {

struct Interval {
  double from, to;
};

// The dashes of the pattern along [0, length], unrolled from before the start; dashes that
// touch (across a gap of no length) are one.
std::vector<Interval> Unrolled(std::vector<double> pattern, double offset, double length) {
  if (pattern.size() % 2 == 1) pattern.insert(pattern.end(), pattern.begin(), pattern.end());
  double period = 0;
  for (const double d : pattern) period += d;
  double phase = std::fmod(offset, period);
  if (phase < 0) phase += period;
  std::vector<Interval> out;
  double s = -phase;
  for (size_t i = 0; s <= length; i = (i + 1) % pattern.size()) {
    const double e = s + pattern[i];
    // A dash of no length is a dot; one cut to nothing by the end of the line is not.
    if (i % 2 == 0 && (e > 0 || (s == 0 && e == 0)) && (s < length || e == s)) {
      const Interval dash{std::max(s, 0.0), std::min(e, length)};
      if (!out.empty() && out.back().to == dash.from) {
        out.back().to = dash.to;
      } else {
        out.push_back(dash);
      }
    }
    s = e;
  }
  return out;
}

double LineLength(const std::vector<PointD>& pts, bool closed) {
  double total = 0;
  const size_t n = pts.size(), segments = closed ? n : n - 1;
  for (size_t i = 0; i < segments; ++i)
    total += std::hypot(pts[(i + 1) % n].x - pts[i].x, pts[(i + 1) % n].y - pts[i].y);
  return total;
}

// The piece of the line from s0 to s1 along it (s1 may pass the end of a closed line and go
// on round), and the direction at s0.
std::vector<PointD> Cut(const std::vector<PointD>& pts, bool closed, double s0, double s1,
                        PointD* direction) {
  std::vector<PointD> out;
  const size_t n = pts.size(), segments = closed ? 2 * n : n - 1;
  double at = 0;
  for (size_t k = 0; k < segments; ++k) {
    const PointD a = pts[k % n], b = pts[(k + 1) % n];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const auto point = [&](double s) {
      const double t = len > 0 ? (s - at) / len : 0;
      return PointD{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    };
    if (out.empty() && s0 < at + len) {
      out.push_back(point(s0));
      *direction = Unit(Sub(b, a));
    }
    if (!out.empty()) {
      if (s1 <= at + len) {
        out.push_back(point(s1));
        return out;
      }
      out.push_back(b);
    }
    at += len;
  }
  // At the very end: the direction of the last segment with a length, if any.
  out.push_back(pts[closed ? 0 : n - 1]);
  *direction = PointD{1, 0};
  for (size_t k = closed ? n : n - 1; k > 0; --k) {
    const PointD a = pts[k - 1], b = pts[k % n];
    if (a.x != b.x || a.y != b.y) {
      *direction = Unit(Sub(b, a));
      break;
    }
  }
  return out;
}

// The pieces the pattern keeps of a line, each as the stroke it must be.
std::vector<Reference> DashedPieces(const std::vector<PointD>& pts, bool closed,
                                    const std::vector<double>& pattern, double offset, double width,
                                    int32_t join, int32_t cap) {
  const double length = LineLength(pts, closed);
  std::vector<Interval> dashes = Unrolled(pattern, offset, length);
  std::vector<Reference> pieces;
  if (closed && dashes.size() == 1 && dashes[0].from == 0 && dashes[0].to == length) {
    pieces.push_back(MakeReference(pts, true, width, join, cap, 4));
    return pieces;
  }
  if (closed && dashes.size() > 1 && dashes.front().from == 0 && dashes.back().to == length) {
    dashes.back().to = length + dashes.front().to;  // the last dash runs on into the first
    dashes.erase(dashes.begin());
  }
  for (const Interval& d : dashes) {
    PointD direction{1, 0};
    const std::vector<PointD> piece = Cut(pts, closed, d.from, d.to, &direction);
    Reference ref = MakeReference(piece, false, width, join, cap, 4);
    ref.dot = direction;
    if (ref.pts.size() > 1 || cap != KD_CAP_BUTT) pieces.push_back(ref);
  }
  return pieces;
}

Outline Dashed(const std::vector<PointD>& pts, bool closed, const std::vector<double>& pattern,
               double offset, const StrokeStyle& style, const CullBox* visible = nullptr,
               bool* done = nullptr) {
  const DashPattern dashes(pattern.data(), pattern.size(), offset);
  const FlatLine line{pts.data(), nullptr, pts.size(), closed};
  return Outline([&](OutlineSink& sink) {
    OutlineBuilder builder(style, sink);
    Dasher dasher(dashes, visible, builder);
    const bool added = dasher.Add(line);
    if (done != nullptr) *done = added;
  });
}

// On a straight line the dashes' own extents show where each begins and ends.
TEST(StrokeDashes, EndWhereThePatternSays) {
  const struct {
    std::vector<double> pattern;
    double offset;
    int32_t cap;
  } cases[] = {
      {{10, 5}, 3, KD_CAP_BUTT},       {{10, 5}, -3, KD_CAP_BUTT}, {{4, 2, 1}, 0, KD_CAP_BUTT},
      {{5, 0, 5, 10}, 0, KD_CAP_BUTT}, {{0, 10}, 0, KD_CAP_ROUND}, {{0, 10}, 5, KD_CAP_SQUARE},
      {{3, 3}, 3, KD_CAP_SQUARE},      {{200, 1}, 0, KD_CAP_BUTT},
  };
  const std::vector<PointD> line{{0, 5}, {100, 5}};
  const double w = 2;
  for (const auto& c : cases) {
    const StrokeStyle style(w, KD_JOIN_MITER, c.cap, 4);
    const Outline outline = Dashed(line, false, c.pattern, c.offset, style);
    const std::vector<Interval> expected = Unrolled(c.pattern, c.offset, 100);
    ASSERT_EQ(outline.ends.size(), expected.size()) << "offset " << c.offset;
    const double grow = c.cap == KD_CAP_BUTT ? 0 : w / 2;
    size_t start = 0;
    for (size_t k = 0; k < expected.size(); ++k) {
      double lo = 1e9, hi = -1e9;
      for (size_t i = start; i < outline.ends[k]; ++i) {
        lo = std::min(lo, outline.points[i].x);
        hi = std::max(hi, outline.points[i].x);
      }
      start = outline.ends[k];
      const double near = c.cap == KD_CAP_ROUND ? kChord : 1e-9;
      EXPECT_NEAR(lo, expected[k].from - grow, near) << "dash " << k << " offset " << c.offset;
      EXPECT_NEAR(hi, expected[k].to + grow, near) << "dash " << k << " offset " << c.offset;
    }
  }
  // Pinned: {10, 5} from 3 in starts with the 7 left of the first dash.
  const std::vector<Interval> pinned = Unrolled({10, 5}, 3, 100);
  EXPECT_EQ(pinned[0].to, 7);
  EXPECT_EQ(pinned[1].from, 12);
}

// Dashes across corners, half turns and zero-length segments, open and closed (where the
// last dash runs on into the first), each the stroke of its piece of the line.
TEST(StrokeDashes, AreTheStrokesOfTheirPieces) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> lengths(0.3, 9), offsets(-20, 20), widths(0.5, 4);
  std::uniform_int_distribution<int> entries(1, 4), zero(0, 4);
  for (int c = 0; c < 200; ++c) {
    const std::vector<PointD> line = RandomLine(rng);
    const bool closed = c % 2 == 0;
    std::vector<double> pattern;
    const int count = entries(rng);
    for (int i = 0; i < count; ++i) pattern.push_back(zero(rng) == 0 ? 0 : lengths(rng));
    pattern[0] = std::max(pattern[0], 0.0);
    if (count == 1 || pattern[1] == 0) pattern.push_back(lengths(rng));
    const double offset = offsets(rng), width = widths(rng);
    const int32_t join = c % 3, cap = (c / 3) % 3;
    const StrokeStyle style(width, join, cap, 4);
    const Outline outline = Dashed(line, closed, pattern, offset, style);
    ExpectCover(outline, DashedPieces(line, closed, pattern, offset, width, join, cap), width / 2,
                rng, "case " + std::to_string(c));
  }
}

TEST(StrokeDashes, StepOverWhatIsOutOfSight) {
  // A line far longer than its visible part: only the dashes near the box are made, and in
  // the pattern's phase.
  const std::vector<PointD> line{{-1e12, 5}, {1e12, 5}};
  const CullBox box{0, 0, 100, 10};
  const StrokeStyle style(2, KD_JOIN_MITER, KD_CAP_BUTT, 4);
  bool done = false;
  const Outline outline = Dashed(line, false, {1, 1}, 0, style, &box, &done);
  EXPECT_TRUE(done);
  EXPECT_GE(outline.ends.size(), 50u);
  EXPECT_LE(outline.ends.size(), 52u);
  for (const PointD& p : outline.points) {
    if (p.x > 0 && p.x < 100) {
      EXPECT_NEAR(p.x, std::round(p.x), 1e-3);
    }
  }
  // A pattern far finer than the line is refused rather than walked for long.
  const std::vector<PointD> shortLine{{0, 5}, {100, 5}};
  Dashed(shortLine, false, {1e-9, 1e-9}, 0, style, &box, &done);
  EXPECT_FALSE(done);
}

}  // namespace
