// Colour-line fills: n copies of one pixel value, written into a row buffer. The value is the
// pixel's bytes in storage order read as a little-endian number (24 bits: the byte at offset 0
// in bits 0-7). Exactly n pixels are written; nothing past them is touched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "keldraw/platform/types.h"

namespace kd {

void FillLine16(BYTE* dst, uint16_t value, size_t n);
void FillLine24(BYTE* dst, uint32_t value, size_t n);
void FillLine32(BYTE* dst, uint32_t value, size_t n);
void FillLine48(BYTE* dst, uint64_t value, size_t n);

}  // namespace kd
