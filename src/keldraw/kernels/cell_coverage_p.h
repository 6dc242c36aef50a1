// Area cells to coverage: the arithmetic every path of the cell kernels (portable, SSE2, AVX2)
// reproduces bit for bit.
//
// The anti-aliased rasteriser accumulates, for each pixel of a row, a signed amount in a cell
// such that the running sum s of the cells from the left edge up to a pixel is the area of
// the pixel inside the outlines, weighted by their winding: s = kCellFull for a pixel that
// one outline covers wholly once. Sums wrap in 32 bits: the even-odd rule only needs s modulo
// 2 kCellFull, so it holds for any winding; the non-zero rule holds for windings up to
// +-1,023.
#pragma once

#include <cstdint>

namespace kd {

// 2 S^2 with S = 1024 subpixels a pixel each way.
constexpr int32_t kCellFullBits = 21;
constexpr int32_t kCellFull = 1 << kCellFullBits;
// The area's bits kept for the ink: a >> kInkShift fits 15 bits.
constexpr int32_t kInkShift = kCellFullBits - 15;

// The area a of a pixel under each rule, clamped to kCellFull - 1:
//   non-zero:  a = min(|s|, kCellFull - 1)
//   even-odd:  t = s mod 2 kCellFull, a = min(kCellFull - |t - kCellFull|, kCellFull - 1)
constexpr uint32_t AreaNonZero(int32_t s) {
  const uint32_t m = s < 0 ? 0u - uint32_t(s) : uint32_t(s);
  return m < uint32_t(kCellFull) ? m : uint32_t(kCellFull) - 1;
}
constexpr uint32_t AreaEvenOdd(int32_t s) {
  const int32_t t = int32_t(uint32_t(s) & (2 * uint32_t(kCellFull) - 1)) - kCellFull;
  const uint32_t a = uint32_t(kCellFull - (t < 0 ? -t : t));
  return a < uint32_t(kCellFull) ? a : uint32_t(kCellFull) - 1;
}

// Ink of an area, 0..opacity (opacity 0..255), rounded:
//   g = ((a >> kInkShift) * opacity + 2^14) >> 15
// A whole pixel (a = kCellFull - 1) gives opacity exactly. The vector paths take the high
// and low halves of the 16-bit product (a >> kInkShift) * 2 opacity: g = high + (low >> 15).
constexpr uint32_t InkOfArea(uint32_t a, uint32_t opacity) {
  return ((a >> kInkShift) * opacity + (1u << 14)) >> 15;
}

// The ink of a running sum under the even-odd rule or the non-zero one.
constexpr uint32_t InkOfSum(int32_t s, bool evenOdd, uint32_t opacity) {
  return InkOfArea(evenOdd ? AreaEvenOdd(s) : AreaNonZero(s), opacity);
}

}  // namespace kd
