// Adding one part of an edge to a row's cells: the innermost step of the anti-aliased
// rasteriser, shared by its fast path and its exact path for crossing outlines.
#pragma once

#include <algorithm>
#include <cstdint>

#include "keldraw/kernels/cell_runs_p.h"
#include "keldraw/vector/cell_edges_p.h"

namespace kd::vec {

inline void AddToCell(int32_t* cell, int32_t amount) {
  *cell = int32_t(uint32_t(*cell) + uint32_t(amount));  // wraps, as the sums may
}

// Sets the bits of the chunks holding cells c0 .. c1.
inline void MarkChunks(uint64_t* bits, int32_t c0, int32_t c1) {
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

// Marks the chunk of cell c.
inline void MarkChunk(uint64_t* bits, int32_t c) {
  const uint32_t k = uint32_t(c) >> kChunkShift;
  bits[k >> 6] |= uint64_t{1} << (k & 63);
}

// A part across pixels (AddRowPart), out of line.
void AddRowPartAcross(int32_t* cells, uint64_t* bits, int32_t xa, int32_t ya, int32_t xb,
                      int32_t yb, int32_t winding, int64_t dydx);

// The part of an edge within one row, from (xa, ya) to (xb, yb): x in subpixels of the
// window (0 .. width S), y in subpixels of the row (0 .. S, ya < yb), S = kSubpixels, its
// winding k and |dy / dx| in 2^-32 subpixels (any value where the part stays in one pixel).
// A part inside one pixel adds k dy (2 S - fa - fb) to its cell and k dy (fa + fb) to the
// next, fa and fb being where it enters and leaves the pixel; a part across pixels is cut
// where it crosses their sides, y found by dy / dx. Cells up to the one after xb's are
// touched, and the chunks of those up to xb's marked: the cell after a run of marked chunks
// may hold an amount too, which the sweep folds in (FoldCellAfter).
[[gnu::always_inline]] inline void AddRowPart(int32_t* cells, uint64_t* bits, int32_t xa, int32_t ya, int32_t xb,
                       int32_t yb, int32_t winding, int64_t dydx) {
  constexpr int32_t S = kSubpixels;
  const int32_t ia = xa >> kSubpixelBits, ib = xb >> kSubpixelBits;
  const int32_t fa = xa & (S - 1), fb = xb & (S - 1);
  if (ia == ib) {
    const int32_t dy = (yb - ya) * winding;
    AddToCell(cells + ia, dy * (2 * S - fa - fb));
    AddToCell(cells + ia + 1, dy * (fa + fb));
    MarkChunk(bits, ia);
    return;
  }
  if (ib - ia != 1 && ia - ib != 1) {
    AddRowPartAcross(cells, bits, xa, ya, xb, yb, winding, dydx);
    return;
  }
  // Across one pixel side: the pieces in the two pixels, split where y reaches the side.
  const int32_t c = ia < ib ? ia : ib;  // the left pixel
  const int64_t distance = ia < ib ? S - fa : fa;
  const int32_t ySide =
      std::min(yb, int32_t(((int64_t{ya} << 32) + (int64_t{1} << 31) + distance * std::min(dydx, int64_t{1} << 50)) >> 32));
  const int32_t d0 = (ySide - ya) * winding, d1 = (yb - ySide) * winding;
  // The left pixel's piece leaves or enters at its right side, the right pixel's at its left.
  const int32_t fl = ia < ib ? fa : fb, fr = ia < ib ? fb : fa;
  const int32_t dl = ia < ib ? d0 : d1, dr = ia < ib ? d1 : d0;
  AddToCell(cells + c, dl * (S - fl));
  AddToCell(cells + c + 1, dl * (S + fl) + dr * (2 * S - fr));
  AddToCell(cells + c + 2, dr * fr);
  MarkChunk(bits, c);
  MarkChunk(bits, c + 1);
}

}  // namespace kd::vec
