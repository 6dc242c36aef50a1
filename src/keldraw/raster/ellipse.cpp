// Ellipses inscribed in a rectangle: FillEllipse paints one brush span per row through the
// virtual FillBrushHorLine; FrameEllipse walks the outline as a closed chain of short
// segments through MoveTo and LineTo, so the pen's shape, feather and style apply as for any
// polyline.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/pen.h"
#include "keldraw/support/progress_p.h"

namespace {

// Up to this height h * h fits in 32 signed bits and every row of the rectangle is handed to
// FillBrushHorLine, inside the image or not. A taller rectangle on a non-repeating image
// only hands over the rows of the image: the others would be rejected anyway, and there can
// be four billion of them. Progress still counts every row.
constexpr int64_t kEveryRowHeight = 46340;

// A value in units of 2^-64. Every position and step of a fill's progress (lo and hi are
// 32-bit, a fill has fewer than 2^32 rows, so the step is at least 2^-32) is a float with no
// bit below 2^-55 and far below 2^60, so it is held exactly.
__extension__ typedef __int128 Fixed;

bool ToFixed(float f, Fixed* out) {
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

float FromFixed(Fixed x) { return std::ldexp(static_cast<float>(x), -64); }

int BitLength(Fixed magnitude) {
  int bits = 0;
  for (; magnitude != 0; magnitude >>= 1) ++bits;
  return bits;
}

// The fill's progress, with a way over many rows that paint nothing.
class RowProgress : public kd::Progress {
 public:
  using kd::Progress::Progress;

  // The same as `rows` calls of Advance, true at the first that asks to stop, but in a
  // number of steps bounded by the calls made and the binades the position crosses.
  bool Skip(int64_t rows) {
    // A position that never rises never passes the last reported value: no call is made.
    if (m_proc == nullptr || !(m_step > 0.0f)) return false;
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
  // near zero) is left to one ordinary step.
  int64_t xQuietRun(int64_t rows) {
    Fixed p = 0;
    Fixed s = 0;
    Fixed limit = 0;
    if (!ToFixed(m_position, &p) || !ToFixed(m_step, &s) ||
        !ToFixed(static_cast<float>(static_cast<int64_t>(m_reported) + 1), &limit)) {
      return 0;
    }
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
    if (delta == 0) return p > limit ? 0 : rows;  // stuck below the next call for good
    // Sums stay in the binade up to its far edge: 2^bits above zero, -2^(bits-1) below.
    const Fixed edge = x > 0 ? Fixed{1} << bits : -(Fixed{1} << (bits - 1));
    const Fixed inBinade = (edge - p - s) / delta + 1;
    const Fixed quiet = p > limit ? 0 : (limit - p) / delta;
    const Fixed run = std::min({static_cast<Fixed>(rows), inBinade, quiet});
    m_position = FromFixed(p + run * delta);
    return static_cast<int64_t>(run);
  }
};

// Half the span width of the row at distance d (in half rows, from -h to h - 2) from the
// centre of a rectangle w wide and h > 0 high: sqrt(h^2 - d^2) * w / h, truncated. The
// square is formed in 64 bits, so for h up to kEveryRowHeight it is exact and the result
// that of 32-bit arithmetic; beyond, it is the same formula without overflow, kept within
// |w| against rounding.
int64_t HalfWidth(int64_t w, int64_t h, int64_t d) {
  const uint64_t v = static_cast<uint64_t>(h - d) * static_cast<uint64_t>(h + d);
  const double e = std::trunc(std::sqrt(static_cast<double>(v)) * static_cast<double>(w) /
                              static_cast<double>(h));
  const double bound = static_cast<double>(std::llabs(w));
  return static_cast<int64_t>(std::clamp(e, -bound, bound));
}

LONG ToLong(double v) {
  return static_cast<LONG>(std::clamp(v, static_cast<double>(INT32_MIN),
                                      static_cast<double>(INT32_MAX)));
}

// The largest angle of the outline's points, a little below 2 pi.
constexpr double kLastAngle = 6.283185307;

}  // namespace

int32_t PKelDraw::FillEllipse(RECT* rect, KdProgressProc progress, int32_t lo, int32_t hi) {
  if (m_poBrush == nullptr) return 0;
  const RECT area = rect != nullptr ? *rect : RECT{0, 0, GetImageWidth(), GetImageHeight()};
  const int64_t left = area.left;
  const int64_t top = area.top;
  const int64_t bottom = area.bottom;
  const int64_t sum = left + area.right;
  const int64_t w = area.right - left;
  const int64_t h = bottom - top;

  // Rows handed to FillBrushHorLine: [visitTop, visitEnd). The rows below and above them
  // are only counted.
  int64_t visitTop = top;
  int64_t visitEnd = bottom;
  if (h > kEveryRowHeight && !IsEnableRepeat()) {
    visitTop = std::max<int64_t>(top, 0);
    visitEnd = std::min<int64_t>(bottom, GetImageHeight());
  }

  RowProgress report(progress, lo, hi);
  report.Start(h);
  // Bottom row first.
  const int64_t rowsAfter = bottom - std::max(visitEnd, top);
  if (rowsAfter > 0 && report.Skip(rowsAfter)) return 0;
  for (int64_t y = visitEnd - 1; y >= visitTop; --y) {
    const int64_t e = HalfWidth(w, h, 2 * y - top - bottom);
    // With |e| <= |w| both ends lie within the 32-bit range.
    const int64_t x0 = (sum - e - 1) / 2;
    const int64_t x1 = (sum + e + 1) / 2;
    FillBrushHorLine(static_cast<LONG>(std::min(x0, x1)), static_cast<LONG>(std::max(x0, x1)),
                     static_cast<LONG>(y));
    if (report.Advance()) return 0;
  }
  const int64_t rowsBefore = std::min(bottom, visitTop) - top;
  if (rowsBefore > 0 && report.Skip(rowsBefore)) return 0;
  report.Finish();
  return 1;
}

int32_t PKelDraw::FrameEllipse(RECT* rect) {
  if (m_poPen == nullptr) return 0;
  const RECT area = rect != nullptr ? *rect : RECT{0, 0, GetImageWidth(), GetImageHeight()};
  const int64_t a = m_poPen->GetPenSize();
  if (a < 1) return 0;

  // Inset by the pen so that the stamps stay within the rectangle, then normalised; in 64
  // bits, as the inset can carry a coordinate past the 32-bit range.
  int64_t left = area.left + (a + 1) / 2;
  int64_t top = area.top + (a + 1) / 2;
  int64_t right = area.right - a / 2;
  int64_t bottom = area.bottom - a / 2;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  const double w = static_cast<double>(right - left);
  const double h = static_cast<double>(bottom - top);
  const double m = std::max(w, h);
  const double xSum = static_cast<double>(left + right);
  const double ySum = static_cast<double>(top + bottom);

  POINT point{ToLong(static_cast<double>(right - 1)), ToLong(static_cast<double>((top + bottom) / 2))};
  MoveTo(&point);
  // About (a + 1) / 2 pixels of arc a step along the larger axis. A rectangle of no size
  // has no step: its one point is drawn and the walk ends.
  const double step = m > 0.0 ? static_cast<double>(2 * ((a + 1) / 2)) / m : 0.0;
  double t = 0.0;
  do {
    // Each offset pushed one pixel away from the centre, zero counting as negative.
    const double cx = std::cos(t) * w;
    const double sy = std::sin(t) * h;
    point.x = ToLong(std::trunc((xSum + (cx > 0.0 ? cx + 1.0 : cx - 1.0)) * 0.5));
    point.y = ToLong(std::trunc((ySum + (sy > 0.0 ? sy + 1.0 : sy - 1.0)) * 0.5));
    LineTo(&point);
    t += step;
  } while (step > 0.0 && t <= kLastAngle);
  return 1;
}
