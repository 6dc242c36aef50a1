// Solid pen lines off the axes, painted a row at a time from their stamps' places instead of
// a stamp at a time.
//
// The stamps of a line, in turn, stand at places whose columns and rows only grow or only
// shrink. The stamps that reach image row y through the full paint of their shape rows form
// a run of the line's stamps, and when each stamp's run of full paint on every row meets the
// run of the stamp after it, their union on the row is one run: from the least of the runs'
// starts to the greatest of their ends. With the places of each stamp row Y (all the stamps
// whose top row is Y) from column lo[Y] to hi[Y], shape row r of them starts no further left
// than lo[Y] + start(r) and ends no further right than hi[Y] + end(r), so row y is painted
// fully from min over r (lo[y - r] + start(r)) to max over r (hi[y - r] + end(r)): the
// envelopes, which the kernels make for all rows of many stamps at once. That the runs meet
// depends only on the step from one place to the next, of which a line has a few kinds:
// each is checked once.
//
// A soft pen (values between 0 and 255 at the shape's edge), with nothing that filters the
// coverage, paints the pixels of that run the colour: a pixel any stamp paints fully ends as
// the colour, which every type's mix keeps at any coverage. The pixels beside the run, up to
// the envelopes of the shape's whole extent, are the only ones whose mixes stay: they are
// gathered, mixed by each stamp that reaches them in the line's order, and stored back.
//
// Stamps are taken in chunks, each painted whole before the next: every pixel meets the mixes
// of the chunks in their order. Rows are independent of each other, so a chunk's rows go in
// bands where the plan splits them, each painted from the same places with a store and a
// soft pen's mixing lines of its own.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "keldraw/context/kel_draw.h"
#include "keldraw/context/line_stamps_p.h"
#include "keldraw/image/image_bands_p.h"
#include "keldraw/kernels/copy_short_p.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/objects/pen.h"
#include "keldraw/platform/global_memory_p.h"
#include "keldraw/raster/pen_line_shape_p.h"
#include "keldraw/raster/pen_stamp_row_p.h"
#include "keldraw/raster/row_pipeline_p.h"
#include "keldraw/raster/row_plan_p.h"
#include "keldraw/support/mem.h"

namespace kd {

namespace {

constexpr int32_t kNone = 1 << 29;   // the envelopes' mark of a stamp row without stamps
constexpr int64_t kSide = 32;        // partly painted pixels a side of a row mixed together
constexpr size_t kMostSteps = 256;   // places they are mixed by together, at most
constexpr int64_t kLargestSoft = 512;  // soft pens up to this size mix from a coverage table
constexpr int64_t kChunkStamps = 4096;
constexpr int kOffsetKinds = 16;     // steps between places checked, at most

// Where stamps stand: a stamp's first column and row, and how many stamps of the line in a
// row stand there.
struct Place {
  int32_t x0, y0;
  uint32_t repeats;
};

// Columns [start, end) of one row.
struct Span {
  int64_t start, end;
  int64_t Width() const { return end - start; }
};

// What a band of rows writes with: its store, and a soft pen's gathered pixels, coverage
// lines of the places that reach them and how often each mixes.
struct RowsBand {
  RowStore store;
  BYTE* work;
  BYTE* steps;
  uint32_t* times;
};

class RowsPainter {
 public:
  RowsPainter(PKelDraw& dc, PPen& pen, const RowPlan& plan) : m_dc(dc), m_pen(pen), m_plan(plan) {}

  // False, with nothing painted, when the pen's lines cannot be painted this way.
  bool Prepare(int64_t gap);
  // False when the cancel flag stopped stamps painted in bands: nothing after them is painted.
  bool Paint(const LineStampPoints& points, uint64_t first, uint64_t end);

