// The anti-aliased rasteriser: the exact area of every pixel inside a set of closed polygons,
// row by row, as runs of ink.
//
// Edges are clipped to a window of pixels in doubles and rounded to 1/1024 pixel. Each edge
// adds, in every row it crosses, signed amounts to the cells of the pixels it passes through
// (cell_coverage_p.h), so that the running sum of a row's cells is each pixel's covered area;
// only the 16-pixel chunks an edge touched are summed, and between them the sum stays what it
// was, which gives runs of constant coverage (a shape's inside) without any per-pixel work.
// Rows are done in bands, so that scratch is the window's width times a band.
#pragma once

#include <cstddef>
#include <cstdint>

#include "keldraw/context/kept_rows_p.h"
#include "keldraw/platform/types.h"
#include "keldraw/vector/contour_fill_p.h"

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

// Rasterises the contours within the window under rule (KD_FILL_NONZERO, KD_FILL_EVENODD),
// the ink scaled by opacity (1..255); rows are counted from the window's top. False when a
// point is not finite, the contours hold more segments than can be allocated for, or memory
// runs out: the scratch blocks are all had before the first row is handed over, so that
// nothing is; only the exact path's rows, which grow their lists as they go, may run out
// after some rows. The band's cells are the context's kept block `kept` (null: a block of the
// call's own).
bool RasterContours(const Contours& contours, const PixelWindow& window, int32_t rule,
                    uint32_t opacity, InkRows& out, KeptCells* kept);

}  // namespace kd::vec
