// Pen lines as spans. A line stamps every twentieth of the pen size, so stamped one after the
// other each pixel is mixed about twenty times. When the stamp's shape is two-valued and the
// colour the same for every stamp, the repeats change nothing. The shield's protection, the
// texture and a mask that is not the context itself are images that do not change as the line
// paints, and each maps no paint (255) to no paint, so a stamp paints pixel x with the same
// filtered coverage F(x) wherever its shape covers x, and leaves x alone elsewhere. Where F is
// 0 or 255 on a row the pixels end as the union of the stamps' rows filtered once and mixed
// once gives them: the colour where a stamp covers x and F(x) is 0, the old value elsewhere.
// A row whose filtered union is not two-valued is stamped row by row in the line's order
// instead; rows are independent of each other, so every pixel is that of stamping.
//
// The union itself is built from fewer stamps: a stamp whose full paint lies, row by row,
// within that of the kept stamp before it and the stamp after it adds nothing to the union and
// is left out of it. Whether it does depends only on the three stamps' offsets, which repeat
// along a line, so the answers are kept in a small table.
//
// A soft shape (values between 0 and 255 at its edge), with nothing that filters, takes the
// same way for its full paint: a pixel that any stamp paints fully ends as the colour, since
// mixing the colour into a pixel that holds it gives the colour at any coverage, and the
// partial mixes before that are overwritten. Only the edge pixels that no stamp paints fully
// are mixed stamp by stamp, in the line's order, with each stamp's own coverage.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "keldraw/context/kel_draw.h"
#include "keldraw/context/line_stamps_p.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/objects/line_steps_p.h"
#include "keldraw/objects/pen.h"
#include "keldraw/platform/global_memory_p.h"
#include "keldraw/raster/pen_line_shape_p.h"
#include "keldraw/raster/pen_stamp_row_p.h"
#include "keldraw/raster/row_pipeline_p.h"
#include "keldraw/raster/row_plan_p.h"
#include "keldraw/support/mem.h"

namespace kd {

namespace {

// The first column and row of a stamp that reaches the image, in image coordinates.
struct Stamp {
  int64_t x0, y0;
  int64_t repeats;  // how many stamps of the line in a row fall on this place
};

// Columns [start, end) of one image row.
struct Span {
  int64_t start, end;
};

// The parts of a shape row's extent beside its full paint, left and right, in stamp columns.
struct EdgeParts {
  int32_t start[2], end[2];
};

bool TwoValued(const BYTE* coverage, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (coverage[i] != 0 && coverage[i] != 255) return false;
  return true;
}

// Whether stamps q, j and p in a row cover, row by row, the full paint of j; the answers for
// the offsets of p and q from j, cached.
class Domination {
 public:
  Domination(const Run* runs, int64_t s) : m_runs(runs), m_s(s) {}
  bool Covered(const Stamp& p, const Stamp& j, const Stamp& q);

 private:
  struct Entry {
    int64_t key[4];
    bool valid, covered;
  };
  bool Compute(const int64_t key[4]) const;
  bool Within(int64_t dx, int64_t r, int64_t* lo, int64_t* hi) const;

