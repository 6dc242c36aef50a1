// The anti-aliased fill of closed outlines: the one entry through which paths, strokes and
// every other vector shape reach the context's row pipeline.
//
// Coordinates are in pixels, y down, pixel (x, y) being the unit square [x, x+1) x [y, y+1).
// Each pixel's coverage is the area of its square inside the outlines under the fill rule,
// scaled by opacity / 255, and enters the row pipeline as its ink step, after the shield,
// texture and mask.
#pragma once

#include <cstddef>
#include <cstdint>

class PGradient;
class PKelDraw;

namespace kd::vec {

struct PointD {
  double x, y;
};

// Outlines as one array of points: contour k is points[ends[k-1] .. ends[k]) (the first
// contour starts at 0), each closed back to its first point. Contours of fewer than two
// points add nothing.
struct Contours {
  const PointD* points = nullptr;
  const size_t* ends = nullptr;
  size_t count = 0;  // number of contours
};

// rule is KD_FILL_NONZERO or KD_FILL_EVENODD (keldraw/vector/path.h), opacity 0..255; the
// colour is the brush's (its colour's alpha scaling the ink as the opacity does) or, where
// paint is given, the gradient's (keldraw/paint/gradient.h). 1 when done (also when nothing
// is inside the image), 0 for an empty context, no brush and no paint, a gradient without
// stops, an unknown rule, a non-finite coordinate, or a failed allocation.
int32_t FillContours(PKelDraw& dc, const Contours& contours, int32_t rule, int32_t opacity,
                     const PGradient* paint);

}  // namespace kd::vec
