// The masked merge of each image type, for the block transfer: a line of a context's own
// pixels S (in place, `out`) over a background line B under the context's mask. The kernels
// are in kernels/masked_merge_p.h and the kernel table; this picks one by the type code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "keldraw/platform/types.h"

namespace kd {

// Under an 8-bit mask m (0 transparent, 255 opaque). Blending types (1, 5 to 10) give each
// channel (S m + B (255 - m)) / 255, truncated; palette and one-bit types (0, 2, 3, 4) keep
// S where m > 128 and take B elsewhere; type-8 pixels take B whole at m = 0 and get a zero
// fourth byte between 0 and 255, type-10 pixels blend their alpha as their colour. Types 1
// and 5 take the eight-pixel path where the kernel table chose it (same bytes). False for a
// type code outside 0..10, with out untouched.
bool MergeUnderByteMask(int32_t type, BYTE* out, const BYTE* background, const BYTE* mask,
                        size_t n);
// The same merge of a blending type (1, 5 to 10) with the background in place in dst
// and the pixels S read from source: dst ends with the bytes MergeUnderByteMask gives S.
// False, with dst untouched, for any other type.
bool MergeOverByteMask(int32_t type, BYTE* dst, const BYTE* source, const BYTE* mask,
                       size_t n);
// Under a bit mask (pixel k: bit 7 - k % 8 of byte k / 8): a set bit keeps S, a clear bit
// takes B. False for a type code outside 0..10, with out untouched.
bool MergeUnderBitMask(int32_t type, BYTE* out, const BYTE* background, const BYTE* bits,
                       size_t n);

}  // namespace kd