  const Run* m_runs;
  int64_t m_s;
  Entry m_cache[64] = {};
};

bool Domination::Covered(const Stamp& p, const Stamp& j, const Stamp& q) {
  const int64_t key[4] = {p.x0 - j.x0, p.y0 - j.y0, q.x0 - j.x0, q.y0 - j.y0};
  const uint64_t hash = static_cast<uint64_t>(key[0] * 31 + key[1] * 17 + key[2] * 7 + key[3]);
  Entry& e = m_cache[(hash ^ (hash >> 6)) & 63];
  if (!e.valid || std::memcmp(e.key, key, sizeof(key)) != 0) {
    std::memcpy(e.key, key, sizeof(key));
    e.valid = true;
    e.covered = Compute(key);
  }
  return e.covered;
}

// The full paint of shape row r of a stamp dx columns from j, as [*lo, *hi) in j's columns;
// false when the stamp has none on that row.
bool Domination::Within(int64_t dx, int64_t r, int64_t* lo, int64_t* hi) const {
  if (r < 0 || r >= m_s) return false;
  const Run& run = m_runs[r];
  if (run.zeroEnd <= run.zeroStart) return false;
  *lo = dx + run.zeroStart;
  *hi = dx + run.zeroEnd;
  return true;
}

bool Domination::Compute(const int64_t key[4]) const {
  for (int64_t r = 0; r < m_s; ++r) {
    const Run& run = m_runs[r];
    if (run.zeroEnd <= run.zeroStart) continue;
    const int64_t a = run.zeroStart, b = run.zeroEnd;
    int64_t pa = 0, pb = 0, qa = 0, qb = 0;
    const bool hasP = Within(key[0], r - key[1], &pa, &pb);
    const bool hasQ = Within(key[2], r - key[3], &qa, &qb);
    if (hasP && pa <= a && b <= pb) continue;
    if (hasQ && qa <= a && b <= qb) continue;
    // Both together, when they meet: j's run within their joined extent.
    if (hasP && hasQ && pa <= qb && qa <= pb && std::min(pa, qa) <= a &&
        b <= std::max(pb, qb))
      continue;
    return false;
  }
  return true;
}

// The stamps of a list that cover row y: a window [lo, hi) of it, as the stamps' rows are
// monotone; rows are visited in the line's direction.
struct Window {
  size_t lo = 0, hi = 0;
  void Advance(const Stamp* stamps, size_t n, int64_t y, int64_t s, bool down) {
    if (down) {
      while (hi < n && stamps[hi].y0 <= y) ++hi;
      while (lo < hi && stamps[lo].y0 + s <= y) ++lo;
    } else {
      while (hi < n && stamps[hi].y0 + s > y) ++hi;
      while (lo < hi && stamps[lo].y0 > y) ++lo;
    }
  }
};

// Stamps a line may replay beside the runs at each of its ends, at most.
constexpr size_t kEdgeStamps = 512;

class LinePainter {
 public:
  LinePainter(PKelDraw& dc, PPen& pen)
      : m_dc(dc),
        m_pen(pen),
        m_store(dc, RowPlan(dc).AlphaOf(PaintAlpha::kPen)),
        m_steps(m_store.Plan().Steps()) {}

  // False, with nothing painted, when the union cannot stand for the stamps.
  bool Paint(const POINT* points, size_t count);
  // A solid line along a row or a column, from its first stamp to its last, each stamp at
  // most `gap` pixels past the one before; false, with nothing painted, where its rows are
  // not the shape's runs stretched from the first stamp to the last (below).
  bool PaintAxis(const LineStampPoints& points);

 private:
  bool Prepare(size_t count);
  size_t CollectStamps(const POINT* points, size_t count);
  size_t CollectUnion(size_t n);
  void PaintRow(int64_t y, const Window& all, const Window& joined);
  void FinishRow(int64_t y, size_t lo, size_t hi, int64_t xa, int64_t xb, size_t runs);
  Stamp StampAt(POINT p) const;
  bool PaintColumn(int64_t x0, int64_t a, int64_t b);
  size_t StampsNear(const LineStampPoints& points, int64_t x0, int64_t near, POINT* out);
  void MixBeside(int64_t y, int64_t r, Span beside, const POINT* points, size_t n);
  bool CountPlaces(const LineStampPoints& points, bool rising, int64_t lo, int64_t hi, PMem* mem,
                   uint16_t** counts);
  void MixAlong(int64_t y, int64_t r, bool rising, int64_t lo, int64_t hi,
                const uint16_t* counts, uint16_t most);
  void MixEdges(int64_t y, size_t lo, size_t hi, int64_t xa, int64_t xb);
  void StampRowOf(int64_t y, const Stamp& k);

