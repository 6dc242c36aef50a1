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
#include <cmath>
#include <cstring>
#include <new>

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
constexpr int32_t kBandRows = 1 << kBandShift;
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

class Rasteriser {
 public:
  Rasteriser(const PixelWindow& window, int32_t rule, uint32_t opacity, KeptCells* kept)
      : m_window(window), m_rule(rule), m_opacity(opacity), m_band(kept) {}

  bool Run(const Contours& contours, InkRows& out);

 private:
  bool BuildEdges(const Contours& contours);
  bool AllocateBand();
  // The exact path's room for the parts of the band with the most, counted from the edges.
  bool AllocateParts(int32_t firstBand, int32_t bands);
  // Where each row of the band starting at firstRow keeps its parts in m_parts.
  void PlaceRowParts(int32_t firstRow, size_t active);
  // Steps the edge down its rows within the band starting at row firstRow.
  // Out of line, so that its loop keeps its values in registers.
  template <bool kCollect>
  [[gnu::noinline]] void RasterEdge(CellEdge& e, int32_t firstRow);
  void SweepRow(int32_t row, bool underRule, InkRows& out);
  BYTE Level(int32_t sum, bool underRule) const {
    return BYTE(InkOfSum(sum, underRule && m_rule == KD_FILL_EVENODD, m_opacity));
  }

