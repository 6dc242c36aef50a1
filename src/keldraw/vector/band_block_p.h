// The rasteriser's band of cells and chunk bits, which must start zero: the context's kept
// block while no other fill holds it, so that a fill neither allocates nor clears its band
// (the sweep leaves the cells and bits zero behind it), else a block of the call's own.
#pragma once

#include <cstddef>

#include "keldraw/context/kept_rows_p.h"
#include "keldraw/platform/types.h"
#include "keldraw/support/mem.h"

namespace kd::vec {

class BandBlock {
 public:
  // kept: the context's block, or null for one of the call's own.
  explicit BandBlock(KeptCells* kept) : m_kept(kept) {}
  ~BandBlock();
  BandBlock(const BandBlock&) = delete;
  BandBlock& operator=(const BandBlock&) = delete;

  // `bytes` zero bytes (one request a block), or null when memory runs out.
  BYTE* Zeroed(size_t bytes);
  // Says that the bytes handed out are all zero again: the kept block stays as it is for the
  // next fill; without it the next fill clears it.
  void LeftZero() { m_leftZero = true; }

 private:
  KeptCells* m_kept;
  PMem m_own;
  bool m_holds = false;
  bool m_leftZero = false;
};

}  // namespace kd::vec
