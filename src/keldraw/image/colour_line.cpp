/*
 * Reduces a colour to the bytes its depth stores, then repeats them over the line with memset or a
 * fill kernel.
 */
#include "keldraw/image/colour_line_p.h"

#include <cstring>

#include "keldraw/kernels/fill_line_p.h"

namespace kd {

bool FillColourLine(BYTE* line, size_t n, int32_t bits, int64_t colour, BYTE fourth) {
  colour = KdOpaqueColour(colour);
  const uint64_t value = static_cast<uint64_t>(colour);
  switch (bits) {
    case 1:
      std::memset(line, value != 0 ? 0xFF : 0x00, (n + 7) / 8);
      return true;
    case 4: {
      const BYTE c = static_cast<BYTE>(value);
      // Both nibbles carry the colour: c = 5 gives 0x55, and 3 pixels fill 2 bytes.
      std::memset(line, static_cast<BYTE>(c | (c << 4)), (n + 1) / 2);
      return true;
    }
    case 8:
      std::memset(line, static_cast<BYTE>(value), n);
      return true;
    case 16:
      FillLine16(line, static_cast<uint16_t>(value), n);
      return true;
    case 24:
      FillLine24(line, BlueFirst(colour), n);
      return true;
    case 32:
      // Widened before the shift, since a BYTE promotes to int and 255 << 24 would not fit.
      FillLine32(line, BlueFirst(colour) | uint32_t{fourth} << 24, n);
      return true;
    case 48:
      FillLine48(line, value & 0xFFFFFFFFFFFFull, n);
      return true;
    default:
      return false;
  }
}

}  // namespace kd