 private:
  bool Allocate(int64_t gap);
  void FillTables();
  // False when the cancel flag stopped the chunk's bands.
  bool PaintChunk(const POINT* points, size_t count, bool* painted);
  size_t CollectPlaces(const POINT* points, size_t count);
  bool Meets(int64_t ex, int64_t ey);
  bool StepsMeet(size_t n);
  bool PaintRowsInBands(int64_t yFirst, int64_t yLast, size_t places);
  void PaintRows(RowsBand& band, int64_t yFirst, int64_t from, int64_t to);
  void PaintSoftRow(RowsBand& band, int64_t y, int64_t j, Span full);
  void MixByEveryPlace(RowsBand& band, int64_t y, size_t from, size_t to);
  void StoreColour(RowsBand& band, int64_t y, Span run);
  int64_t SoftBandBytes() const;
  RowsBand BandAt(BYTE* at) const;
  int64_t Index(int64_t Y) const { return Y - m_firstRow + m_s; }

  PKelDraw& m_dc;
  PPen& m_pen;
  const RowPlan& m_plan;
  PMem m_mem;
  int64_t m_s = 0, m_w = 0, m_h = 0, m_bytes = 0;  // pen size, image size, bytes a pixel
  bool m_eighths = false;
  bool m_soft = false;
  int64_t m_softPixels = 0;  // of the shape, neither 0 nor 255: those each stamp mixes
  // Shape rows with full paint, [m_zeroTop, m_zeroBottom], and with any, [m_paintTop, ...].
  int64_t m_zeroTop = 0, m_zeroBottom = -1, m_paintTop = 0, m_paintBottom = -1;
  Run* m_runs = nullptr;
  // The envelopes' second terms, shape row bottom first: starts and ends of full paint, then
  // of any paint.
  int32_t *m_zeroStarts = nullptr, *m_zeroEnds = nullptr;
  int32_t *m_paintStarts = nullptr, *m_paintEnds = nullptr;
  // Per chunk: the places, and per stamp row (from m_firstRow - m_s) the least and greatest
  // column of its places and the first place at or beyond it along the line.
  int64_t m_chunk = 0, m_rowsHeld = 0;
  POINT* m_points = nullptr;
  Place* m_places = nullptr;
  int32_t *m_lo = nullptr, *m_hi = nullptr, *m_pos = nullptr;
  int64_t m_firstRow = 0;
  bool m_down = true;
  // Per image row of the chunk: the envelopes of full paint and of any paint.
  int32_t *m_zeroLow = nullptr, *m_zeroHigh = nullptr, *m_paintLow = nullptr, *m_paintHigh = nullptr;
  // Steps between places found to meet, or not.
  struct Offset {
    int64_t ex, ey;
    bool meets;
  } m_offsets[kOffsetKinds];
  int m_offsetCount = 0;
  BYTE* m_colour = nullptr;  // the pen's colour over an image row
  // A soft pen's partly painted pixels: per shape row its coverage over kSide elements of 255
  // each side (an element a pixel byte for 8-bit channels, else a pixel), and the mixing
  // lines of a chunk painted on the caller's thread (RowsBand).
  bool m_byteChannels = false;
  int64_t m_element = 1, m_tableStride = 0, m_stepStride = 0;
  BYTE* m_table = nullptr;
  BYTE* m_own = nullptr;
};

// The mixing lines: how often each mixes, the lines, the gathered pixels.
int64_t RowsPainter::SoftBandBytes() const {
  if (!m_soft) return 0;
  return static_cast<int64_t>(sizeof(uint32_t) * kMostSteps) +
         static_cast<int64_t>(kMostSteps) * m_stepStride + 2 * kSide * m_bytes + 16;
}

RowsBand RowsPainter::BandAt(BYTE* at) const {
  if (!m_soft) return RowsBand{RowStore(m_dc, m_plan), nullptr, nullptr, nullptr};
  uint32_t* times = reinterpret_cast<uint32_t*>(at);
  BYTE* steps = at + sizeof(uint32_t) * kMostSteps;
  return RowsBand{RowStore(m_dc, m_plan), steps + static_cast<int64_t>(kMostSteps) * m_stepStride,
                  steps, times};
}

bool RowsPainter::Prepare(int64_t gap) {
  const PKel* shape = LineShape(m_dc, m_pen);
  m_s = m_pen.GetPenSize();
  m_w = m_dc.GetImageWidth();
  m_h = m_dc.GetImageHeight();
  m_bytes = m_dc.GetBitCount() / 8;
  m_eighths = m_dc.IsEnableAntiAlias() != 0;
  // A stamp paints only through buffers that hold its rows (the stamp then checks them).
  const int64_t span = std::min(m_s, m_w);
  if (shape == nullptr || m_w <= 0 || m_h <= 0 || m_bytes <= 0 || gap <= 0 ||
      m_pen.GetPenBuffer1() == nullptr || m_pen.GetPenBuffer2() == nullptr ||
      static_cast<int64_t>(m_pen.GetPenBuffer1Bytes()) < span * m_bytes + 1 ||
      static_cast<int64_t>(m_pen.GetPenBuffer2Bytes()) < span)
    return false;
  PMem runMem;
  Run* runs = reinterpret_cast<Run*>(runMem.Alloc(GMEM_MOVEABLE, sizeof(Run) * static_cast<size_t>(m_s)));
  bool twoValued = true;
  if (runs == nullptr || !ShapeRuns(*shape, m_s, runs, &twoValued)) return false;
  m_soft = !twoValued;
  for (int64_t r = 0; r < m_s; ++r) {
    if (runs[r].paintEnd <= runs[r].paintStart) continue;
    if (m_paintBottom < 0) m_paintTop = r;
    m_paintBottom = r;
    if (runs[r].zeroEnd <= runs[r].zeroStart) continue;
    if (m_zeroBottom >= 0 && m_zeroBottom != r - 1) return false;  // rows of full paint apart
    if (m_zeroBottom < 0) m_zeroTop = r;
    m_zeroBottom = r;
  }
  if (m_soft && m_s > kLargestSoft) return false;
  const int32_t type = m_dc.GetImageType();
  m_byteChannels = type == KD_TYPE_GRAY8 || type == KD_TYPE_RGB24 || type == KD_TYPE_RGB32 ||
                   type == KD_TYPE_RGBA32;
  m_element = m_byteChannels ? m_bytes : 1;
  if (!Allocate(gap)) return false;
  std::memcpy(m_runs, runs, sizeof(Run) * static_cast<size_t>(m_s));
  if (!FillPenColour(m_pen, m_dc.GetBitCount(), m_colour, PixelBytes(m_w, m_dc.GetBitCount()) + 64))
    return false;
  FillTables();
  return true;
}

// One block for the line: the shape's runs and envelope terms, a chunk's points, places,
// stamp rows and envelopes, the colour line, and a soft pen's table and steps.
bool RowsPainter::Allocate(int64_t gap) {
  m_chunk = std::max<int64_t>(64, kChunkStamps / gap);
  m_rowsHeld = (m_chunk - 1) * gap + 1 + 2 * m_s + 1;
  m_tableStride = (m_s + 2 * kSide) * m_element;
  m_stepStride = (2 * kSide * m_element + 15) / 16 * 16;
  const int64_t words = 4 * m_s + 7 * m_rowsHeld;
  const int64_t soft = m_soft ? m_s * m_tableStride + SoftBandBytes() : 0;
  const int64_t bytes = static_cast<int64_t>(sizeof(Run)) * m_s +
                        static_cast<int64_t>(sizeof(POINT) + sizeof(Place)) * m_chunk +
                        4 * words + PixelBytes(m_w, m_dc.GetBitCount()) + 64 + soft;
  BYTE* at = m_mem.Alloc(GMEM_MOVEABLE, static_cast<size_t>(bytes));
  if (at == nullptr) return false;
  const auto take = [&at](int64_t size) {
    BYTE* part = at;
    at += size;
    return part;
  };
  const auto words32 = [&take](int64_t n) { return reinterpret_cast<int32_t*>(take(4 * n)); };
  m_points = reinterpret_cast<POINT*>(take(static_cast<int64_t>(sizeof(POINT)) * m_chunk));
  m_places = reinterpret_cast<Place*>(take(static_cast<int64_t>(sizeof(Place)) * m_chunk));
  m_runs = reinterpret_cast<Run*>(take(static_cast<int64_t>(sizeof(Run)) * m_s));
  m_zeroStarts = words32(m_s);
  m_zeroEnds = words32(m_s);
  m_paintStarts = words32(m_s);
  m_paintEnds = words32(m_s);
  m_lo = words32(m_rowsHeld);
  m_hi = words32(m_rowsHeld);
  m_pos = words32(m_rowsHeld);
  m_zeroLow = words32(m_rowsHeld);
  m_zeroHigh = words32(m_rowsHeld);
  m_paintLow = words32(m_rowsHeld);
  m_paintHigh = words32(m_rowsHeld);
  // The mixing lines' counts among the 4-byte parts, the bytes after them.
  if (m_soft) m_own = take(SoftBandBytes());
  m_colour = take(PixelBytes(m_w, m_dc.GetBitCount()) + 64);
  if (m_soft) m_table = take(m_s * m_tableStride);
  return true;
}

void RowsPainter::FillTables() {
  for (int64_t i = 0; i <= m_zeroBottom - m_zeroTop; ++i) {
    const Run& run = m_runs[m_zeroBottom - i];
    m_zeroStarts[i] = run.zeroStart;
    m_zeroEnds[i] = run.zeroEnd;
  }
  for (int64_t i = 0; i <= m_paintBottom - m_paintTop; ++i) {
    const Run& run = m_runs[m_paintBottom - i];
    m_paintStarts[i] = run.paintStart;
    m_paintEnds[i] = run.paintEnd;
  }
  if (!m_soft) return;
  const PKel* shape = m_pen.GetShapeImage();
  std::memset(m_table, 255, static_cast<size_t>(m_s * m_tableStride));
  for (int64_t r = 0; r < m_s; ++r) {
    const BYTE* row = shape->GetRowBits(static_cast<LONG>(r));
    BYTE* out = m_table + r * m_tableStride + kSide * m_element;
    for (int64_t c = 0; c < m_s; ++c) {
      std::memset(out + c * m_element, row[c], static_cast<size_t>(m_element));
      m_softPixels += row[c] != 0 && row[c] != 255;
    }
  }
}

bool RowsPainter::Paint(const LineStampPoints& points, uint64_t first, uint64_t end) {
  for (uint64_t k = first; k < end;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(m_chunk), end - k));
    points.Get(k, n, m_points);
    bool painted = false;
    if (!PaintChunk(m_points, n, &painted)) return false;
    if (!painted && !DrawLineStamps(m_dc, m_points, n)) return false;
    k += n;
  }
  return true;
}

