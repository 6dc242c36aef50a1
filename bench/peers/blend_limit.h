// The limit of a masked merge: a plain loop of d = (s * m + d * (255 - m)) / 255, truncated,
// over every byte of 3- or 4-byte pixels, in AVX2 where the processor has it.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint8_t BlendByte(uint8_t s, uint8_t d, uint8_t m) {
  return uint8_t((uint32_t(s) * m + uint32_t(d) * (255u - m)) / 255u);
}

bool HaveAvx2Limit();
// n pixels of `bytesPerPixel` (3 or 4) bytes: d takes the blend of s over d by m.
void BlendRowAvx2(const uint8_t* s, uint8_t* d, const uint8_t* m, size_t n, int bytesPerPixel);
