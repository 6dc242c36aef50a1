#include "keldraw/vector/stroke_outline_p.h"

#include <algorithm>
#include <cmath>

#include "keldraw/vector/path.h"

namespace kd::vec {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The farthest the chords of a round join or cap stray from the true circle, in pixels.
constexpr double kArcTolerance = 0.02;
// The most chords of a whole circle, whatever the width.
constexpr double kMinArcStep = 2 * kPi / 1024;
// Points closer than this (squared) are one point: a segment between them has no direction.
constexpr double kSamePoint2 = 1e-18;

bool Same(PointD a, PointD b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  return dx * dx + dy * dy <= kSamePoint2;
}

PointD LeftNormal(PointD d) { return PointD{-d.y, d.x}; }

struct Segment {
  PointD d;  // unit direction
  double length;
};

// Halves first, so that the difference of any two finite points is finite.
Segment Between(PointD a, PointD b) {
  double dx = 0.5 * b.x - 0.5 * a.x, dy = 0.5 * b.y - 0.5 * a.y;
  const double scale = std::max(std::fabs(dx), std::fabs(dy));
  dx /= scale;
  dy /= scale;
  const double length = std::sqrt(dx * dx + dy * dy);
  return Segment{PointD{dx / length, dy / length}, 2 * scale * length};
}

// The points of a stretch in order or reversed, with the smooth flags of its vertices.
class StretchPoints {
 public:
  StretchPoints(const FlatLine& line, const Stretch& stretch, bool reversed)
      : m_oLine(line), m_oStretch(stretch), m_bReversed(reversed) {}
  size_t size() const { return m_oStretch.inner + 2; }
  PointD at(size_t k) const {
    const size_t j = m_bReversed ? size() - 1 - k : k;
    if (j == 0) return m_oStretch.first;
    if (j == size() - 1) return m_oStretch.last;
    return m_oLine.points[xIndex(j)];
  }
  bool smooth(size_t k) const {
    const size_t j = m_bReversed ? size() - 1 - k : k;
    if (j == 0 || j == size() - 1 || m_oLine.smooth == nullptr) return false;
    return m_oLine.smooth[xIndex(j)] != 0;
  }

 private:
  size_t xIndex(size_t j) const { return (m_oStretch.from + j - 1) % m_oLine.count; }
  const FlatLine& m_oLine;
  const Stretch& m_oStretch;
  bool m_bReversed;
};

// The vertices of a closed line from its first, in order or reversed.
class CyclePoints {
 public:
  CyclePoints(const FlatLine& line, bool reversed) : m_oLine(line), m_bReversed(reversed) {}
  size_t size() const { return m_oLine.count; }
  PointD at(size_t k) const { return m_oLine.points[xIndex(k)]; }
  bool smooth(size_t k) const {
    return m_oLine.smooth != nullptr && m_oLine.smooth[xIndex(k)] != 0;
  }

 private:
  size_t xIndex(size_t k) const { return m_bReversed && k != 0 ? m_oLine.count - k : k; }
  const FlatLine& m_oLine;
  bool m_bReversed;
};

// The index of the first point after k that differs from p, or points.size(); the points
// passed over are p again, and add their smooth flags to *smooth.
template <class Points>
size_t NextDistinct(const Points& points, size_t k, PointD p, bool* smooth) {
  for (++k; k < points.size() && Same(points.at(k), p); ++k) *smooth = *smooth || points.smooth(k);
  return k;
}

}  // namespace

StrokeStyle::StrokeStyle(double width, int32_t join, int32_t cap, double miterLimit)
    : m_dHalf(width / 2), m_nJoin(join), m_nCap(cap) {
  const double limit = std::max(miterLimit, 1.0);
  m_dMiterLimit2 = limit * limit;
  // The chords' inner points lie outside the circle as far as their middles lie inside it
  // (xArc), by hw (1 - c) / (1 + c) with c the cosine of half a chord's angle.
  const double t = kArcTolerance / std::max(m_dHalf, kArcTolerance);
  m_dMaxStep = 2 * std::acos((1 - t) / (1 + t));
  m_dMaxStep = std::clamp(m_dMaxStep, kMinArcStep, kPi / 2);
  m_dCosMaxStep = std::cos(m_dMaxStep);
  m_oHalfTurn = Arc(kPi);
}

