// Scalar helpers of the coverage kernels: the arithmetic every path (portable, SSE2, AVX2)
// must reproduce bit for bit. A coverage byte m weighs the target: 0 paints the colour
// fully, 255 leaves the pixel.
#pragma once

#include <cstdint>

namespace kd {

// A 16-bit pixel of a row, low byte first, at any alignment.
inline uint32_t Load16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline void Store16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// floor(x / 255) for 0 <= x <= 65535, as the vector paths compute it: the high half of
// x * 0x8081 shifted right by 7 more bits (a 16-bit multiply-high and a shift). Exact over
// the whole 16-bit range; the kernel tests check every value.
constexpr uint32_t Div255(uint32_t x) { return (x * 0x8081u) >> 23; }

// Mix of one 8-bit channel:
//   out = (c * (255 - m) + t * m + 127) / 255            rounded to nearest
// The sum is at most 255 * 255 + 127 = 65152, so Div255 applies. m = 0 gives c and m = 255
// gives t exactly. The vector paths compute the same sum in wrapping 16-bit arithmetic as
// c * 255 + (t - c) * m + 127, which is equal because the true value fits 16 bits.
constexpr uint32_t MixChannel8(uint32_t c, uint32_t t, uint32_t m) {
  return Div255(c * (255 - m) + t * m + 127);
}

// Mix of one 16-bit channel, the same formula in 32-bit arithmetic (the sum reaches
// 65535 * 255 + 127, beyond Div255's range, so a plain division).
constexpr uint32_t MixChannel16(uint32_t c, uint32_t t, uint32_t m) {
  return (c * (255 - m) + t * m + 127) / 255;
}

// Palette and one-bit pixels cannot be mixed: below 128 the colour's index wins, else the
// target's.
constexpr bool PicksColour(uint32_t m) { return m < 128; }

// Coverage through a mask or texture grey g (255 lets paint through, 0 blocks it):
//   cov' = 255 - floor((255 - cov) * g / 255)              truncated
// g = 255 keeps cov, g = 0 gives 255; the product is at most 65025, so Div255 applies.
constexpr uint32_t CombineCoverage(uint32_t cov, uint32_t g) {
  return 255 - Div255((255 - cov) * g);
}

// Grey of a colour: (77 R + 150 G + 29 B) >> 8, truncated. The weights sum to 256, so white
// stays 255 and the sum fits 16 bits.
constexpr uint32_t GreyOf(uint32_t r, uint32_t g, uint32_t b) { return (77 * r + 150 * g + 29 * b) >> 8; }

// Coverage through a protection grey g: cov' = max(cov, g).
constexpr uint32_t FilterCoverage(uint32_t cov, uint32_t g) { return cov > g ? cov : g; }

}  // namespace kd