  PixelWindow m_window;
  int32_t m_rule;
  uint32_t m_opacity;
  Summing m_summing = Summing::kUnderRule;
  PMem m_edgeBlock;
  BandBlock m_band;
  CellEdge* m_edges = nullptr;
  size_t m_edgeCount = 0;
  int32_t* m_active = nullptr;  // indices of the edges crossing the band, ascending
  int32_t* m_merged = nullptr;  // room for the next band's
  int32_t* m_order = nullptr;   // indices of the edges by the band they start in
  int32_t* m_firsts = nullptr;  // per band, where its edges start in m_order
  // The band's scratch: cells and chunk bits of each row, one row's ink and spans.
  int32_t* m_cells = nullptr;
  size_t m_stride = 0;  // cells a row: a multiple of kChunkCells, at least width + 2
  uint64_t* m_bits = nullptr;
  size_t m_words = 0;  // bit words a row
  BYTE* m_ink = nullptr;
  InkSpan* m_spans = nullptr;
  // The exact path's parts of the band's rows: row r's from m_partsAt[r] up to its cursor.
  PMem m_partBlock;
  RowPart* m_parts = nullptr;
  size_t m_partsAt[kBandRows] = {};
  size_t m_partCursor[kBandRows] = {};
  ExactRows m_exact;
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
      edges * (sizeof(CellEdge) + 3 * sizeof(int32_t)) + (bands + 1) * sizeof(int32_t);
  if (bytes > kMaxBlockBytes) return false;
  BYTE* block = m_edgeBlock.Alloc(GMEM_MOVEABLE, size_t(bytes));
  if (block == nullptr) return false;
  m_edges = reinterpret_cast<CellEdge*>(block);
  m_active = reinterpret_cast<int32_t*>(block + edges * sizeof(CellEdge));
  m_merged = m_active + edges;
  m_order = m_merged + edges;
  m_firsts = m_order + edges;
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

bool Rasteriser::AllocateBand() {
  m_stride = (size_t(m_window.width) + 2 + kChunkCells - 1) & ~size_t(kChunkCells - 1);
  const size_t chunks = m_stride / kChunkCells;
  m_words = (chunks + 63) / 64;
  // A row's spans: a run of chunks and the gap before it each, and the tail.
  const size_t spanCount = chunks + 4;
  const uint64_t cellBytes = uint64_t(kBandRows) * m_stride * sizeof(int32_t);
  const uint64_t bitBytes = uint64_t(kBandRows) * m_words * sizeof(uint64_t);
  const uint64_t inkBytes = (m_stride + 15) & ~uint64_t{15};
  const uint64_t bytes = cellBytes + bitBytes + inkBytes + spanCount * sizeof(InkSpan);
  if (bytes > kMaxBlockBytes) return false;
  // The sweep leaves cells and bits zero behind it.
  BYTE* block = m_band.Zeroed(size_t(bytes));
  if (block == nullptr) return false;
  m_cells = reinterpret_cast<int32_t*>(block);
  m_bits = reinterpret_cast<uint64_t*>(block + cellBytes);
  m_ink = block + cellBytes + bitBytes;
  m_spans = reinterpret_cast<InkSpan*>(block + cellBytes + bitBytes + inkBytes);
  return true;
}

// Each edge has a part in every row from that of y0 to that of y1 - 1; an edge's parts in a
// band are counted in closed form, those of the bands it spans wholly by their difference.
bool Rasteriser::AllocateParts(int32_t firstBand, int32_t bands) {
  PMem countBlock;
  const size_t countBytes = (size_t(bands) + 1) * 2 * sizeof(int64_t);
  int64_t* parts = reinterpret_cast<int64_t*>(countBlock.Alloc(GMEM_MOVEABLE | GMEM_ZEROINIT, countBytes));
  if (parts == nullptr) return false;
  int64_t* wholeSteps = parts + bands + 1;
  for (size_t i = 0; i < m_edgeCount; ++i) {
    const CellEdge& e = m_edges[i];
    if (e.y0 >= e.y1) continue;
    const int32_t ra = e.y0 >> kSubpixelBits, rb = (e.y1 - 1) >> kSubpixelBits;
    const int32_t ba = (ra >> kBandShift) - firstBand, bb = (rb >> kBandShift) - firstBand;
    if (ba == bb) {
      parts[ba] += rb - ra + 1;
      continue;
    }
    parts[ba] += ((ba + firstBand + 1) << kBandShift) - ra;
    parts[bb] += rb - ((bb + firstBand) << kBandShift) + 1;
    wholeSteps[ba + 1] += kBandRows;
    wholeSteps[bb] -= kBandRows;
  }
  int64_t whole = 0, most = 0;
  for (int32_t b = 0; b < bands; ++b) {
    whole += wholeSteps[b];
    most = std::max(most, parts[b] + whole);
  }
  if (uint64_t(most) * sizeof(RowPart) > kMaxBlockBytes) return false;
  m_parts = reinterpret_cast<RowPart*>(m_partBlock.Alloc(GMEM_MOVEABLE, size_t(std::max<int64_t>(most, 1)) * sizeof(RowPart)));
  return m_parts != nullptr;
}

void Rasteriser::PlaceRowParts(int32_t firstRow, size_t active) {
  int64_t starts[kBandRows + 1] = {};  // edges starting less edges ending at each row
  const int32_t lastRow = firstRow + kBandRows - 1;
  for (size_t k = 0; k < active; ++k) {
    const CellEdge& e = m_edges[m_active[k]];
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
    m_partsAt[r] = m_partCursor[r] = at;
    at += size_t(crossing);
  }
}

bool Rasteriser::Run(const Contours& contours, InkRows& out) {
  if (!BuildEdges(contours)) return false;
  if (m_edgeCount == 0) return true;

  int32_t top = INT32_MAX, bottom = 0;  // subpixel rows
  for (size_t i = 0; i < m_edgeCount; ++i) {
    top = std::min(top, m_edges[i].y0);
    bottom = std::max(bottom, m_edges[i].y1);
  }
  const int32_t firstBand = top >> (kSubpixelBits + kBandShift);
  const int32_t lastBand = (bottom - 1) >> (kSubpixelBits + kBandShift);
  // The edges in the order of the band they start in: m_order[m_firsts[b] ..
  // m_firsts[b + 1]) start in band b.
  int32_t* firsts = m_firsts + firstBand;
  const int32_t bands = lastBand - firstBand + 1;
  std::fill(firsts, firsts + bands + 1, 0);
  for (size_t i = 0; i < m_edgeCount; ++i) ++firsts[(m_edges[i].y0 >> (kSubpixelBits + kBandShift)) - firstBand + 1];
  for (int32_t b = 0; b < bands; ++b) firsts[b + 1] += firsts[b];
  for (size_t i = 0; i < m_edgeCount; ++i) {
    const int32_t b = (m_edges[i].y0 >> (kSubpixelBits + kBandShift)) - firstBand;
    m_order[firsts[b]++] = int32_t(i);
  }
  for (int32_t b = bands; b > 0; --b) firsts[b] = firsts[b - 1];
  firsts[0] = 0;
  if (!AllocateBand()) return false;
  if (m_summing == Summing::kExact && !AllocateParts(firstBand, bands)) return false;

  bool underRule[kBandRows];
  size_t active = 0;
  for (int32_t b = firstBand; b <= lastBand; ++b) {
    // The band's new edges join the active ones in the order of their indices, which keeps
    // the edges of a contour that lie side by side together: their cells share cache lines.
    const int32_t* fresh = m_order + firsts[b - firstBand];
    const size_t freshCount = size_t(firsts[b - firstBand + 1] - firsts[b - firstBand]);
    if (freshCount > 0) {
      std::merge(m_active, m_active + active, fresh, fresh + freshCount, m_merged);
      std::swap(m_active, m_merged);
      active += freshCount;
    }
    if (active == 0) continue;
    const int32_t firstRow = b << kBandShift;
    const int32_t bandBottom = (firstRow + kBandRows) << kSubpixelBits;
    const bool collect = m_summing == Summing::kExact;
    if (collect) PlaceRowParts(firstRow, active);
    size_t kept = 0;
    for (size_t k = 0; k < active; ++k) {
      CellEdge& e = m_edges[m_active[k]];
      if (collect) {
        RasterEdge<true>(e, firstRow);
      } else {
        RasterEdge<false>(e, firstRow);
      }
      if (e.y1 > bandBottom) m_active[kept++] = m_active[k];
    }
    active = kept;
    const int32_t rows = std::min(kBandRows, m_window.height - firstRow);
    for (int32_t r = 0; r < rows; ++r) {
      underRule[r] = m_summing == Summing::kUnderRule;
      if (!collect) continue;
      const RowPart* parts = m_parts + m_partsAt[r];
      const size_t count = m_partCursor[r] - m_partsAt[r];
      int32_t* cells = m_cells + size_t(r) * m_stride;
      uint64_t* bits = m_bits + size_t(r) * m_words;
      if (!m_exact.AddRow(parts, count, m_rule, m_window.width, cells, bits)) {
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
        out.Ahead(firstRow + lead, m_bits + size_t(lead < rows ? lead : r) * m_words, m_words);
      if (cells) {
        out.Cells(firstRow + r, RowCells{m_cells + size_t(r) * m_stride, m_stride,
                                         m_bits + size_t(r) * m_words, m_words,
                                         underRule[r] && m_rule == KD_FILL_EVENODD, m_opacity});
      } else {
        SweepRow(firstRow + r, underRule[r], out);
      }
    }
  }
  m_band.LeftZero();
  return true;
}

template <bool kCollect>
void Rasteriser::RasterEdge(CellEdge& e, int32_t firstRow) {
  constexpr int32_t S = kSubpixels;
  const int32_t bottom = (firstRow + kBandRows) << kSubpixelBits;
  int32_t y = std::max(e.y0, firstRow << kSubpixelBits);
  const int32_t end = std::min(e.y1, bottom);
  int64_t x = e.x;
  const int64_t xEnd = (int64_t{e.x1} << 32) + (int64_t{1} << 31);
  // The part of the edge in y's row, down to yNext (in the same row).
  auto part = [&](int32_t yNext) __attribute__((always_inline)) {
    const int32_t row = y >> kSubpixelBits, rowTop = row << kSubpixelBits;
    const int64_t xNext = yNext == e.y1 ? xEnd : x + int64_t{yNext - y} * e.dxdy;
    const size_t r = size_t(row - firstRow);
    if constexpr (kCollect) {
      m_parts[m_partCursor[r]++] = RowPart{int32_t(x >> 32), y - rowTop, int32_t(xNext >> 32),
                                           yNext - rowTop, e.winding};
    } else {
      AddRowPart(m_cells + r * m_stride, m_bits + r * m_words, int32_t(x >> 32), y - rowTop,
                 int32_t(xNext >> 32), yNext - rowTop, e.winding, e.dydx);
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
      int32_t* cells = m_cells + r * stride;
      uint64_t* bits = m_bits + r * words;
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
  e.x = x;
}

void Rasteriser::SweepRow(int32_t row, bool underRule, InkRows& out) {
  const size_t r = size_t(row & (kBandRows - 1));
  int32_t* cells = m_cells + r * m_stride;
  uint64_t* bits = m_bits + r * m_words;
  BYTE* ink = m_ink;
  InkSpan* spans = m_spans;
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

bool RasterContours(const Contours& contours, const PixelWindow& window, int32_t rule,
                    uint32_t opacity, InkRows& out, KeptCells* kept) {
  try {
    Rasteriser rasteriser(window, rule, opacity, kept);
    return rasteriser.Run(contours, out);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace kd::vec