// The places of the stamps that reach the image, in the line's order, stamps in a row on one
// place kept once with their count; how many there are.
size_t RowsPainter::CollectPlaces(const POINT* points, size_t count) {
  const int64_t half = m_s / 2;
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) {
    const int64_t x = m_eighths ? int64_t{points[i].x} / 8 : points[i].x;
    const int64_t y = m_eighths ? int64_t{points[i].y} / 8 : points[i].y;
    const int64_t x0 = x - half, y0 = y - half;
    if (x0 + m_s <= 0 || x0 >= m_w || y0 + m_s <= 0 || y0 >= m_h) continue;
    if (n > 0 && m_places[n - 1].x0 == x0 && m_places[n - 1].y0 == y0) {
      ++m_places[n - 1].repeats;
      continue;
    }
    m_places[n++] = Place{static_cast<int32_t>(x0), static_cast<int32_t>(y0), 1};
  }
  return n;
}

// True when, for a place at (0, 0) and the next at (ex, ey), their runs of full paint meet on
// every row both paint fully.
bool RowsPainter::Meets(int64_t ex, int64_t ey) {
  for (int i = 0; i < m_offsetCount; ++i)
    if (m_offsets[i].ex == ex && m_offsets[i].ey == ey) return m_offsets[i].meets;
  bool meets = true;
  for (int64_t r = m_zeroTop; r <= m_zeroBottom && meets; ++r) {
    const int64_t q = r - ey;
    if (q < m_zeroTop || q > m_zeroBottom) continue;
    meets = m_runs[r].zeroStart <= ex + m_runs[q].zeroEnd && ex + m_runs[q].zeroStart <= m_runs[r].zeroEnd;
  }
  if (m_offsetCount == kOffsetKinds) return false;
  m_offsets[m_offsetCount++] = Offset{ex, ey, meets};
  return meets;
}

