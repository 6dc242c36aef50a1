// Clipping a segment to the rasteriser's window, in doubles that never overflow: a segment
// may reach to the largest doubles either way.
#include "keldraw/vector/cell_edges_p.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kd::vec {
namespace {

// a + t (b - a) with 0 <= t <= 1, in a form whose terms stay in range.
double Lerp(double a, double b, double t) { return a * (1 - t) + b * t; }

// Where on a-b the coordinate reaches c, as a parameter; the halves keep the differences in
// range. Only called where a and b lie on either side of c; 0 where the halves of two
// neighbouring tiny numbers meet (not a number).
double ParameterAt(double a, double b, double c) {
  const double t = (c / 2 - a / 2) / (b / 2 - a / 2);
  return t >= 0 ? (t <= 1 ? t : 1) : 0;
}

int32_t Subpixels(double v, int32_t pixels) {
  return int32_t(std::clamp(std::nearbyint(v * kSubpixels), 0.0, double(pixels) * kSubpixels));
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
  if (a.y < 0 || b.y > height) {
    const double t0 = a.y < 0 ? ParameterAt(a.y, b.y, 0) : 0;
    const double t1 = b.y > height ? ParameterAt(a.y, b.y, height) : 1;
    const PointD from{Lerp(a.x, b.x, t0), a.y < 0 ? 0 : a.y};
    const PointD to{Lerp(a.x, b.x, t1), b.y > height ? height : b.y};
    a = from;
    b = to;
  }
  if (a.x >= width && b.x >= width) return 0;

  // The parameters where the segment crosses the window's sides split it into pieces: left
  // of the window a piece runs up the left side, right of it a piece is dropped.
  double cuts[4] = {0, 0, 0, 1};
  size_t n = 1;
  if ((a.x < 0) != (b.x < 0)) cuts[n++] = ParameterAt(a.x, b.x, 0);
  if ((a.x < width) != (b.x < width)) cuts[n++] = ParameterAt(a.x, b.x, width);
  cuts[n++] = 1;
  if (n == 4 && cuts[1] > cuts[2]) std::swap(cuts[1], cuts[2]);
  size_t added = 0;
  int32_t yFrom = Subpixels(a.y, window.height);
  for (size_t i = 0; i + 1 < n; ++i) {
    const double t0 = cuts[i], t1 = cuts[i + 1];
    const int32_t yTo = i + 2 == n ? Subpixels(b.y, window.height)
                                   : Subpixels(Lerp(a.y, b.y, t1), window.height);
    const double middle = Lerp(a.x, b.x, (t0 + t1) / 2);
    const int32_t x0 = middle < 0 ? 0 : Subpixels(i == 0 ? a.x : Lerp(a.x, b.x, t0), window.width);
    const int32_t x1 = middle < 0 ? 0 : Subpixels(i + 2 == n ? b.x : Lerp(a.x, b.x, t1), window.width);
    if (middle < width && (yTo != yFrom || x0 != x1)) edges[added++] = MakeEdge(x0, yFrom, x1, yTo, winding);
    yFrom = yTo;
  }
  return added;
}

size_t PlaceSegment(PointD a, PointD b, const PixelWindow& window, CellEdge* edges) {
  const int32_t xa = Subpixels(a.x - double(window.left), window.width);
  const int32_t ya = Subpixels(a.y - double(window.top), window.height);
  const int32_t xb = Subpixels(b.x - double(window.left), window.width);
  const int32_t yb = Subpixels(b.y - double(window.top), window.height);
  if (ya == yb && xa == xb) return 0;
  edges[0] = ya <= yb ? MakeEdge(xa, ya, xb, yb, 1) : MakeEdge(xb, yb, xa, ya, -1);
  return 1;
}

}  // namespace kd::vec
