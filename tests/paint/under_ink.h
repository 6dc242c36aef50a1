// What a paint of opaque colour p gives over a target pixel t under ink k (0..255), channel
// by channel: the row mixer's (p k + t (255 - k) + 127) / 255, the expectation of the tests
// that paint text and paths in a gradient's colours.
#pragma once

#include <cstdint>

namespace kdtest {

inline uint64_t UnderInk(uint64_t p, uint64_t t, uint64_t k, int channels) {
  uint64_t out = 0;
  for (int c = 0; c < channels; ++c) {
    const uint64_t pc = p >> (8 * c) & 255, tc = t >> (8 * c) & 255;
    out |= ((pc * k + tc * (255 - k) + 127) / 255) << (8 * c);
  }
  return out;
}

}  // namespace kdtest
