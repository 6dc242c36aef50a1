// Compositing operators, portable reference: one pixel at a time by composite_math_p.h.
#include <utility>

#include "keldraw/kernels/composite_math_p.h"

namespace kd {
namespace {

template <int kOp, bool kOpaque>
void CompositeLine(BYTE* dst, const BYTE* src, const BYTE* cov, size_t n) {
  if (cov == nullptr) {
    for (size_t i = 0; i < n; ++i) CompositePixel<kOp, kOpaque>(dst + 4 * i, src + 4 * i, 0);
    return;
  }
  // Coverage 255 leaves the pixel as it is, valid or not.
  for (size_t i = 0; i < n; ++i)
    if (cov[i] != 255) CompositePixel<kOp, kOpaque>(dst + 4 * i, src + 4 * i, cov[i]);
}

template <int... kOps>
void FillTable(KernelTable* table, std::integer_sequence<int, kOps...>) {
  ((table->composite[kOps][0] = CompositeLine<kOps, false>,
    table->composite[kOps][1] = CompositeLine<kOps, true>), ...);
}

}  // namespace

void FillCompositeKernelsPortable(KernelTable* table) {
  FillTable(table, std::make_integer_sequence<int, kCompositeOps>{});
}

}  // namespace kd