StrokeStyle::Chords StrokeStyle::Arc(double radians) const {
  Chords arc;
  arc.steps = std::max(1, static_cast<int32_t>(std::ceil(radians / m_dMaxStep - 1e-9)));
  const double step = radians / arc.steps;
  arc.cos = std::cos(step);
  arc.sin = std::sin(step);
  arc.cosHalf = std::cos(step / 2);
  arc.sinHalf = std::sin(step / 2);
  // The fan of the points from the centre, two triangles of r R sin(step / 2) / 2 at the ends
  // and steps - 1 of R^2 sin(step) / 2 between, has the sector's area r^2 radians / 2 when
  // R = f r with a f^2 + b f = c.
  const double a = (arc.steps - 1) * arc.sin / 2, b = arc.sinHalf, c = radians / 2;
  const double f = a > 0 ? (std::sqrt(b * b + 4 * a * c) - b) / (2 * a) : c / b;
  arc.radius = m_dHalf * f;
  return arc;
}

// A vertex between the segments a (in) and b (out).
struct OutlineBuilder::Corner {
  PointD at;
  Segment a, b;
  bool smooth;
  bool throughVertex = false;  // the inner side passes through the vertex in any case
};

void OutlineBuilder::xArc(PointD centre, PointD from, const StrokeStyle::Chords& arc) {
  // Turns counter-clockwise on the screen (y down) from `from` (a unit vector), emitting the
  // points between the ends, which the caller emits: half a step from each end and a step
  // apart, on the circle of the arc's radius.
  PointD v{from.x * arc.cosHalf + from.y * arc.sinHalf,
           from.y * arc.cosHalf - from.x * arc.sinHalf};
  for (int32_t k = 0; k < arc.steps; ++k) {
    if (k > 0) v = PointD{v.x * arc.cos + v.y * arc.sin, v.y * arc.cos - v.x * arc.sin};
    m_oSink.Add(centre.x + arc.radius * v.x, centre.y + arc.radius * v.y);
  }
}

void OutlineBuilder::xJoin(const Corner& c) {
  const double hw = m_oStyle.m_dHalf;
  const PointD na = LeftNormal(c.a.d), nb = LeftNormal(c.b.d);
  const double cross = c.a.d.x * c.b.d.y - c.a.d.y * c.b.d.x;
  const double dot = c.a.d.x * c.b.d.x + c.a.d.y * c.b.d.y;
  // 1 + dot from the sum of the normals, which keeps its precision near a half turn, where
  // 1 + dot itself would be rounding noise.
  const PointD sum{na.x + nb.x, na.y + nb.y};
  const double onePlusDot = (sum.x * sum.x + sum.y * sum.y) / 2;
  const PointD& v = c.at;
  // Where the two offset edges of this side cross (not for a half turn, where they meet
  // nowhere).
  const auto crossing = [&] {
    const double k = hw / onePlusDot;
    m_oSink.Add(v.x + k * sum.x, v.y + k * sum.y);
  };
  const auto bevel = [&] {
    m_oSink.Add(v.x + hw * na.x, v.y + hw * na.y);
    m_oSink.Add(v.x + hw * nb.x, v.y + hw * nb.y);
  };
  if (cross > 0) {
    // The inner side: the crossing where both segments' rectangles hold the kite between it
    // and the vertex (its corners lie hw tan(a/2) and hw sin(a/2) along each segment), else
    // through the vertex.
    if (!c.throughVertex &&
        hw * cross <= std::min(1.0, onePlusDot) * std::min(c.a.length, c.b.length)) {
      crossing();
    } else {
      m_oSink.Add(v.x + hw * na.x, v.y + hw * na.y);
      m_oSink.Add(v.x, v.y);
      m_oSink.Add(v.x + hw * nb.x, v.y + hw * nb.y);
    }
    return;
  }
  // The outer side (both sides of a half turn count as outer).
  const bool round = c.smooth || m_oStyle.m_nJoin == KD_JOIN_ROUND;
  if (round) {
    // A turn within one chord is as close to its arc as the crossing is: one point.
    if (dot >= m_oStyle.m_dCosMaxStep) return crossing();
    m_oSink.Add(v.x + hw * na.x, v.y + hw * na.y);
    xArc(v, na, m_oStyle.Arc(std::atan2(std::fabs(cross), dot)));
    m_oSink.Add(v.x + hw * nb.x, v.y + hw * nb.y);
    return;
  }
  if (m_oStyle.m_nJoin == KD_JOIN_MITER && onePlusDot * m_oStyle.m_dMiterLimit2 >= 2) {
    return crossing();
  }
  bevel();
}

