// Masked merges of the block transfer: a line of a context's own pixels S (in place, `out`)
// merged over a background line B under the context's mask, by the image type code. Lines
// hold n pixels from byte 0 (one- and four-bit lines from bit 7 of byte 0); only those n
// pixels are read or written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/platform/types.h"

namespace kd {

// Under an 8-bit mask m (0 transparent, 255 opaque). Blending types (1, 5, 6, 7, 8, 9) give
// each channel (S m + B (255 - m)) / 255, truncated; palette and one-bit types (0, 2, 3, 4)
// keep S where m > 128 and take B elsewhere; 32-bit pixels take B whole at m = 0 and get a
// zero fourth byte between 0 and 255. eightPixels chooses the packed path of types 1 and 5
// (same bytes). False for a type code outside 0..9, with out untouched.
bool MergeUnderByteMask(int32_t type, BYTE* out, const BYTE* background, const BYTE* mask,
                        size_t n, bool eightPixels);
// Under a bit mask (pixel k: bit 7 - k % 8 of byte k / 8): a set bit keeps S, a clear bit
// takes B. False for a type code outside 0..9, with out untouched.
bool MergeUnderBitMask(int32_t type, BYTE* out, const BYTE* background, const BYTE* bits,
                       size_t n);

// The blend of one 8-bit channel or 16-bit-pixel field: t / 255 truncated, with
// t = s m + b (255 - m) <= 255 * 255, computed as (t + (t >> 8) + 1) >> 8.
inline uint32_t BlendChannel(uint32_t s, uint32_t b, uint32_t m) {
  const uint32_t t = s * m + b * (255 - m);
  return (t + (t >> 8) + 1) >> 8;
}

#if KD_KERNELS_X86
// The packed path: blends the first pixels of n, eight at a time, with pixels of
// bytesPerPixel (1 or 3) bytes; returns how many pixels it merged (a multiple of 8).
size_t BlendEightPixelsSse2(BYTE* out, const BYTE* background, const BYTE* mask, size_t n,
                            size_t bytesPerPixel);
#endif

}  // namespace kd