// True when the places move one way along each axis and each step's runs meet.
bool RowsPainter::StepsMeet(size_t n) {
  int64_t xWay = 0, yWay = 0, lastEx = 0, lastEy = 0;
  for (size_t i = 1; i < n; ++i) {
    const int64_t ex = int64_t{m_places[i].x0} - m_places[i - 1].x0;
    const int64_t ey = int64_t{m_places[i].y0} - m_places[i - 1].y0;
    if (ex == lastEx && ey == lastEy) continue;
    if ((ex != 0 && xWay * ex < 0) || (ey != 0 && yWay * ey < 0) || !Meets(ex, ey)) return false;
    if (ex != 0) xWay = ex;
    if (ey != 0) yWay = ey;
    lastEx = ex;
    lastEy = ey;
  }
  m_down = yWay >= 0;
  return true;
}

// *painted false, with nothing painted, when the chunk's steps do not keep the runs meeting.
bool RowsPainter::PaintChunk(const POINT* points, size_t count, bool* painted) {
  const size_t n = CollectPlaces(points, count);
  *painted = n == 0 || StepsMeet(n);
  if (n == 0 || !*painted) return true;
  // Stamp rows from m_firstRow - s to the last place's row + s, each with its places'
  // columns (kNone where it has none) and the first place at or beyond it.
  const int64_t firstRow = std::min(m_places[0].y0, m_places[n - 1].y0);
  const int64_t lastRow = std::max(m_places[0].y0, m_places[n - 1].y0);
  const int64_t rows = lastRow - firstRow + 1 + 2 * m_s;
  if (rows + 1 > m_rowsHeld) {
    *painted = false;
    return true;
  }
  m_firstRow = firstRow;
  std::fill(m_lo, m_lo + rows, kNone);
  std::fill(m_hi, m_hi + rows, -kNone);
  int64_t left = m_places[0].x0, right = left;
  for (size_t i = 0; i < n; ++i) {
    const Place& p = m_places[i];
    const int64_t at = Index(p.y0);
    m_lo[at] = std::min(m_lo[at], p.x0);
    m_hi[at] = std::max(m_hi[at], p.x0);
    left = std::min<int64_t>(left, p.x0);
    right = std::max<int64_t>(right, p.x0);
  }
  if (m_soft) {
    // Along the line: places with a row before Y come first.
    size_t j = 0;
    for (int64_t i = 0; i <= rows; ++i) {
      const int64_t at = m_down ? i : rows - i;
      const int64_t Y = m_firstRow - m_s + at;
      while (j < n && (m_down ? m_places[j].y0 < Y : m_places[j].y0 > Y)) ++j;
      m_pos[at] = static_cast<int32_t>(j);
    }
  }
  const int64_t yFirst = std::max<int64_t>(firstRow, 0), yLast = std::min(lastRow + m_s - 1, m_h - 1);
  // Its rows go in bands even where the shape paints nothing: a cancel stops the line there
  // as it stops its stamps.
  if (yFirst <= yLast && !PaintRowsInBands(yFirst, yLast, n)) return false;
  // Each stamp records its whole rectangle, clipped to the image.
  RecordChange(m_dc, RECT{static_cast<LONG>(std::max<int64_t>(left, 0)), static_cast<LONG>(yFirst),
                          static_cast<LONG>(std::min(right + m_s, m_w)), static_cast<LONG>(yLast + 1)});
  return true;
}

