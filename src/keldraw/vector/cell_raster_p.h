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
#include <memory>

#include "keldraw/context/kept_rows_p.h"
#include "keldraw/image/image_bands_p.h"
#include "keldraw/vector/contour_fill_p.h"
#include "keldraw/vector/ink_rows_p.h"

namespace kd::vec {

// Rasterises contours within the window under rule (KD_FILL_NONZERO, KD_FILL_EVENODD), the ink
// scaled by opacity (1..255); rows are counted from the window's top. In two steps, so that a
// fill's rows can be swept on several threads at once: the edges are built once (Prepare),
// then each range of bands of kBandRows rows is swept on its own, into a receiver of its own,
// with scratch made for every sweep before any starts. The rows of each range are those one
// sweep of every band hands over, in the same order within it. All the memory, the exact
// path's lists of a row included, is had before the first row is handed over. The sweeps'
// cells are slots of one block, the context's kept block `kept` (null: a block of the
// fill's own), so that a fill neither allocates nor clears them after the first at its size,
// split or not.
class RasterBands {
 public:
  static constexpr int32_t kBandRows = 32;

  RasterBands(const PixelWindow& window, int32_t rule, uint32_t opacity, KeptCells* kept);
  ~RasterBands();
  RasterBands(const RasterBands&) = delete;
  RasterBands& operator=(const RasterBands&) = delete;

  // Builds the edges; false when a point is not finite or memory runs out, or the contours
  // hold more segments than can be allocated for. Throws std::bad_alloc.
  bool Prepare(const Contours& contours);
  // The bands from the first that holds an edge to the last (0: nothing to sweep), and the
  // edges.
  int32_t Bands() const;
  size_t Edges() const;
  // Whether the cells of `sweeps` sweeps fit in one block.
  bool Splits(int32_t sweeps) const;
  // The bytes of the lists a sweep needs where the fill splits.
  int64_t SplitListBytes();
  // Scratch for `sweeps` sweeps at once, sweep s's lists from byte listsAt of slot s of
  // `lists` (SplitListBytes of them), or for the one sweep of a fill that does not split
  // (lists null); false when memory runs out. Throws std::bad_alloc.
  bool MakeScratch(int32_t sweeps, const SlotScratch* lists, int64_t listsAt);
  // Bands from .. to - 1 (counted from the first) into out, with the scratch of sweep
  // `sweep` (no two sweeps of one scratch at once). Allocates nothing.
  void Sweep(int32_t sweep, int32_t from, int32_t to, InkRows& out);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace kd::vec
