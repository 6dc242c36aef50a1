// Area cells mixed into stored pixels, portable reference (formulas in cell_coverage_p.h and
// pixel_math_p.h): per pixel the running sum, its area under the rule, its ink, and the mix
// of the colour by the ink's complement, as the ink step and the row mixer would give it.
#include "keldraw/kernels/cell_coverage_p.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/kernels/pixel_math_p.h"

namespace kd {
namespace {

template <uint32_t (*Area)(int32_t), size_t kBytes>
int32_t CellsToPixels(int32_t* cells, size_t count, BYTE* stored, size_t n, int32_t carry,
                      const CellPaint& paint, InkedPixels* inked) {
  uint32_t s = uint32_t(carry);
  InkedPixels found{n, 0};
  for (size_t i = 0; i < n; ++i) {
    s += uint32_t(cells[i]);
    cells[i] = 0;
    const uint32_t g = InkOfArea(Area(int32_t(s)), paint.opacity);
    if (g == 0) continue;
    BYTE* p = stored + i * kBytes;
    for (size_t k = 0; k < kBytes; ++k) p[k] = BYTE(MixChannel8(paint.colour[k], p[k], 255 - g));
    if (found.end == 0) found.first = i;
    found.end = i + 1;
  }
  *inked = found;
  for (size_t i = n; i < count; ++i) {
    s += uint32_t(cells[i]);
    cells[i] = 0;
  }
  return int32_t(s);
}

template <uint32_t (*Area)(int32_t)>
void FillRule(CellsToPixelsFn* kernels) {
  kernels[kCellPixels8] = CellsToPixels<Area, 1>;
  kernels[kCellPixels24] = CellsToPixels<Area, 3>;
  kernels[kCellPixels32] = CellsToPixels<Area, 4>;
}

}  // namespace

void FillCellPixelKernelsPortable(KernelTable* table) {
  FillRule<AreaNonZero>(table->cellsToPixelsNonZero);
  FillRule<AreaEvenOdd>(table->cellsToPixelsEvenOdd);
}

}  // namespace kd
