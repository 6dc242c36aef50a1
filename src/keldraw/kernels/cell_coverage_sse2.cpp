// Area cells to coverage, SSE2: sixteen cells a step (the cell kernels take whole chunks).
#include "keldraw/kernels/cell_sums_sse2_p.h"
#include "keldraw/kernels/kernel_table_p.h"

namespace kd {
namespace {

template <typename Rule>
int32_t CellsToInk(int32_t* cells, BYTE* ink, size_t n, int32_t carry, uint32_t opacity) {
  const __m128i twiceOpacity = _mm_set1_epi16(int16_t(2 * opacity));
  __m128i run = _mm_set1_epi32(carry);
  for (size_t i = 0; i < n; i += 16)
    sse2::Store(ink + i, sse2::InkOfChunk<Rule>(cells + i, &run, twiceOpacity));
  return _mm_cvtsi128_si32(run);
}

}  // namespace

void FillCellKernelsSse2(KernelTable* table) {
  table->cellsNonZero = CellsToInk<sse2::NonZero>;
  table->cellsEvenOdd = CellsToInk<sse2::EvenOdd>;
}

}  // namespace kd
