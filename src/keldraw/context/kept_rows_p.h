// The row buffers a context's brush fills keep from call to call (raster/brush_fill.cpp): one
// block, grown to the longest span asked for, whose first line may hold a solid brush's
// colour line. Made on a context's first fill, released with the context.
#pragma once

#include <cstdint>

#include "keldraw/platform/types.h"
#include "keldraw/support/mem.h"

namespace kd {

// A solid brush's colour line held at the start of the kept block.
struct HeldColourLine {
  const void* brush = nullptr;  // null: nothing held
  int64_t colour = 0;
  int32_t bits = 0;
  int64_t pixels = 0;
};

struct KeptRows {
  PMem block;
  BYTE* rows = nullptr;  // the block's bytes, or null
  bool busy = false;     // an operation holds the block (a callback may paint meanwhile)
  HeldColourLine held;
};

}  // namespace kd
