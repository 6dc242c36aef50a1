// Rows of blue, green, red, alpha bytes between straight colour (files, Pillow) and the
// premultiplied colour of type 10.
//
//   premultiplied p = c a / 255, rounded to nearest (halves up)
//   straight      c = p 255 / a, rounded to nearest, at most 255; (0, 0, 0) where a = 0
//
// Premultiplying a row that was un-premultiplied gives back every valid pixel (p <= a) exactly,
// so type 10 survives a file. The other way round, a straight colour c at alpha a survives
// only when it is one of the a + 1 values the premultiplied levels 0..a map to: every colour
// at alpha 255, fewer and fewer below, none at alpha 0 (its colour is lost).
#pragma once

#include <cstddef>

#include "keldraw/platform/types.h"

namespace kd {

// c a / 255 rounded, exact for bytes.
constexpr BYTE PremultiplyChannel(uint32_t c, uint32_t a) {
  const uint32_t t = c * a + 128;
  return static_cast<BYTE>((t + (t >> 8)) >> 8);
}

// In place: n pixels of straight blue, green, red, alpha to premultiplied.
void PremultiplyRow(BYTE* bgra, size_t n);
// n pixels of premultiplied blue, green, red, alpha to straight into out (may be src). A
// colour byte above its alpha counts as the alpha.
void UnpremultiplyRow(const BYTE* src, BYTE* out, size_t n);
// n premultiplied pixels over an opaque colour (background: blue, green, red) into 3 bytes a
// pixel: p + round(b (255 - a) / 255), at most 255.
void CompositeRowOver(const BYTE* bgra, size_t n, const BYTE background[3], BYTE* bgr);
// n pixels of blue, green, red (3 bytes a pixel) as opaque pixels of 4 bytes.
void OpaqueRow(const BYTE* bgr, size_t n, BYTE* bgra);

}  // namespace kd
