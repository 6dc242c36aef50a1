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
#include "keldraw/raster/brush_spans_p.h"
#include "keldraw/raster/row_walker_p.h"

namespace {

// Half the span width of the row at distance d (in half rows, from -h to h - 2) from the
// centre of a rectangle w wide and h > 0 high: sqrt(h^2 - d^2) * w / h, truncated. The
// square is formed in 64 bits, so for h up to 46340, where h * h fits 32 signed bits, it is
// exact and the result that of 32-bit arithmetic; beyond, it is the same formula without
// overflow, kept within |w| against rounding.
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

  kd::RowProgress report(progress, lo, hi);
  report.Start(h);
  // Bottom row first.
  kd::BrushSpans spans(*this, progress);
  const bool walked = kd::WalkRows(*this, top, bottom - 1, true, report, [&](LONG y) {
    const int64_t e = HalfWidth(w, h, 2 * int64_t{y} - top - bottom);
    // With |e| <= |w| both ends lie within the 32-bit range.
    const int64_t x0 = (sum - e - 1) / 2;
    const int64_t x1 = (sum + e + 1) / 2;
    spans.Replan();
    spans.Paint(static_cast<LONG>(std::min(x0, x1)), static_cast<LONG>(std::max(x0, x1)), y);
  });
  if (!walked) return 0;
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

  POINT point{ToLong(static_cast<double>(right - 1)),
              ToLong(static_cast<double>((top + bottom) / 2))};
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