// Image rows yFirst..yLast of the chunk's `places` places, in bands where the plan splits
// them, each slot with mixing lines of its own; else on the caller's thread. False when the
// cancel flag stopped the bands.
bool RowsPainter::PaintRowsInBands(int64_t yFirst, int64_t yLast, size_t places) {
  const int64_t rows = yLast - yFirst + 1;
  // Each row's full paint about a stamp wide, stored; a soft pen's edges mixed by every place.
  const int64_t work = m_plan.Work(rows * m_s) +
                       m_plan.MixWork(static_cast<int64_t>(places) * m_softPixels);
  const BandSplit split = m_plan.Split(rows, work, Hands::kStamps);
  const SlotScratch slots(split, SoftBandBytes());
  if (!slots.Ready()) {
    RowsBand own = BandAt(m_own);
    PaintRows(own, yFirst, 0, rows);
    return true;
  }
  return PaintInBands(m_dc, split, rows, [&](int32_t slot, int64_t from, int64_t to) {
    RowsBand band = BandAt(slots.Slot(slot));
    PaintRows(band, yFirst, from, to);
  });
}

// Rows yFirst + from .. yFirst + to - 1; their envelopes at from .. to - 1, which no other
// band's rows share.
void RowsPainter::PaintRows(RowsBand& band, int64_t yFirst, int64_t from, int64_t to) {
  const size_t rows = static_cast<size_t>(to - from);
  const KernelTable& k = Kernels();
  const auto envelopes = [&](int64_t top, int64_t bottom, const int32_t* starts, const int32_t* ends,
                             int32_t* low, int32_t* high) {
    const size_t taps = static_cast<size_t>(bottom - top + 1);
    const int64_t at = Index(yFirst + from - bottom);
    k.envelopeLow(m_lo + at, starts, taps, low + from, rows);
    k.envelopeHigh(m_hi + at, ends, taps, high + from, rows);
  };
  const bool full = m_zeroBottom >= 0;
  if (full) envelopes(m_zeroTop, m_zeroBottom, m_zeroStarts, m_zeroEnds, m_zeroLow, m_zeroHigh);
  if (m_soft) envelopes(m_paintTop, m_paintBottom, m_paintStarts, m_paintEnds, m_paintLow, m_paintHigh);
  for (int64_t j = from; j < to; ++j) {
    const Span run = full ? Span{m_zeroLow[j], m_zeroHigh[j]} : Span{kNone, -kNone};
    if (m_soft) PaintSoftRow(band, yFirst + j, j, run);
    else StoreColour(band, yFirst + j, run);
  }
}

