// Pen drawing of the context: the stamp and the operations built on it. A line is stepped by
// the pen's line state, which calls DrawPixel back once per stamp.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "keldraw/context/kel_draw.h"
#include "keldraw/image/mix_kernel_p.h"
#include "keldraw/objects/pen.h"
#include "keldraw/objects/shield.h"
#include "keldraw/objects/texture.h"
#include "keldraw/raster/pen_stamp_row_p.h"
#include "keldraw/raster/row_pipeline_p.h"
#include "keldraw/raster/row_plan_p.h"
#include "keldraw/support/point_array.h"

namespace {

constexpr int64_t kLongMin = std::numeric_limits<LONG>::min();
constexpr int64_t kLongMax = std::numeric_limits<LONG>::max();

LONG ClampToLong(int64_t v) { return static_cast<LONG>(std::clamp(v, kLongMin, kLongMax)); }

// On a repeating image a span start..start + length - 1 names the same pixels after a shift
// by whole periods; shifts it so that the span fits the 32-bit coordinates the image takes.
// Spans that fit already are handed over as they are.
int64_t FitRepeatSpan(int64_t start, int64_t length, int64_t period) {
  if (period <= 0) return start;
  const int64_t end = start + length - 1;
  if (end > kLongMax) start -= (end - kLongMax + period - 1) / period * period;
  if (start < kLongMin) start += (kLongMin - start + period - 1) / period * period;
  return start;
}

// Stores one pixel of `bytes` bytes; a fixed size for each depth keeps it a plain store.
void StorePixel(BYTE* stored, const BYTE* colour, int32_t bytes) {
  switch (bytes) {
    case 1: std::memcpy(stored, colour, 1); break;
    case 2: std::memcpy(stored, colour, 2); break;
    case 3: std::memcpy(stored, colour, 3); break;
    case 4: std::memcpy(stored, colour, 4); break;
    default: std::memcpy(stored, colour, 6); break;
  }
}

// A stamp of a 1-pixel pen at (x, y) on the plan's direct route (a whole-byte image, no
// repeat, nothing that modifies the coverage), the commonest small case: its pixel is mixed
// in place, or set at full paint, with the least work around it (a single stamp's cost is
// mostly that of reaching its pixel, so every check here is an inline read). False, with
// nothing painted, for any other stamp.
bool StampOnePixel(PKelDraw& dc, PPen& pen, LONG x, LONG y) {
  if (x < 0 || y < 0 || x >= dc.GetImageWidth() || y >= dc.GetImageHeight()) return false;
  // A colour with alpha is a coverage step: it takes the general stamp.
  const kd::RowPlan plan = kd::RowPlan(dc).AlphaOf(kd::PaintAlpha::kPen);
  if (!plan.StoresDirect()) return false;
  const int32_t bytes = plan.PixelBytes();
  if (pen.GetBitCount() != dc.GetBitCount() || pen.GetPenBuffer2() == nullptr ||
      static_cast<int64_t>(pen.GetPenBuffer1Bytes()) < bytes + 1 ||
      static_cast<int64_t>(pen.GetColorLineBytes()) < bytes + 1)
    return false;
  const BYTE* cov = pen.GetShapeRowBits(0, 0, 0);
  if (cov == nullptr) return false;
  BYTE* const stored = plan.Stored(x, x, y);
  if (cov[0] == 0) {
    StorePixel(stored, pen.GetHorLine(0, 0, 0), bytes);
    return true;
  }
  const kd::MixLineFn mix = kd::MixKernelOfType(dc.GetImageType());
  if (mix == nullptr) return false;
  const BYTE* colour = pen.GetHorLine(0, 0, 0);
  mix(stored, colour, stored, cov, 1);
  return true;
}

// Any other stamp of pen at (x, y), through the row pipeline, out of line so that the
// single-pixel stamp keeps a short entry; in a band's rows only, with its lines, when given.
// True when it leaves `changed` to record.
[[gnu::noinline]] bool StampPen(PKelDraw& dc, PPen& pen, int64_t x, int64_t y, RECT* changed,
                                const kd::StampBand* band = nullptr) {
  const int64_t s = pen.GetPenSize();
  int64_t x0 = x - s / 2;
  int64_t y0 = y - s / 2;
  int64_t c0 = 0, c1 = s - 1, r0 = 0, r1 = s - 1;
  int64_t xa = x0, xb = x0 + s - 1;

  if (!dc.IsEnableRepeat()) {
    const int64_t w = dc.GetImageWidth();
    const int64_t h = dc.GetImageHeight();
    if (x0 + s <= 0 || x0 >= w) return false;
    if (x0 < 0) {
      c0 = -x0;
      xa = 0;
    }
    if (x0 + s > w) {
      c1 = w - x0 - 1;
      xb = w - 1;
    }
    if (y0 < 0) r0 = -y0;
    if (y0 + s > h) r1 = h - y0 - 1;
  } else {
    const int64_t shifted = FitRepeatSpan(x0, s, dc.GetImageWidth());
    xa += shifted - x0;
    xb += shifted - x0;
    y0 = FitRepeatSpan(y0, s, dc.GetImageHeight());
  }
  if (band != nullptr) {
    r0 = std::max(r0, band->top - y0);
    r1 = std::min(r1, band->bottom - 1 - y0);
  }
  if (r0 > r1 || c0 > c1) return false;

  // The pen's buffers hold a stamp row of any context that selected it; a pen put into the
  // slot some other way is checked before anything is written. Its colour line has the depth
  // its selection bound it to: a context made anew at another depth since takes none of it.
  const kd::StampLines lines = band != nullptr ? band->lines : kd::PenLines(pen);
  BYTE* target = pen.GetPenBuffer1();
  BYTE* coverage = pen.GetPenBuffer2();
  const int64_t n = xb - xa + 1;
  const int32_t bits = dc.GetBitCount();
  if (pen.GetBitCount() != bits || target == nullptr || coverage == nullptr ||
      static_cast<int64_t>(pen.GetPenBuffer1Bytes()) < kd::PixelBytes(n, bits) + 1 ||
      static_cast<int64_t>(pen.GetPenBuffer2Bytes()) < n ||
      static_cast<int64_t>(pen.GetColorLineBytes()) < kd::PixelBytes(n, bits) + 1)
    return false;

  const LONG lx0 = static_cast<LONG>(xa);
  const LONG lx1 = static_cast<LONG>(xb);
  const LONG sc0 = static_cast<LONG>(c0);
  const LONG sc1 = static_cast<LONG>(c1);
  kd::RowStore store(dc, kd::RowPlan(dc).AlphaOf(kd::PaintAlpha::kPen));
  const kd::CoverageSteps& steps = store.Plan().Steps();
  const bool bottomUp = dc.IsBottomUp() != 0;
  const int64_t first = bottomUp ? r1 : r0;
  const int64_t step = bottomUp ? -1 : 1;
  bool painted = false;
  for (int64_t r = first, left = r1 - r0 + 1; left > 0; r += step, --left)
    painted |= kd::StampRow(store, steps, pen, sc0, sc1, static_cast<LONG>(r), lx0, lx1,
                            static_cast<LONG>(y0 + r), kd::RowRecord::kByCaller, lines);
  // Rows mixed in place leave the stamp's whole rectangle to record, rows its shape leaves
  // out included. The edges are summed in 64 bits: a stamp may end on the last 32-bit column
  // or row.
  if (!painted || store.Plan().Route() == kd::StoreRoute::kThroughImage) return false;
  *changed = RECT{lx0, ClampToLong(y0 + r0), ClampToLong(xb + 1), ClampToLong(y0 + r1 + 1)};
  return true;
}

}  // namespace

