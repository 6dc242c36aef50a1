// Block transfer from another context: the source's pixels, merged over the target's under
// the source's mask, are the colour line of the target's row pipeline (row_pipeline_p.h).
#include <cstring>

#include "keldraw/context/kel_draw.h"
#include "keldraw/image/image_bands_p.h"
#include "keldraw/image/merge_kernel_p.h"
#include "keldraw/platform/global_memory_p.h"
#include "keldraw/raster/row_pipeline_p.h"
#include "keldraw/raster/row_plan_p.h"
#include "keldraw/support/progress_p.h"
#include "keldraw/support/mem.h"

namespace {

bool FitsLong(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Bytes of n pixels at the given depth, rounded up to whole bytes.
int64_t LineBytes(int64_t n, int32_t bits) { return (n * bits + 7) / 8; }

// A start below 0 moves to 0; its partner on the other image moves with it and the extent
// shrinks by as much.
void ClipStart(int64_t* start, int64_t* partner, int64_t* extent) {
  if (*start >= 0) return;
  *partner -= *start;
  *extent += *start;
  *start = 0;
}

// A row whose merge can go straight from the source's store into the target's (the plan's
// MergesDirect). The merge over the target's stored pixels gives the bytes that merging into
// a copy of the source's row and storing it gives, and the same changed area.
struct DirectMerge {
  PKelDraw& target;
  PKelDraw& source;
  kd::RowStore& store;
  BYTE* maskLine;  // room for the span's mask bytes

  // False, with nothing done, when the row cannot go directly. Checked on every row: a
  // progress callback may change the selections.
  bool Row(LONG x0, LONG y, LONG s0, LONG s1, LONG sy) {
    if (!store.Plan().MergesDirect(source)) return false;
    const PKel* mask = source.GetMask();
    const int32_t type = target.GetImageType();
    const int64_t n = int64_t{s1} - s0 + 1, bytes = target.GetBitCount() / 8;
    BYTE* const dst = store.Stored(x0, static_cast<LONG>(x0 + n - 1), y);
    const BYTE* const row = source.GetRowBits(sy);
    if (dst == nullptr || row == nullptr || s0 < 0 || s1 >= source.GetImageWidth()) return false;
    // A span within a non-repeating mask is read in place (the mask's row holds the bytes its
    // GetHorLine would copy), unless the mask is the target, whose row the merge rewrites.
    // Pixels beyond a non-repeating mask are not read, and count as transparent.
    const BYTE* maskBytes = maskLine;
    const bool inside =
        s0 >= 0 && s1 < mask->GetImageWidth() && sy >= 0 && sy < mask->GetImageHeight();
    if (!mask->IsEnableRepeat() && inside && mask != &target) {
      maskBytes = mask->GetRowBits(sy) + s0;
    } else {
      if (!mask->IsEnableRepeat() && !inside) std::memset(maskLine, 0, static_cast<size_t>(n));
      mask->GetHorLine(s0, s1, sy, maskLine);
    }
    if (!kd::MergeOverByteMask(type, dst, row + s0 * bytes, maskBytes, static_cast<size_t>(n)))
      return false;  // a palette type: nothing written
    store.Changed(x0, static_cast<LONG>(x0 + n - 1), y);
    return true;
  }
};

// The bytes GetUnMaskHorLine's mask row takes for n pixels of the mask: n + 4 hold an 8-bit or
// a one-bit mask row; a mask of another depth is given the room its own row needs, though it
// is then read as bits.
int64_t MaskRowBytes(const PKel& mask, int64_t n) {
  const int64_t bytes = LineBytes(n, mask.GetBitCount()) + 4;
  return bytes < n + 4 ? n + 4 : bytes;
}

// GetUnMaskHorLine's merge of n pixels of out over the background under the source's mask,
// its row read into maskRow (MaskRowBytes of it, zeroed).
int32_t MergeUnderMask(const PKelDraw& source, LONG x0, LONG x1, LONG y, const BYTE* background,
                       BYTE* out, BYTE* maskRow) {
  const PKel& mask = *source.GetMask();
  const int64_t n = static_cast<int64_t>(x1) - x0 + 1;
  mask.GetHorLine(x0, x1, y, maskRow);
  const int32_t type = source.GetImageType();
  if (type < 0 || type >= KD_TYPE_COUNT) return 0;
  const bool merged =
      mask.GetBitCount() == 8
          ? kd::MergeUnderByteMask(type, out, background, maskRow, static_cast<size_t>(n))
          : kd::MergeUnderBitMask(type, out, background, maskRow, static_cast<size_t>(n));
  return merged ? 1 : 0;
}

// The rows of one transfer, target row `row` from source row row + rowShift: the target's
// lines, the source's pixels merged over them, the target's pipeline.
struct TransferRows {
  PKelDraw& target;
  PKelDraw& source;
  LONG x0, x1, s0, s1;
  int64_t rowShift;
  bool sameDepth;

  // maskRow: a band's room for the source's mask row (MaskRowBytes of the span's pixels),
  // or null for GetUnMaskHorLine's own.
  void Row(kd::RowStore& store, const kd::RowLines& lines, BYTE* maskRow, LONG row) const {
    const LONG sourceRow = static_cast<LONG>(row + rowShift);
    if (DirectMerge{target, source, store, lines.coverage}.Row(x0, row, s0, s1, sourceRow)) return;
    const size_t w = static_cast<size_t>(int64_t{x1} - x0 + 1);
    const auto merge = [&](BYTE* background) -> const BYTE* {
      if (maskRow != nullptr && source.GetMask() != nullptr) {
        // GetUnMaskHorLine's steps, into the band's zeroed mask row.
        source.GetHorLine(s0, s1, sourceRow, lines.colour);
        std::memset(maskRow, 0, static_cast<size_t>(MaskRowBytes(*source.GetMask(), int64_t(w))));
        MergeUnderMask(source, s0, s1, sourceRow, background, lines.colour, maskRow);
      } else {
        source.GetUnMaskHorLine(s0, s1, sourceRow, background, lines.colour);
      }
      return lines.colour;
    };
    const kd::CoverageSteps& steps = store.Plan().Steps();
    if (sameDepth) {
      kd::PaintRow(store, steps, x0, x1, row, w, lines, kd::ColourReadsTarget::kYes, merge);
    } else {
      target.GetHorLine(x0, x1, row, lines.target);
      merge(lines.target);
      kd::BuildCoverage(steps, x0, x1, row, lines.coverage, w);
      target.MixHorLineWithGrayMask(x0, x1, row, lines.colour, lines.target, lines.coverage);
    }
  }
};

}  // namespace

int32_t PKelDraw::GetUnMaskHorLine(LONG x0, LONG x1, LONG y, BYTE* background, BYTE* out) {
  const int32_t own = GetHorLine(x0, x1, y, out);
  if (m_poMask == nullptr) return own;
  const int64_t n = static_cast<int64_t>(x1) - x0 + 1;
  if (n <= 0 || background == nullptr || out == nullptr) return own;
  // Zeroed: the pixels of a span beyond a non-repeating mask (the context may repeat while
  // its mask does not) are not read, and count as transparent.
  PMem block;
  BYTE* const maskRow = block.Alloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                                    static_cast<size_t>(MaskRowBytes(*m_poMask, n)));
  if (maskRow == nullptr) return 0;
  return MergeUnderMask(*this, x0, x1, y, background, out, maskRow);
}

