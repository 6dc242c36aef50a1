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
#include <optional>

#include "keldraw/context/kel_draw.h"
#include "keldraw/context/line_stamps_p.h"
#include "keldraw/image/image_bands_p.h"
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

// What one row of the line is painted with: the store, and the scratch of a row. The line's
// own thread has one set; each slot of a line split into bands has its own.
struct RowScratch {
  RowStore store;
  Span* full;          // one row's runs of full paint, one at most per stamp
  int32_t* nextOpen;   // one image row of columns, see MixEdges
  int32_t* lastOpen;
  BYTE* coverage;      // one image row, indexed by column; 255 between rows
  BYTE* edge;          // one stamp row's edge coverage
  StampLines lines;    // a stamp row's coverage and target lines (the target also a row's)
};

// Stamps a line may replay beside the runs at each of its ends, at most.
constexpr size_t kEdgeStamps = 512;

class LinePainter {
 public:
  LinePainter(PKelDraw& dc, PPen& pen)
      : m_dc(dc),
        m_pen(pen),
        m_plan(RowPlan(dc).WithPrimitives().AlphaOf(PaintAlpha::kPen)),
        m_steps(m_plan.Steps()) {}

  // False, with nothing painted, when the union cannot stand for the stamps; else whether
  // every band ran (a cancel request may stop a line split into bands).
  std::optional<bool> Paint(const POINT* points, size_t count);
  // A solid line along a row or a column, from its first stamp to its last, each stamp at
  // most `gap` pixels past the one before; false, with nothing painted, where its rows are
  // not the shape's runs stretched from the first stamp to the last (below); else whether
  // every band ran.
  std::optional<bool> PaintAxis(const LineStampPoints& points);

 private:
  bool Prepare(size_t count);
  size_t CollectStamps(const POINT* points, size_t count);
  size_t CollectUnion(size_t n);
  // The bytes of one slot's RowScratch, and the scratch laid out in them.
  int64_t ScratchBytes(size_t count) const;
  RowScratch ScratchAt(BYTE* at, size_t count, StampLines lines) const;
  // Rows 0 .. rows - 1 of the line painted by paint(scratch, from, to), `work` in all: in bands
  // where the plan splits them, each slot with scratch for `spans` runs of its own, else with
  // the line's own scratch (`spans` at most the count Prepare was given). Whether every band
  // ran.
  template <typename PaintRange>
  bool InBands(int64_t rows, int64_t work, size_t spans, PaintRange&& paint);
  // Rows `from` .. `to` - 1 of the line's rows, counted from `first` in its direction.
  void PaintRows(RowScratch& scratch, int64_t first, int64_t step, int64_t from, int64_t to,
                 size_t n, size_t joinedCount);
  void PaintRow(RowScratch& scratch, int64_t y, const Window& all, const Window& joined);
  void FinishRow(RowScratch& scratch, int64_t y, size_t lo, size_t hi, int64_t xa, int64_t xb,
                 size_t runs);
  Stamp StampAt(POINT p) const;
  std::optional<bool> PaintColumn(int64_t x0, int64_t a, int64_t b);
  size_t StampsNear(const LineStampPoints& points, int64_t x0, int64_t near, POINT* out);
  void MixBeside(RowScratch& scratch, int64_t y, int64_t r, Span beside, const POINT* points,
                 size_t n);
  bool CountPlaces(const LineStampPoints& points, bool rising, int64_t lo, int64_t hi, PMem* mem,
                   uint16_t** counts);
  void MixAlong(RowScratch& scratch, int64_t y, int64_t r, bool rising, int64_t lo, int64_t hi,
                const uint16_t* counts, uint16_t most);
  void MixEdges(RowScratch& scratch, int64_t y, size_t lo, size_t hi, int64_t xa, int64_t xb);
  void StampRowOf(RowScratch& scratch, int64_t y, const Stamp& k);