namespace kd {

void StampInBand(PKelDraw& dc, const POINT& point, const StampBand& band) {
  PPen* pen = dc.GetPen();
  if (pen == nullptr) return;
  int64_t x = point.x;
  int64_t y = point.y;
  if (dc.IsEnableAntiAlias()) {
    x /= 8;
    y /= 8;
  }
  // The single-pixel stamp's own path gives the pixels and the changed area of this one.
  RECT changed;
  if (StampPen(dc, *pen, x, y, &changed, &band)) RecordChange(dc, changed);
}

}  // namespace kd

int32_t PKelDraw::xDrawPixel(POINT* point) {
  PPen* pen = m_poPen;
  if (pen == nullptr || point == nullptr) return 0;
  int64_t x = point->x;
  int64_t y = point->y;
  if (IsEnableAntiAlias()) {
    x /= 8;
    y /= 8;
  }
  RECT changed;
  // Eighths divided by 8 stay 32-bit numbers.
  if (pen->GetPenSize() == 1 &&
      StampOnePixel(*this, *pen, static_cast<LONG>(x), static_cast<LONG>(y))) {
    // Inside an area that holds the pixel already, as most stamps of one run are, there is
    // nothing to record: a point compared, no rectangle made.
    if (x >= m_rcInvalid.left && x < m_rcInvalid.right && y >= m_rcInvalid.top &&
        y < m_rcInvalid.bottom)
      return 1;
    changed = RECT{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + 1),
                   static_cast<LONG>(y + 1)};
  } else if (!StampPen(*this, *pen, x, y, &changed)) {
    return 1;
  }
  xInvalidate(changed);
  return 1;
}

int32_t PKelDraw::MoveTo(POINT* point) {
  if (m_poPen == nullptr || point == nullptr) return 0;
  m_poPen->MoveTo(point->x, point->y, nullptr);
  return 1;
}

int32_t PKelDraw::LineTo(POINT* point) {
  if (m_poPen == nullptr || point == nullptr) return 0;
  return m_poPen->LineTo(point->x, point->y, nullptr);
}

int32_t PKelDraw::DrawLine(LONG x0, LONG y0, LONG x1, LONG y1) {
  if (m_poPen == nullptr) return 0;
  return m_poPen->DrawLine(x0, y0, x1, y1);
}

int32_t PKelDraw::DrawPolyLine(POINT* points, int32_t count) {
  if (m_poPen == nullptr) return 0;
  return m_poPen->DrawPolyLine(points, count);
}

void PKelDraw::FrameRect(RECT* rect) {
  if (m_poPen == nullptr || rect == nullptr) return;
  const int64_t s = m_poPen->GetPenSize();
  const int64_t a = (s + 1) / 2;
  const int64_t b = s / 2;
  const LONG left = ClampToLong(rect->left + a);
  const LONG top = ClampToLong(rect->top + a);
  const LONG right = ClampToLong(rect->right - b);
  const LONG bottom = ClampToLong(rect->bottom - b);
  POINT corners[5] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
  MoveTo(&corners[0]);
  for (int i = 1; i < 5; ++i) LineTo(&corners[i]);
}

int32_t PKelDraw::DoStroke(PPointArray* points, PPen* pen) {
  if (points == nullptr || pen == nullptr) return 0;
  points->SetPosition(0);
  PPen* old = SelectPen(pen);
  POINT q;
  while (points->GetNext(&q)) {
    // Stored points are whole pixels; in sub-pixel mode the stamp takes eighths (held in the
    // 32-bit range).
    if (IsEnableAntiAlias())
      q = POINT{ClampToLong(int64_t{q.x} * 8), ClampToLong(int64_t{q.y} * 8)};
    DrawPixel(&q);
  }
  SelectPen(old);
  return 1;
}