  PKelDraw& m_dc;
  PPen& m_pen;
  RowStore m_store;
  const CoverageSteps& m_steps;
  PMem m_mem;
  int64_t m_s = 0, m_w = 0, m_h = 0;
  int32_t m_bits = 0;
  const PKel* m_shape = nullptr;
  bool m_twoValued = true;
  Run* m_runs = nullptr;
  Stamp* m_stamps = nullptr;
  Stamp* m_union = nullptr;  // the stamps the union of full paint is built from
  Span* m_full = nullptr;    // one row's runs of full paint, one at most per stamp
  bool m_xMonotone = false;  // the stamps' columns only grow or only shrink along the line
  EdgeParts* m_parts = nullptr;         // per shape row
  const BYTE** m_shapeRows = nullptr;   // per shape row
  int32_t* m_nextOpen = nullptr;  // one image row of columns, see MixEdges
  int32_t* m_lastOpen = nullptr;
  BYTE* m_edge = nullptr;           // one stamp row's edge coverage
  BYTE* m_coverage = nullptr;  // one image row, indexed by column; 255 between rows
  BYTE* m_colour = nullptr;    // one image row of the pen's colour
  BYTE* m_target = nullptr;    // the pen's target line: one image row
};

bool LinePainter::Prepare(size_t count) {
  const PKel* shape = LineShape(m_dc, m_pen);
  m_s = m_pen.GetPenSize();
  m_w = m_dc.GetImageWidth();
  m_h = m_dc.GetImageHeight();
  m_bits = m_dc.GetBitCount();
  m_target = m_pen.GetPenBuffer1();
  // Buffers bound at this depth, and a mask that is not the image.
  if (shape == nullptr || m_w <= 0 || m_target == nullptr || m_pen.GetPenBuffer2() == nullptr ||
      static_cast<int64_t>(m_pen.GetPenBuffer2Bytes()) < m_s ||
      static_cast<int64_t>(m_pen.GetPenBuffer1Bytes()) < PixelBytes(m_w, m_bits) + 1 ||
      m_dc.GetMask() == static_cast<PKel*>(&m_dc))
    return false;
  const int64_t colourBytes = PixelBytes(m_w, m_bits) + 8;
  const int64_t runBytes = static_cast<int64_t>(sizeof(Run)) * m_s;
  const int64_t stampBytes = static_cast<int64_t>(sizeof(Stamp)) * static_cast<int64_t>(count);
  const int64_t countBytes = static_cast<int64_t>(sizeof(int32_t)) * (m_w + 1);
  const int64_t spanBytes = static_cast<int64_t>(sizeof(Span)) * static_cast<int64_t>(count);
  const int64_t partBytes =
      static_cast<int64_t>(sizeof(EdgeParts) + sizeof(const BYTE*)) * m_s;
  const int64_t bytes = runBytes + partBytes + 2 * stampBytes + spanBytes + 2 * countBytes +
                        m_w + colourBytes + m_s + 16;
  BYTE* block = m_mem.Alloc(GMEM_MOVEABLE, static_cast<size_t>(bytes));
  if (block == nullptr) return false;
  // Pointers and 8-byte fields first, then the 4-byte ones, then bytes.
  BYTE* at = block;
  const auto take = [&at](int64_t size) {
    BYTE* part = at;
    at += size;
    return part;
  };
  m_stamps = reinterpret_cast<Stamp*>(take(stampBytes));
  m_union = reinterpret_cast<Stamp*>(take(stampBytes));
  m_full = reinterpret_cast<Span*>(take(spanBytes));
  m_shapeRows = reinterpret_cast<const BYTE**>(take(static_cast<int64_t>(sizeof(BYTE*)) * m_s));
  m_parts = reinterpret_cast<EdgeParts*>(take(static_cast<int64_t>(sizeof(EdgeParts)) * m_s));
  m_runs = reinterpret_cast<Run*>(take(runBytes));
  m_nextOpen = reinterpret_cast<int32_t*>(take(countBytes));
  m_lastOpen = reinterpret_cast<int32_t*>(take(countBytes));
  m_coverage = take(m_w);
  m_colour = m_coverage + m_w;
  m_edge = m_colour + colourBytes;
  m_shape = shape;
  if (!ShapeRuns(*shape, m_s, m_runs, &m_twoValued)) return false;
  for (int64_t r = 0; r < m_s; ++r) {
    const Run& run = m_runs[r];
    const bool full = run.zeroEnd > run.zeroStart;
    m_parts[r] = EdgeParts{{run.paintStart, full ? run.zeroEnd : run.paintEnd},
                           {full ? run.zeroStart : run.paintEnd, run.paintEnd}};
    m_shapeRows[r] = shape->GetRowBits(static_cast<LONG>(r));
  }
  if (!m_twoValued && m_steps.Any()) return false;  // filtered soft edges: stamped
  // The colour the stamps mix is the pen's colour line as its selection filled it.
  if (!FillPenColour(m_pen, m_bits, m_colour, colourBytes)) return false;
  std::memset(m_coverage, 255, static_cast<size_t>(m_w));
  return true;
}

// The stamp at a point, as the stamp places it.
Stamp LinePainter::StampAt(POINT p) const {
  const bool eighths = m_dc.IsEnableAntiAlias() != 0;
  const int64_t x = eighths ? int64_t{p.x} / 8 : p.x, y = eighths ? int64_t{p.y} / 8 : p.y;
  return Stamp{x - m_s / 2, y - m_s / 2, 1};
}

// The stamps that reach the image, as the stamp places them; stamps in a row on one place
// are kept once with their count.
size_t LinePainter::CollectStamps(const POINT* points, size_t count) {
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) {
    const Stamp k = StampAt(points[i]);
    if (k.x0 + m_s <= 0 || k.x0 >= m_w || k.y0 + m_s <= 0 || k.y0 >= m_h) continue;
    if (n > 0 && m_stamps[n - 1].x0 == k.x0 && m_stamps[n - 1].y0 == k.y0)
      ++m_stamps[n - 1].repeats;
    else
      m_stamps[n++] = k;
  }
  return n;
}

// The stamps that add to the union of full paint: the first and the last, and each one whose
// full paint the last kept stamp and the next stamp do not cover between them. A stamp left
// out lies within kept stamps, by induction along the line.
size_t LinePainter::CollectUnion(size_t n) {
  bool grows = true, shrinks = true;
  for (size_t i = 1; i < n; ++i) {
    grows = grows && m_stamps[i].x0 >= m_stamps[i - 1].x0;
    shrinks = shrinks && m_stamps[i].x0 <= m_stamps[i - 1].x0;
  }
  m_xMonotone = grows || shrinks;
  Domination domination(m_runs, m_s);
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    if (kept > 0 && i + 1 < n &&
        domination.Covered(m_union[kept - 1], m_stamps[i], m_stamps[i + 1]))
      continue;
    m_union[kept++] = m_stamps[i];
  }
  return kept;
}