void OutlineBuilder::xCap(PointD p, PointD d) {
  // From the left edge's end to the right edge's, around the end at p heading d.
  const double hw = m_oStyle.m_dHalf;
  const PointD n = LeftNormal(d);
  if (m_oStyle.m_nCap == KD_CAP_SQUARE) {
    m_oSink.Add(p.x + hw * (n.x + d.x), p.y + hw * (n.y + d.y));
    m_oSink.Add(p.x + hw * (d.x - n.x), p.y + hw * (d.y - n.y));
  } else if (m_oStyle.m_nCap == KD_CAP_ROUND) {
    xArc(p, n, m_oStyle.m_oHalfTurn);
  }
}

// One side of a stretch, or of a closed line when cyclic: the offset edge on the left of each
// segment and the joins between them. Gives the last segment's end and direction, or false
// when the points have no length.
template <class Points>
bool OutlineBuilder::xSide(const Points& points, bool cyclic, PointD* end, PointD* direction) {
  const double hw = m_oStyle.m_dHalf;
  const size_t n = points.size();
  // A vertex repeated is one vertex, rounded when any of its copies is.
  PointD a = points.at(0);
  bool aSmooth = points.smooth(0);
  size_t k = NextDistinct(points, 0, a, &aSmooth);
  // Around a closed line the points equal to the first at its end are the first again.
  size_t stop = n;
  for (; cyclic && stop > k && Same(points.at(stop - 1), a); --stop) {
    aSmooth = aSmooth || points.smooth(stop - 1);
  }
  if (k >= stop) return false;
  PointD b = points.at(k);
  bool bSmooth = points.smooth(k);
  Segment in = Between(a, b);
  const Segment first = in;
  if (!cyclic) {
    const PointD na = LeftNormal(in.d);
    m_oSink.Add(a.x + hw * na.x, a.y + hw * na.y);
  }
  for (;;) {
    k = NextDistinct(points, k, b, &bSmooth);
    if (k >= stop) break;
    const PointD c = points.at(k);
    const Segment out = Between(b, c);
    xJoin(Corner{b, in, out, bSmooth});
    b = c;
    bSmooth = points.smooth(k);
    in = out;
  }
  if (cyclic) {
    // The closing segment back to the first point, and the joins at both of its ends.
    const Segment closing = Between(b, a);
    xJoin(Corner{b, in, closing, bSmooth});
    // Around a closed line one corner goes through its vertex, so that the kites left out at
    // the others never cover one point all together.
    xJoin(Corner{a, closing, first, aSmooth, true});
  } else {
    const PointD nb = LeftNormal(in.d);
    m_oSink.Add(b.x + hw * nb.x, b.y + hw * nb.y);
  }
  *end = b;
  *direction = in.d;
  return true;
}

void OutlineBuilder::AddOpen(const FlatLine& line, const Stretch& stretch, PointD direction) {
  PointD end, d, start, back;
  if (!xSide(StretchPoints(line, stretch, false), false, &end, &d)) {
    if (m_oStyle.m_nCap != KD_CAP_BUTT) AddDot(stretch.first, direction);
    return;
  }
  xCap(end, d);
  xSide(StretchPoints(line, stretch, true), false, &start, &back);
  xCap(start, back);
  m_oSink.EndContour();
}

void OutlineBuilder::AddClosed(const FlatLine& line) {
  PointD end, d;
  if (line.count == 0) return;
  if (!xSide(CyclePoints(line, false), true, &end, &d)) {
    if (m_oStyle.m_nCap != KD_CAP_BUTT) AddDot(line.points[0], PointD{1, 0});
    return;
  }
  m_oSink.EndContour();
  xSide(CyclePoints(line, true), true, &end, &d);
  m_oSink.EndContour();
}

void OutlineBuilder::AddDot(PointD p, PointD d) {
  const double hw = m_oStyle.m_dHalf;
  const PointD n = LeftNormal(d);
  if (m_oStyle.m_nCap == KD_CAP_SQUARE) {
    m_oSink.Add(p.x + hw * (n.x - d.x), p.y + hw * (n.y - d.y));
    xCap(p, d);
    m_oSink.Add(p.x - hw * (n.x + d.x), p.y - hw * (n.y + d.y));
  } else {
    m_oSink.Add(p.x + hw * n.x, p.y + hw * n.y);
    xCap(p, d);
    m_oSink.Add(p.x - hw * n.x, p.y - hw * n.y);
    xCap(p, PointD{-d.x, -d.y});
  }
  m_oSink.EndContour();
}

}  // namespace kd::vec
