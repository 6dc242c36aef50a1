// Pen drawing of the context: the stamp and the operations built on it. A line is stepped by
// the pen's line state, which calls DrawPixel back once per stamp.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "keldraw/context/kel_draw.h"
#include "keldraw/image/mix_kernel_p.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/objects/pen.h"
#include "keldraw/objects/shield.h"
#include "keldraw/objects/texture.h"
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

int64_t PixelBytes(int64_t n, int32_t bits) { return (n * bits + 7) / 8; }

// True when inner lies within a non-empty outer.
bool Contains(const RECT& outer, const RECT& inner) {
  return outer.left < outer.right && outer.top < outer.bottom && inner.left >= outer.left &&
         inner.right <= outer.right && inner.top >= outer.top && inner.bottom <= outer.bottom;
}

// The row mixer of an image type of whole-byte pixels, as the image's own mixing picks it;
// null for the sub-byte types, which go through the image.
kd::MixLineFn WholeByteMixer(const PKel& image) {
  return image.GetBitCount() >= 8 ? kd::MixKernelOfType(image.GetImageType()) : nullptr;
}

}  // namespace

int32_t PKelDraw::xDrawPixel(POINT* point) {
  PPen* pen = m_poPen;
  if (pen == nullptr || point == nullptr) return 0;
  int64_t x = point->x;
  int64_t y = point->y;
  if (IsEnableAntiAlias()) {
    x /= 8;
    y /= 8;
  }
  const int64_t s = pen->GetPenSize();
  int64_t x0 = x - s / 2;
  int64_t y0 = y - s / 2;
  int64_t c0 = 0, c1 = s - 1, r0 = 0, r1 = s - 1;
  int64_t xa = x0, xb = x0 + s - 1;

  if (!IsEnableRepeat()) {
    const int64_t w = m_bih.biWidth;
    const int64_t h = GetImageHeight();
    if (x0 + s <= 0 || x0 >= w) return 1;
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
    const int64_t shifted = FitRepeatSpan(x0, s, GetImageWidth());
    xa += shifted - x0;
    xb += shifted - x0;
    y0 = FitRepeatSpan(y0, s, GetImageHeight());
  }
  if (r0 > r1 || c0 > c1) return 1;

  // The pen's buffers hold a stamp row of any context that selected it; a pen put into the
  // slot some other way is checked before anything is written. Its colour line has the depth
  // its selection bound it to: a context made anew at another depth since takes none of it.
  BYTE* target = pen->GetPenBuffer1();
  BYTE* coverage = pen->GetPenBuffer2();
  const int64_t n = xb - xa + 1;
  const int32_t bits = GetBitCount();
  if (pen->GetBitCount() != bits || target == nullptr || coverage == nullptr ||
      static_cast<int64_t>(pen->GetPenBuffer1Bytes()) < PixelBytes(n, bits) + 1 ||
      static_cast<int64_t>(pen->GetPenBuffer2Bytes()) < n ||
      static_cast<int64_t>(pen->GetColorLineBytes()) < PixelBytes(n, bits) + 1)
    return 1;

  const LONG lx0 = static_cast<LONG>(xa);
  const LONG lx1 = static_cast<LONG>(xb);
  const LONG sc0 = static_cast<LONG>(c0);
  const LONG sc1 = static_cast<LONG>(c1);
  // A clipped stamp of whole-byte pixels is mixed straight into the stored rows, which are
  // the target lines, and its changed area recorded once; the stamp's rows serve as coverage
  // as they are when nothing filters them. A repeating or sub-byte image maps the spans.
  const kd::MixLineFn mix = IsEnableRepeat() ? nullptr : WholeByteMixer(*this);
  const bool filtered = m_poShield != nullptr || m_poTexture != nullptr || m_poMask != nullptr;
  const int64_t pixelBytes = bits / 8;
  const bool bottomUp = m_bih.biHeight > 0;
  const int64_t first = bottomUp ? r1 : r0;
  const int64_t step = bottomUp ? -1 : 1;
  bool mixed = false;
  for (int64_t r = first, left = r1 - r0 + 1; left > 0; r += step, --left) {
    const LONG row = static_cast<LONG>(r);
    const LONG yr = static_cast<LONG>(y0 + r);
    const BYTE* cov = filtered ? nullptr : pen->GetShapeRowBits(sc0, sc1, row);
    if (cov == nullptr) {
      if (pen->GetShapeLine(sc0, sc1, row, coverage) == 0) continue;
      cov = coverage;
    }
    if (mix == nullptr) GetHorLine(lx0, lx1, yr, target);
    const BYTE* colour = pen->GetHorLine(sc0, sc1, row);
    if (m_poShield != nullptr) m_poShield->FilterHorLine(lx0, lx1, yr, coverage);
    if (m_poTexture != nullptr) m_poTexture->CombineTextureLine(lx0, lx1, yr, coverage);
    if (m_poMask != nullptr) m_poMask->CombineMaskLine(lx0, lx1, yr, coverage);
    if (mix != nullptr) {
      BYTE* stored = GetRowBits(yr) + xa * pixelBytes;
      mix(stored, colour, stored, cov, static_cast<size_t>(n));
      mixed = true;
    } else {
      MixHorLineWithGrayMask(lx0, lx1, yr, colour, target, cov);
    }
  }
  if (!mixed) return 1;
  // Stamps along a line mostly fall inside the area changed already. The edges are summed in
  // 64 bits: a stamp may end on the last 32-bit column or row.
  const RECT changed{lx0, ClampToLong(y0 + r0), ClampToLong(xb + 1), ClampToLong(y0 + r1 + 1)};
  if (!Contains(m_rcInvalid, changed)) xInvalidate(changed);
  return 1;
}

int32_t PKelDraw::DrawPixel(LONG x, LONG y) {
  POINT p{x, y};
  return xDrawPixel(&p);
}

int32_t PKelDraw::DrawPixel(POINT* point) { return xDrawPixel(point); }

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
