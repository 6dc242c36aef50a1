// Masked merges of the block transfer: a line of a context's own pixels S (in place, `out`)
// merged over a background line B under the context's mask. Lines hold n pixels from byte 0
// (one- and four-bit lines from bit 7 of byte 0); only those n pixels are read or written.
// The blending kernels are entries of the kernel table (kernel_table_p.h); the portable ones
// and the whole-pixel selections are here by name. Which kernel an image type takes is the
// image's business (image/merge_kernel_p.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/kernels/pixel_math_p.h"
#include "keldraw/platform/types.h"

namespace kd {

// The blend of one 8-bit channel or 16-bit-pixel field under an 8-bit mask m (0 takes B,
// 255 keeps S): t / 255 truncated with t = s m + b (255 - m) <= 255 * 255, in Div255's range.
// m = 0 gives b and m = 255 gives s exactly.
constexpr uint32_t BlendChannel(uint32_t s, uint32_t b, uint32_t m) {
  return Div255(s * m + b * (255 - m));
}

namespace portable {

// Under an 8-bit mask, one pixel at a time: each byte blended (grey, 24 bits); 32-bit pixels
// take B whole at m = 0, stay at 255, else get three blended bytes and a zero fourth byte;
// type-10 pixels blend all four bytes; 16-bit pixels blend their fields of bits 0-4, 5-10 and
// 11-15; 48-bit pixels blend each 16-bit channel, (S m + B (255 - m)) / 255 truncated.
void MergeLine8(BYTE* out, const BYTE* background, const BYTE* mask, size_t n);
void MergeLine24(BYTE* out, const BYTE* background, const BYTE* mask, size_t n);
void MergeLine32(BYTE* out, const BYTE* background, const BYTE* mask, size_t n);
void MergeLineRgba(BYTE* out, const BYTE* background, const BYTE* mask, size_t n);
void MergeLine16(BYTE* out, const BYTE* background, const BYTE* mask, size_t n);
void MergeLine48(BYTE* out, const BYTE* background, const BYTE* mask, size_t n);
// The same merges with B in place in dst and S read from source.
void MergeOverLine8(BYTE* dst, const BYTE* source, const BYTE* mask, size_t n);
void MergeOverLine24(BYTE* dst, const BYTE* source, const BYTE* mask, size_t n);
void MergeOverLine32(BYTE* dst, const BYTE* source, const BYTE* mask, size_t n);
void MergeOverLineRgba(BYTE* dst, const BYTE* source, const BYTE* mask, size_t n);
void MergeOverLine16(BYTE* dst, const BYTE* source, const BYTE* mask, size_t n);
void MergeOverLine48(BYTE* dst, const BYTE* source, const BYTE* mask, size_t n);

}  // namespace portable

// Under an 8-bit mask, by threshold: S where m > 128, else B; whole pixels of `bytes` bytes,
// nibbles (high first) or bits (most significant first). The other nibble or bits of a byte
// stay.
void PickPixelsByMask(BYTE* out, const BYTE* background, const BYTE* mask, size_t n, size_t bytes);
void PickNibblesByMask(BYTE* out, const BYTE* background, const BYTE* mask, size_t n);
void PickBitsByMask(BYTE* out, const BYTE* background, const BYTE* mask, size_t n);

// Under a bit mask (pixel k: bit 7 - k % 8 of byte k / 8): S where the bit is set, else B.
void KeepPixelsByBits(BYTE* out, const BYTE* background, const BYTE* bits, size_t n, size_t bytes);
void KeepNibblesByBits(BYTE* out, const BYTE* background, const BYTE* bits, size_t n);
// A byte of bits at a time; the last byte's bits behind the span come from B.
void KeepBitsByBits(BYTE* out, const BYTE* background, const BYTE* bits, size_t n);

}  // namespace kd