  PKelDraw& m_dc;
  PPen& m_pen;
  RowPlan m_plan;
  const CoverageSteps& m_steps;
  PMem m_mem;
  int64_t m_s = 0, m_w = 0, m_h = 0;
  int32_t m_bits = 0;
  const PKel* m_shape = nullptr;
  bool m_twoValued = true;
  Run* m_runs = nullptr;
  Stamp* m_stamps = nullptr;
  Stamp* m_union = nullptr;  // the stamps the union of full paint is built from
  bool m_xMonotone = false;  // the stamps' columns only grow or only shrink along the line
  EdgeParts* m_parts = nullptr;         // per shape row
  const BYTE** m_shapeRows = nullptr;   // per shape row
  BYTE* m_colour = nullptr;    // one image row of the pen's colour
  BYTE* m_own = nullptr;       // the line's own thread's RowScratch bytes
};

int64_t LinePainter::ScratchBytes(size_t count) const {
  const int64_t spanBytes = static_cast<int64_t>(sizeof(Span)) * static_cast<int64_t>(count);
  const int64_t countBytes = static_cast<int64_t>(sizeof(int32_t)) * (m_w + 1);
  // Whole 16-byte units, so that the next slot's spans start aligned.
  return (spanBytes + 2 * countBytes + m_w + m_s + 16 + 15) & ~int64_t{15};
}

RowScratch LinePainter::ScratchAt(BYTE* at, size_t count, StampLines lines) const {
  const int64_t spanBytes = static_cast<int64_t>(sizeof(Span)) * static_cast<int64_t>(count);
  const int64_t countBytes = static_cast<int64_t>(sizeof(int32_t)) * (m_w + 1);
  Span* full = reinterpret_cast<Span*>(at);
  int32_t* nextOpen = reinterpret_cast<int32_t*>(at + spanBytes);
  int32_t* lastOpen = reinterpret_cast<int32_t*>(at + spanBytes + countBytes);
  BYTE* coverage = at + spanBytes + 2 * countBytes;
  std::memset(coverage, 255, static_cast<size_t>(m_w));
  return RowScratch{RowStore(m_dc, m_plan), full, nextOpen, lastOpen, coverage, coverage + m_w,
                    lines};
}

