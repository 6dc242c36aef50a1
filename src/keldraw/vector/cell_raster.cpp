// The band loop of the anti-aliased rasteriser: edges bucketed by the band they start in,
// stepped row by row into the band's cells, then each row swept into spans of ink.
#include "keldraw/vector/cell_raster_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "keldraw/kernels/cell_coverage_p.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/platform/global_memory_p.h"
#include "keldraw/support/mem.h"
#include "keldraw/vector/cell_edges_p.h"
#include "keldraw/vector/path.h"

namespace kd::vec {
namespace {

static_assert(kCellFull == 2 * kSubpixels * kSubpixels, "a wholly covered cell sums to kCellFull");

constexpr int32_t kBandShift = 4;  // 16 rows a band
constexpr int32_t kBandRows = 1 << kBandShift;
constexpr int32_t kChunkShift = 4;  // 16 cells a chunk
constexpr int32_t kChunkCells = 1 << kChunkShift;
// A run of constant coverage shorter than this between two runs of edge pixels is painted
// with them, as one span.
constexpr int32_t kMergeGap = 16;
// Scratch blocks are at most this large (the memory blocks' own limit is 32 bits).
constexpr uint64_t kMaxBlockBytes = uint64_t{1} << 31;

inline void Add(int32_t* cell, int32_t amount) {
  *cell = int32_t(uint32_t(*cell) + uint32_t(amount));  // wraps, as the sums may
}

// Sets the bits of the chunks holding cells c0 .. c1.
inline void Mark(uint64_t* bits, int32_t c0, int32_t c1) {
  const uint32_t k0 = uint32_t(c0) >> kChunkShift, k1 = uint32_t(c1) >> kChunkShift;
  const uint32_t w0 = k0 >> 6, w1 = k1 >> 6;
  const uint64_t from = ~uint64_t{0} << (k0 & 63), to = ~uint64_t{0} >> (63 - (k1 & 63));
  if (w0 == w1) {
    bits[w0] |= from & to;
    return;
  }
  bits[w0] |= from;
  for (uint32_t w = w0 + 1; w < w1; ++w) bits[w] = ~uint64_t{0};
  bits[w1] |= to;
}

// The first bit at or after `from` that is set (or, with flip, clear); words * 64 if none.
inline size_t NextBit(const uint64_t* bits, size_t words, size_t from, uint64_t flip) {
  size_t w = from >> 6;
  if (w >= words) return words * 64;
  uint64_t v = (bits[w] ^ flip) & (~uint64_t{0} << (from & 63));
  while (v == 0) {
    if (++w == words) return words * 64;
    v = bits[w] ^ flip;
  }
  return w * 64 + size_t(__builtin_ctzll(v));
}

// One band's scratch: cells, chunk bits and the ink of one row, with room for its spans.
struct Band {
  int32_t* cells;
  size_t stride;  // cells a row: a multiple of kChunkCells, at least width + 2
  uint64_t* bits;
  size_t words;   // bit words a row
  BYTE* ink;      // stride bytes
  InkSpan* spans;
};

// The part of an edge within one row: from (xa, ya) to (xb, yb), x in subpixels of the
// window, y in subpixels of the row (0 .. kSubpixels, ya < yb). A part inside one pixel adds
// dy (2 S - fa - fb) to its cell and dy (fa + fb) to the next, with S subpixels a pixel, fa
// and fb where it enters and leaves the pixel, and dy signed by the winding; a part across
// pixels is cut where it crosses their sides, y found by the edge's dy/dx.
inline void RowPiece(int32_t* cells, uint64_t* bits, int32_t xa, int32_t ya, int32_t xb,
                     int32_t yb, const CellEdge& e) {
  constexpr int32_t S = kSubpixels;
  const int32_t ia = xa >> kSubpixelBits, ib = xb >> kSubpixelBits;
  const int32_t fa = xa & (S - 1), fb = xb & (S - 1);
  if (ia == ib) {
    const int32_t dy = (yb - ya) * e.winding;
    Add(cells + ia, dy * (2 * S - fa - fb));
    Add(cells + ia + 1, dy * (fa + fb));
    Mark(bits, ia, ia + 1);
    return;
  }
  // y where the edge crosses a pixel side `distance` subpixels from xa.
  const int64_t y32 = (int64_t{ya} << 32) + (int64_t{1} << 31);
  auto yAt = [&](int64_t distance) { return std::min(yb, int32_t((y32 + distance * e.dydx) >> 32)); };
  int32_t y = ya;
  if (ib > ia) {
    Mark(bits, ia, ib + 1);
    int32_t enter = fa;
    for (int32_t c = ia; c < ib; ++c) {
      const int32_t yNext = yAt(int64_t{c + 1} * S - xa);
      const int32_t dy = (yNext - y) * e.winding;
      Add(cells + c, dy * (S - enter));
      Add(cells + c + 1, dy * (S + enter));
      enter = 0;
      y = yNext;
    }
    const int32_t dy = (yb - y) * e.winding;
    Add(cells + ib, dy * (2 * S - fb));
    Add(cells + ib + 1, dy * fb);
  } else {
    Mark(bits, ib, ia + 1);
    int32_t enter = fa;
    for (int32_t c = ia; c > ib; --c) {
      const int32_t yNext = yAt(xa - int64_t{c} * S);
      const int32_t dy = (yNext - y) * e.winding;
      Add(cells + c, dy * (2 * S - enter));
      Add(cells + c + 1, dy * enter);
      enter = S;
      y = yNext;
    }
    const int32_t dy = (yb - y) * e.winding;
    Add(cells + ib, dy * (S - fb));
    Add(cells + ib + 1, dy * (S + fb));
  }
}

class Rasteriser {
 public:
  Rasteriser(const PixelWindow& window, int32_t rule, uint32_t opacity)
      : m_window(window),
        m_rule(rule),
        m_opacity(opacity),
        m_toInk(rule == KD_FILL_EVENODD ? Kernels().cellsEvenOdd : Kernels().cellsNonZero) {}

