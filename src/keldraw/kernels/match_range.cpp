// The flood fill's colour test, portable: one pixel at a time. A byte v lies in low .. low +
// width exactly when (v - low) mod 256 <= width.
#include "keldraw/kernels/kernel_table_p.h"

namespace kd {
namespace {

void MatchRange(const BYTE* p, size_t n, const ColourRanges& r, uint64_t* match) {
  for (size_t k = 0; k < (n + 63) / 64; ++k) match[k] = 0;
  for (size_t i = 0; i < n; ++i, p += 3) {
    const bool in = BYTE(p[0] - r.low[0]) <= r.width[0] && BYTE(p[1] - r.low[1]) <= r.width[1] &&
                    BYTE(p[2] - r.low[2]) <= r.width[2];
    match[i / 64] |= uint64_t{in} << (i % 64);
  }
}

}  // namespace

void FillMatchKernelsPortable(KernelTable* table) { table->matchRange = MatchRange; }

}  // namespace kd
