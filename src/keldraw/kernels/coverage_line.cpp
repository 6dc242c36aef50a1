// Coverage combining, portable reference (formulas in pixel_math_p.h).
#include <cstring>

#include "keldraw/kernels/line_kernels_p.h"
#include "keldraw/kernels/pixel_math_p.h"

namespace kd {
namespace portable {

void CombineLine(BYTE* cov, const BYTE* grey, size_t n) {
  for (size_t i = 0; i < n; ++i) cov[i] = BYTE(CombineCoverage(cov[i], grey[i]));
}

void FilterLine(BYTE* cov, const BYTE* grey, size_t n) {
  for (size_t i = 0; i < n; ++i) cov[i] = BYTE(FilterCoverage(cov[i], grey[i]));
}

}  // namespace portable

namespace {

// bits: one bit a pixel, the most significant bit of byte 0 first.
// Whole bytes of bits: none set is skipped, all set is one fill.
void FilterLineBits(BYTE* cov, const BYTE* bits, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const BYTE b = bits[i / 8];
    if (b == 0) continue;
    if (b == 0xFF) {
      std::memset(cov + i, 255, 8);
      continue;
    }
    for (size_t k = 0; k < 8; ++k)
      if (b & (0x80u >> k)) cov[i + k] = 255;
  }
  for (; i < n; ++i)
    if (bits[i / 8] & (0x80u >> (i % 8))) cov[i] = 255;
}

}  // namespace

void FillCoverageKernelsPortable(KernelTable* table) {
  table->combineLine = portable::CombineLine;
  table->filterLine = portable::FilterLine;
  table->filterLineBits = FilterLineBits;
}

}  // namespace kd
