// The scratch a context keeps from call to call: the row buffers of its brush fills
// (raster/brush_fill.cpp), one block grown to the longest span asked for, whose first line may
// hold a solid brush's colour line; the anti-aliased fill's band of cells, a slot a sweep
// where the fill splits (vector/band_block_p.h); and the slots of a split fill's lines and
// lists (image/image_bands_p.h). Made on a context's first use, released with the context.
#pragma once

#include <cstddef>
#include <cstdint>

#include "keldraw/image/image_bands_p.h"
#include "keldraw/platform/types.h"
#include "keldraw/support/mem.h"

class PKelDraw;

namespace kd {

// A solid brush's colour line held at the start of the kept block.
struct HeldColourLine {
  const void* brush = nullptr;  // null: nothing held
  int64_t colour = 0;
  int32_t bits = 0;
  int64_t pixels = 0;
};

// The anti-aliased fill's cells and chunk bits, which it leaves zero behind it: the first
// `zeroed` bytes are zero whenever no fill holds the block.
struct KeptCells {
  PMem block;
  BYTE* bytes = nullptr;  // the block's bytes, or null
  size_t zeroed = 0;
  bool busy = false;  // a fill holds the block (a host's virtual may fill meanwhile)
};

struct KeptRows {
  PMem block;
  BYTE* rows = nullptr;  // the block's bytes, or null
  bool busy = false;     // an operation holds the block (a callback may paint meanwhile)
  HeldColourLine held;
  KeptCells cells;
  KeptSlots slots;
};

// The context's kept scratch, made on its first use; null when it cannot be had (each call
// then takes memory of its own).
KeptRows* KeptRowsOf(PKelDraw& dc);

}  // namespace kd
