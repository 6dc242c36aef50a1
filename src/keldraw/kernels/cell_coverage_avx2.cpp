// Area cells to coverage, AVX2: sixteen cells a step (the cell kernels take whole chunks).
#include "keldraw/kernels/cell_sums_avx2_p.h"
#include "keldraw/kernels/kernel_table_p.h"

namespace kd {
namespace {

template <typename Rule>
int32_t CellsToInk(int32_t* cells, BYTE* ink, size_t n, int32_t carry, uint32_t opacity) {
  const __m256i twiceOpacity = _mm256_set1_epi16(int16_t(2 * opacity));
  __m256i run = _mm256_set1_epi32(carry);
  for (size_t i = 0; i < n; i += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ink + i),
                     avx2::InkOfChunk<Rule>(cells + i, &run, twiceOpacity));
  return _mm256_cvtsi256_si32(run);
}

}  // namespace

void FillCellKernelsAvx2(KernelTable* table) {
  table->cellsNonZero = CellsToInk<avx2::NonZero>;
  table->cellsEvenOdd = CellsToInk<avx2::EvenOdd>;
}

}  // namespace kd
