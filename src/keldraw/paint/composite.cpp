// KdComposite: a source image's rows, as premultiplied colour, painted by an operator.
#include "keldraw/paint/composite.h"

#include <algorithm>

#include "keldraw/image/alpha_rows_p.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/paint/paint_rows_p.h"
#include "keldraw/raster/row_plan_p.h"

static_assert(KD_OP_COUNT == kd::kCompositeOps && KD_OP_EXCLUSION == kd::kOpExclusion &&
                  KD_OP_MULTIPLY == kd::kOpMultiply,
              "the public operators are the kernels' operators");

namespace {

// Pixels s0..s0 + n - 1 of source row sy as premultiplied colour: type 10 as it is, any other
// type opaque. Returns line, or for a type-10 source that is not the target its stored row.
const BYTE* SourceRow(const PKel& source, bool inPlace, int64_t s0, size_t n, int64_t sy,
                      BYTE* line, BYTE* bgr) {
  const LONG x0 = static_cast<LONG>(s0), x1 = static_cast<LONG>(s0 + int64_t(n) - 1);
  const LONG y = static_cast<LONG>(sy);
  switch (source.GetImageType()) {
    case KD_TYPE_RGBA32:
      if (inPlace) return source.GetRowBits(y) + 4 * s0;
      source.GetHorLine(x0, x1, y, line);
      return line;
    case KD_TYPE_RGB32:
      source.GetHorLine(x0, x1, y, line);
      for (size_t i = 0; i < n; ++i) line[4 * i + 3] = 255;
      return line;
    default:
      source.Get24bitHorLine(x0, x1, y, bgr);
      kd::OpaqueRow(bgr, n, line);
      return line;
  }
}

// Moves a start below `low` up to it; its partner moves alike and the extent shrinks.
void ClipStart(int64_t* start, int64_t low, int64_t* partner, int64_t* extent) {
  if (*start >= low) return;
  const int64_t cut = low - *start;
  *start += cut;
  *partner += cut;
  *extent -= cut;
}

}  // namespace

int32_t KdComposite(PKelDraw* target, LONG x, LONG y, const PKel* source, const RECT* sourceRect,
                    int32_t op, int32_t opacity) {
  if (target == nullptr || source == nullptr || target->IsEmpty() || source->IsEmpty() || op < 0 ||
      op >= KD_OP_COUNT || opacity < 0 || opacity > 255)
    return 0;
  // The source rectangle and its place on the target, in 64 bits, clipped to both.
  int64_t sx = 0, sy = 0, w = source->GetImageWidth(), h = source->GetImageHeight();
  if (sourceRect != nullptr) {
    sx = sourceRect->left;
    sy = sourceRect->top;
    w = int64_t{sourceRect->right} - sourceRect->left;
    h = int64_t{sourceRect->bottom} - sourceRect->top;
  }
  int64_t tx = x, ty = y;
  if (!source->IsEnableRepeat()) {
    ClipStart(&sx, 0, &tx, &w);
    ClipStart(&sy, 0, &ty, &h);
    w = std::min(w, source->GetImageWidth() - sx);
    h = std::min(h, source->GetImageHeight() - sy);
  }
  ClipStart(&tx, 0, &sx, &w);
  ClipStart(&ty, 0, &sy, &h);
  w = std::min(w, target->GetImageWidth() - tx);
  h = std::min(h, target->GetImageHeight() - ty);
  if (w <= 0 || h <= 0) return 1;
  // A repeating source is read wrapped, from coordinates that must stay 32-bit numbers.
  if (sx + w - 1 > INT32_MAX || sy + h - 1 > INT32_MAX || sx < INT32_MIN || sy < INT32_MIN)
    return 0;

  kd::PaintRows rows(*target, op, static_cast<BYTE>(opacity));
  if (!rows.Reserve(w)) return 0;
  // Rows go in the order they are stored, which the processor reads ahead best; from the
  // same image as source and target they are copied out before they are written, and walked
  // so that no row is written before it is read.
  const bool same = source == static_cast<const PKel*>(target);
  const bool inPlace = !same && kd::RowPlan::ReadsSourceStored(*source, KD_TYPE_RGBA32);
  const bool upwards = same ? ty > sy : target->IsBottomUp() != 0;
  const LONG x0 = static_cast<LONG>(tx), x1 = static_cast<LONG>(tx + w - 1);
  // Rows k .. end - 1 of the walk with one set of rows.
  const auto paint = [&](kd::PaintRows& with, int64_t k, int64_t end) {
    for (; k < end; ++k) {
      const int64_t r = upwards ? h - 1 - k : k;
      const BYTE* line =
          SourceRow(*source, inPlace, sx, static_cast<size_t>(w), sy + r, with.SourceLine(),
                    with.ColourScratch());
      with.Paint(x0, x1, static_cast<LONG>(ty + r), line);
    }
  };
  // In bands where the rows split (not from the target itself), each slot with rows of its own.
  const kd::RowPlan plan(*target);
  const kd::BandSplit split = plan.Split(h, plan.MixWork(w * h), kd::Hands::kRows, source);
  return kd::PaintRowsInBands(*target, rows, split, h, w, paint);
}
