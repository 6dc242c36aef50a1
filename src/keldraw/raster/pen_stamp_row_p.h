// One row of a pen stamp through the context's row pipeline, shared by the stamp and by pen
// lines painted as spans.
#pragma once

#include <cstdint>
#include <cstring>

#include "keldraw/objects/pen.h"
#include "keldraw/platform/types.h"
#include "keldraw/raster/row_pipeline_p.h"

namespace kd {

// Bytes of n pixels of the given depth.
inline int64_t PixelBytes(int64_t n, int32_t bits) { return (n * bits + 7) / 8; }

// True when the n coverage bytes are all 0: full paint, which is the colour as it is.
inline bool AllZero(const BYTE* coverage, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (coverage[i] != 0) return false;
  return true;
}

// Who records the changed area of a row mixed in place: the row itself, or the caller, which
// records a rectangle that holds it.
enum class RowRecord : bool { kRow, kByCaller };

// Shape row r, columns c0..c1, of the pen onto x0..x1 of image row y: the shape row is the
// coverage, filtered by the shield, texture and mask, and the pen's colour line is mixed
// under it (the pen's two buffers hold the coverage and target lines). False when the pen has
// no such shape row, and nothing is painted. Inline: a stamp runs it on every row.
inline bool StampRow(RowStore& store, const CoverageSteps& steps, PPen& pen, LONG c0, LONG c1,
                     LONG r, LONG x0, LONG x1, LONG y, RowRecord record = RowRecord::kRow) {
  const size_t n = static_cast<size_t>(int64_t{x1} - x0 + 1);
  BYTE* coverage = pen.GetPenBuffer2();
  // The shape's own row serves as the coverage when nothing filters it, and is copied
  // straight from the shape's store when something does.
  const BYTE* cov = pen.GetShapeRowBits(c0, c1, r);
  if (cov != nullptr && steps.Any()) {
    std::memcpy(coverage, cov, n);
    cov = coverage;
  } else if (cov == nullptr) {
    if (pen.GetShapeLine(c0, c1, r, coverage) == 0) return false;
    cov = coverage;
  }
  const BYTE* colour = pen.GetHorLine(c0, c1, r);
  if (steps.Any()) FilterCoverage(steps, x0, x1, y, coverage, n);
  // Full paint throughout is the colour as it is, without reading the pixels first (for a
  // single pixel the read is most of the cost).
  const bool full = store.Plan().StoresUnmixed() && cov[0] == 0 &&
                    AllZero(cov, static_cast<int64_t>(n));
  // A row mixed in place is found once, for the read and the write.
  if (BYTE* stored = store.Stored(x0, x1, y)) {
    if (full)
      CopyRow(stored, colour,
              static_cast<size_t>(PixelBytes(static_cast<int64_t>(n), pen.GetBitCount())));
    else
      store.MixStored(stored, colour, cov, n);
    if (record == RowRecord::kRow) store.Changed(x0, x1, y);
  } else if (full) {
    store.Store(x0, x1, y, colour);
  } else {
    BYTE* target = store.Target(x0, x1, y, pen.GetPenBuffer1());
    store.Mix(x0, x1, y, colour, target, cov);
  }
  return true;
}

}  // namespace kd
