// SVG's elliptical arc, from its endpoint form to conics: the centre form first, then the arc
// in pieces of at most 90 degrees, each one conic, which is exact.
#pragma once

#include <cstddef>

#include "keldraw/vector/contour_fill_p.h"

namespace kd::vec {

struct ArcConics {
  static constexpr size_t kMaxPieces = 4;
  PointD controls[kMaxPieces];
  PointD ends[kMaxPieces];  // the last is the arc's end point exactly
  double weights[kMaxPieces];
  // 0: a straight line to the end point (a zero radius, radii beside which the chord
  // vanishes, or a centre form that overflows); also 0 for equal endpoints, which draw
  // nothing.
  size_t count = 0;
};

// The arc from `from` to `to` with radii rx, ry (signs ignored; radii too small to reach are
// grown as SVG says), its x axis turned by rotationDegrees. False when a piece is not finite
// (coordinates or radii near the largest doubles).
bool ArcToConics(PointD from, double rx, double ry, double rotationDegrees, bool largeArc,
                 bool sweep, PointD to, ArcConics* out);

}  // namespace kd::vec
