// A row of area cells mixed into stored pixels, portable reference (formulas in
// cell_coverage_p.h and pixel_math_p.h): per pixel the running sum, its area under the rule,
// its ink, and the mix of the colour by the ink's complement, as the ink step and the row
// mixer would give it. Only the runs of marked chunks are summed; between them the ink stays.
#include <algorithm>

#include "keldraw/kernels/cell_coverage_p.h"
#include "keldraw/kernels/cell_runs_p.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/kernels/pixel_math_p.h"

namespace kd {
namespace {

template <uint32_t (*Area)(int32_t), size_t kBytes>
InkedPixels CellRow(int32_t* cells, size_t count, uint64_t* bits, size_t words, BYTE* stored,
                    size_t width, const CellPaint& paint) {
  InkedPixels found{width, 0};
  const auto ink = [&](uint32_t s) { return InkOfArea(Area(int32_t(s)), paint.opacity); };
  const auto mix = [&](size_t i, uint32_t g) {
    if (g == 0) return;
    BYTE* p = stored + i * kBytes;
    for (size_t k = 0; k < kBytes; ++k) p[k] = BYTE(MixChannel8(paint.colour[k], p[k], 255 - g));
    if (found.end == 0) found.first = i;
    found.end = i + 1;
  };
  // Pixels from .. to - 1, of one ink.
  uint32_t s = 0;
  const auto level = [&](size_t from, size_t to) {
    const uint32_t g = ink(s);
    for (size_t i = from; g != 0 && i < to; ++i) mix(i, g);
  };
  size_t pos = 0;
  TakeRuns(bits, words, [&](size_t k0, size_t k1) {
    const size_t c0 = k0 << kChunkShift, c1 = k1 << kChunkShift;
    level(pos, std::min(c0, width));
    for (size_t i = c0; i < c1; ++i) {
      s += uint32_t(cells[i]);
      cells[i] = 0;
      if (i < width) mix(i, ink(s));
    }
    s = uint32_t(FoldCellAfter(cells, count, k1, int32_t(s)));
    pos = c1;
  });
  level(pos, width);
  return found;
}

template <uint32_t (*Area)(int32_t)>
void FillRule(CellRowFn* kernels) {
  kernels[kCellPixels8] = CellRow<Area, 1>;
  kernels[kCellPixels24] = CellRow<Area, 3>;
  kernels[kCellPixels32] = CellRow<Area, 4>;
}

}  // namespace

void FillCellPixelKernelsPortable(KernelTable* table) {
  FillRule<AreaNonZero>(table->cellRowNonZero);
  FillRule<AreaEvenOdd>(table->cellRowEvenOdd);
}

}  // namespace kd
