// Moving a row span by an object's origin before it is read from the object's image.
#pragma once

#include <cstdint>

#include "keldraw/image/kel.h"
#include "keldraw/platform/types.h"

namespace kd {

struct MovedSpan {
  LONG x0;
  LONG x1;
  LONG y;
};

// The span x0..x1 of row y moved by (dx, dy), computed without overflow. On a repeating
// image the start is wrapped into the first period (the image wraps every coordinate by its
// size, so the same pixels are read). False when x1 < x0 or the moved span leaves the 32-bit
// range, which on a non-repeating image lies wholly outside it anyway.
inline bool MoveSpan(const PKel& image, LONG x0, LONG x1, LONG y, LONG dx, LONG dy,
                     MovedSpan* out) {
  const int64_t length = static_cast<int64_t>(x1) - x0;
  int64_t sx = static_cast<int64_t>(x0) + dx;
  int64_t sy = static_cast<int64_t>(y) + dy;
  if (length < 0) return false;
  const LONG w = image.GetImageWidth();
  const LONG h = image.GetImageHeight();
  if (image.IsEnableRepeat() && w > 0 && h > 0) {
    sx %= w;
    if (sx < 0) sx += w;
    sy %= h;
    if (sy < 0) sy += h;
  }
  const int64_t ex = sx + length;
  if (sx < INT32_MIN || ex > INT32_MAX || sy < INT32_MIN || sy > INT32_MAX) return false;
  *out = {static_cast<LONG>(sx), static_cast<LONG>(ex), static_cast<LONG>(sy)};
  return true;
}

}  // namespace kd
