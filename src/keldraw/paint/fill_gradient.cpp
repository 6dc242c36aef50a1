// KdFillRectGradient: a gradient's rows painted source-over into a rectangle.
#include <algorithm>

#include "keldraw/paint/composite.h"
#include "keldraw/paint/gradient_p.h"
#include "keldraw/paint/paint_rows_p.h"

int32_t KdFillRectGradient(PKelDraw* dc, const RECT* rect, const PGradient* gradient,
                           int32_t opacity) {
  if (dc == nullptr || dc->IsEmpty() || gradient == nullptr || gradient->GetStopCount() == 0 ||
      opacity < 0 || opacity > 255)
    return 0;
  const LONG w = dc->GetImageWidth(), h = dc->GetImageHeight();
  RECT area{0, 0, w, h};
  if (rect != nullptr) {
    area = RECT{std::max<LONG>(rect->left, 0), std::max<LONG>(rect->top, 0),
                std::min<LONG>(rect->right, w), std::min<LONG>(rect->bottom, h)};
  }
  if (area.right <= area.left || area.bottom <= area.top) return 1;
  const kd::GradientRows gradientRows(kd::GradientAccess::Of(*gradient));
  if (!gradientRows.Paints()) return 1;
  kd::PaintRows rows(*dc, KD_OP_SRC_OVER, static_cast<BYTE>(opacity));
  const int64_t n = int64_t{area.right} - area.left;
  if (!rows.Reserve(n)) return 0;
  const bool store = gradientRows.CoversOpaque();
  const LONG x0 = area.left, x1 = area.right - 1;
  // Rows in the order they are stored, which the processor reads ahead best.
  const bool upwards = dc->IsBottomUp() != 0;
  for (LONG k = 0; k < area.bottom - area.top; ++k) {
    const LONG y = upwards ? area.bottom - 1 - k : area.top + k;
    // Opaque colour over every pixel with nothing between: the gradient's row is the row.
    if (BYTE* stored = store ? rows.OpaqueStore(x0, x1, y) : nullptr) {
      gradientRows.Row(x0, y, reinterpret_cast<uint32_t*>(stored), static_cast<size_t>(n));
      rows.Changed(x0, x1, y);
      continue;
    }
    gradientRows.Row(x0, y, reinterpret_cast<uint32_t*>(rows.SourceLine()), static_cast<size_t>(n));
    rows.Paint(x0, x1, y, rows.SourceLine());
  }
  return 1;
}
