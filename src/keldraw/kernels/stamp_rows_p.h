// The scalar arithmetic of the stamp points kernel, which every path reproduces bit for bit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "keldraw/platform/types.h"

namespace kd {

// A line's stamps stand at distance t along it from (cx, cy) towards (cx + dx, cy + dy), len
// the distance between the two.
struct StampLine {
  double dx, dy, len, cx, cy;
};

// A coordinate of a stamp point, v = d t / len + c for the line's d and c of the axis:
// rounded half away from zero, then truncated; held inside the 32-bit range so that a point
// computed a hair beyond an extreme coordinate cannot overflow the conversion.
inline LONG RoundStampCoordinate(double v) {
  v += v < 0.0 ? -0.5 : 0.5;
  v = std::min(std::max(v, static_cast<double>(std::numeric_limits<LONG>::min())),
               static_cast<double>(std::numeric_limits<LONG>::max()));
  return static_cast<LONG>(v);
}

}  // namespace kd
