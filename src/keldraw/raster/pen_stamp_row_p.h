// One row of a pen stamp through the context's row pipeline, shared by the stamp and by pen
// lines painted as spans.
#pragma once

#include <cstdint>

#include "keldraw/platform/types.h"
#include "keldraw/raster/row_pipeline_p.h"

class PPen;

namespace kd {

// Bytes of n pixels of the given depth.
inline int64_t PixelBytes(int64_t n, int32_t bits) { return (n * bits + 7) / 8; }

// True when the n coverage bytes are all 0: full paint, which is the colour as it is.
inline bool AllZero(const BYTE* coverage, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (coverage[i] != 0) return false;
  return true;
}

// Shape row r, columns c0..c1, of the pen onto x0..x1 of image row y: the shape row is the
// coverage, filtered by the shield, texture and mask, and the pen's colour line is mixed
// under it (the pen's two buffers hold the coverage and target lines). False when the pen has
// no such shape row, and nothing is painted.
bool StampRow(RowStore& store, const CoverageSteps& steps, PPen& pen, LONG c0, LONG c1, LONG r,
              LONG x0, LONG x1, LONG y);

}  // namespace kd
