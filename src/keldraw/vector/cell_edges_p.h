// The edges of the anti-aliased rasteriser: each segment of the contours clipped to the
// window in doubles, rounded to 1/1024 pixel and set up for stepping down its rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "keldraw/vector/cell_raster_p.h"

namespace kd::vec {

constexpr int32_t kSubpixelBits = 10;
constexpr int32_t kSubpixels = 1 << kSubpixelBits;  // per pixel, in x and in y

// One edge, in subpixels of the window, running down from y0 to y1; or a level edge (y0 = y1,
// x0 < x1, winding 0), which adds nothing to the cells but tells the sweep for windings
// where the winding changes along a row.
struct CellEdge {
  int32_t y0, y1;  // y0 <= y1
  int32_t x0, x1;  // at y0 and at y1
  int32_t winding;  // +1 where the contour runs down the screen, -1 where it runs up
  int64_t x;        // x at y0, in 2^-32 subpixels
  int64_t dxdy;     // dx / dy in 2^-32 subpixels
  int64_t dydx;     // |dy / dx| in 2^-32 subpixels, 0 for an upright edge
};

// Appends the clipped edges of segment a-b to edges (at most two: the part left of the
// window runs up its left side, the part right of it is dropped, as it changes no pixel of
// the window; a part that rounds to one subpixel row is a level edge). Returns how many it
// added.
size_t ClipSegment(PointD a, PointD b, const PixelWindow& window, CellEdge* edges);
// A point's coordinate v (pixels from the window's side, within 0 .. pixels) in subpixels,
// rounded as the edges' ends are.
int32_t Subpixels(double v, int32_t pixels);

// The same for a segment known to lie within the window, which needs no clipping, its ends
// already in subpixels of the window (Subpixels).
size_t PlaceSegment(int32_t xa, int32_t ya, int32_t xb, int32_t yb, CellEdge* edges);

}  // namespace kd::vec