int32_t PKelDraw::BitBlt(LONG x, LONG y, LONG width, LONG height, PKelDraw* source, LONG sx,
                         LONG sy, KdProgressProc progress, int32_t lo, int32_t hi) {
  if (source == nullptr) return 0;
  int64_t tx = x, ty = y, w = width, h = height, fx = sx, fy = sy;
  if (!m_bRepeat) {
    const int64_t tw = m_bih.biWidth, th = GetImageHeight();
    ClipStart(&tx, &fx, &w);
    ClipStart(&ty, &fy, &h);
    if (tx + w > tw) w = tw - tx;
    if (ty + h > th) h = th - ty;
  }
  if (!source->IsEnableRepeat()) {
    const int64_t sw = source->GetImageWidth(), sh = source->GetImageHeight();
    if (fx >= sw || fy >= sh || w + fx <= 0 || h + fy <= 0) return 1;
    ClipStart(&fx, &tx, &w);
    ClipStart(&fy, &ty, &h);
    if (fx + w > sw) w = sw - fx;
    if (fy + h > sh) h = sh - fy;
  }
  if (w <= 0) return 1;
  // Repeating images accept any coordinates, but the spans must still be 32-bit numbers.
  const bool columnsFit =
      FitsLong(tx) && FitsLong(fx) && FitsLong(tx + w - 1) && FitsLong(fx + w - 1);
  const bool rowsFit = h <= 0 || (FitsLong(ty) && FitsLong(fy) && FitsLong(ty + h - 1) &&
                                  FitsLong(fy + h - 1));
  if (!columnsFit || !rowsFit) return 0;

  // Target and colour lines of 4 bytes a pixel, 6 for 48-bit images of either side.
  const int32_t bits =
      GetBitCount() > source->GetBitCount() ? GetBitCount() : source->GetBitCount();
  const int64_t pixelBytes = bits > 32 ? 6 : 4;
  const int64_t blockBytes = 2 * pixelBytes * w + w + 4;
  if (blockBytes > UINT32_MAX) return 0;
  // Zeroed: a source of fewer bits a pixel than the target (the types are not checked) fills
  // only part of the colour line, and the rest must not be whatever the memory held.
  PMem block;
  BYTE* const base =
      block.Alloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<size_t>(blockBytes));
  if (base == nullptr) return 0;
  const kd::RowLines lines{base, base + pixelBytes * w, base + 2 * pixelBytes * w};
  // A source of another depth merges over a target line of its own format: the target is
  // then read into the zeroed line, never used in place.
  const bool sameDepth = source->GetBitCount() == GetBitCount();

  const TransferRows rows{*this,
                          *source,
                          static_cast<LONG>(tx),
                          static_cast<LONG>(tx + w - 1),
                          static_cast<LONG>(fx),
                          static_cast<LONG>(fx + w - 1),
                          fy - ty,
                          sameDepth};
  const kd::RowPlan plan(*this, progress);
  const kd::BandSplit split = plan.Split(h, plan.MixWork(w * h), kd::Hands::kRows, source);
  // Lines and a mask row for each slot, zeroed as the one block is.
  const int64_t maskBytes = source->GetMask() != nullptr ? MaskRowBytes(*source->GetMask(), w) : 0;
  const kd::SlotScratch slots(split, blockBytes + maskBytes, true);
  if (slots.Ready()) {
    return kd::PaintInBands(*this, split, h, [&](int32_t slot, int64_t first, int64_t end) {
             BYTE* const own = slots.Slot(slot);
             const kd::RowLines bandLines{own, own + pixelBytes * w, own + 2 * pixelBytes * w};
             kd::RowStore store(*this, plan);
             for (int64_t i = first; i < end; ++i)
               rows.Row(store, bandLines, maskBytes > 0 ? own + blockBytes : nullptr,
                        static_cast<LONG>(ty + h - 1 - i));
           })
               ? 1
               : 0;
  }
  kd::RowStore store(*this, plan);
  kd::Progress report(progress, lo, hi);
  report.Start(h);
  for (int64_t r = ty + h - 1; r >= ty; --r) {
    rows.Row(store, lines, nullptr, static_cast<LONG>(r));
    if (report.Advance()) return 0;
    store.AfterProgress();
  }
  report.Finish();
  return 1;
}