bool LinePainter::Paint(const POINT* points, size_t count) {
  if (!Prepare(count)) return false;
  const size_t n = CollectStamps(points, count);
  if (n == 0) return true;
  const bool down = m_stamps[n - 1].y0 >= m_stamps[0].y0;
  for (size_t i = 1; i < n; ++i)
    if (down ? m_stamps[i].y0 < m_stamps[i - 1].y0 : m_stamps[i].y0 > m_stamps[i - 1].y0)
      return false;
  // Rows in the line's direction; the stamps that cover row y are a window [lo, hi) of the
  // line, as the stamps' rows are monotone.
  const int64_t first = down ? std::max<int64_t>(0, m_stamps[0].y0)
                             : std::min<int64_t>(m_h - 1, m_stamps[0].y0 + m_s - 1);
  const int64_t last = down ? std::min<int64_t>(m_h - 1, m_stamps[n - 1].y0 + m_s - 1)
                            : std::max<int64_t>(0, m_stamps[n - 1].y0);
  const int64_t step = down ? 1 : -1;
  const size_t joinedCount = CollectUnion(n);
  Window all, joined;
  for (int64_t y = first; down ? y <= last : y >= last; y += step) {
    all.Advance(m_stamps, n, y, m_s, down);
    joined.Advance(m_union, joinedCount, y, m_s, down);
    if (all.lo < all.hi) PaintRow(y, all, joined);
  }
  return true;
}

void LinePainter::PaintRow(int64_t y, const Window& all, const Window& joined) {
  const size_t lo = all.lo, hi = all.hi;
  // The row's extent over the stamps that cover it: between the window's ends when the
  // columns are monotone.
  int64_t xa = m_w, xb = -1;
  if (m_xMonotone) {
    const int64_t left = std::min(m_stamps[lo].x0, m_stamps[hi - 1].x0);
    const int64_t right = std::max(m_stamps[lo].x0, m_stamps[hi - 1].x0);
    xa = std::max<int64_t>(left, 0);
    xb = std::min(right + m_s - 1, m_w - 1);
  } else {
    for (size_t i = lo; i < hi; ++i) {
      xa = std::min(xa, std::max<int64_t>(m_stamps[i].x0, 0));
      xb = std::max(xb, std::min(m_stamps[i].x0 + m_s - 1, m_w - 1));
    }
  }
  // Their full paint, as runs. Runs of consecutive stamps mostly overlap: they are joined
  // before they are kept.
  size_t runs = 0;
  for (size_t i = joined.lo; i < joined.hi; ++i) {
    const Stamp& k = m_union[i];
    const Run& run = m_runs[y - k.y0];
    const int64_t a = std::max<int64_t>(k.x0 + run.zeroStart, 0);
    const int64_t b = std::min(k.x0 + run.zeroEnd, m_w);
    if (a >= b) continue;
    Span& last = m_full[runs - (runs > 0)];
    if (runs > 0 && a >= last.start && a <= last.end)
      last.end = std::max(last.end, b);
    else
      m_full[runs++] = Span{a, b};
  }
  FinishRow(y, lo, hi, xa, xb, runs);
}

