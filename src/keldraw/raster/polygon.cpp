// Scan-line fills of triangles and polygons. Every span goes through the virtual span
// primitive FillBrushHorLine, one call per span, and every row advances the progress.
//
// Crossings are computed from 32-bit coordinates whose differences take 33 bits, so their
// products take up to 65: they are formed in 128 bits and the quotient, which lies between
// the edge's two x values, fits 32 bits again. Rows run in 64 bits, so an extent reaching
// INT32_MAX ends.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "keldraw/context/kel_draw.h"
#include "keldraw/platform/global_memory_p.h"
#include "keldraw/raster/brush_spans_p.h"
#include "keldraw/raster/row_walker_p.h"
#include "keldraw/support/mem.h"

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

// An edge that is not horizontal, upper end first: it crosses rows top .. bottom - 1.
struct Edge {
  LONG top, bottom;
  LONG x0, x1;  // the upper and the lower end's columns
};

// An edge crossing the current row. Its crossing at t rows below the upper end is
// x0 + sign * floor((|dx| t + dy / 2) / dy), which is EdgeCrossing's rounding for an edge
// taken downwards; the quotient and remainder of that division advance by those of |dx| / dy
// a row, so no row divides. |dx| and dy are below 2^32, so the remainders fit 32 bits. The
// steps are kept modulo 2^32: every crossing lies between the edge's two columns, so the sum
// of a crossing and a step, wrapped to 32 bits, is the next crossing exactly. Aligned to 16
// bytes, an edge moves as two blocks.
struct alignas(16) ActiveEdge {
  LONG x;              // the crossing of the current row
  uint32_t rest;       // the remainder of the current row, below dy
  uint32_t restStep;   // |dx| mod dy
  uint32_t restBack;   // dy - restStep: a remainder at least this carries
  uint32_t dy;
  uint32_t xStep;      // sign * floor(|dx| / dy)
  uint32_t sign;       // +1 or -1 modulo 2^32: what a carry adds
  LONG bottom;
};

ActiveEdge Activate(const Edge& e, int64_t y) {
  const int64_t dx = int64_t{e.x1} - e.x0;
  const uint64_t a = static_cast<uint64_t>(dx < 0 ? -dx : dx);
  const uint64_t dy = static_cast<uint64_t>(int64_t{e.bottom} - e.top);
  const unsigned __int128 v =
      static_cast<unsigned __int128>(a) * static_cast<uint64_t>(y - e.top) + dy / 2;
  const int64_t sign = dx < 0 ? -1 : 1;
  ActiveEdge act{};
  act.x = static_cast<LONG>(e.x0 + sign * static_cast<int64_t>(v / dy));
  act.rest = static_cast<uint32_t>(v % dy);
  act.restStep = static_cast<uint32_t>(a % dy);
  act.restBack = static_cast<uint32_t>(dy - act.restStep);
  act.dy = static_cast<uint32_t>(dy);
  act.xStep = static_cast<uint32_t>(sign * static_cast<int64_t>(a / dy));
  act.sign = static_cast<uint32_t>(sign);
  act.bottom = e.bottom;
  return act;
}

// The crossings of a polygon row by row, from an edge table sorted once by upper row: the
// active edges of a row are kept sorted by crossing. Moving on to the next row advances them
// in one pass that drops the edges that end, sorts the moves by insertion (small where the
// outline is smooth) and merges in the edges that begin there (they begin sorted, at their
// upper column). Only the crossings' columns are read, so the order among equal crossings is
// of no account. Rows must be asked for in order and consecutively; the first may be any.
// The cost is O(E log E + rows + crossings + the swaps of crossing orders).
class EdgeWalker {
 public:
  // Takes the edges of `points`; false when their tables cannot be had, and then no row
  // has crossings.
  bool Build(const POINT* points, int32_t count) {
    const size_t n = static_cast<size_t>(count);
    BYTE* const block = m_block.Alloc(GMEM_MOVEABLE, n * (2 * sizeof(ActiveEdge) + sizeof(Edge)));
    if (block == nullptr) return false;
    m_edges = reinterpret_cast<Edge*>(block);
    m_active = reinterpret_cast<ActiveEdge*>(m_edges + n);
    m_spare = m_active + n;
    for (int32_t i = 0; i < count; ++i) {
      const POINT& cur = points[i];
      const POINT& next = points[i + 1 < count ? i + 1 : 0];
      if (cur.y < next.y) m_edges[m_edgeCount++] = Edge{cur.y, next.y, cur.x, next.x};
      if (cur.y > next.y) m_edges[m_edgeCount++] = Edge{next.y, cur.y, next.x, cur.x};
    }
    std::sort(m_edges, m_edges + m_edgeCount, [](const Edge& a, const Edge& b) {
      return a.top != b.top ? a.top < b.top : a.x0 < b.x0;
    });
    return true;
  }

  // The sorted crossings of row y: Crossings()[0 .. CrossingCount() - 1].
  void Row(int64_t y) {
    if (m_row != y) Start(y);
  }
  const ActiveEdge* Crossings() const { return m_active; }
  size_t CrossingCount() const { return m_activeCount; }

