// The band loop of the anti-aliased rasteriser: edges bucketed by the band they start in,
// stepped row by row into the band's cells, then each row swept into spans of ink.
//
// How the edges are summed depends on the shape. A single convex contour has windings 0 and
// +-1 only, and its edges are summed as they are, under the rule. Anything else is swept
// first for the winding beside each edge (cell_windings_p.h), and each edge is summed with
// its weight; where outlines touch or cross, the rows go through the exact strips
// (cell_strips_p.h).
#include "keldraw/vector/cell_raster_p.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

#include "keldraw/kernels/cell_coverage_p.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/platform/global_memory_p.h"
#include "keldraw/support/mem.h"
#include "keldraw/vector/band_block_p.h"
#include "keldraw/vector/cell_row_p.h"
#include "keldraw/vector/cell_strips_p.h"
#include "keldraw/vector/cell_windings_p.h"
#include "keldraw/vector/path.h"

namespace kd::vec {
namespace {

static_assert(kCellFull == 2 * kSubpixels * kSubpixels, "a wholly covered cell sums to kCellFull");

constexpr int32_t kBandShift = 5;  // 32 rows a band
constexpr int32_t kBandRows = RasterBands::kBandRows;
static_assert(kBandRows == 1 << kBandShift, "a band's rows are a power of two");
// A run of constant coverage shorter than this between two runs of edge pixels is painted
// with them, as one span: one mix of a few dozen pixels costs less than three calls.
constexpr int32_t kMergeGap = 64;
// Scratch blocks are at most this large (the memory blocks' own limit is 32 bits).
constexpr uint64_t kMaxBlockBytes = uint64_t{1} << 31;

// How a shape's edges are summed.
enum class Summing {
  kUnderRule,  // as they are, the rule applied to the sums
  kWeighted,   // each with its weight: the sums are the covered areas
  kExact,      // each row through the exact strips
};

// What one sweep of bands needs of its own: the cells and chunk bits of a band's rows, one
// row's ink and spans (its slot of the band block, which starts zero and is left zero), the
// active edges, and the exact path's parts and strips. Made before the sweep; the sweep
// allocates nothing.
struct SweepScratch {
  int32_t* cells = nullptr;
  uint64_t* bits = nullptr;
  BYTE* ink = nullptr;
  InkSpan* spans = nullptr;
  PMem lists;  // a fill that does not split: the exact path's parts
  int32_t* active = nullptr;  // indices of the edges crossing the band, ascending
  int32_t* merged = nullptr;  // room for the next band's
  // The exact path's parts of the band's rows: row r's from partsAt[r] up to its cursor.
  RowPart* parts = nullptr;
  size_t partsAt[kBandRows];  // set for each band before its edges are stepped
  size_t partCursor[kBandRows];
  ExactRows exact;
};

class Rasteriser {
 public:
  Rasteriser(const PixelWindow& window, int32_t rule, uint32_t opacity)
      : m_window(window), m_rule(rule), m_opacity(opacity) {}

  // The edges, in the order of the band they start in; false when a point is not finite or
  // memory runs out.
  bool Build(const Contours& contours);
  // The bands of kBandRows rows from the first that holds an edge to the last; 0 for none.
  int32_t Bands() const { return m_edgeCount == 0 ? 0 : m_lastBand - m_firstBand + 1; }
  size_t Edges() const { return m_edgeCount; }
  // The bytes of one sweep's slot of the band block: cells, bits, ink and spans.
  uint64_t BandBytes() const;
  // The most edges crossing one band, for which the lists of a split's sweeps make room.
  void CountActive();
  // The bytes of one sweep's lists where the fill splits (after CountActive).
  int64_t SplitListBytes() const {
    return int64_t(m_maxParts * sizeof(RowPart) + 2 * m_maxActive * sizeof(int32_t));
  }
  // Lays one sweep's scratch in its slot of the band block, zero, and in `lists` (where the
  // fill splits: SplitListBytes of them) or, for the one sweep of a fill that does not
  // split, in the edge block and a block of the exact path's parts; false when memory runs
  // out.
  bool MakeScratch(SweepScratch& scratch, BYTE* band, BYTE* lists) const;
  // Bands from .. to - 1 (counted from the first) into out.
  void Sweep(SweepScratch& scratch, int32_t from, int32_t to, InkRows& out) const;

