// The portable kernels by name, for the table and for the SIMD kernels, which hand them the
// tail of a line shorter than a vector block.
#pragma once

#include "keldraw/kernels/kernel_table_p.h"

namespace kd {
namespace portable {

void MixLine8(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n);
void MixLine24(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n);
void MixLine32(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n);
void MixLine48(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n);
void MixLine555(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n);
void MixLine565(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n);
void CombineLine(BYTE* cov, const BYTE* grey, size_t n);
void FilterLine(BYTE* cov, const BYTE* grey, size_t n);
void GreyLine24(BYTE* grey, const BYTE* pixels, size_t n);
void GreyLine32(BYTE* grey, const BYTE* pixels, size_t n);

}  // namespace portable
}  // namespace kd
