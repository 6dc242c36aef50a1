// The per-row pipeline every painting operation of a context runs, in one place:
//
//   1. the target line: the span's current pixels,
//   2. the colour line: what is painted (a brush's line, a merged source line, a pen's line),
//   3. the coverage line, one byte a pixel, 0 paints fully and 255 leaves the pixel: the
//      shield's line (or zeros), or a line the caller made (a pen's shape row) that the shield
//      then filters,
//   4. the texture and 5. the mask modify the coverage,
//   6. an optional ink line g (0..255, 255 = full ink; glyph coverage of text) modifies it,
//      by the mask's formula cov = 255 - (255 - cov) * g / 255, and then the opacity (the
//      alpha of a brush's or pen's colour, 255 for none) the same way,
//   7. the mix of the colour into the row under the coverage.
//
// A span of brush colour or a block transfer runs all of it through PaintRow:
//
//   kd::RowPlan plan(dc, progress);                 // once per operation (row_plan_p.h)
//   kd::RowStore store(dc, plan);
//   kd::PaintRow(store, store.Plan().Steps(), x0, x1, y, n, lines, kd::ColourReadsTarget::kNo,
//                [&](BYTE* target) -> const BYTE* {
//                  brush->GetHorLine(x0, x1, y, lines.colour);
//                  return lines.colour;
//                });
//   store.AfterProgress();                          // after each advance of the progress
//
// A pen stamp, whose coverage is its shape row, takes the steps one by one:
//
//   BYTE* target = store.Target(x0, x1, y, targetBuffer);   // stored pixels or the buffer
//   ... the shape row into cov ...
//   kd::FilterCoverage(steps, x0, x1, y, cov, n);  // shield filter, texture, mask, ink
//   store.Mix(x0, x1, y, colour, target, cov);
//
// To paint with an ink line set steps.ink to the row's grey line (n bytes, pixel x0 first)
// before the row is painted. Lines hold the span's pixels from byte 0 in the image's format.
#pragma once

#include <cstddef>
#include <cstring>

#include "keldraw/context/kel_draw.h"
#include "keldraw/kernels/copy_short_p.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/platform/types.h"
#include "keldraw/raster/row_plan_p.h"

namespace kd {

// Steps 3 to 6 with the coverage started by the shield's GetHorLine, or as n zero bytes.
void BuildCoverage(const CoverageSteps& steps, LONG x0, LONG x1, LONG y, BYTE* cov, size_t n);
// Steps 3 to 6 on a coverage line the caller filled: the shield's FilterHorLine, then the
// texture, the mask and the ink.
void FilterCoverage(const CoverageSteps& steps, LONG x0, LONG x1, LONG y, BYTE* cov, size_t n);

// Records a change of the context's pixels as its own operations do: PKel::xInvalidate is
// protected, and reached through a class derived from PKelDraw (never made).
struct ChangedArea : PKelDraw {
  static void Record(PKelDraw& dc, const RECT& rect) { (dc.*&ChangedArea::xInvalidate)(rect); }
};
inline void RecordChange(PKelDraw& dc, const RECT& rect) { ChangedArea::Record(dc, rect); }

// Where the rows of one operation are read and mixed, by its plan's route: in the stored row
// itself, whose pixels are then the target line, or through the image's GetHorLine,
// MixHorLineWithGrayMask and PutHorLine. Both give the same pixels and the same changed area.
class RowStore {
 public:
  // With a plan of its own, for an operation without a callback.
  explicit RowStore(PKelDraw& dc) : RowStore(dc, RowPlan(dc)) {}
  RowStore(PKelDraw& dc, const RowPlan& plan);

  const RowPlan& Plan() const { return m_plan; }
  // After each advance of the operation's progress (see RowPlan::AfterProgress).
  void AfterProgress();

  // The target line of x0..x1 of row y: the stored pixels when this span is mixed in place,
  // else `buffer` filled by the image's GetHorLine.
  BYTE* Target(LONG x0, LONG x1, LONG y, BYTE* buffer) const;
  // Mixes the colour line over the target line (as Target gave it) into row y under cov.
  void Mix(LONG x0, LONG x1, LONG y, const BYTE* colour, const BYTE* target, const BYTE* cov);
  // Stores the colour line as it is: what the mix does under an all-zero coverage line.
  void Store(LONG x0, LONG x1, LONG y, const BYTE* colour);

  // For a caller that writes stored pixels itself: the first stored pixel of x0..x1 of row y
  // when the span is mixed in place, else null; then Changed records what it wrote.
  BYTE* Stored(LONG x0, LONG x1, LONG y) const { return m_plan.Stored(x0, x1, y); }
  void Changed(LONG x0, LONG x1, LONG y) { RecordChange(m_dc, RECT{x0, y, x1 + 1, y + 1}); }
  // Mixes n pixels of colour into the stored pixels Stored gave, under cov; the caller
  // records the change.
  void MixStored(BYTE* stored, const BYTE* colour, const BYTE* cov, size_t n) const {
    m_mix(stored, colour, stored, cov, n);
  }
  // The same for rows y0..y1 at once.
  void Changed(LONG x0, LONG x1, LONG y0, LONG y1) {
    RecordChange(m_dc, RECT{x0, y0, x1 + 1, y1 + 1});
  }

 private:
  PKelDraw& m_dc;
  RowPlan m_plan;
  MixLineFn m_mix;  // the image type's mixer, for rows mixed in place
};

// The buffers of one row: target and colour lines in the image's pixel format, coverage n
// bytes.
struct RowLines {
  BYTE* target;
  BYTE* colour;
  BYTE* coverage;
};

// Whether the colour step reads the target line (a block transfer merges its source over it).
enum class ColourReadsTarget : bool { kNo = false, kYes = true };

// The whole pipeline on span x0..x1 (n pixels) of row y. colourStep(target) makes the colour
// line and returns it; target is null when the step does not read it and nothing else needs
// it (no coverage step: the colour line is stored as it is).
template <typename ColourStep>
void PaintRow(RowStore& store, const CoverageSteps& steps, LONG x0, LONG x1, LONG y, size_t n,
              const RowLines& lines, ColourReadsTarget reads, ColourStep&& colourStep) {
  const bool mixes = steps.Any() || !store.Plan().StoresUnmixed();
  BYTE* const target =
      mixes || reads == ColourReadsTarget::kYes ? store.Target(x0, x1, y, lines.target) : nullptr;
  const BYTE* colour = colourStep(target);
  if (!mixes) {
    store.Store(x0, x1, y, colour);
    return;
  }
  BuildCoverage(steps, x0, x1, y, lines.coverage, n);
  store.Mix(x0, x1, y, colour, target, lines.coverage);
}

}  // namespace kd
