// Scan-line fills of triangles and polygons. Every span goes through the virtual span
// primitive FillBrushHorLine, one call per span, and every row advances the progress.
//
// Crossings are computed from 32-bit coordinates whose differences take 33 bits, so their
// products take up to 65: they are formed in 128 bits and the quotient, which lies between
// the edge's two x values, fits 32 bits again. Rows run in 64 bits, so an extent reaching
// INT32_MAX ends.
#include <algorithm>
#include <cstdint>
#include <typeinfo>

#include "keldraw/context/kel_draw.h"
#include "keldraw/support/point_array.h"
#include "keldraw/support/row_progress_p.h"

namespace {

using Wide = __int128;

constexpr LONG kNoMin = 2147483647;   // xmin before any crossing
constexpr LONG kNoMax = -2147483647;  // xmax before any crossing

// n / d truncated toward zero, where the quotient lies between two coordinates. A 64-bit
// division where n fits 64 bits, as it does for every edge of a picture; 128 bits beyond.
int64_t Divide(Wide n, int64_t d) {
  if (n >= INT64_MIN && n <= INT64_MAX) return static_cast<int64_t>(n) / d;
  return static_cast<int64_t>(n / d);
}

// The crossing of the edge p1-p2 with row y, num / dy rounded to the nearest integer with
// halves away from zero; false when the row does not cross the edge. The edge takes the
// rows from y1 towards y2 with y2's own row left out (0 <= (y - y1) / dy < 1, tested
// exactly in integers). A crossing at any column, -1 included, is a crossing.
bool EdgeCrossing(const POINT& p1, const POINT& p2, int64_t y, LONG& x) {
  const int64_t dy = int64_t{p2.y} - p1.y;
  const int64_t t = y - p1.y;
  if (dy == 0 || (dy > 0 ? (t < 0 || t >= dy) : (t > 0 || t <= dy))) return false;
  const Wide num = Wide{int64_t{p2.x} - p1.x} * t;
  const int64_t half = dy / 2;
  const bool sameSign = (num > 0 && dy > 0) || (num < 0 && dy < 0);
  x = static_cast<LONG>(p1.x + Divide(sameSign ? num + half : num - half, dy));
  return true;
}

// Walks rows ymin..ymax top first, scanning each and then advancing the progress; false when
// the callback stopped the walk. The span primitive of this very class paints nothing without
// a brush, nor, when the image does not repeat, on a row outside the image: such rows are
// stepped over unscanned, which leaves every painted pixel and every progress call as it
// would be. A class that replaces the span primitive sees every row's spans.
template <typename Scan>
bool WalkRows(PKelDraw& dc, int64_t ymin, int64_t ymax, kd::RowProgress& report, Scan scan) {
  int64_t first = ymin;
  int64_t last = ymax;
  if (typeid(dc) == typeid(PKelDraw)) {
    if (dc.GetBrush() == nullptr) {
      first = ymax + 1;
    } else if (!dc.IsEnableRepeat()) {
      first = std::max<int64_t>(first, 0);
      last = std::min<int64_t>(last, int64_t{dc.GetImageHeight()} - 1);
    }
  }
  for (int64_t y = ymin; y <= ymax;) {
    if (y < first || y > last) {
      const int64_t end = y < first ? std::min(first - 1, ymax) : ymax;
      if (report.Skip(end - y + 1)) return false;
      y = end + 1;
      continue;
    }
    scan(static_cast<LONG>(y));
    if (report.Advance()) return false;
    ++y;
  }
  return true;
}

// Chunks hold an even number of points, so the lower end of an edge always lands in the
// chunk of its upper end: an Add that fails for want of memory drops a whole edge, never
// half of one, and the list stays in pairs.
static_assert(PPointArray::kChunkPoints % 2 == 0, "edges are stored in pairs");

void AddEdge(PPointArray& edges, const POINT& upper, const POINT& lower) {
  if (edges.Add(upper.x, upper.y)) edges.Add(lower.x, lower.y);
}

}  // namespace