  bool Run(const Contours& contours, InkRows& out);

 private:
  bool BuildEdges(const Contours& contours);
  // Steps the edge down the rows it has within the band that starts at subpixel row top.
  void RasterEdge(CellEdge& e, int32_t top, int32_t firstRow);
  void SweepRow(int32_t row, InkRows& out);
  BYTE Level(int32_t sum) const {
    return BYTE(InkOfArea(m_rule == KD_FILL_EVENODD ? AreaEvenOdd(sum) : AreaNonZero(sum), m_opacity));
  }

  PixelWindow m_window;
  int32_t m_rule;
  uint32_t m_opacity;
  CellsToInkFn m_toInk;
  PMem m_edgeBlock, m_bandBlock;
  CellEdge* m_edges = nullptr;
  size_t m_edgeCount = 0;
  int32_t* m_active = nullptr;  // indices of the edges crossing the band
  int32_t* m_heads = nullptr;   // per band, the first edge starting in it
  Band m_band{};
};

bool Rasteriser::BuildEdges(const Contours& contours) {
  uint64_t segments = 0;
  for (size_t k = 0; k < contours.count; ++k) {
    const size_t begin = k == 0 ? 0 : contours.ends[k - 1], end = contours.ends[k];
    if (end - begin >= 2) segments += end - begin;
    for (size_t i = begin; i < end; ++i)
      if (!std::isfinite(contours.points[i].x) || !std::isfinite(contours.points[i].y)) return false;
  }
  const uint64_t bands = (uint64_t(m_window.height) + kBandRows - 1) >> kBandShift;
  const uint64_t bytes = 2 * segments * (sizeof(CellEdge) + sizeof(int32_t)) + bands * sizeof(int32_t);
  if (segments == 0) return true;
  if (bytes > kMaxBlockBytes) return false;
  BYTE* block = m_edgeBlock.Alloc(GMEM_MOVEABLE, size_t(bytes));
  if (block == nullptr) return false;
  m_edges = reinterpret_cast<CellEdge*>(block);
  m_active = reinterpret_cast<int32_t*>(block + 2 * segments * sizeof(CellEdge));
  m_heads = m_active + 2 * segments;
  for (size_t k = 0; k < contours.count; ++k) {
    const size_t begin = k == 0 ? 0 : contours.ends[k - 1], end = contours.ends[k];
    if (end - begin < 2) continue;
    for (size_t i = begin; i < end; ++i) {
      const PointD b = contours.points[i + 1 < end ? i + 1 : begin];
      m_edgeCount += ClipSegment(contours.points[i], b, m_window, m_edges + m_edgeCount);
    }
  }
  return true;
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
  for (int32_t b = firstBand; b <= lastBand; ++b) m_heads[b] = -1;
  for (size_t i = m_edgeCount; i-- > 0;) {
    int32_t& head = m_heads[m_edges[i].y0 >> (kSubpixelBits + kBandShift)];
    m_edges[i].next = head;
    head = int32_t(i);
  }

  // The band's scratch, zeroed once: the sweep leaves cells and bits zero behind it.
  Band& band = m_band;
  band.stride = (size_t(m_window.width) + 2 + kChunkCells - 1) & ~size_t(kChunkCells - 1);
  const size_t chunks = band.stride / kChunkCells;
  band.words = (chunks + 63) / 64;
  const size_t spanCount = chunks + 4;
  const uint64_t bytes = uint64_t(kBandRows) * band.stride * sizeof(int32_t) +
                         uint64_t(kBandRows) * band.words * sizeof(uint64_t) + band.stride + 16 +
                         spanCount * sizeof(InkSpan) + 16;
  if (bytes > kMaxBlockBytes) return false;
  BYTE* block = m_bandBlock.Alloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size_t(bytes));
  if (block == nullptr) return false;
  band.cells = reinterpret_cast<int32_t*>(block);
  band.bits = reinterpret_cast<uint64_t*>(block + kBandRows * band.stride * sizeof(int32_t));
  band.ink = reinterpret_cast<BYTE*>(band.bits + kBandRows * band.words);
  band.spans = reinterpret_cast<InkSpan*>(
      (reinterpret_cast<uintptr_t>(band.ink + band.stride + 16) + 15) & ~uintptr_t{15});

