// Grey lines of 24- and 32-bit pixels, portable reference (formula in pixel_math_p.h).
#include "keldraw/kernels/line_kernels_p.h"
#include "keldraw/kernels/pixel_math_p.h"

namespace kd {
namespace {

template <size_t kBytes>
void GreyLine(BYTE* grey, const BYTE* pixels, size_t n) {
  for (size_t i = 0; i < n; ++i, pixels += kBytes) grey[i] = BYTE(GreyOf(pixels[2], pixels[1], pixels[0]));
}

}  // namespace

namespace portable {
void GreyLine24(BYTE* grey, const BYTE* pixels, size_t n) { GreyLine<3>(grey, pixels, n); }
void GreyLine32(BYTE* grey, const BYTE* pixels, size_t n) { GreyLine<4>(grey, pixels, n); }
}  // namespace portable

void FillGreyKernelsPortable(KernelTable* table) {
  table->greyLine24 = portable::GreyLine24;
  table->greyLine32 = portable::GreyLine32;
}

}  // namespace kd
