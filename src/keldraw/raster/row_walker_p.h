// The row walk of the shaped fills (ellipses, triangles, polygons): every row of the shape is
// scanned and then advances the progress, in the order the fill paints them.
//
// The context's own span primitive paints nothing without a brush, nor, when the image does
// not repeat, on a row outside the image: with that primitive such rows are stepped over
// unscanned, which leaves every painted pixel and every progress call as they would be. A
// class derived from PKelDraw that replaces the primitive sees every row's spans, even where
// the shape has four billion rows; one that keeps it is stepped over like the context.
#pragma once

#include <algorithm>
#include <cstdint>

#include "keldraw/context/kel_draw.h"
#include "keldraw/context/own_primitives.h"
#include "keldraw/objects/brush.h"
#include "keldraw/support/row_progress_p.h"

namespace kd {

// Rows first..last of a walk hand their spans over; first > last when none does.
struct ScannedRows {
  int64_t first;
  int64_t last;
};

// The rows of ymin..ymax whose spans the span primitive in use can act on.
inline ScannedRows RowsToScan(const PKelDraw& dc, int64_t ymin, int64_t ymax) {
  if (!OwnSpanPrimitive(dc)) return {ymin, ymax};
  if (dc.GetBrush() == nullptr) return {ymax + 1, ymax};
  if (dc.IsEnableRepeat()) return {ymin, ymax};
  return {std::max<int64_t>(ymin, 0), std::min<int64_t>(ymax, int64_t{dc.GetImageHeight()} - 1)};
}

// Walks rows ymin..ymax, top first or bottom first, calling scan(y) on each row to scan and
// then advancing the progress; the other rows are only counted. The rows scanned are
// consecutive. False when the callback stopped the walk.
template <typename Scan>
bool WalkRows(const PKelDraw& dc, int64_t ymin, int64_t ymax, bool bottomFirst,
              RowProgress& report, Scan scan) {
  if (ymin > ymax) return true;
  const ScannedRows rows = RowsToScan(dc, ymin, ymax);
  if (rows.first > rows.last) return !report.Skip(ymax - ymin + 1);
  const int64_t before = bottomFirst ? ymax - rows.last : rows.first - ymin;
  const int64_t after = bottomFirst ? rows.first - ymin : ymax - rows.last;
  if (before > 0 && report.Skip(before)) return false;
  for (int64_t i = 0, n = rows.last - rows.first + 1; i < n; ++i) {
    scan(static_cast<LONG>(bottomFirst ? rows.last - i : rows.first + i));
    if (report.Advance()) return false;
  }
  return after <= 0 || !report.Skip(after);
}

}  // namespace kd