bool LinePainter::Prepare(size_t count) {
  const PKel* shape = LineShape(m_dc, m_pen);
  m_s = m_pen.GetPenSize();
  m_w = m_dc.GetImageWidth();
  m_h = m_dc.GetImageHeight();
  m_bits = m_dc.GetBitCount();
  // Buffers bound at this depth, and a mask that is not the image.
  if (shape == nullptr || m_w <= 0 || m_pen.GetPenBuffer1() == nullptr ||
      m_pen.GetPenBuffer2() == nullptr ||
      static_cast<int64_t>(m_pen.GetPenBuffer2Bytes()) < m_s ||
      static_cast<int64_t>(m_pen.GetPenBuffer1Bytes()) < PixelBytes(m_w, m_bits) + 1 ||
      m_dc.GetMask() == static_cast<PKel*>(&m_dc))
    return false;
  const int64_t colourBytes = PixelBytes(m_w, m_bits) + 8;
  const int64_t runBytes = static_cast<int64_t>(sizeof(Run)) * m_s;
  const int64_t stampBytes = static_cast<int64_t>(sizeof(Stamp)) * static_cast<int64_t>(count);
  const int64_t partBytes =
      static_cast<int64_t>(sizeof(EdgeParts) + sizeof(const BYTE*)) * m_s;
  const int64_t bytes =
      runBytes + partBytes + 2 * stampBytes + ScratchBytes(count) + colourBytes + 16;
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
  m_shapeRows = reinterpret_cast<const BYTE**>(take(static_cast<int64_t>(sizeof(BYTE*)) * m_s));
  m_parts = reinterpret_cast<EdgeParts*>(take(static_cast<int64_t>(sizeof(EdgeParts)) * m_s));
  m_runs = reinterpret_cast<Run*>(take(runBytes));
  m_own = take(ScratchBytes(count));
  m_colour = take(colourBytes);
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

std::optional<bool> LinePainter::Paint(const POINT* points, size_t count) {
  if (!Prepare(count)) return std::nullopt;
  const size_t n = CollectStamps(points, count);
  if (n == 0) return true;
  const bool down = m_stamps[n - 1].y0 >= m_stamps[0].y0;
  for (size_t i = 1; i < n; ++i)
    if (down ? m_stamps[i].y0 < m_stamps[i - 1].y0 : m_stamps[i].y0 > m_stamps[i - 1].y0)
      return std::nullopt;
  // Rows in the line's direction; the stamps that cover row y are a window [lo, hi) of the
  // line, as the stamps' rows are monotone.
  const int64_t first = down ? std::max<int64_t>(0, m_stamps[0].y0)
                             : std::min<int64_t>(m_h - 1, m_stamps[0].y0 + m_s - 1);
  const int64_t last = down ? std::min<int64_t>(m_h - 1, m_stamps[n - 1].y0 + m_s - 1)
                            : std::max<int64_t>(0, m_stamps[n - 1].y0);
  const int64_t step = down ? 1 : -1;
  const int64_t rows = (last - first) * step + 1;
  const size_t joinedCount = CollectUnion(n);
  return InBands(rows, m_plan.MixWork(static_cast<int64_t>(n) * m_s * m_s), n,
                 [&](RowScratch& scratch, int64_t from, int64_t to) {
                   PaintRows(scratch, first, step, from, to, n, joinedCount);
                 });
}

template <typename PaintRange>
bool LinePainter::InBands(int64_t rows, int64_t work, size_t spans, PaintRange&& paint) {
  const BandSplit split = m_plan.Split(rows, work, Hands::kStamps);
  const int64_t targetBytes = static_cast<int64_t>(m_pen.GetPenBuffer1Bytes());
  const int64_t coverageBytes = static_cast<int64_t>(m_pen.GetPenBuffer2Bytes());
  const SlotScratch slots(split, ScratchBytes(spans) + targetBytes + coverageBytes);
  if (!slots.Ready()) {
    RowScratch own = ScratchAt(m_own, spans, PenLines(m_pen));
    paint(own, 0, rows);
    return true;
  }
  return PaintInBands(m_dc, split, rows, [&](int32_t slot, int64_t from, int64_t to) {
    BYTE* const at = slots.Slot(slot);
    BYTE* const target = at + ScratchBytes(spans);
    RowScratch scratch = ScratchAt(at, spans, StampLines{target + targetBytes, target});
    paint(scratch, from, to);
  });
}

void LinePainter::PaintRows(RowScratch& scratch, int64_t first, int64_t step, int64_t from,
                            int64_t to, size_t n, size_t joinedCount) {
  Window all, joined;
  for (int64_t i = from; i < to; ++i) {
    const int64_t y = first + step * i;
    all.Advance(m_stamps, n, y, m_s, step > 0);
    joined.Advance(m_union, joinedCount, y, m_s, step > 0);
    if (all.lo < all.hi) PaintRow(scratch, y, all, joined);
  }
}

void LinePainter::PaintRow(RowScratch& scratch, int64_t y, const Window& all,
                           const Window& joined) {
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
  Span* const full = scratch.full;
  size_t runs = 0;
  for (size_t i = joined.lo; i < joined.hi; ++i) {
    const Stamp& k = m_union[i];
    const Run& run = m_runs[y - k.y0];
    const int64_t a = std::max<int64_t>(k.x0 + run.zeroStart, 0);
    const int64_t b = std::min(k.x0 + run.zeroEnd, m_w);
    if (a >= b) continue;
    Span& last = full[runs - (runs > 0)];
    if (runs > 0 && a >= last.start && a <= last.end)
      last.end = std::max(last.end, b);
    else
      full[runs++] = Span{a, b};
  }
  FinishRow(scratch, y, lo, hi, xa, xb, runs);
}

// Row y over the extent xa..xb of the stamps lo..hi that cover it, its full paint the first
// `runs` spans of scratch.full: stored, mixed, edges mixed stamp by stamp, or stamped row by
// row where the filtered coverage is not two-valued.
void LinePainter::FinishRow(RowScratch& scratch, int64_t y, size_t lo, size_t hi, int64_t xa,
                            int64_t xb, size_t runs) {
  RowStore& store = scratch.store;
  const Span* const full = scratch.full;
  const LONG lx0 = static_cast<LONG>(xa), lx1 = static_cast<LONG>(xb), ly = static_cast<LONG>(y);
  // On the direct route, with no edge left to mix stamp by stamp here (a two-valued shape,
  // or none of the stamps handed over), the mix stores the colour on the full paint and
  // keeps the rest: that is written straight into the stored row.
  const bool fullOnly = m_twoValued || lo == hi;
  BYTE* const stored = fullOnly && m_plan.Route() == StoreRoute::kStoreDirect
                           ? store.Stored(lx0, lx1, ly)
                           : nullptr;
  if (stored != nullptr) {
    const int64_t unit = m_bits / 8;
    for (size_t i = 0; i < runs; ++i)
      CopyRow(stored + (full[i].start - xa) * unit, m_colour,
              static_cast<size_t>((full[i].end - full[i].start) * unit));
    store.Changed(lx0, lx1, ly);
    return;
  }
  for (size_t i = 0; i < runs; ++i)
    std::memset(scratch.coverage + full[i].start, 0,
                static_cast<size_t>(full[i].end - full[i].start));
  const int64_t n = xb - xa + 1;
  BYTE* cov = scratch.coverage + xa;

  if (!fullOnly) MixEdges(scratch, y, lo, hi, xa, xb);
  bool stamped = false;
  if (m_steps.Any()) {
    FilterCoverage(m_steps, lx0, lx1, ly, cov, static_cast<size_t>(n));
    if (!TwoValued(cov, n)) {
      for (size_t i = lo; i < hi; ++i)
        for (int64_t c = 0; c < m_stamps[i].repeats; ++c) StampRowOf(scratch, y, m_stamps[i]);
      stamped = true;
    }
  }
  if (!stamped && m_plan.StoresUnmixed() && AllZero(cov, n)) {
    store.Store(lx0, lx1, ly, m_colour);
  } else if (!stamped) {
    BYTE* target = store.Target(lx0, lx1, ly, scratch.lines.target);
    store.Mix(lx0, lx1, ly, m_colour, target, cov);
  }
  std::memset(cov, 255, static_cast<size_t>(n));
}

// The edge pixels of row y (extent xa..xb, its full paint in the coverage line) that no stamp
// paints fully, mixed stamp by stamp with each stamp's own coverage. The row's changed area
// is recorded when its full paint is mixed, over the whole extent.
void LinePainter::MixEdges(RowScratch& scratch, int64_t y, size_t lo, size_t hi, int64_t xa,
                           int64_t xb) {
  const int64_t n = xb - xa + 1;
  const BYTE* cov = scratch.coverage + xa;
  // Per column of the extent: the first column from it on, and the last up to it, that no
  // stamp paints fully (n, and -1, when there is none).
  int32_t* const nextOpen = scratch.nextOpen;
  int32_t* const lastOpen = scratch.lastOpen;
  int32_t open = static_cast<int32_t>(n);
  for (int64_t i = n - 1; i >= 0; --i)
    nextOpen[i] = open = cov[i] != 0 ? static_cast<int32_t>(i) : open;
  open = -1;
  for (int64_t i = 0; i < n; ++i)
    lastOpen[i] = open = cov[i] != 0 ? static_cast<int32_t>(i) : open;
  const LONG ly = static_cast<LONG>(y);
  RowStore& store = scratch.store;
  BYTE* const edge = scratch.edge;
  // Mixed in the stored row itself where the row store would, else span by span through it.
  BYTE* const stored = store.Stored(static_cast<LONG>(xa), static_cast<LONG>(xb), ly);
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
        edge[x - a] = scratch.coverage[x] == 0 ? 255 : shapeRow[x - k.x0];
      const LONG la = static_cast<LONG>(a), lb = static_cast<LONG>(b - 1);
      for (int64_t c = 0; c < k.repeats; ++c) {
        if (inPlace) {
          store.MixStored(stored + (a - xa) * (m_bits / 8), m_colour, edge,
                          static_cast<size_t>(b - a));
        } else {
          BYTE* target = store.Target(la, lb, ly, scratch.lines.target);
          store.Mix(la, lb, ly, m_colour, target, edge);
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
std::optional<bool> LinePainter::PaintAxis(const LineStampPoints& points) {
  const uint64_t count = points.Count();
  POINT ends[2];
  points.Get(0, 1, &ends[0]);
  points.Get(count - 1, 1, &ends[1]);
  if (!Prepare(2) || m_steps.Any()) return std::nullopt;
  const Stamp p = StampAt(ends[0]), q = StampAt(ends[1]);
  const int64_t gap = points.Gap();
  if (p.x0 == q.x0) {
    if (!m_twoValued || gap != 1) return std::nullopt;
    return PaintColumn(p.x0, std::min(p.y0, q.y0), std::max(p.y0, q.y0));
  }
  if (p.y0 != q.y0) return std::nullopt;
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
    return std::nullopt;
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
    if (firstPoints == nullptr) return std::nullopt;
    lastPoints = firstPoints + kEdgeStamps;
    const int64_t nearStart = rising ? before : after, nearEnd = rising ? after : before;
    firstCount = StampsNear(points, p.x0, nearStart, firstPoints);
    const auto nearLast = [&](uint64_t k) {
      POINT point;
      points.Get(k, 1, &point);
      return std::abs(StampAt(point).x0 - q.x0) < nearEnd;
    };
    const uint64_t lastFrom = FirstStep(0, count, nearLast);
    if (firstCount == kEdgeStamps || count - lastFrom > kEdgeStamps) return std::nullopt;
    lastCount = static_cast<size_t>(count - lastFrom);
    points.Get(lastFrom, lastCount, lastPoints);
  }
  const int64_t xa = std::max<int64_t>(a, 0), xb = std::min(b + m_s - 1, m_w - 1);
  if (xa > xb) return true;
  // Shape rows r0 .. r1 - 1 reach the image.
  const int64_t r0 = std::max<int64_t>(0, -p.y0), r1 = std::min(m_s, m_h - p.y0);
  if (r0 >= r1) return true;
  return InBands(r1 - r0, m_plan.MixWork((r1 - r0) * (xb - xa + 1)), 2,
                 [&](RowScratch& scratch, int64_t first, int64_t end) {
    for (int64_t r = r0 + first; r < r0 + end; ++r) {
      const Run& run = m_runs[r];
      const bool stretched = run.zeroEnd - run.zeroStart >= gap;
      const int64_t from = std::max<int64_t>(a + run.zeroStart, 0);
      const int64_t to = std::min(b + run.zeroEnd, m_w);
      const bool painted = stretched && run.zeroEnd > run.zeroStart && from < to;
      if (painted) scratch.full[0] = Span{from, to};
      const int64_t y = p.y0 + r;
      FinishRow(scratch, y, 0, 0, xa, xb, painted ? 1 : 0);
      if (run.paintEnd <= run.paintStart) continue;
      if (!stretched) {
        MixAlong(scratch, y, r, rising, lo, hi, counts, most);
        continue;
      }
      if (m_twoValued) continue;
      const Span left{a + run.paintStart, a + run.zeroStart};
      const Span right{b + run.zeroEnd, b + run.paintEnd};
      MixBeside(scratch, y, r, rising ? left : right, firstPoints, firstCount);
      MixBeside(scratch, y, r, rising ? right : left, lastPoints, lastCount);
    }
  });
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
void LinePainter::MixAlong(RowScratch& scratch, int64_t y, int64_t r, bool rising, int64_t lo,
                           int64_t hi, const uint16_t* counts, uint16_t most) {
  RowStore& store = scratch.store;
  BYTE* const coverage = scratch.coverage;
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
      kernels.coverageByCount(coverage, standing, rep, value, n);
      if (BYTE* stored = store.Stored(la, lb, ly)) {
        store.MixStored(stored, m_colour, coverage, n);
      } else {
        BYTE* target = store.Target(la, lb, ly, scratch.lines.target);
        store.Mix(la, lb, ly, m_colour, target, coverage);
      }
    }
  }
  std::memset(coverage, 255, static_cast<size_t>(m_w));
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
void LinePainter::MixBeside(RowScratch& scratch, int64_t y, int64_t r, Span beside,
                            const POINT* points, size_t n) {
  RowStore& store = scratch.store;
  BYTE* const edge = scratch.edge;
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
    for (int64_t x = from; x < to; ++x) edge[x - from] = shapeRow[x - x0];
    const LONG la = static_cast<LONG>(from), lb = static_cast<LONG>(to - 1);
    if (BYTE* stored = store.Stored(la, lb, ly)) {
      store.MixStored(stored, m_colour, edge, static_cast<size_t>(to - from));
    } else {
      BYTE* target = store.Target(la, lb, ly, scratch.lines.target);
      store.Mix(la, lb, ly, m_colour, target, edge);
    }
  }
}

std::optional<bool> LinePainter::PaintColumn(int64_t x0, int64_t a, int64_t b) {
  if (b - a < m_s - 1) return std::nullopt;
  // The joined runs of shape rows 0..k (head) and k..s-1 (tail), in stamp columns.
  PMem mem;
  Span* parts = reinterpret_cast<Span*>(
      mem.Alloc(GMEM_MOVEABLE, static_cast<size_t>(2 * m_s) * sizeof(Span)));
  if (parts == nullptr) return std::nullopt;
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
    if (!join(&head[r], r, r > 0 ? &head[r - 1] : &none)) return std::nullopt;
  for (int64_t r = m_s - 1; r >= 0; --r)
    if (!join(&tail[r], r, r + 1 < m_s ? &tail[r + 1] : &none)) return std::nullopt;
  const int64_t xa = std::max<int64_t>(x0, 0), xb = std::min(x0 + m_s - 1, m_w - 1);
  if (xa > xb) return true;
  // Image rows y0 .. y1 - 1.
  const int64_t y0 = std::max<int64_t>(a, 0), y1 = std::min(b + m_s, m_h);
  if (y0 >= y1) return true;
  return InBands(y1 - y0, m_plan.MixWork((y1 - y0) * (xb - xa + 1)), 2,
                 [&](RowScratch& scratch, int64_t first, int64_t end) {
    for (int64_t y = y0 + first; y < y0 + end; ++y) {
      const Span& part = y <= b ? head[std::min(y - a, m_s - 1)] : tail[y - b];
      const int64_t from = std::max<int64_t>(x0 + part.start, 0);
      const int64_t to = std::min(x0 + part.end, m_w);
      const bool painted = part.start < part.end && from < to;
      if (painted) scratch.full[0] = Span{from, to};
      FinishRow(scratch, y, 0, 0, xa, xb, painted ? 1 : 0);
    }
  });
}

// Row y of one stamp, as the stamp paints it.
void LinePainter::StampRowOf(RowScratch& scratch, int64_t y, const Stamp& k) {
  const int64_t c0 = std::max<int64_t>(0, -k.x0), c1 = std::min(m_s - 1, m_w - k.x0 - 1);
  StampRow(scratch.store, m_steps, m_pen, static_cast<LONG>(c0), static_cast<LONG>(c1),
           static_cast<LONG>(y - k.y0), static_cast<LONG>(k.x0 + c0), static_cast<LONG>(k.x0 + c1),
           static_cast<LONG>(y), RowRecord::kRow, scratch.lines);
}

// The stamps one at a time, split into bands of rows where the plan says so: each band stamps
// every stamp, in order, into its own rows. For a solid pen whose shape holds every stamp row
// (a stamp then records the rows it covers in each band as it would whole). Empty when the
// stamps are not split; else whether every band ran.
std::optional<bool> StampInBands(PKelDraw& dc, PPen& pen, const POINT* points, size_t count) {
  const int64_t s = pen.GetPenSize();
  const PKel* shape = pen.GetShapeImage();
  if (pen.GetColorImage() != nullptr || shape == nullptr || s <= 0 ||
      shape->GetImageType() != KD_TYPE_GRAY8 || shape->IsEnableRepeat() ||
      shape->GetImageWidth() < s || shape->GetImageHeight() < s ||
      pen.GetPenBuffer1() == nullptr || pen.GetPenBuffer2() == nullptr)
    return std::nullopt;
  // The rows the stamps reach.
  const int64_t unit = dc.IsEnableAntiAlias() ? 8 : 1;
  int64_t top = INT64_MAX, bottom = INT64_MIN;
  for (size_t i = 0; i < count; ++i) {
    const int64_t y0 = int64_t{points[i].y} / unit - s / 2;
    top = std::min(top, y0);
    bottom = std::max(bottom, y0 + s);
  }
  top = std::max<int64_t>(top, 0);
  bottom = std::min<int64_t>(bottom, dc.GetImageHeight());
  const RowPlan plan = RowPlan(dc).WithPrimitives();
  const BandSplit split =
      plan.Split(bottom - top, plan.MixWork(static_cast<int64_t>(count) * s * s), Hands::kStamps);
  if (!split.Splits()) return std::nullopt;
  const int64_t targetBytes = static_cast<int64_t>(pen.GetPenBuffer1Bytes());
  const SlotScratch slots(split, targetBytes + static_cast<int64_t>(pen.GetPenBuffer2Bytes()));
  if (!slots.Ready()) return std::nullopt;
  return PaintInBands(dc, split, bottom - top, [&](int32_t slot, int64_t from, int64_t to) {
    BYTE* const at = slots.Slot(slot);
    const StampBand band{top + from, top + to, StampLines{at + targetBytes, at}};
    for (size_t i = 0; i < count; ++i) StampInBand(dc, points[i], band);
  });
}

}  // namespace

bool TakesLineStampsInBatches(PKelDraw& dc) { return RowPlan(dc).WithPrimitives().StampsBatched(); }

std::optional<bool> DrawAxisLineStamps(PKelDraw& dc, const LineStampPoints& points) {
  PPen* pen = dc.GetPen();
  if (pen == nullptr || points.Count() < 2 || !RowPlan(dc).WithPrimitives().AxisLinesAsRows())
    return std::nullopt;
  return LinePainter(dc, *pen).PaintAxis(points);
}

bool DrawLineStamps(PKelDraw& dc, const POINT* points, size_t count) {
  PPen* pen = dc.GetPen();
  if (pen != nullptr && count > 1) {
    if (const std::optional<bool> painted = LinePainter(dc, *pen).Paint(points, count))
      return *painted;
  }
  if (pen != nullptr) {
    if (const std::optional<bool> stamped = StampInBands(dc, *pen, points, count))
      return *stamped;
  }
  for (size_t i = 0; i < count; ++i) dc.DrawPixel(points[i].x, points[i].y);
  return true;
}

}  // namespace kd
