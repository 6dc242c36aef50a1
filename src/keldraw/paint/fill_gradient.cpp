// KdFillRectGradient: a gradient's rows painted source-over into a rectangle.
#include <algorithm>

#include "keldraw/paint/composite.h"
#include "keldraw/paint/gradient_p.h"
#include "keldraw/paint/paint_rows_p.h"
#include "keldraw/raster/row_plan_p.h"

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
  // Rows k .. end - 1 in the order they are stored, which the processor reads ahead best.
  const bool upwards = dc->IsBottomUp() != 0;
  const auto paint = [&](kd::PaintRows& with, int64_t k, int64_t end) {
    for (; k < end; ++k) {
      const LONG y = static_cast<LONG>(upwards ? area.bottom - 1 - k : area.top + k);
      // Opaque colour over every pixel with nothing between: the gradient's row is the row.
      if (BYTE* stored = store ? with.OpaqueStore(x0, x1, y) : nullptr) {
        gradientRows.Row(x0, y, reinterpret_cast<uint32_t*>(stored), static_cast<size_t>(n));
        with.Changed(x0, x1, y);
        continue;
      }
      gradientRows.Row(x0, y, reinterpret_cast<uint32_t*>(with.SourceLine()),
                       static_cast<size_t>(n));
      with.Paint(x0, x1, y, with.SourceLine());
    }
  };
  // In bands where the rows split, each slot with rows of its own.
  const int64_t rowCount = area.bottom - area.top;
  const kd::RowPlan plan(*dc);
  const kd::BandSplit split = plan.Split(rowCount, plan.MixWork(n * rowCount));
  return kd::PaintRowsInBands(*dc, rows, split, rowCount, n, paint);
}
