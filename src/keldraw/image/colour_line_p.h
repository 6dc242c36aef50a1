// The one-colour lines that brushes and pens hand to the row pipeline.
#pragma once

#include <cstddef>
#include <cstdint>

#include "keldraw/image/kel.h"

namespace kd {

// A 24- or 32-bit colour value (red in bits 0-7) as stored pixel bytes read little-endian:
// blue first.
inline uint32_t BlueFirst(int64_t colour) {
  const uint32_t c = static_cast<uint32_t>(colour);
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// Fills the first n pixels of a colour line of `bits` bits a pixel with one colour, in whole
// bytes (a last partial byte of one- and four-bit pixels is filled too). The colour is taken
// as brushes and pens hold it, without its alpha (rgba.h): one bit set for any non-zero
// value, four bits as the byte c | c << 4 of its low byte c, eight and sixteen bits from its
// low bits, 24 and 32 bits as a colour value (32-bit pixels with `fourth` as their fourth
// byte), 48 bits as little-endian storage bytes. False for another depth.
bool FillColourLine(BYTE* line, size_t n, int32_t bits, int64_t colour, BYTE fourth = 0);

// The fourth byte of the 32-bit colour lines of brushes and pens painting onto image: the
// opaque alpha on type 10, else 0.
inline BYTE ColourLineFourthByte(const PKel* image) {
  return image != nullptr && image->GetImageType() == KD_TYPE_RGBA32 ? 255 : 0;
}

}  // namespace kd