  // Moves the crossings on to the next row.
  void Step() {
    const int64_t row = ++m_row;
    const ActiveEdge* in = m_active;
    const ActiveEdge* const end = in + m_activeCount;
    ActiveEdge* const out = m_spare;
    ActiveEdge* last = out;     // past what is kept
    LONG lastX = INT32_MIN;  // the largest crossing kept
    // The column of the next edge that begins on the row, or past every column; one at the
    // last column only costs a look at the table.
    LONG newColumn = NewColumn(row);
    for (; in != end; ++in) {
      if (in->bottom <= row) continue;
      // All ones where the remainder carries; by arithmetic, as a branch on it would
      // mispredict on most slopes.
      const uint32_t carried = 0u - static_cast<uint32_t>(in->rest >= in->restBack);
      const uint32_t rest = in->rest + in->restStep - (carried & in->dy);
      const LONG x = static_cast<LONG>(static_cast<uint32_t>(in->x) + in->xStep +
                                       (carried & in->sign));
      if (__builtin_expect(newColumn <= x, 0)) {
        // What is kept is sorted and the new edges ascend, so the new edges up to this
        // crossing go after all that is kept, and the crossing after them.
        newColumn = MergeNewEdges(last, row, x);
        lastX = x;
      }
      ActiveEdge* place = last++;
      if (__builtin_expect(x < lastX, 0)) {
        // Insertion into the sorted part.
        for (; place > out && place[-1].x > x; --place) *place = place[-1];
      } else {
        lastX = x;
      }
      *place = *in;
      place->x = x;
      place->rest = rest;
    }
    MergeNewEdges(last, row, INT32_MAX);
    m_spare = m_active;
    m_active = out;
    m_activeCount = static_cast<size_t>(last - out);
  }

 private:
  // The upper column of the next edge of the table when it begins on `row`, else INT32_MAX.
  LONG NewColumn(int64_t row) const {
    return m_next < m_edgeCount && m_edges[m_next].top == row ? m_edges[m_next].x0 : INT32_MAX;
  }

  // Appends at `last` the edges that begin on `row` at columns up to `x`; returns NewColumn.
  LONG MergeNewEdges(ActiveEdge*& last, int64_t row, LONG x) {
    while (m_next < m_edgeCount && m_edges[m_next].top == row && m_edges[m_next].x0 <= x) {
      *last++ = Activate(m_edges[m_next++], row);
    }
    return NewColumn(row);
  }

  // Every edge that crosses row y, from scratch.
  void Start(int64_t y) {
    m_activeCount = 0;
    for (m_next = 0; m_next < m_edgeCount && m_edges[m_next].top <= y; ++m_next) {
      if (m_edges[m_next].bottom > y) m_active[m_activeCount++] = Activate(m_edges[m_next], y);
    }
    std::sort(m_active, m_active + m_activeCount,
              [](const ActiveEdge& a, const ActiveEdge& b) { return a.x < b.x; });
    m_row = y;
  }

  PMem m_block;
  Edge* m_edges = nullptr;
  ActiveEdge* m_active = nullptr;
  ActiveEdge* m_spare = nullptr;  // where the next row's crossings are made
  size_t m_edgeCount = 0;
  size_t m_next = 0;         // the first edge of the table not yet active
  size_t m_activeCount = 0;
  int64_t m_row = INT64_MIN;  // the row the active edges are ready for
};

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
  kd::BrushSpans spans(*this, progress);
  const bool walked = kd::WalkRows(*this, ymin, ymax, false, report, [&](LONG y) {
    LONG xmin = 0;
    LONG xmax = 0;
    spans.Replan();
    if (xGetIntersection(p0, p1, p2, y, xmin, xmax)) spans.Paint(xmin, xmax, y);
  });
  if (!walked) return 0;
  report.Finish();
  return 1;
}

void PKelDraw::FillPolygon(POINT* points, int32_t count, KdProgressProc progress, int32_t lo,
                           int32_t hi) {
  if (points == nullptr || count < 1) return;
  int64_t ymin = points[0].y;
  int64_t ymax = ymin;
  for (int32_t i = 1; i < count; ++i) {
    ymin = std::min<int64_t>(ymin, points[i].y);
    ymax = std::max<int64_t>(ymax, points[i].y);
  }

  // The last edge closes the outline back to the first point, so exactly `count` points are
  // read; an outline handed over already closed (count + 1 points, the last one repeating
  // the first) gives the same edges. Horizontal edges are painted here, the others walked.
  EdgeWalker walker;
  const bool haveEdges = walker.Build(points, count);
  for (int32_t i = 0; i < count; ++i) {
    const POINT& cur = points[i];
    const POINT& next = points[i + 1 < count ? i + 1 : 0];
    if (cur.y == next.y) {
      FillBrushHorLine(std::min(cur.x, next.x), std::max(cur.x, next.x), cur.y);
    }
    POINT stamp = cur;
    DrawPixel(&stamp);
  }

  kd::RowProgress report(progress, lo, hi);
  report.Start(ymax - ymin + 1);
  // Without its edge tables the fill paints no row, but its rows still count.
  kd::BrushSpans spans(*this, progress);
  const bool walked = kd::WalkRows(*this, ymin, ymax, false, report, [&](LONG y) {
    if (!haveEdges) return;
    walker.Row(y);
    const ActiveEdge* crossings = walker.Crossings();
    const size_t pairs = walker.CrossingCount() / 2;
    spans.Replan();
    if (spans.Plan().SpansJoin()) {
      // Sorted pairs: a span that starts at most one column after the last one ends joins it,
      // and ends where the joining one does, which is no further left.
      spans.BeginRow(y);
      for (size_t i = 0; i < pairs;) {
        const LONG x0 = crossings[2 * i].x;
        LONG x1 = crossings[2 * i + 1].x;
        for (++i; i < pairs && int64_t{crossings[2 * i].x} <= int64_t{x1} + 1; ++i) {
          x1 = crossings[2 * i + 1].x;
        }
        spans.PaintInRow(x0, x1);
      }
      spans.EndRow();
    } else {
      for (size_t i = 0; i < pairs; ++i) FillBrushHorLine(crossings[2 * i].x, crossings[2 * i + 1].x, y);
    }
    walker.Step();
  });
  if (walked) report.Finish();
}
