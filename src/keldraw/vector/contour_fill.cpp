// FillContours: the window of the shape, then the rasteriser's rows through the painter.
#include <algorithm>
#include <cmath>
#include <new>

#include "keldraw/context/kept_rows_p.h"
#include "keldraw/image/image_bands_p.h"
#include "keldraw/paint/gradient_ink_p.h"
#include "keldraw/platform/global_memory_p.h"
#include "keldraw/raster/row_plan_p.h"
#include "keldraw/support/mem.h"
#include "keldraw/vector/fill_window_p.h"
#include "keldraw/vector/ink_painter_p.h"
#include "keldraw/vector/path.h"

namespace kd::vec {
namespace {

// The pixels lo .. hi - 1 that [from, to] reaches, within [first, first + size) and within
// one period of `period` pixels from its start where period > 0.
bool Span1D(double from, double to, int64_t first, int64_t size, int64_t period, int64_t* lo,
            int64_t* hi) {
  const double a = std::max(std::floor(from), double(first));
  const double b = std::min(std::ceil(to), double(first + size));
  if (!(a < b)) return false;
  *lo = int64_t(a);
  *hi = int64_t(b);
  if (period > 0) *hi = std::min(*hi, *lo + period);
  return true;
}

}  // namespace

bool HasPaint(const PKelDraw& dc, const PGradient* paint) {
  return paint != nullptr ? paint->GetStopCount() > 0 : dc.GetBrush() != nullptr;
}

bool FillWindow(const PKelDraw& dc, double left, double top, double right, double bottom,
                PixelWindow* window) {
  const bool repeats = dc.IsEnableRepeat();
  const int64_t w = dc.GetImageWidth(), h = dc.GetImageHeight();
  // Columns and rows a span can carry on a repeating image, else the image's.
  const int64_t planeFirst = INT32_MIN, planeSize = int64_t{1} << 32;
  int64_t x0, x1, y0, y1;
  if (!Span1D(left, right, repeats ? planeFirst : 0, repeats ? planeSize : w, repeats ? w : 0,
              &x0, &x1) ||
      !Span1D(top, bottom, repeats ? planeFirst : 0, repeats ? planeSize : h, repeats ? h : 0,
              &y0, &y1))
    return false;
  *window = PixelWindow{x0, y0, int32_t(x1 - x0), int32_t(y1 - y0)};
  return true;
}

// The rasteriser's bands swept in bands of the library's threads where the plan splits them,
// each slot painting into a painter of its own (made beside `painter`, with lines made here);
// else on this thread into `painter`, prepared. The sweeps' cells are slots of `kept->cells`
// and the split's lines and lists slots of `kept->slots` (kept null: blocks of the fill's
// own); plan is the context's row plan. Throws std::bad_alloc.
template <typename Painter>
int32_t SweepContours(PKelDraw& dc, const RowPlan& plan, const Contours& contours,
                      const PixelWindow& window, int32_t rule, uint32_t opacity,
                      Painter& painter, KeptRows* kept) {
  RasterBands raster(window, rule, opacity, kept != nullptr ? &kept->cells : nullptr);
  if (!raster.Prepare(contours)) return 0;
  if (raster.Bands() == 0) return 1;
  // A band's rows cost their pixels, and each edge its steps down them.
  constexpr int64_t kEdgeWork = 64;
  BandSplit split =
      plan.Split(raster.Bands(), plan.Work(int64_t{window.width} * window.height) +
                                     int64_t(raster.Edges()) * kEdgeWork);
  if (!raster.Splits(split.slots)) split = BandSplit{};
  const int64_t lineBytes = (painter.LineBytes() + 15) & ~int64_t{15};
  const SlotScratch slots(split, split.Splits() ? lineBytes + raster.SplitListBytes() : 0,
                          false, kept != nullptr ? &kept->slots : nullptr);
  if (!slots.Ready()) {
    if (!raster.MakeScratch(1, nullptr, 0)) return 0;
    raster.Sweep(0, 0, raster.Bands(), painter);
    return 1;
  }
  if (!raster.MakeScratch(split.slots, &slots, lineBytes)) return 0;
  return PaintInBands(dc, split, raster.Bands(), [&](int32_t slot, int64_t from, int64_t to) {
           Painter own(dc, painter);
           own.Lay(slots.Slot(slot));
           raster.Sweep(slot, int32_t(from), int32_t(to), own);
         })
             ? 1
             : 0;
}

int32_t FillContoursIn(PKelDraw& dc, const Contours& contours, const PixelWindow& window,
                       int32_t rule, int32_t opacity, const PGradient* paint) {
  try {
    if (paint != nullptr) {
      GradientInk ink(dc, *paint, window);
      if (opacity <= 0 || !ink.Paints()) return 1;
      if (!ink.Prepare()) return 0;
      return SweepContours(dc, RowPlan(dc), contours, window, rule,
                           uint32_t(std::min(opacity, 255)), ink, nullptr);
    }
    InkPainter painter(dc, window);
    const uint32_t ink = painter.InkOpacity(opacity);
    if (ink == 0) return 1;
    if (!painter.Prepare()) return 0;
    painter.HintFirstRows();
    return SweepContours(dc, painter.Plan(), contours, window, rule, ink, painter,
                         KeptRowsOf(dc));
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int32_t FillContours(PKelDraw& dc, const Contours& contours, int32_t rule, int32_t opacity,
                     const PGradient* paint) {
  if (dc.IsEmpty() || !HasPaint(dc, paint)) return 0;
  if (rule != KD_FILL_NONZERO && rule != KD_FILL_EVENODD) return 0;
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  const size_t points = contours.count > 0 ? contours.ends[contours.count - 1] : 0;
  for (size_t i = 0; i < points; ++i) {
    const PointD p = contours.points[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return 0;
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  PixelWindow window;
  if (points == 0 || !FillWindow(dc, left, top, right, bottom, &window)) return 1;
  return FillContoursIn(dc, contours, window, rule, opacity, paint);
}

}  // namespace kd::vec
