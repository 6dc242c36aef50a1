// Progress over rows with a fast way across rows that are only counted: a fill whose rows
// mostly lie outside the image reports exactly what it would if it advanced row by row.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "keldraw/support/progress_p.h"

namespace kd {

namespace row_progress {

// A value in units of 2^-64. Every position and step of a fill's progress (lo and hi are
// 32-bit, a fill has fewer than 2^32 rows, so the step is at least 2^-32) is a float with no
// bit below 2^-55 and far below 2^60, so it is held exactly.
__extension__ typedef __int128 Fixed;

inline bool ToFixed(float f, Fixed* out) {
  if (f == 0.0f) {
    *out = 0;
    return true;
  }
  int exponent = 0;
  const float mantissa = std::frexp(f, &exponent);  // f = mantissa * 2^exponent
  const int shift = exponent - 24 + 64;
  if (!std::isfinite(f) || shift < 0 || shift > 90) return false;
  *out = static_cast<Fixed>(static_cast<int64_t>(mantissa * 16777216.0f)) * (Fixed{1} << shift);
  return true;
}

inline float FromFixed(Fixed x) { return std::ldexp(static_cast<float>(x), -64); }

inline int BitLength(Fixed magnitude) {
  int bits = 0;
  for (; magnitude != 0; magnitude >>= 1) ++bits;
  return bits;
}

}  // namespace row_progress

// The progress of a fill, with a way over many rows that paint nothing.
class RowProgress : public kd::Progress {
 public:
  using kd::Progress::Progress;

  // The same as `rows` calls of Advance, true at the first that asks to stop, but in a
  // number of steps bounded by the calls made and the binades the position crosses.
  bool Skip(int64_t rows) {
    if (m_proc == nullptr) return false;
    while (rows > 0) {
      rows -= xQuietRun(rows);
      if (rows == 0) break;
      if (Advance()) return true;
      --rows;
    }
    return false;
  }

 protected:
  // Takes up to `rows` single-precision additions of the step at once where each adds the
  // same amount and none makes a call; returns how many. Within the binade of position +
  // step, on a position that is a multiple of that binade's ulp, every sum rounds to the
  // position plus the step rounded to a multiple of the ulp (ties to an even result, whose
  // parity then stays). Anything else (a finer position, an odd one at a tie, a sum exact
  // near zero) is left to one ordinary step. A falling position is the mirror image of a
  // rising one and never makes a call: it starts at lo, below the next value to report.
  int64_t xQuietRun(int64_t rows) {
    using namespace row_progress;
    Fixed p = 0;
    Fixed s = 0;
    Fixed limit = 0;
    if (!ToFixed(m_position, &p) || !ToFixed(m_step, &s) ||
        !ToFixed(static_cast<float>(static_cast<int64_t>(m_reported) + 1), &limit)) {
      return 0;
    }
    const bool falling = s < 0;
    if (falling) {
      p = -p;
      s = -s;
    }
    if (s == 0) return rows;
    const Fixed x = p + s;
    const int bits = BitLength(x < 0 ? -x : x);
    if (bits <= 24) return 0;
    const Fixed ulp = Fixed{1} << (bits - 24);
    if (p % ulp != 0) return 0;
    const Fixed q = s / ulp;
    const Fixed rem = s % ulp;
    Fixed delta = 0;
    if (rem * 2 < ulp) {
      delta = q * ulp;
    } else if (rem * 2 > ulp) {
      delta = (q + 1) * ulp;
    } else {
      if ((p / ulp) % 2 != 0) return 0;
      delta = (q % 2 == 0 ? q : q + 1) * ulp;
    }
    if (delta == 0) return !falling && p > limit ? 0 : rows;  // stuck for good
    // Sums stay in the binade up to its far edge: 2^bits above zero, -2^(bits-1) below.
    const Fixed edge = x > 0 ? Fixed{1} << bits : -(Fixed{1} << (bits - 1));
    const Fixed inBinade = (edge - p - s) / delta + 1;
    const Fixed quiet = falling ? rows : p > limit ? 0 : (limit - p) / delta;
    const Fixed run = std::max<Fixed>(0, std::min({static_cast<Fixed>(rows), inBinade, quiet}));
    m_position = FromFixed(falling ? -(p + run * delta) : p + run * delta);
    return static_cast<int64_t>(run);
  }
};

}  // namespace kd
