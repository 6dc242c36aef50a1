// Colour values with alpha, and the premultiplied pixels of type 10 (KD_TYPE_RGBA32).
//
// A colour value is a 64-bit number whose low 32 bits are an RGB colour (red in bits 0-7).
// KdRGBA stores an alpha a beside it as the transparency 255 - a in bits 56-63, so that every
// value made without it (RGB, or any pixel value) is opaque. A value counts as carrying alpha
// only when bits 48-55 are clear: -1 (the initial foreground colour) and other negative
// numbers stay the opaque values they always were.
//
// What the library makes of it:
//   - GetColorRef converts the colour as before and keeps the transparency in bits 56-63 of
//     the pixel value it returns, on every type (palette types: the nearest entry's index).
//   - A solid brush or a pen of a colour with alpha a paints like the opaque colour with its
//     coverage scaled by a: 255 - (255 - cov) * a / 255, after the shield, texture and mask.
//     Hatch brushes paint their two colours opaque; pattern and image pens paint their pixels.
//   - On a type-10 image the colour line of a solid brush or pen is the opaque colour (alpha
//     255), so that mixing it under a coverage m is source-over with alpha 255 - m.
//
// Type 10 pixels are blue, green, red, alpha bytes with the colour premultiplied: each colour
// byte is at most the alpha byte, (0, 0, 0, 0) is transparent. Converted to a type without
// alpha a pixel gives its stored colour bytes (the pixel over black); from such a type a
// pixel gets alpha 255.
#pragma once

#include <cstdint>

#include "keldraw/platform/types.h"

// The colour value of red, green, blue with alpha a (255 opaque).
constexpr int64_t KdRGBA(BYTE r, BYTE g, BYTE b, BYTE a) {
  return static_cast<int64_t>(static_cast<uint64_t>(RGB(r, g, b)) |
                              (static_cast<uint64_t>(255 - a) << 56));
}

// The alpha a colour value carries: 255 for a value without alpha.
constexpr BYTE KdAlphaOfColour(int64_t colour) {
  const uint64_t v = static_cast<uint64_t>(colour);
  return ((v >> 48) & 0xFF) != 0 ? 255 : static_cast<BYTE>(255 - (v >> 56));
}

// The colour value without its alpha: the opaque colour (a value without alpha as it is).
constexpr int64_t KdOpaqueColour(int64_t colour) {
  const uint64_t v = static_cast<uint64_t>(colour);
  return ((v >> 48) & 0xFF) != 0 ? colour : static_cast<int64_t>(v & 0x00FFFFFFFFFFFFFFull);
}