 private:
  bool BuildEdges(const Contours& contours);
  // The last band edge e crosses.
  int32_t LastBandOf(const CellEdge& e) const {
    const int32_t first = e.y0 >> (kSubpixelBits + kBandShift);
    return std::max(first, (e.y1 - 1) >> (kSubpixelBits + kBandShift));
  }
  // The exact path's parts of the band with the most, counted from the edges.
  bool CountParts();
  // Where each row of the band starting at firstRow keeps its parts in the scratch's.
  void PlaceRowParts(SweepScratch& scratch, int32_t firstRow, size_t active) const;
  // Steps the edge down its rows within the band starting at row firstRow, into the
  // scratch's cells or parts. Out of line, so that its loop keeps its values in registers.
  template <bool kCollect>
  [[gnu::noinline]] void RasterEdge(SweepScratch& scratch, const CellEdge& e,
                                    int32_t firstRow) const;
  void SweepRow(SweepScratch& scratch, int32_t row, bool underRule, InkRows& out) const;
  BYTE Level(int32_t sum, bool underRule) const {
    return BYTE(InkOfSum(sum, underRule && m_rule == KD_FILL_EVENODD, m_opacity));
  }

  PixelWindow m_window;
  int32_t m_rule;
  uint32_t m_opacity;
  Summing m_summing = Summing::kUnderRule;
  PMem m_edgeBlock;
  CellEdge* m_edges = nullptr;
  size_t m_edgeCount = 0;
  int32_t* m_firstActive = nullptr;  // the first sweep's active edges, room for m_edgeRoom twice
  size_t m_edgeRoom = 0;
  int32_t* m_order = nullptr;     // indices of the edges by the band they start in
  int32_t* m_firsts = nullptr;    // per band from the first, where its edges start in m_order
  int32_t* m_crossing = nullptr;  // per band from the first, edges starting less edges ending
  int32_t m_firstBand = 0, m_lastBand = -1;
  size_t m_maxActive = 0;  // the most edges crossing one band
  size_t m_maxParts = 0;   // the exact path's most parts in one band
  // A band's cells: a multiple of kChunkCells a row, at least width + 2; bit words a row.
  size_t m_stride = 0;
  size_t m_words = 0;
};

bool Rasteriser::BuildEdges(const Contours& contours) {
  uint64_t segments = 0;
  size_t drawn = 0;  // contours with segments
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (size_t k = 0; k < contours.count; ++k) {
    const size_t begin = k == 0 ? 0 : contours.ends[k - 1], end = contours.ends[k];
    if (end - begin >= 2) segments += end - begin, ++drawn;
    for (size_t i = begin; i < end; ++i) {
      const PointD p = contours.points[i];
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
  }
  // A shape wholly within the window needs no clipping.
  const bool within = left >= double(m_window.left) && top >= double(m_window.top) &&
                      right <= double(m_window.left + m_window.width) &&
                      bottom <= double(m_window.top + m_window.height);
  if (segments == 0) return true;
  // Room for two edges a segment (one on the window's left side), and for the pieces the
  // left side's edges merge into.
  const uint64_t edges = 3 * segments;
  const uint64_t bands = (uint64_t(m_window.height) + kBandRows - 1) >> kBandShift;
  const uint64_t bytes =
      edges * (sizeof(CellEdge) + 3 * sizeof(int32_t)) + 2 * (bands + 1) * sizeof(int32_t);
  if (bytes > kMaxBlockBytes) return false;
  BYTE* block = m_edgeBlock.Alloc(GMEM_MOVEABLE, size_t(bytes));
  if (block == nullptr) return false;
  m_edges = reinterpret_cast<CellEdge*>(block);
  m_edgeRoom = size_t(edges);
  m_firstActive = reinterpret_cast<int32_t*>(block + edges * sizeof(CellEdge));
  m_order = m_firstActive + 2 * edges;
  m_firsts = m_order + edges;
  m_crossing = m_firsts + bands + 1;
  for (size_t k = 0; k < contours.count; ++k) {
    const size_t begin = k == 0 ? 0 : contours.ends[k - 1], end = contours.ends[k];
    if (end - begin < 2) continue;
    if (within) {
      // Each point rounded once, for the segments on both sides of it.
      const auto x = [&](size_t i) { return Subpixels(contours.points[i].x - double(m_window.left), m_window.width); };
      const auto y = [&](size_t i) { return Subpixels(contours.points[i].y - double(m_window.top), m_window.height); };
      const int32_t x0 = x(begin), y0 = y(begin);
      int32_t xa = x0, ya = y0;
      for (size_t i = begin + 1; i <= end; ++i) {
        const int32_t xb = i < end ? x(i) : x0, yb = i < end ? y(i) : y0;
        m_edgeCount += PlaceSegment(xa, ya, xb, yb, m_edges + m_edgeCount);
        xa = xb, ya = yb;
      }
    } else {
      for (size_t i = begin; i < end; ++i) {
        const PointD b = contours.points[i + 1 < end ? i + 1 : begin];
        m_edgeCount += ClipSegment(contours.points[i], b, m_window, m_edges + m_edgeCount);
      }
    }
    if (drawn == 1 && (IsConvex(contours.points + begin, end - begin) ||
                       (within && WindsOnceRound(contours.points + begin, end - begin, m_window)))) {
      // Its level edges tell nothing: the windings are known.
      m_edgeCount = size_t(std::remove_if(m_edges, m_edges + m_edgeCount,
                                          [](const CellEdge& e) { return e.y0 == e.y1; }) -
                           m_edges);
      return true;
    }
  }
  m_summing = WeighEdges(m_edges, &m_edgeCount, m_rule) ? Summing::kWeighted : Summing::kExact;
  return true;
}

// Each edge has a part in every row from that of y0 to that of y1 - 1; an edge's parts in a
// band are counted in closed form, those of the bands it spans wholly by their difference.
bool Rasteriser::CountParts() {
  const int32_t bands = Bands();
  PMem countBlock;
  const size_t countBytes = (size_t(bands) + 1) * 2 * sizeof(int64_t);
  int64_t* parts = reinterpret_cast<int64_t*>(countBlock.Alloc(GMEM_MOVEABLE | GMEM_ZEROINIT, countBytes));
  if (parts == nullptr) return false;
  int64_t* wholeSteps = parts + bands + 1;
  for (size_t i = 0; i < m_edgeCount; ++i) {
    const CellEdge& e = m_edges[i];
    if (e.y0 >= e.y1) continue;
    const int32_t ra = e.y0 >> kSubpixelBits, rb = (e.y1 - 1) >> kSubpixelBits;
    const int32_t ba = (ra >> kBandShift) - m_firstBand, bb = (rb >> kBandShift) - m_firstBand;
    if (ba == bb) {
      parts[ba] += rb - ra + 1;
      continue;
    }
    parts[ba] += ((ba + m_firstBand + 1) << kBandShift) - ra;
    parts[bb] += rb - ((bb + m_firstBand) << kBandShift) + 1;
    wholeSteps[ba + 1] += kBandRows;
    wholeSteps[bb] -= kBandRows;
  }
  int64_t whole = 0, most = 0;
  for (int32_t b = 0; b < bands; ++b) {
    whole += wholeSteps[b];
    most = std::max(most, parts[b] + whole);
  }
  if (uint64_t(most) * sizeof(RowPart) > kMaxBlockBytes) return false;
  m_maxParts = size_t(most);
  return true;
}

bool Rasteriser::Build(const Contours& contours) {
  if (!BuildEdges(contours)) return false;
  if (m_edgeCount == 0) return true;

  int32_t top = INT32_MAX, bottom = 0;  // subpixel rows
  for (size_t i = 0; i < m_edgeCount; ++i) {
    top = std::min(top, m_edges[i].y0);
    bottom = std::max(bottom, m_edges[i].y1);
  }
  m_firstBand = top >> (kSubpixelBits + kBandShift);
  m_lastBand = (bottom - 1) >> (kSubpixelBits + kBandShift);
  // The edges in the order of the band they start in: m_order[m_firsts[b] ..
  // m_firsts[b + 1]) start in band m_firstBand + b, ascending.
  int32_t* firsts = m_firsts;
  const int32_t bands = Bands();
  std::fill(firsts, firsts + bands + 1, 0);
  for (size_t i = 0; i < m_edgeCount; ++i) ++firsts[(m_edges[i].y0 >> (kSubpixelBits + kBandShift)) - m_firstBand + 1];
  for (int32_t b = 0; b < bands; ++b) firsts[b + 1] += firsts[b];
  for (size_t i = 0; i < m_edgeCount; ++i) {
    const int32_t b = (m_edges[i].y0 >> (kSubpixelBits + kBandShift)) - m_firstBand;
    m_order[firsts[b]++] = int32_t(i);
  }
  for (int32_t b = bands; b > 0; --b) firsts[b] = firsts[b - 1];
  firsts[0] = 0;
  m_stride = (size_t(m_window.width) + 2 + kChunkCells - 1) & ~size_t(kChunkCells - 1);
  m_words = (m_stride / kChunkCells + 63) / 64;
  return m_summing != Summing::kExact || CountParts();
}

// Each edge counted from its first band to its last.
void Rasteriser::CountActive() {
  const int32_t bands = Bands();
  std::fill(m_crossing, m_crossing + bands + 1, 0);
  for (size_t i = 0; i < m_edgeCount; ++i) {
    ++m_crossing[(m_edges[i].y0 >> (kSubpixelBits + kBandShift)) - m_firstBand];
    --m_crossing[LastBandOf(m_edges[i]) - m_firstBand + 1];
  }
  int64_t now = 0;
  for (int32_t b = 0; b < bands; ++b) m_maxActive = std::max(m_maxActive, size_t(now += m_crossing[b]));
}

uint64_t Rasteriser::BandBytes() const {
  // A row's spans: a run of chunks and the gap before it each, and the tail.
  const size_t spanCount = m_stride / kChunkCells + 4;
  return uint64_t(kBandRows) * m_stride * sizeof(int32_t) +
         uint64_t(kBandRows) * m_words * sizeof(uint64_t) + ((m_stride + 15) & ~uint64_t{15}) +
         spanCount * sizeof(InkSpan);
}

bool Rasteriser::MakeScratch(SweepScratch& scratch, BYTE* band, BYTE* lists) const {
  const uint64_t cellBytes = uint64_t(kBandRows) * m_stride * sizeof(int32_t);
  const uint64_t bitBytes = uint64_t(kBandRows) * m_words * sizeof(uint64_t);
  const uint64_t inkBytes = (m_stride + 15) & ~uint64_t{15};
  scratch.cells = reinterpret_cast<int32_t*>(band);
  scratch.bits = reinterpret_cast<uint64_t*>(band + cellBytes);
  scratch.ink = band + cellBytes + bitBytes;
  scratch.spans = reinterpret_cast<InkSpan*>(band + cellBytes + bitBytes + inkBytes);
  // The exact path's parts, then the active edges and the room for the next band's: a fill
  // that does not split keeps its active edges in the edge block, so that it has no block
  // more than its edges and cells.
  const size_t partBytes = m_maxParts * sizeof(RowPart);
  const bool split = lists != nullptr;
  if (!split && partBytes > 0) {
    lists = scratch.lists.Alloc(GMEM_MOVEABLE, partBytes);
    if (lists == nullptr) return false;
  }
  scratch.parts = reinterpret_cast<RowPart*>(lists);
  scratch.active = split ? reinterpret_cast<int32_t*>(lists + partBytes) : m_firstActive;
  scratch.merged = scratch.active + (split ? m_maxActive : m_edgeRoom);
  // The strips of a row are bounded: their room is made here, not as the rows need it.
  if (m_summing == Summing::kExact) scratch.exact.Reserve();
  return true;
}

void Rasteriser::PlaceRowParts(SweepScratch& scratch, int32_t firstRow, size_t active) const {
  int64_t starts[kBandRows + 1] = {};  // edges starting less edges ending at each row
  const int32_t lastRow = firstRow + kBandRows - 1;
  for (size_t k = 0; k < active; ++k) {
    const CellEdge& e = m_edges[scratch.active[k]];
    if (e.y0 >= e.y1) continue;
    const int32_t ra = std::max(e.y0 >> kSubpixelBits, firstRow);
    const int32_t rb = std::min((e.y1 - 1) >> kSubpixelBits, lastRow);
    if (ra > rb) continue;
    ++starts[ra - firstRow];
    --starts[rb - firstRow + 1];
  }
  int64_t crossing = 0;
  size_t at = 0;
  for (int32_t r = 0; r < kBandRows; ++r) {
    crossing += starts[r];
    scratch.partsAt[r] = scratch.partCursor[r] = at;
    at += size_t(crossing);
  }
}

void Rasteriser::Sweep(SweepScratch& scratch, int32_t from, int32_t to, InkRows& out) const {
  // The edges crossing the first band that started before it, ascending, as the bands before
  // would have left them.
  size_t active = 0;
  const int32_t start = m_firstBand + from;
  for (size_t i = 0; i < m_edgeCount && from > 0; ++i) {
    const int32_t first = m_edges[i].y0 >> (kSubpixelBits + kBandShift);
    if (first < start && LastBandOf(m_edges[i]) >= start) scratch.active[active++] = int32_t(i);
  }
  bool underRule[kBandRows];
  for (int32_t b = start; b < m_firstBand + to; ++b) {
    // The band's new edges join the active ones in the order of their indices, which keeps
    // the edges of a contour that lie side by side together: their cells share cache lines.
    const int32_t* fresh = m_order + m_firsts[b - m_firstBand];
    const size_t freshCount = size_t(m_firsts[b - m_firstBand + 1] - m_firsts[b - m_firstBand]);
    if (freshCount > 0) {
      std::merge(scratch.active, scratch.active + active, fresh, fresh + freshCount,
                 scratch.merged);
      std::swap(scratch.active, scratch.merged);
      active += freshCount;
    }
    if (active == 0) continue;
    const int32_t firstRow = b << kBandShift;
    const int32_t bandBottom = (firstRow + kBandRows) << kSubpixelBits;
    const bool collect = m_summing == Summing::kExact;
    if (collect) PlaceRowParts(scratch, firstRow, active);
    size_t kept = 0;
    for (size_t k = 0; k < active; ++k) {
      const CellEdge& e = m_edges[scratch.active[k]];
      if (collect) {
        RasterEdge<true>(scratch, e, firstRow);
      } else {
        RasterEdge<false>(scratch, e, firstRow);
      }
      if (e.y1 > bandBottom) scratch.active[kept++] = scratch.active[k];
    }
    active = kept;
    const int32_t rows = std::min(kBandRows, m_window.height - firstRow);
    for (int32_t r = 0; r < rows; ++r) {
      underRule[r] = m_summing == Summing::kUnderRule;
      if (!collect) continue;
      const RowPart* parts = scratch.parts + scratch.partsAt[r];
      const size_t count = scratch.partCursor[r] - scratch.partsAt[r];
      int32_t* cells = scratch.cells + size_t(r) * m_stride;
      uint64_t* bits = scratch.bits + size_t(r) * m_words;
      if (!scratch.exact.AddRow(parts, count, m_rule, m_window.width, cells, bits)) {
        for (const RowPart* p = parts; p != parts + count; ++p) {
          const int64_t dx = std::abs(int64_t{p->xb} - p->xa);
          AddRowPart(cells, bits, p->xa, p->ya, p->xb, p->yb, p->winding,
                     dx > 0 ? (int64_t{p->yb - p->ya} << 32) / dx : 0);
        }
        underRule[r] = true;
      }
    }
    // Each row's stored pixels are asked for kLead rows before it is painted, so that they
    // arrive while the rows between are painted; a row of the next band is taken to be near
    // the runs of the row kLead above it (the painter asks for the window's first rows itself).
    constexpr int32_t kLead = 6;
    const bool cells = out.TakesCells();
    for (int32_t r = 0; r < rows; ++r) {
      const int32_t lead = r + kLead;
      if (firstRow + lead < m_window.height)
        out.Ahead(firstRow + lead, scratch.bits + size_t(lead < rows ? lead : r) * m_words, m_words);
      if (cells) {
        out.Cells(firstRow + r, RowCells{scratch.cells + size_t(r) * m_stride, m_stride,
                                         scratch.bits + size_t(r) * m_words, m_words,
                                         underRule[r] && m_rule == KD_FILL_EVENODD, m_opacity});
      } else {
        SweepRow(scratch, firstRow + r, underRule[r], out);
      }
    }
  }
}

template <bool kCollect>
void Rasteriser::RasterEdge(SweepScratch& scratch, const CellEdge& e, int32_t firstRow) const {
  constexpr int32_t S = kSubpixels;
  const int32_t bottom = (firstRow + kBandRows) << kSubpixelBits;
  int32_t y = std::max(e.y0, firstRow << kSubpixelBits);
  const int32_t end = std::min(e.y1, bottom);
  // Where the steps down from the edge's top have taken it: they add up exactly, and the
  // distance times the slope stays within |dx| * 2^32.
  int64_t x = e.x + int64_t{y - e.y0} * e.dxdy;
  const int64_t xEnd = (int64_t{e.x1} << 32) + (int64_t{1} << 31);
  // The part of the edge in y's row, down to yNext (in the same row).
  auto part = [&](int32_t yNext) __attribute__((always_inline)) {
    const int32_t row = y >> kSubpixelBits, rowTop = row << kSubpixelBits;
    const int64_t xNext = yNext == e.y1 ? xEnd : x + int64_t{yNext - y} * e.dxdy;
    const size_t r = size_t(row - firstRow);
    if constexpr (kCollect) {
      scratch.parts[scratch.partCursor[r]++] = RowPart{
          int32_t(x >> 32), y - rowTop, int32_t(xNext >> 32), yNext - rowTop, e.winding};
    } else {
      AddRowPart(scratch.cells + r * m_stride, scratch.bits + r * m_words, int32_t(x >> 32),
                 y - rowTop, int32_t(xNext >> 32), yNext - rowTop, e.winding, e.dydx);
    }
    x = xNext;
    y = yNext;
  };
  if (y < end && (y & (S - 1)) != 0) part(std::min((y | (S - 1)) + 1, end));
  if constexpr (!kCollect) {
    // Whole rows, the last of the edge's excepted: the same step each, the part's height S.
    if (y + S <= end && y + S < e.y1) {
      const int64_t step = e.dxdy * S;  // the edge is a row high at least: |dx / dy| S <= |dx|
      const int32_t dy = S * e.winding, winding = e.winding;
      const int64_t dydx = e.dydx;
      const size_t r = size_t((y >> kSubpixelBits) - firstRow), stride = m_stride, words = m_words;
      int32_t* cells = scratch.cells + r * stride;
      uint64_t* bits = scratch.bits + r * words;
      const int32_t last = std::min(end, e.y1 - 1) - S;  // rows start at y <= last
      do {
        const int64_t xNext = x + step;
        const int32_t xa = int32_t(x >> 32), xb = int32_t(xNext >> 32);
        const int32_t ia = xa >> kSubpixelBits;
        if (ia == xb >> kSubpixelBits) {
          const int32_t f = (xa & (S - 1)) + (xb & (S - 1));
          AddToCell(cells + ia, dy * (2 * S - f));
          AddToCell(cells + ia + 1, dy * f);
          MarkChunk(bits, ia);
        } else {
          AddRowPart(cells, bits, xa, 0, xb, S, winding, dydx);
        }
        x = xNext;
        y += S;
        cells += stride;
        bits += words;
      } while (y <= last);
    }
  }
  while (y < end) part(std::min((y | (S - 1)) + 1, end));
}

void Rasteriser::SweepRow(SweepScratch& scratch, int32_t row, bool underRule,
                          InkRows& out) const {
  const size_t r = size_t(row & (kBandRows - 1));
  int32_t* cells = scratch.cells + r * m_stride;
  uint64_t* bits = scratch.bits + r * m_words;
  BYTE* ink = scratch.ink;
  InkSpan* spans = scratch.spans;
  const CellsToInkFn toInk =
      underRule && m_rule == KD_FILL_EVENODD ? Kernels().cellsEvenOdd : Kernels().cellsNonZero;
  const int32_t width = m_window.width;
  size_t n = 0;
  int32_t sum = 0, pos = 0;
  TakeRuns(bits, m_words, [&](size_t k0, size_t k1) {
    const int32_t x0 = int32_t(k0 << kChunkShift);
    const BYTE gap = Level(sum, underRule);
    sum = FoldCellAfter(cells, m_stride, k1, toInk(cells + x0, ink + x0, (k1 - k0) << kChunkShift, sum, m_opacity));
    if (x0 >= width) {  // cells beyond the window (an edge on its right side): the gap ends
      if (pos < width && gap > 0) spans[n++] = InkSpan{pos, width, nullptr, gap};
      pos = width;
    } else {
      const int32_t x1 = std::min(int32_t(k1 << kChunkShift), width);
      if (n > 0 && spans[n - 1].ink != nullptr && spans[n - 1].x1 == pos && x0 - pos < kMergeGap) {
        std::memset(ink + pos, gap, size_t(x0 - pos));
        spans[n - 1].x1 = x1;
      } else {
        if (x0 > pos && gap > 0) spans[n++] = InkSpan{pos, x0, nullptr, gap};
        spans[n++] = InkSpan{x0, x1, ink + x0, 0};
      }
      pos = x1;
    }
  });
  const BYTE tail = Level(sum, underRule);
  if (pos < width && tail > 0) spans[n++] = InkSpan{pos, width, nullptr, tail};

  // Edge pixels without ink at either end of a span are left out of it.
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    InkSpan s = spans[i];
    if (s.ink != nullptr) {
      while (s.x0 < s.x1 && ink[s.x0] == 0) ++s.x0;
      while (s.x1 > s.x0 && ink[s.x1 - 1] == 0) --s.x1;
      if (s.x0 == s.x1) continue;
      s.ink = ink + s.x0;
    }
    spans[kept++] = s;
  }
  if (kept > 0) out.Row(row, spans, kept);
}

}  // namespace

struct RasterBands::State {
  State(const PixelWindow& window, int32_t rule, uint32_t opacity, KeptCells* kept)
      : rasteriser(window, rule, opacity), band(kept) {}
  ~State() {
    // A sweep ends with its cells and bits zero again; one that did not end leaves them.
    if (sweeping.load(std::memory_order_relaxed) == 0) band.LeftZero();
  }
  SweepScratch& Of(int32_t sweep) { return sweep == 0 ? first : rest[size_t(sweep - 1)]; }
  Rasteriser rasteriser;
  BandBlock band;  // a slot a sweep, in the kept block where given
  uint64_t bandStride = 0;
  SweepScratch first;
  std::unique_ptr<SweepScratch[]> rest;  // where the fill splits, the other sweeps'
  std::atomic<int32_t> sweeping{0};      // sweeps begun and not ended
};

RasterBands::RasterBands(const PixelWindow& window, int32_t rule, uint32_t opacity,
                         KeptCells* kept)
    : m_state(std::make_unique<State>(window, rule, opacity, kept)) {}

RasterBands::~RasterBands() = default;

bool RasterBands::Prepare(const Contours& contours) {
  if (!m_state->rasteriser.Build(contours)) return false;
  m_state->bandStride = (m_state->rasteriser.BandBytes() + 63) & ~uint64_t{63};
  return true;
}

int32_t RasterBands::Bands() const { return m_state->rasteriser.Bands(); }

size_t RasterBands::Edges() const { return m_state->rasteriser.Edges(); }

bool RasterBands::Splits(int32_t sweeps) const {
  return m_state->bandStride * uint64_t(sweeps) <= kMaxBlockBytes;
}

int64_t RasterBands::SplitListBytes() {
  m_state->rasteriser.CountActive();
  return m_state->rasteriser.SplitListBytes();
}

bool RasterBands::MakeScratch(int32_t sweeps, const SlotScratch* lists, int64_t listsAt) {
  State& st = *m_state;
  // One block, a slot a sweep; a fill that does not split asks for its one sweep's bytes.
  const uint64_t bytes = st.bandStride * uint64_t(sweeps - 1) + st.rasteriser.BandBytes();
  if (bytes > kMaxBlockBytes) return false;
  BYTE* band = st.band.Zeroed(size_t(bytes));
  if (band == nullptr) return false;
  if (sweeps > 1) st.rest = std::make_unique<SweepScratch[]>(size_t(sweeps - 1));
  for (int32_t s = 0; s < sweeps; ++s)
    if (!st.rasteriser.MakeScratch(st.Of(s), band + st.bandStride * uint64_t(s),
                                   lists != nullptr ? lists->Slot(s) + listsAt : nullptr))
      return false;
  return true;
}

void RasterBands::Sweep(int32_t sweep, int32_t from, int32_t to, InkRows& out) {
  m_state->sweeping.fetch_add(1, std::memory_order_relaxed);
  m_state->rasteriser.Sweep(m_state->Of(sweep), from, to, out);
  m_state->sweeping.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace kd::vec
