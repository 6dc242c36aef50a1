// Row passes of the shield: each evaluates one condition over a row of n pixels and sets the
// bits of the matching pixels in a bit row (pixel k: bit 7 - k % 8 of byte k / 8). Bits are
// only ever set, so the passes of several conditions accumulate.
#pragma once

#include <cstddef>
#include <cstdint>

#include "keldraw/platform/types.h"

namespace kd {

// Hue of a grey pixel in the hue/lightness form.
constexpr int32_t kShieldGreyHue = 360;

// Pixels (blue, green, red; 3 bytes each) equal to the key (blue in bits 0-7). Reads four
// bytes a pixel: the row must carry one spare byte after its last pixel.
void ShieldMatchColor(const BYTE* bgr, size_t n, uint32_t key, BYTE* bits);
// Pixels whose blue, green and red bytes lie in [lo[i], hi[i]] (i = 0 blue, 1 green, 2 red).
void ShieldMatchRange(const BYTE* bgr, size_t n, const BYTE lo[3], const BYTE hi[3], BYTE* bits);
// Turns blue, green, red pixels in place into the hue/lightness form: the hue 0..360
// (360 = grey) as a 16-bit little-endian number in bytes 0-1, the lightness in byte 2.
void ShieldToHueLight(BYTE* row, size_t n);
// Pixels of the hue/lightness form whose hue h has match[h] != 0 (361 entries).
void ShieldMatchHue(const BYTE* hl, size_t n, const BYTE match[361], BYTE* bits);
// Pixels of the hue/lightness form whose lightness lies in [lo, hi].
void ShieldMatchLightness(const BYTE* hl, size_t n, BYTE lo, BYTE hi, BYTE* bits);

// The hue of blue, green, red bytes: 60 h' / d truncated toward zero, +360 when negative;
// 360 for grey.
int32_t ShieldHue(BYTE b, BYTE g, BYTE r);

}  // namespace kd
