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
#include "keldraw/vector/contour_fill_p.h"
#include "keldraw/vector/ink_rows_p.h"

namespace kd::vec {

// Rasterises the contours within the window under rule (KD_FILL_NONZERO, KD_FILL_EVENODD),
// the ink scaled by opacity (1..255); rows are counted from the window's top. False when a
// point is not finite, the contours hold more segments than can be allocated for, or memory
// runs out: the scratch blocks are all had before the first row is handed over, so that
// nothing is; only the exact path's strips, whose lists grow to the largest row's, may run
// out after some rows. The band's cells are the context's kept block `kept` (null: a block of the
// call's own).
bool RasterContours(const Contours& contours, const PixelWindow& window, int32_t rule,
                    uint32_t opacity, InkRows& out, KeptCells* kept);

}  // namespace kd::vec
