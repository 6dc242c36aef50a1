// The outline of a stroke: closed contours whose non-zero fill is the stroke.
//
// The stroke of a polyline is the union of pieces, each a convex polygon wound the same way: a
// rectangle along each segment, a join piece on the outer side of each corner and a cap at
// each open end. The outline is the sum of the pieces' boundaries with the shared edges
// cancelled: one contour per open stretch (its left side forward, the end cap, its right side
// backward, the start cap) and two per closed one. On the inner side of a corner the contour
// passes through the corner point itself; every point of the union is then wound at least
// once and every point outside it not at all, so the non-zero rule paints the union once,
// with no gap or seam at any angle. Where both segments' rectangles hold the kite between the
// corner and the crossing of the two inner edges, the contour takes the crossing instead (one
// point in place of three: the kite is wound twice, so it stays painted), except at one
// corner of each closed line, so that the kites left out never cover a point all together.
#pragma once

#include <cstddef>
#include <cstdint>

#include "keldraw/vector/contour_fill_p.h"

namespace kd::vec {

// Where the outline goes. Without buffers it only counts, so that a first pass sizes the one
// allocation the second pass writes into.
class OutlineSink {
 public:
  OutlineSink() = default;
  OutlineSink(PointD* points, size_t pointCapacity, size_t* ends, size_t contourCapacity)
      : m_pPoints(points),
        m_pEnds(ends),
        m_nPointCapacity(pointCapacity),
        m_nContourCapacity(contourCapacity) {}

  void Add(double x, double y) {
    if (m_nPoints < m_nPointCapacity) m_pPoints[m_nPoints] = PointD{x, y};
    ++m_nPoints;
  }
  void EndContour() {
    if (m_nPoints == m_nContourStart) return;
    if (m_nContours < m_nContourCapacity) m_pEnds[m_nContours] = m_nPoints;
    ++m_nContours;
    m_nContourStart = m_nPoints;
  }
  size_t points() const { return m_nPoints; }
  size_t contours() const { return m_nContours; }

 private:
  PointD* m_pPoints = nullptr;
  size_t* m_pEnds = nullptr;
  size_t m_nPointCapacity = 0;
  size_t m_nContourCapacity = 0;
  size_t m_nPoints = 0;
  size_t m_nContours = 0;
  size_t m_nContourStart = 0;
};

// One flattened sub-path. smooth[i] marks a vertex inside a curve, which is always rounded
// whatever the join (null: every vertex is a corner). A closed line has the segment from
// its last point back to its first.
struct FlatLine {
  const PointD* points = nullptr;
  const uint8_t* smooth = nullptr;
  size_t count = 0;
  bool closed = false;
};

// A stretch of a line: the point `first`, the line's vertices from index `from` on (taken
// around a closed line), `inner` of them, then the point `last`. A whole open line is
// {points[0], 1, count - 2, points[count - 1]}; a dash starts and ends inside segments.
struct Stretch {
  PointD first;
  size_t from;
  size_t inner;
  PointD last;
};

// Width, join and cap, and how finely round parts are cut into chords.
class StrokeStyle {
 public:
  // join and cap as in keldraw/vector/path.h; a miter limit below 1 counts as 1.
  StrokeStyle(double width, int32_t join, int32_t cap, double miterLimit);

  double halfWidth() const { return m_dHalf; }
  // A round part turning by `radians` (0..pi) as points on chords: how many, the rotation
  // from one to the next and of half a step, and the radius they lie on (a little beyond the
  // half width, so that the chords enclose the sector's area).
  struct Chords {
    int32_t steps;
    double cos, sin, cosHalf, sinHalf, radius;
  };
  Chords Arc(double radians) const;

 private:
  friend class OutlineBuilder;
  double m_dHalf;
  int32_t m_nJoin;
  int32_t m_nCap;
  double m_dMiterLimit2;  // the limit squared
  double m_dMaxStep;      // radians of one chord
  double m_dCosMaxStep;
  Chords m_oHalfTurn;  // of a round cap
};

class OutlineBuilder {
 public:
  OutlineBuilder(const StrokeStyle& style, OutlineSink& sink) : m_oStyle(style), m_oSink(sink) {}

  // An open stretch, with its caps. A stretch of no length draws a dot with round or
  // square caps (the square turned to `direction`, a unit vector), and nothing with butt
  // caps.
  void AddOpen(const FlatLine& line, const Stretch& stretch, PointD direction);
  // A closed line, with a join at every vertex; one of no length is drawn as a dot.
  void AddClosed(const FlatLine& line);
  // The dot of a zero-length stroke at p.
  void AddDot(PointD p, PointD direction);

 private:
  struct Corner;
  template <class Points>
  bool xSide(const Points& points, bool cyclic, PointD* end, PointD* direction);
  void xJoin(const Corner& c);
  void xCap(PointD p, PointD d);
  void xArc(PointD centre, PointD from, const StrokeStyle::Chords& arc);

  const StrokeStyle& m_oStyle;
  OutlineSink& m_oSink;
};

}  // namespace kd::vec