// Row y over the extent xa..xb of the stamps lo..hi that cover it, its full paint the first
// `runs` spans of m_full: stored, mixed, edges mixed stamp by stamp, or stamped row by row
// where the filtered coverage is not two-valued.
void LinePainter::FinishRow(int64_t y, size_t lo, size_t hi, int64_t xa, int64_t xb,
                            size_t runs) {
  const LONG lx0 = static_cast<LONG>(xa), lx1 = static_cast<LONG>(xb), ly = static_cast<LONG>(y);
  // On the direct route, with no edge left to mix stamp by stamp here (a two-valued shape,
  // or none of the stamps handed over), the mix stores the colour on the full paint and
  // keeps the rest: that is written straight into the stored row.
  const bool fullOnly = m_twoValued || lo == hi;
  BYTE* const stored = fullOnly && m_store.Plan().Route() == StoreRoute::kStoreDirect
                           ? m_store.Stored(lx0, lx1, ly)
                           : nullptr;
  if (stored != nullptr) {
    const int64_t unit = m_bits / 8;
    for (size_t i = 0; i < runs; ++i)
      CopyRow(stored + (m_full[i].start - xa) * unit, m_colour,
              static_cast<size_t>((m_full[i].end - m_full[i].start) * unit));
    m_store.Changed(lx0, lx1, ly);
    return;
  }
  for (size_t i = 0; i < runs; ++i)
    std::memset(m_coverage + m_full[i].start, 0,
                static_cast<size_t>(m_full[i].end - m_full[i].start));
  const int64_t n = xb - xa + 1;
  BYTE* cov = m_coverage + xa;

  if (!fullOnly) MixEdges(y, lo, hi, xa, xb);
  bool stamped = false;
  if (m_steps.Any()) {
    FilterCoverage(m_steps, lx0, lx1, ly, cov, static_cast<size_t>(n));
    if (!TwoValued(cov, n)) {
      for (size_t i = lo; i < hi; ++i)
        for (int64_t c = 0; c < m_stamps[i].repeats; ++c) StampRowOf(y, m_stamps[i]);
      stamped = true;
    }
  }
  if (!stamped && m_store.Plan().StoresUnmixed() && AllZero(cov, n)) {
    m_store.Store(lx0, lx1, ly, m_colour);
  } else if (!stamped) {
    BYTE* target = m_store.Target(lx0, lx1, ly, m_target);
    m_store.Mix(lx0, lx1, ly, m_colour, target, cov);
  }
  std::memset(cov, 255, static_cast<size_t>(n));
}

// The edge pixels of row y (extent xa..xb, its full paint in the coverage line) that no stamp
// paints fully, mixed stamp by stamp with each stamp's own coverage. The row's changed area
// is recorded when its full paint is mixed, over the whole extent.
void LinePainter::MixEdges(int64_t y, size_t lo, size_t hi, int64_t xa, int64_t xb) {
  const int64_t n = xb - xa + 1;
  const BYTE* cov = m_coverage + xa;
  // Per column of the extent: the first column from it on, and the last up to it, that no
  // stamp paints fully (n, and -1, when there is none).
  int32_t* const nextOpen = m_nextOpen;
  int32_t* const lastOpen = m_lastOpen;
  int32_t open = static_cast<int32_t>(n);
  for (int64_t i = n - 1; i >= 0; --i)
    nextOpen[i] = open = cov[i] != 0 ? static_cast<int32_t>(i) : open;
  open = -1;
  for (int64_t i = 0; i < n; ++i)
    lastOpen[i] = open = cov[i] != 0 ? static_cast<int32_t>(i) : open;
  const LONG ly = static_cast<LONG>(y);
  // Mixed in the stored row itself where the row store would, else span by span through it.
  BYTE* const stored = m_store.Stored(static_cast<LONG>(xa), static_cast<LONG>(xb), ly);
  const bool inPlace = stored != nullptr;
  for (size_t i = lo; i < hi; ++i) {
    const Stamp& k = m_stamps[i];
    const int64_t r = y - k.y0;
    const EdgeParts& parts = m_parts[r];
    for (int side = 0; side < 2; ++side) {
      // Pixels painted fully at either end are left out: their mix is overwritten.
      const int64_t from = std::max(k.x0 + parts.start[side], xa) - xa;
      const int64_t to = std::min(k.x0 + parts.end[side], xb + 1) - xa;
      if (from >= to || nextOpen[from] >= to) continue;
      const int64_t a = xa + nextOpen[from], b = xa + lastOpen[to - 1] + 1;
      const BYTE* shapeRow = m_shapeRows[r];
      for (int64_t x = a; x < b; ++x)
        m_edge[x - a] = m_coverage[x] == 0 ? 255 : shapeRow[x - k.x0];
      const LONG la = static_cast<LONG>(a), lb = static_cast<LONG>(b - 1);
      for (int64_t c = 0; c < k.repeats; ++c) {
        if (inPlace) {
          m_store.MixStored(stored + (a - xa) * (m_bits / 8), m_colour, m_edge,
                            static_cast<size_t>(b - a));
        } else {
          BYTE* target = m_store.Target(la, lb, ly, m_target);
          m_store.Mix(la, lb, ly, m_colour, target, m_edge);
        }
      }
    }
  }
}

