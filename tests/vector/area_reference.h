// The slow exact reference of the anti-aliased fill: the area of each pixel square inside a
// polygon under a fill rule, in doubles. Each row is cut into strips at every vertex and
// every crossing of two edges, so that within a strip the edges keep their order from left
// to right and the winding between two neighbours is constant; the area between neighbours
// inside a column is the integral of their clamped x positions, which is piecewise linear.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "keldraw/vector/contour_fill_p.h"
#include "keldraw/vector/path.h"

namespace kdtest {

using kd::vec::PointD;

struct RefEdge {
  PointD a, b;  // a.y < b.y
  int winding;
  double XAt(double y) const { return a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y); }
};

// The integral over y in [ya, yb] of clamp(x(y), lo, hi), x linear from x0 to x1.
inline double ClampedIntegral(double x0, double x1, double ya, double yb, double lo, double hi) {
  double cuts[4] = {0, 1, 1, 1};
  int n = 1;
  for (double c : {lo, hi})
    if ((x0 - c) * (x1 - c) < 0) cuts[n++] = (c - x0) / (x1 - x0);
  if (n == 3 && cuts[1] > cuts[2]) std::swap(cuts[1], cuts[2]);
  cuts[n++] = 1;
  double sum = 0;
  for (int i = 0; i + 1 < n; ++i) {
    const double t0 = cuts[i], t1 = cuts[i + 1];
    const double u0 = std::clamp(x0 + (x1 - x0) * t0, lo, hi);
    const double u1 = std::clamp(x0 + (x1 - x0) * t1, lo, hi);
    sum += (u0 + u1) / 2 * (t1 - t0) * (yb - ya);
  }
  return sum;
}

// Coverage areas (0..1) of the pixels [x0, x0 + w) x [y0, y0 + h) of the plane, row-major.
inline std::vector<double> ReferenceAreas(const std::vector<std::vector<PointD>>& contours,
                                          int32_t rule, double x0, double y0, int w, int h) {
  std::vector<RefEdge> edges;
  for (const auto& c : contours)
    for (size_t i = 0; i < c.size() && c.size() >= 2; ++i) {
      PointD a = c[i], b = c[(i + 1) % c.size()];
      if (a.y == b.y) continue;
      int winding = 1;
      if (a.y > b.y) std::swap(a, b), winding = -1;
      edges.push_back(RefEdge{a, b, winding});
    }
  std::vector<double> area(size_t(w) * size_t(h), 0.0);
  for (int row = 0; row < h; ++row) {
    const double top = y0 + row, bottom = top + 1;
    std::vector<const RefEdge*> here;
    for (const RefEdge& e : edges)
      if (e.a.y < bottom && e.b.y > top) here.push_back(&e);
    std::vector<double> cuts{top, bottom};
    for (const RefEdge* e : here) {
      for (double y : {e->a.y, e->b.y})
        if (y > top && y < bottom) cuts.push_back(y);
    }
    for (size_t i = 0; i < here.size(); ++i)
      for (size_t j = i + 1; j < here.size(); ++j) {
        const RefEdge& p = *here[i];
        const RefEdge& q = *here[j];
        const double lo = std::max({top, p.a.y, q.a.y}), hi = std::min({bottom, p.b.y, q.b.y});
        if (!(lo < hi)) continue;
        const double d0 = p.XAt(lo) - q.XAt(lo), d1 = p.XAt(hi) - q.XAt(hi);
        if (d0 * d1 < 0) cuts.push_back(lo + (hi - lo) * d0 / (d0 - d1));
      }
    std::sort(cuts.begin(), cuts.end());
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
      const double ya = cuts[k], yb = cuts[k + 1];
      if (!(yb > ya)) continue;
      const double mid = (ya + yb) / 2;
      std::vector<const RefEdge*> strip;
      for (const RefEdge* e : here)
        if (e->a.y <= ya && e->b.y >= yb) strip.push_back(e);
      std::sort(strip.begin(), strip.end(),
                [mid](const RefEdge* p, const RefEdge* q) { return p->XAt(mid) < q->XAt(mid); });
      int winding = 0;
      for (size_t i = 0; i + 1 < strip.size(); ++i) {
        winding += strip[i]->winding;
        const bool inside = rule == KD_FILL_EVENODD ? (winding & 1) != 0 : winding != 0;
        if (!inside) continue;
        const RefEdge& l = *strip[i];
        const RefEdge& r = *strip[i + 1];
        const double la = l.XAt(ya), lb = l.XAt(yb), ra = r.XAt(ya), rb = r.XAt(yb);
        const int c0 = int(std::clamp(std::floor(std::min(la, lb) - x0), 0.0, double(w)));
        const int c1 = int(std::clamp(std::floor(std::max(ra, rb) - x0), -1.0, w - 1.0));
        for (int c = c0; c <= c1; ++c) {
          const double lo = x0 + c, hi = lo + 1;
          area[size_t(row) * size_t(w) + size_t(c)] +=
              ClampedIntegral(ra, rb, ya, yb, lo, hi) - ClampedIntegral(la, lb, ya, yb, lo, hi);
        }
      }
    }
  }
  return area;
}

}  // namespace kdtest
