// The rows of ink the anti-aliased rasteriser hands over, and the interface of what paints
// them. A leaf: painters outside the vector layer (the gradient's) take rows through it
// without depending on the rasteriser.
#pragma once

#include <cstddef>
#include <cstdint>

#include "keldraw/platform/types.h"

namespace kd::vec {

// The pixels a fill may touch: columns left .. left + width - 1, rows top .. top + height - 1
// of the plane. width and height are 1 .. KD_MAX_IMAGE_SIDE.
struct PixelWindow {
  int64_t left, top;
  int32_t width, height;
};

// Part of a row, in window columns x0 .. x1 - 1: its pixels' ink (0..opacity) from `ink`
// (ink[0] is column x0), or all `level` where ink is null.
struct InkSpan {
  int32_t x0, x1;
  const BYTE* ink;
  BYTE level;
};

// A row as its cells, for a receiver that paints from them itself: the running sum of cells
// 0 .. x is the area of window column x weighted by the windings, its ink InkOfSum(sum,
// evenOdd, opacity) (cell_coverage_p.h). Only the chunks of kChunkCells cells whose bits are
// set hold anything but zeros, and the first cell after each run of them (FoldCellAfter); the
// receiver leaves every cell and bit of the row zero.
struct RowCells {
  int32_t* cells;
  size_t count;  // cells of the row
  uint64_t* bits;
  size_t words;  // bit words of the row
  bool evenOdd;  // the areas under the even-odd rule, else the non-zero one
  uint32_t opacity;
};

// What receives the rows of ink, top to bottom, each with its spans left to right (or, where
// the receiver takes cells, as its cells); rows without ink are not handed over as spans. The
// spans and their ink live until the call returns.
class InkRows {
 public:
  virtual void Row(int32_t row, const InkSpan* spans, size_t count) = 0;
  // Whether rows go to Cells, every row with a marked chunk, in place of Row.
  virtual bool TakesCells() const { return false; }
  virtual void Cells(int32_t row, const RowCells& cells) { (void)row, (void)cells; }
  // A hint, a few rows before the row is handed over: the row's edge pixels lie in the
  // chunks of kChunkCells pixels whose bits are set (`words` words, window column 0 at bit 0
  // of the first).
  virtual void Ahead(int32_t row, const uint64_t* bits, size_t words) {
    (void)row, (void)bits, (void)words;
  }

 protected:
  ~InkRows() = default;
};

}  // namespace kd::vec