  size_t active = 0;
  for (int32_t b = firstBand; b <= lastBand; ++b) {
    for (int32_t i = m_heads[b]; i >= 0; i = m_edges[i].next) m_active[active++] = i;
    if (active == 0) continue;
    const int32_t firstRow = b << kBandShift;
    const int32_t bandTop = firstRow << kSubpixelBits;
    const int32_t bandBottom = bandTop + (kBandRows << kSubpixelBits);
    size_t kept = 0;
    for (size_t k = 0; k < active; ++k) {
      CellEdge& e = m_edges[m_active[k]];
      RasterEdge(e, bandTop, firstRow);
      if (e.y1 > bandBottom) m_active[kept++] = m_active[k];
    }
    active = kept;
    const int32_t rows = std::min(kBandRows, m_window.height - firstRow);
    for (int32_t r = 0; r < rows; ++r) SweepRow(firstRow + r, out);
  }
  return true;
}

void Rasteriser::RasterEdge(CellEdge& e, int32_t top, int32_t firstRow) {
  const int32_t bottom = top + (kBandRows << kSubpixelBits);
  int32_t y = std::max(e.y0, top);
  const int32_t end = std::min(e.y1, bottom);
  int64_t x = e.x;
  int32_t row = y >> kSubpixelBits;
  const int64_t xEnd = (int64_t{e.x1} << 32) + (int64_t{1} << 31);
  while (y < end) {
    const int32_t rowTop = row << kSubpixelBits;
    const int32_t yNext = std::min(rowTop + kSubpixels, end);
    const int64_t xNext = yNext == e.y1 ? xEnd : x + int64_t{yNext - y} * e.dxdy;
    const size_t r = size_t(row - firstRow);
    RowPiece(m_band.cells + r * m_band.stride, m_band.bits + r * m_band.words, int32_t(x >> 32),
             y - rowTop, int32_t(xNext >> 32), yNext - rowTop, e);
    x = xNext;
    y = yNext;
    ++row;
  }
  e.x = x;
}

void Rasteriser::SweepRow(int32_t row, InkRows& out) {
  Band& band = m_band;
  const size_t r = size_t(row & (kBandRows - 1));
  int32_t* cells = band.cells + r * band.stride;
  uint64_t* bits = band.bits + r * band.words;
  BYTE* ink = band.ink;
  InkSpan* spans = band.spans;
  const int32_t width = m_window.width;
  const size_t limit = band.words * 64;
  size_t n = 0;
  int32_t sum = 0, pos = 0;
  for (size_t k0 = NextBit(bits, band.words, 0, 0); k0 < limit;) {
    const size_t k1 = NextBit(bits, band.words, k0, ~uint64_t{0});
    const int32_t x0 = int32_t(k0 << kChunkShift);
    const BYTE gap = Level(sum);
    sum = m_toInk(cells + x0, ink + x0, (k1 - k0) << kChunkShift, sum, m_opacity);
    if (x0 < width) {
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
    k0 = NextBit(bits, band.words, k1, 0);
  }
  std::memset(bits, 0, band.words * sizeof(uint64_t));
  const BYTE tail = Level(sum);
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
                    uint32_t opacity, InkRows& out) {
  Rasteriser rasteriser(window, rule, opacity);
  return rasteriser.Run(contours, out);
}

}  // namespace kd::vec
