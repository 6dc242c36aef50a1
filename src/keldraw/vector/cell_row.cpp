// A part of an edge across pixels of one row, cut where it crosses their sides.
#include "keldraw/vector/cell_row_p.h"

namespace kd::vec {

// Each pixel's cell takes what the part adds to it and what it adds to the next pixel's cell
// from the pixel before, in one step.
void AddRowPartAcross(int32_t* cells, uint64_t* bits, int32_t xa, int32_t ya, int32_t xb,
                      int32_t yb, int32_t winding, int64_t dydx) {
  constexpr int32_t S = kSubpixels;
  const int32_t ia = xa >> kSubpixelBits, ib = xb >> kSubpixelBits;
  const int32_t fa = xa & (S - 1), fb = xb & (S - 1);
  // y where the part crosses a pixel side, in 2^-32 subpixels, rounded; a pixel further on
  // is dy / dx S further down (kept within range: beyond the row's height it is clamped).
  const int64_t step = std::min(dydx, int64_t{1} << 50) * S;
  const int64_t y0 = (int64_t{ya} << 32) + (int64_t{1} << 31);
  int32_t y = ya;
  if (ib > ia) {
    MarkChunks(bits, ia, ib);
    int64_t at = y0 + int64_t{S - fa} * std::min(dydx, int64_t{1} << 50);
    int32_t yNext = std::min(yb, int32_t(at >> 32));
    int32_t d = (yNext - y) * winding;
    AddToCell(cells + ia, d * (S - fa));
    int32_t carry = d * (S + fa);
    y = yNext;
    for (int32_t c = ia + 1; c < ib; ++c) {
      at += step;
      yNext = std::min(yb, int32_t(at >> 32));
      d = (yNext - y) * winding;
      AddToCell(cells + c, carry + d * S);
      carry = d * S;
      y = yNext;
    }
    d = (yb - y) * winding;
    AddToCell(cells + ib, carry + d * (2 * S - fb));
    AddToCell(cells + ib + 1, d * fb);
  } else {
    MarkChunks(bits, ib, ia);
    int64_t at = y0 + int64_t{fa} * std::min(dydx, int64_t{1} << 50);
    int32_t yNext = std::min(yb, int32_t(at >> 32));
    int32_t d = (yNext - y) * winding;
    AddToCell(cells + ia + 1, d * fa);
    int32_t carry = d * (2 * S - fa);  // for cell ia, which the next piece adds to
    y = yNext;
    for (int32_t c = ia - 1; c > ib; --c) {
      at += step;
      yNext = std::min(yb, int32_t(at >> 32));
      d = (yNext - y) * winding;
      AddToCell(cells + c + 1, carry + d * S);
      carry = d * S;
      y = yNext;
    }
    d = (yb - y) * winding;
    AddToCell(cells + ib + 1, carry + d * (S + fb));
    AddToCell(cells + ib, d * (S - fb));
  }
}

}  // namespace kd::vec