// A line along a row: every stamp has the same rows, and shape row r of the stamps from a
// to b, none more than a gap past the one before, paints fully the run of that row
// stretched from a to b, as long as the run is at least the gap wide. The pixels a soft
// shape paints only in part lie beside it, left of a + start and right of b + end of the
// run; only the first and the last stamps reach them, and they are mixed by those stamps in
// the line's order. Along a column with stamps on every row from a to b (a gap of 1), image
// row y is painted by shape rows y - b .. y - a of the one column: the joined runs of a
// first or last part of the shape's rows, when the line is at least as long as the pen (then
// no other part occurs) and each run of such a part meets the runs before it.
bool LinePainter::PaintAxis(const LineStampPoints& points) {
  const uint64_t count = points.Count();
  POINT ends[2];
  points.Get(0, 1, &ends[0]);
  points.Get(count - 1, 1, &ends[1]);
  if (!Prepare(2) || m_steps.Any()) return false;
  const Stamp p = StampAt(ends[0]), q = StampAt(ends[1]);
  const int64_t gap = points.Gap();
  if (p.x0 == q.x0) {
    if (!m_twoValued || gap != 1) return false;
    return PaintColumn(p.x0, std::min(p.y0, q.y0), std::max(p.y0, q.y0));
  }
  if (p.y0 != q.y0) return false;
  // How far the partly painted pixels reach beyond the ends of the runs; rows whose run is
  // narrower than a step (or missing) are mixed by every stamp (MixAlong).
  int64_t before = 0, after = 0;
  bool along = false;
  for (int64_t r = 0; r < m_s; ++r) {
    const Run& run = m_runs[r];
    if (run.paintEnd <= run.paintStart) continue;
    if (run.zeroEnd - run.zeroStart < gap) {
      along = true;
      continue;
    }
    before = std::max<int64_t>(before, run.zeroStart - run.paintStart);
    after = std::max<int64_t>(after, run.paintEnd - run.zeroEnd);
  }
  const bool rising = q.x0 > p.x0;
  const int64_t a = rising ? p.x0 : q.x0, b = rising ? q.x0 : p.x0;
  // Per stamp column that can reach the image, how many stamps stand there.
  PMem countMem;
  uint16_t* counts = nullptr;
  const int64_t lo = std::max(a, -m_s), hi = std::min(b, m_w);
  if (along && (lo > hi || !CountPlaces(points, rising, lo, hi, &countMem, &counts)))
    return false;
  uint16_t most = 0;  // stamps standing at one column, at most
  for (int64_t i = 0; along && i <= hi - lo; ++i) most = std::max(most, counts[i]);
  // The stamps that reach the parts beside the runs: those at the line's start and at its
  // end, within `before` of a or `after` of b.
  size_t firstCount = 0, lastCount = 0;
  PMem edgeMem;
  POINT* firstPoints = nullptr;
  POINT* lastPoints = nullptr;
  if (!m_twoValued) {
    firstPoints = reinterpret_cast<POINT*>(
        edgeMem.Alloc(GMEM_MOVEABLE, 2 * kEdgeStamps * sizeof(POINT)));
    if (firstPoints == nullptr) return false;
    lastPoints = firstPoints + kEdgeStamps;
    const int64_t nearStart = rising ? before : after, nearEnd = rising ? after : before;
    firstCount = StampsNear(points, p.x0, nearStart, firstPoints);
    const auto nearLast = [&](uint64_t k) {
      POINT point;
      points.Get(k, 1, &point);
      return std::abs(StampAt(point).x0 - q.x0) < nearEnd;
    };
    const uint64_t lastFrom = FirstStep(0, count, nearLast);
    if (firstCount == kEdgeStamps || count - lastFrom > kEdgeStamps) return false;
    lastCount = static_cast<size_t>(count - lastFrom);
    points.Get(lastFrom, lastCount, lastPoints);
  }
  const int64_t xa = std::max<int64_t>(a, 0), xb = std::min(b + m_s - 1, m_w - 1);
  if (xa > xb) return true;
  for (int64_t r = std::max<int64_t>(0, -p.y0); r < m_s && p.y0 + r < m_h; ++r) {
    const Run& run = m_runs[r];
    const bool stretched = run.zeroEnd - run.zeroStart >= gap;
    const int64_t from = std::max<int64_t>(a + run.zeroStart, 0);
    const int64_t to = std::min(b + run.zeroEnd, m_w);
    const bool painted = stretched && run.zeroEnd > run.zeroStart && from < to;
    if (painted) m_full[0] = Span{from, to};
    const int64_t y = p.y0 + r;
    FinishRow(y, 0, 0, xa, xb, painted ? 1 : 0);
    if (run.paintEnd <= run.paintStart) continue;
    if (!stretched) {
      MixAlong(y, r, rising, lo, hi, counts, most);
      continue;
    }
    if (m_twoValued) continue;
    const Span left{a + run.paintStart, a + run.zeroStart};
    const Span right{b + run.zeroEnd, b + run.paintEnd};
    MixBeside(y, r, rising ? left : right, firstPoints, firstCount);
    MixBeside(y, r, rising ? right : left, lastPoints, lastCount);
  }
  return true;
}