int32_t PKelDraw::xGetIntersection(CPoint p0, CPoint p1, CPoint p2, LONG y, LONG& xmin,
                                   LONG& xmax) {
  xmin = kNoMin;
  xmax = kNoMax;
  // The first x met sets both ends, so a crossing at either start value still counts.
  bool met = false;
  const auto widen = [&](LONG x) {
    xmin = met ? std::min(xmin, x) : x;
    xmax = met ? std::max(xmax, x) : x;
    met = true;
  };
  const CPoint v[3] = {p0, p1, p2};
  for (const CPoint& p : v) {
    if (p.y == y) widen(p.x);
  }
  for (int i = 0; i < 3; ++i) {
    const CPoint& a = v[i];
    const CPoint& b = v[(i + 1) % 3];
    if ((a.y < y && y < b.y) || (b.y < y && y < a.y)) {
      const Wide num = Wide{int64_t{b.x} - a.x} * (int64_t{y} - a.y);
      widen(static_cast<LONG>(a.x + Divide(num, int64_t{b.y} - a.y)));
    }
  }
  return met ? 1 : 0;
}

LONG PKelDraw::xGetXPos(CPoint p1, CPoint p2, LONG y) {
  LONG x = 0;
  return EdgeCrossing(p1, p2, y, x) ? x : -1;
}

int32_t PKelDraw::FillTriangle(CPoint p0, CPoint p1, CPoint p2, KdProgressProc progress,
                               int32_t lo, int32_t hi) {
  const int64_t ymin = std::min({p0.y, p1.y, p2.y});
  const int64_t ymax = std::max({p0.y, p1.y, p2.y});
  kd::RowProgress report(progress, lo, hi);
  report.Start(ymax - ymin + 1);
  const bool walked = WalkRows(*this, ymin, ymax, report, [&](LONG y) {
    LONG xmin = 0;
    LONG xmax = 0;
    if (xGetIntersection(p0, p1, p2, y, xmin, xmax)) FillBrushHorLine(xmin, xmax, y);
  });
  if (!walked) return 0;
  report.Finish();
  return 1;
}

void PKelDraw::FillPolygon(POINT* points, int32_t count, KdProgressProc progress, int32_t lo,
                           int32_t hi) {
  if (points == nullptr || count < 1) return;
  PPointArray edges;      // upper then lower end of each edge that is not horizontal
  PPointArray crossings;  // (x, row) of the current row

  int64_t ymin = points[0].y;
  int64_t ymax = ymin;
  for (int32_t i = 1; i < count; ++i) {
    ymin = std::min<int64_t>(ymin, points[i].y);
    ymax = std::max<int64_t>(ymax, points[i].y);
  }

  // The last edge closes the outline back to the first point, so exactly `count` points are
  // read; an outline handed over already closed (count + 1 points, the last one repeating
  // the first) gives the same edges.
  for (int32_t i = 0; i < count; ++i) {
    const POINT& cur = points[i];
    const POINT& next = points[i + 1 < count ? i + 1 : 0];
    if (cur.y > next.y) {
      AddEdge(edges, next, cur);
    } else if (cur.y < next.y) {
      AddEdge(edges, cur, next);
    } else {
      FillBrushHorLine(std::min(cur.x, next.x), std::max(cur.x, next.x), cur.y);
    }
    POINT stamp = cur;
    DrawPixel(&stamp);
  }

  kd::RowProgress report(progress, lo, hi);
  report.Start(ymax - ymin + 1);
  const bool walked = WalkRows(*this, ymin, ymax, report, [&](LONG y) {
    POINT a{0, 0};
    POINT b{0, 0};
    edges.SetPosition(0);
    for (DWORD i = edges.GetCount() / 2; i > 0; --i) {
      edges.GetNext(&a);
      edges.GetNext(&b);
      LONG x = 0;
      if (EdgeCrossing(a, b, y, x)) crossings.Add(x, y);
    }
    // Crossings paired out of order would paint the gaps between them: a row whose
    // crossings cannot be sorted for want of memory is left unpainted.
    if (crossings.GetCount() != 0 && crossings.Sort()) {
      crossings.SetPosition(0);
      for (DWORD i = crossings.GetCount() / 2; i > 0; --i) {
        crossings.GetNext(&a);
        crossings.GetNext(&b);
        FillBrushHorLine(a.x, b.x, y);
      }
    }
    crossings.RemoveAll();
  });
  if (walked) report.Finish();
}