// The pen's colour over the part of run inside the image.
void RowsPainter::StoreColour(RowsBand& band, int64_t y, Span run) {
  const int64_t a = std::max<int64_t>(run.start, 0), b = std::min(run.end, m_w);
  if (a >= b) return;
  BYTE* stored = band.store.Stored(static_cast<LONG>(a), static_cast<LONG>(b - 1), static_cast<LONG>(y));
  CopyRow(stored, m_colour, static_cast<size_t>((b - a) * m_bytes));
}

// Row y (j from the chunk's first row) of a soft pen: the parts beside the full paint `full`
// gathered and mixed by the places that reach them, then the full paint stored.
void RowsPainter::PaintSoftRow(RowsBand& band, int64_t y, int64_t j, Span full) {
  const Span extent{std::max<int64_t>(m_paintLow[j], 0), std::min<int64_t>(m_paintHigh[j], m_w)};
  if (extent.start >= extent.end) return;
  const bool hasFull = full.start < full.end;
  Span sides[2] = {extent, Span{0, 0}};
  if (hasFull) {
    sides[0].end = std::max(extent.start, std::min<int64_t>(full.start, extent.end));
    sides[1] = Span{std::min(extent.end, std::max<int64_t>(full.end, extent.start)), extent.end};
  }
  // The places that reach the row, in the line's order.
  const int64_t nearest = y - m_paintBottom, farthest = y - m_paintTop;
  const size_t from = static_cast<size_t>(m_down ? m_pos[Index(nearest)] : m_pos[Index(farthest)]);
  const size_t to = static_cast<size_t>(m_down ? m_pos[Index(farthest) + 1] : m_pos[Index(nearest) - 1]);
  if (sides[0].Width() > kSide || sides[1].Width() > kSide) {
    MixByEveryPlace(band, y, from, to);
    StoreColour(band, y, full);
    return;
  }
  const int64_t widths[2] = {sides[0].Width(), sides[1].Width()};
  size_t steps = 0;
  for (size_t i = from; i < to; ++i) {
    const Place& p = m_places[i];
    const int64_t r = y - p.y0;
    const Run& run = m_runs[r];
    const int64_t a = p.x0 + run.paintStart, b = p.x0 + run.paintEnd;
    bool reaches = false;
    for (int side = 0; side < 2; ++side)
      reaches = reaches || (widths[side] > 0 && a < sides[side].end && b > sides[side].start);
    if (!reaches) continue;
    if (steps == kMostSteps) {
      MixByEveryPlace(band, y, from, to);
      StoreColour(band, y, full);
      return;
    }
    BYTE* line = band.steps + steps * m_stepStride;
    for (int side = 0; side < 2; ++side) {
      const size_t bytes = static_cast<size_t>(widths[side] * m_element);
      if (a < sides[side].end && b > sides[side].start)
        CopyShort(line, m_table + r * m_tableStride + (sides[side].start - p.x0 + kSide) * m_element, bytes);
      else
        std::memset(line, 255, bytes);
      line += bytes;
    }
    band.times[steps++] = p.repeats;
  }
  if (steps > 0) {
    const LONG ly = static_cast<LONG>(y);
    const auto stored = [&](int side) {
      return band.store.Stored(static_cast<LONG>(sides[side].start), static_cast<LONG>(sides[side].end - 1), ly);
    };
    const size_t leftBytes = static_cast<size_t>(widths[0] * m_bytes);
    const size_t rightBytes = static_cast<size_t>(widths[1] * m_bytes);
    if (leftBytes > 0) CopyShort(band.work, stored(0), leftBytes);
    if (rightBytes > 0) CopyShort(band.work + leftBytes, stored(1), rightBytes);
    if (m_byteChannels) {
      Kernels().mixSteps8(band.work, m_colour, band.steps, static_cast<size_t>(m_stepStride),
                          band.times, steps, leftBytes + rightBytes);
    } else {
      for (size_t s = 0; s < steps; ++s)
        for (uint32_t t = 0; t < band.times[s]; ++t)
          band.store.MixStored(band.work, m_colour, band.steps + s * m_stepStride,
                               static_cast<size_t>(widths[0] + widths[1]));
    }
    if (leftBytes > 0) CopyShort(stored(0), band.work, leftBytes);
    if (rightBytes > 0) CopyShort(stored(1), band.work + leftBytes, rightBytes);
  }
  StoreColour(band, y, full);
}