// How many stamps stand at each column lo..hi (all of them there, as the columns are
// monotone along the line), into a block of counts; false when memory runs out or the
// stamps there are too many to count.
bool LinePainter::CountPlaces(const LineStampPoints& points, bool rising, int64_t lo,
                              int64_t hi, PMem* mem, uint16_t** counts) {
  const uint64_t n = points.Count();
  const auto column = [&](uint64_t k) {
    POINT point;
    points.Get(k, 1, &point);
    return StampAt(point).x0;
  };
  const uint64_t first =
      FirstStep(0, n, [&](uint64_t k) { return rising ? column(k) >= lo : column(k) <= hi; });
  const uint64_t end =
      FirstStep(first, n, [&](uint64_t k) { return rising ? column(k) > hi : column(k) < lo; });
  const uint64_t columns = static_cast<uint64_t>(hi - lo + 1);
  // Stamps a column at most: the spacing is 0.05 pen sizes, in eighths at least 0.05 / 8.
  if (end - first > 200 * columns + kEdgeStamps) return false;
  const size_t bytes = static_cast<size_t>(columns) * sizeof(uint16_t);
  *counts = reinterpret_cast<uint16_t*>(mem->Alloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes));
  if (*counts == nullptr) return false;
  POINT chunk[256];
  for (uint64_t k = first; k < end;) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(256, end - k));
    points.Get(k, take, chunk);
    for (size_t i = 0; i < take; ++i) ++(*counts)[StampAt(chunk[i]).x0 - lo];
    k += take;
  }
  return true;
}

// Image row y (shape row r) where the run is too narrow to stretch: every pixel mixed by
// every stamp that reaches it, in the line's order. A pixel meets the stamps standing at
// column x - c for the shape's columns c, the nearer column first when the line rises; each
// column's value is mixed over the row once for each of the `most` stamps a column can hold,
// where that many stand (the coverage line, indexed from the first pixel mixed, is 255
// elsewhere).
void LinePainter::MixAlong(int64_t y, int64_t r, bool rising, int64_t lo, int64_t hi,
                           const uint16_t* counts, uint16_t most) {
  const Run& run = m_runs[r];
  const LONG ly = static_cast<LONG>(y);
  const BYTE* shapeRow = m_shapeRows[r];
  const KernelTable& kernels = Kernels();
  for (int64_t i = 0; i < run.paintEnd - run.paintStart; ++i) {
    const int64_t c = rising ? run.paintEnd - 1 - i : run.paintStart + i;
    const BYTE value = shapeRow[c];
    if (value == 255) continue;
    // The pixels that column c of the stamps at lo..hi reaches.
    const int64_t from = std::max<int64_t>(lo + c, 0), to = std::min<int64_t>(hi + c + 1, m_w);
    if (from >= to) continue;
    const LONG la = static_cast<LONG>(from), lb = static_cast<LONG>(to - 1);
    const uint16_t* standing = counts + (from - c - lo);
    const size_t n = static_cast<size_t>(to - from);
    for (uint16_t rep = 1; rep <= most; ++rep) {
      kernels.coverageByCount(m_coverage, standing, rep, value, n);
      if (BYTE* stored = m_store.Stored(la, lb, ly)) {
        m_store.MixStored(stored, m_colour, m_coverage, n);
      } else {
        BYTE* target = m_store.Target(la, lb, ly, m_target);
        m_store.Mix(la, lb, ly, m_colour, target, m_coverage);
      }
    }
  }
  std::memset(m_coverage, 255, static_cast<size_t>(m_w));
}

// The points of the line's first stamps whose columns lie within `near` of x0 (at most
// kEdgeStamps) into out; how many there are.
size_t LinePainter::StampsNear(const LineStampPoints& points, int64_t x0, int64_t near,
                               POINT* out) {
  constexpr size_t kChunk = 32;
  const size_t most = static_cast<size_t>(std::min<uint64_t>(kEdgeStamps, points.Count()));
  for (size_t got = 0; got < most;) {
    const size_t n = std::min(kChunk, most - got);
    points.Get(got, n, out + got);
    for (size_t i = got; i < got + n; ++i)
      if (std::abs(StampAt(out[i]).x0 - x0) >= near) return i;
    got += n;
  }
  return most;
}

