#include "keldraw/vector/stroke_outline_p.h"

#include <algorithm>
#include <cmath>

#include "keldraw/vector/path.h"

namespace kd::vec {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The farthest a chord of a round join or cap lies inside the true circle, in pixels.
constexpr double kArcTolerance = 0.05;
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
  size_t xIndex(size_t k) const {
    return m_bReversed && k != 0 ? m_oLine.count - k : k;
  }
  const FlatLine& m_oLine;
  bool m_bReversed;
};

// The index of the first point after k that differs from p, or points.size().
template <class Points>
size_t NextDistinct(const Points& points, size_t k, PointD p) {
  ++k;
  while (k < points.size() && Same(points.at(k), p)) ++k;
  return k;
}

}  // namespace

StrokeStyle::StrokeStyle(double width, int32_t join, int32_t cap, double miterLimit)
    : m_dHalf(width / 2), m_nJoin(join), m_nCap(cap) {
  const double limit = std::max(miterLimit, 1.0);
  m_dMiterLimit2 = limit * limit;
  m_dMaxStep = m_dHalf > kArcTolerance ? 2 * std::acos(1 - kArcTolerance / m_dHalf) : kPi / 2;
  m_dMaxStep = std::clamp(m_dMaxStep, kMinArcStep, kPi / 2);
  m_dCosMaxStep = std::cos(m_dMaxStep);
  m_nHalfSteps = ArcSteps(kPi);
  m_dHalfCos = std::cos(kPi / m_nHalfSteps);
  m_dHalfSin = std::sin(kPi / m_nHalfSteps);
}

int32_t StrokeStyle::ArcSteps(double radians) const {
  return std::max(1, static_cast<int32_t>(std::ceil(radians / m_dMaxStep - 1e-9)));
}

// A vertex between the segments a (in) and b (out).
struct OutlineBuilder::Corner {
  PointD at;
  Segment a, b;
  bool smooth;
  bool throughVertex = false;  // the inner side passes through the vertex in any case
};

void OutlineBuilder::xArc(PointD centre, PointD from, int32_t steps, double cos, double sin) {
  // Turns counter-clockwise on the screen (y down), from `from` (a unit vector), emitting the
  // chords' inner points; the caller emits both ends.
  const double hw = m_oStyle.m_dHalf;
  PointD v = from;
  for (int32_t k = 1; k < steps; ++k) {
    v = PointD{v.x * cos + v.y * sin, v.y * cos - v.x * sin};
    m_oSink.Add(centre.x + hw * v.x, centre.y + hw * v.y);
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
    const double angle = std::atan2(std::fabs(cross), dot);
    const int32_t steps = m_oStyle.ArcSteps(angle);
    m_oSink.Add(v.x + hw * na.x, v.y + hw * na.y);
    xArc(v, na, steps, std::cos(angle / steps), std::sin(angle / steps));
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
    xArc(p, n, m_oStyle.m_nHalfSteps, m_oStyle.m_dHalfCos, m_oStyle.m_dHalfSin);
  }
}

// One side of a stretch, or of a closed line when cyclic: the offset edge on the left of each
// segment and the joins between them. Gives the last segment's end and direction, or false
// when the points have no length.
template <class Points>
bool OutlineBuilder::xSide(const Points& points, bool cyclic, PointD* end, PointD* direction) {
  const double hw = m_oStyle.m_dHalf;
  const size_t n = points.size();
  PointD a = points.at(0);
  size_t k = NextDistinct(points, 0, a);
  // Around a closed line the points equal to the first at its end are the first again.
  size_t stop = n;
  while (cyclic && stop > k && Same(points.at(stop - 1), a)) --stop;
  if (k >= stop) return false;
  PointD b = points.at(k);
  size_t at = k;  // where b is
  Segment in = Between(a, b);
  const Segment first = in;
  if (!cyclic) {
    const PointD na = LeftNormal(in.d);
    m_oSink.Add(a.x + hw * na.x, a.y + hw * na.y);
  }
  for (;;) {
    k = NextDistinct(points, k, b);
    if (k >= stop) break;
    const PointD c = points.at(k);
    const Segment out = Between(b, c);
    xJoin(Corner{b, in, out, points.smooth(at)});
    b = c;
    at = k;
    in = out;
  }
  if (cyclic) {
    // The closing segment back to the first point, and the joins at both of its ends.
    const Segment closing = Between(b, a);
    xJoin(Corner{b, in, closing, points.smooth(at)});
    // Around a closed line one corner goes through its vertex, so that the kites left out at
    // the others never cover one point all together.
    xJoin(Corner{a, closing, first, points.smooth(0), true});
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
