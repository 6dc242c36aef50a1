// Clipping a segment to the rasteriser's window, in doubles that never overflow: a segment
// may reach to the largest doubles either way.
#include "keldraw/vector/cell_edges_p.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kd::vec {
namespace {

// Where the segment from (ua, va) to (ub, vb) reaches u = c (between ua and ub): its v there,
// found from the nearer end, so that a far end of any size costs no precision, and kept
// within the segment's span. The halves keep every difference in range.
double Cross(double ua, double va, double ub, double vb, double c) {
  const double slope = (vb / 2 - va / 2) / (ub / 2 - ua / 2);
  const bool fromA = std::fabs(c / 2 - ua / 2) <= std::fabs(c / 2 - ub / 2);
  const double v = fromA ? va + (c - ua) * slope : vb + (c - ub) * slope;
  if (!(v == v)) return va;  // the halves of two neighbouring tiny numbers met
  return std::clamp(v, std::min(va, vb), std::max(va, vb));
}

CellEdge MakeEdge(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t winding) {
  const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
  if (dy == 0) return CellEdge{y0, y1, std::min(x0, x1), std::max(x0, x1), 0, 0, 0, 0};
  CellEdge e;
  e.y0 = y0;
  e.y1 = y1;
  e.x0 = x0;
  e.x1 = x1;
  e.winding = winding;
  e.x = (int64_t{x0} << 32) + (int64_t{1} << 31);  // the half rounds where the steps land
  // In doubles, which divide faster: 53 bits leave the steps' error far below a subpixel.
  // Truncated toward zero, so that stepping never carries x past the edge's end.
  constexpr double kScale = double(int64_t{1} << 32);
  e.dxdy = int64_t(double(dx) * kScale / double(dy));
  e.dydx = dx != 0 ? int64_t(double(dy) * kScale / double(dx < 0 ? -dx : dx)) : 0;
  return e;
}

}  // namespace

// Rounded to the nearest (halves to even) within 0 .. pixels S. Clamped first, which changes
// nothing (the bounds are whole): below 2^51 adding 1.5 2^52 leaves no bits for a fraction, so
// the sum is rounded as nearbyint rounds, inline (nearbyint is a call on the x86-64 baseline).
int32_t Subpixels(double v, int32_t pixels) {
  constexpr double kWhole = 0x1.8p52;
  const double clamped = std::clamp(v * kSubpixels, 0.0, double(pixels) * kSubpixels);
  return int32_t((clamped + kWhole) - kWhole);
}

size_t ClipSegment(PointD a, PointD b, const PixelWindow& window, CellEdge* edges) {
  const double width = window.width, height = window.height;
  a = PointD{a.x - double(window.left), a.y - double(window.top)};
  b = PointD{b.x - double(window.left), b.y - double(window.top)};
  if (a.y == b.y) {
    if (!(a.y >= 0 && a.y <= height) || std::min(a.x, b.x) >= width || std::max(a.x, b.x) <= 0)
      return 0;
    const int32_t y = Subpixels(a.y, window.height);
    edges[0] = MakeEdge(Subpixels(a.x, window.width), y, Subpixels(b.x, window.width), y, 0);
    return edges[0].x0 < edges[0].x1 ? 1 : 0;
  }
  int32_t winding = 1;
  if (a.y > b.y) {
    std::swap(a, b);
    winding = -1;
  }
  if (b.y <= 0 || a.y >= height) return 0;
  const PointD from = a.y < 0 ? PointD{Cross(a.y, a.x, b.y, b.x, 0), 0} : a;
  const PointD to = b.y > height ? PointD{Cross(a.y, a.x, b.y, b.x, height), height} : b;
  if (from.x >= width && to.x >= width) return 0;

  // The points where the segment crosses the window's sides split it into pieces, in order
  // along it: left of the window a piece runs up the left side, right of it a piece is
  // dropped.
  PointD points[4] = {from};
  size_t n = 1;
  for (double side : {0.0, width})
    if ((from.x < side) != (to.x < side)) points[n++] = PointD{side, Cross(from.x, from.y, to.x, to.y, side)};
  if (n == 3 && (points[1].y > points[2].y ||
                 (points[1].y == points[2].y && (points[1].x < points[2].x) != (from.x < to.x))))
    std::swap(points[1], points[2]);
  points[n++] = to;
  size_t added = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    const PointD p = points[i], q = points[i + 1];
    const double middle = p.x / 2 + q.x / 2;
    if (middle >= width) continue;
    const int32_t y0 = Subpixels(p.y, window.height), y1 = Subpixels(q.y, window.height);
    const int32_t x0 = middle < 0 ? 0 : Subpixels(p.x, window.width);
    const int32_t x1 = middle < 0 ? 0 : Subpixels(q.x, window.width);
    if (y0 != y1 || x0 != x1) edges[added++] = MakeEdge(x0, y0, x1, y1, winding);
  }
  return added;
}

size_t PlaceSegment(int32_t xa, int32_t ya, int32_t xb, int32_t yb, CellEdge* edges) {
  if (ya == yb && xa == xb) return 0;
  edges[0] = ya <= yb ? MakeEdge(xa, ya, xb, yb, 1) : MakeEdge(xb, yb, xa, ya, -1);
  return 1;
}

}  // namespace kd::vec