// Mixes the part `beside` of image row y (shape row r) with each of the stamps at points, in
// their order, by its own coverage.
void LinePainter::MixBeside(int64_t y, int64_t r, Span beside, const POINT* points, size_t n) {
  beside.start = std::max<int64_t>(beside.start, 0);
  beside.end = std::min(beside.end, m_w);
  if (beside.start >= beside.end) return;
  const LONG ly = static_cast<LONG>(y);
  const BYTE* shapeRow = m_shapeRows[r];
  for (size_t i = 0; i < n; ++i) {
    const int64_t x0 = StampAt(points[i]).x0;
    const int64_t from = std::max(beside.start, x0 + m_runs[r].paintStart);
    const int64_t to = std::min(beside.end, x0 + m_runs[r].paintEnd);
    if (from >= to) continue;
    for (int64_t x = from; x < to; ++x) m_edge[x - from] = shapeRow[x - x0];
    const LONG la = static_cast<LONG>(from), lb = static_cast<LONG>(to - 1);
    if (BYTE* stored = m_store.Stored(la, lb, ly)) {
      m_store.MixStored(stored, m_colour, m_edge, static_cast<size_t>(to - from));
    } else {
      BYTE* target = m_store.Target(la, lb, ly, m_target);
      m_store.Mix(la, lb, ly, m_colour, target, m_edge);
    }
  }
}

bool LinePainter::PaintColumn(int64_t x0, int64_t a, int64_t b) {
  if (b - a < m_s - 1) return false;
  // The joined runs of shape rows 0..k (head) and k..s-1 (tail), in stamp columns.
  PMem mem;
  Span* parts = reinterpret_cast<Span*>(
      mem.Alloc(GMEM_MOVEABLE, static_cast<size_t>(2 * m_s) * sizeof(Span)));
  if (parts == nullptr) return false;
  Span* head = parts;
  Span* tail = parts + m_s;
  const auto join = [this](Span* joined, int64_t r, Span* before) {
    const Run& run = m_runs[r];
    if (run.zeroEnd <= run.zeroStart) {
      *joined = *before;
      return true;
    }
    if (before->start >= before->end) {
      *joined = Span{run.zeroStart, run.zeroEnd};
      return true;
    }
    if (run.zeroEnd < before->start || run.zeroStart > before->end) return false;
    *joined = Span{std::min<int64_t>(before->start, run.zeroStart),
                   std::max<int64_t>(before->end, run.zeroEnd)};
    return true;
  };
  Span none{0, 0};
  for (int64_t r = 0; r < m_s; ++r)
    if (!join(&head[r], r, r > 0 ? &head[r - 1] : &none)) return false;
  for (int64_t r = m_s - 1; r >= 0; --r)
    if (!join(&tail[r], r, r + 1 < m_s ? &tail[r + 1] : &none)) return false;
  const int64_t xa = std::max<int64_t>(x0, 0), xb = std::min(x0 + m_s - 1, m_w - 1);
  if (xa > xb) return true;
  for (int64_t y = std::max<int64_t>(a, 0); y <= b + m_s - 1 && y < m_h; ++y) {
    const Span& part = y <= b ? head[std::min(y - a, m_s - 1)] : tail[y - b];
    const int64_t from = std::max<int64_t>(x0 + part.start, 0);
    const int64_t to = std::min(x0 + part.end, m_w);
    const bool painted = part.start < part.end && from < to;
    if (painted) m_full[0] = Span{from, to};
    FinishRow(y, 0, 0, xa, xb, painted ? 1 : 0);
  }
  return true;
}

// Row y of one stamp, as the stamp paints it.
void LinePainter::StampRowOf(int64_t y, const Stamp& k) {
  const int64_t c0 = std::max<int64_t>(0, -k.x0), c1 = std::min(m_s - 1, m_w - k.x0 - 1);
  StampRow(m_store, m_steps, m_pen, static_cast<LONG>(c0), static_cast<LONG>(c1),
           static_cast<LONG>(y - k.y0), static_cast<LONG>(k.x0 + c0), static_cast<LONG>(k.x0 + c1),
           static_cast<LONG>(y));
}

}  // namespace

bool TakesLineStampsInBatches(PKelDraw& dc) { return RowPlan(dc).WithPrimitives().StampsBatched(); }

bool DrawAxisLineStamps(PKelDraw& dc, const LineStampPoints& points) {
  PPen* pen = dc.GetPen();
  return pen != nullptr && points.Count() >= 2 && RowPlan(dc).WithPrimitives().AxisLinesAsRows() &&
         LinePainter(dc, *pen).PaintAxis(points);
}

void DrawLineStamps(PKelDraw& dc, const POINT* points, size_t count) {
  PPen* pen = dc.GetPen();
  if (pen != nullptr && count > 1 && LinePainter(dc, *pen).Paint(points, count)) return;
  for (size_t i = 0; i < count; ++i) dc.DrawPixel(points[i].x, points[i].y);
}

}  // namespace kd
