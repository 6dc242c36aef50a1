// Area cells to coverage, portable reference (formulas in cell_coverage_p.h).
#include "keldraw/kernels/cell_coverage_p.h"

#include "keldraw/kernels/kernel_table_p.h"

namespace kd {
namespace {

template <uint32_t (*Area)(int32_t)>
int32_t CellsToInk(int32_t* cells, BYTE* ink, size_t n, int32_t carry, uint32_t opacity) {
  // Summed unsigned so that it wraps in 32 bits; signed overflow would be undefined.
  uint32_t s = uint32_t(carry);
  for (size_t i = 0; i < n; ++i) {
    s += uint32_t(cells[i]);
    cells[i] = 0;
    // Half a pixel, s = 2^20, at opacity 255: 2^20 >> 6 = 16384, and (16384 * 255 + 16384) >> 15 =
    // 128 under either rule.
    ink[i] = BYTE(InkOfArea(Area(int32_t(s)), opacity));
  }
  return int32_t(s);
}

}  // namespace

void FillCellKernelsPortable(KernelTable* table) {
  table->cellsNonZero = CellsToInk<AreaNonZero>;
  table->cellsEvenOdd = CellsToInk<AreaEvenOdd>;
}

}  // namespace kd
