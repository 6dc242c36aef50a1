// Adding one part of an edge to a row's cells: the innermost step of the anti-aliased
// rasteriser, shared by its fast path and its exact path for crossing outlines.
#pragma once

#include <algorithm>
#include <cstdint>

#include "keldraw/vector/cell_edges_p.h"

namespace kd::vec {

constexpr int32_t kChunkShift = 4;  // 16 cells a chunk
constexpr int32_t kChunkCells = 1 << kChunkShift;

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

// The part of an edge within one row, from (xa, ya) to (xb, yb): x in subpixels of the
// window (0 .. width S), y in subpixels of the row (0 .. S, ya < yb), S = kSubpixels, its
// winding k and |dy / dx| in 2^-32 subpixels (any value where the part stays in one pixel).
// A part inside one pixel adds k dy (2 S - fa - fb) to its cell and k dy (fa + fb) to the
// next, fa and fb being where it enters and leaves the pixel; a part across pixels is cut
// where it crosses their sides, y found by dy / dx. Cells up to the one after xb's are
// touched, and their chunks marked.
inline void AddRowPart(int32_t* cells, uint64_t* bits, int32_t xa, int32_t ya, int32_t xb,
                       int32_t yb, int32_t winding, int64_t dydx) {
  constexpr int32_t S = kSubpixels;
  const int32_t ia = xa >> kSubpixelBits, ib = xb >> kSubpixelBits;
  const int32_t fa = xa & (S - 1), fb = xb & (S - 1);
  if (ia == ib) {
    const int32_t dy = (yb - ya) * winding;
    AddToCell(cells + ia, dy * (2 * S - fa - fb));
    AddToCell(cells + ia + 1, dy * (fa + fb));
    MarkChunks(bits, ia, ia + 1);
    return;
  }
  // y where the part crosses a pixel side `distance` subpixels from xa.
  const int64_t y32 = (int64_t{ya} << 32) + (int64_t{1} << 31);
  auto yAt = [&](int64_t distance) {
    return std::min(yb, int32_t((y32 + distance * dydx) >> 32));
  };
  int32_t y = ya;
  if (ib > ia) {
    MarkChunks(bits, ia, ib + 1);
    int32_t enter = fa;
    for (int32_t c = ia; c < ib; ++c) {
      const int32_t yNext = yAt(int64_t{c + 1} * S - xa);
      const int32_t dy = (yNext - y) * winding;
      AddToCell(cells + c, dy * (S - enter));
      AddToCell(cells + c + 1, dy * (S + enter));
      enter = 0;
      y = yNext;
    }
    const int32_t dy = (yb - y) * winding;
    AddToCell(cells + ib, dy * (2 * S - fb));
    AddToCell(cells + ib + 1, dy * fb);
  } else {
    MarkChunks(bits, ib, ia + 1);
    int32_t enter = fa;
    for (int32_t c = ia; c > ib; --c) {
      const int32_t yNext = yAt(xa - int64_t{c} * S);
      const int32_t dy = (yNext - y) * winding;
      AddToCell(cells + c, dy * (2 * S - enter));
      AddToCell(cells + c + 1, dy * enter);
      enter = S;
      y = yNext;
    }
    const int32_t dy = (yb - y) * winding;
    AddToCell(cells + ib, dy * (S - fb));
    AddToCell(cells + ib + 1, dy * (S + fb));
  }
}

}  // namespace kd::vec