// Row y mixed by each of the places from..to in turn over all it paints (the full paint,
// stored afterwards, overwrites what they mix there).
void RowsPainter::MixByEveryPlace(RowsBand& band, int64_t y, size_t from, size_t to) {
  const PKel* shape = m_pen.GetShapeImage();
  const LONG ly = static_cast<LONG>(y);
  for (size_t i = from; i < to; ++i) {
    const Place& p = m_places[i];
    const int64_t r = y - p.y0;
    const int64_t a = std::max<int64_t>(p.x0 + m_runs[r].paintStart, 0);
    const int64_t b = std::min<int64_t>(p.x0 + m_runs[r].paintEnd, m_w);
    if (a >= b) continue;
    const BYTE* cov = shape->GetRowBits(static_cast<LONG>(r)) + (a - p.x0);
    BYTE* stored = band.store.Stored(static_cast<LONG>(a), static_cast<LONG>(b - 1), ly);
    for (uint32_t t = 0; t < p.repeats; ++t)
      band.store.MixStored(stored, m_colour, cov, static_cast<size_t>(b - a));
  }
}

}  // namespace

std::optional<bool> DrawLineRows(PKelDraw& dc, const LineStampPoints& points, uint64_t first,
                                 uint64_t end) {
  PPen* pen = dc.GetPen();
  if (pen == nullptr) return std::nullopt;
  const RowPlan plan = RowPlan(dc).WithPrimitives().AlphaOf(PaintAlpha::kPen);
  if (!plan.LinesAsRows()) return std::nullopt;
  RowsPainter painter(dc, *pen, plan);
  if (!painter.Prepare(points.Gap())) return std::nullopt;
  return painter.Paint(points, first, end);
}

}  // namespace kd
