// The colour tables of PKel's palette types.
//
// Default palettes:
//   type 0: black, white;
//   type 2: the sixteen classic display colours (black, the six dark primaries and
//           secondaries at 128, light grey 192, dark grey 128, the six bright ones at 255,
//           white);
//   type 3: those sixteen, then a 6 x 6 x 6 colour cube of the levels 0, 51, ..., 255
//           (index 16 + 36 r + 6 g + b), then 24 greys 8, 18, ..., 238;
//   type 4: sixteen greys, entry i of level 17 i;
//   type 5: 256 greys, entry i of level i.
#pragma once

#include "keldraw/platform/types.h"

namespace kd {

// The most entries a type's palette has (0 for a type without one).
int32_t MaxPaletteSize(int32_t type);

// Fills table (256 entries, the unused ones zeroed) with the given entries, at most the type's
// size of them, or with the type's default palette when entries is null or count is not
// positive. The palette size, 0 for a type without a palette.
int32_t LoadPalette(int32_t type, const RGBQUAD* entries, int32_t count, RGBQUAD* table);

// The grey value of a colour: (77 R + 150 G + 29 B) >> 8.
inline BYTE GreyOf(BYTE red, BYTE green, BYTE blue) {
  return static_cast<BYTE>((77 * red + 150 * green + 29 * blue) >> 8);
}

}  // namespace kd
