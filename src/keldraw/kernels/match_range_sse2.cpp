// The flood fill's colour test, SSE2: sixteen pixels (48 bytes) a block in three vectors,
// (v - low) saturated down by width is 0 exactly for the bytes in range; the three bits of a
// pixel are folded into one and gathered to bit i. A shorter last block is copied into one of
// its own, so nothing beyond the n pixels is read.
#include <emmintrin.h>

#include <cstring>

#include "keldraw/kernels/kernel_table_p.h"

namespace kd {
namespace {

constexpr uint64_t kPixelBits = 0x249249249249;  // bits 0, 3, .., 45

// The ranges of 48 bytes, in three vectors each, loaded once a call.
struct Ranges {
  __m128i low0, low1, low2, width0, width1, width2;
};

// Bit j set when byte j of the sixteen from p lies in range.
inline uint32_t InRange(const BYTE* p, __m128i low, __m128i width) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i over = _mm_subs_epu8(_mm_sub_epi8(v, low), width);
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(over, _mm_setzero_si128())));
}

// Bit i set when pixel i of the sixteen from p matches.
inline uint64_t MatchBlock(const BYTE* p, const Ranges& r) {
  const uint64_t inside = uint64_t{InRange(p, r.low0, r.width0)} |
                          uint64_t{InRange(p + 16, r.low1, r.width1)} << 16 |
                          uint64_t{InRange(p + 32, r.low2, r.width2)} << 32;
  uint64_t x = inside & (inside >> 1) & (inside >> 2) & kPixelBits;
  // Bit 3i to bit i, by halving the gaps: pairs, fours, eights, then the two eights.
  x = (x | x >> 2) & 0x0C30C30C30C3;
  x = (x | x >> 4) & 0x00F00F00F00F;
  x = (x | x >> 8) & 0x0000FF0000FF;
  return (x | x >> 16) & 0xFFFF;
}

void MatchRange(const BYTE* p, size_t n, const ColourRanges& ranges, uint64_t* match) {
  const auto load = [](const BYTE* q) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  };
  const Ranges r{load(ranges.low),   load(ranges.low + 16),   load(ranges.low + 32),
                 load(ranges.width), load(ranges.width + 16), load(ranges.width + 32)};
  size_t i = 0;
  for (; i + 64 <= n; i += 64, p += 192) {
    *match++ = MatchBlock(p, r) | MatchBlock(p + 48, r) << 16 | MatchBlock(p + 96, r) << 32 |
               MatchBlock(p + 144, r) << 48;
  }
  if (i == n) return;
  uint64_t last = 0;
  size_t j = 0;
  for (; i + j + 16 <= n; j += 16) last |= MatchBlock(p + 3 * j, r) << j;
  if (i + j < n) {
    const size_t rest = n - i - j;
    BYTE block[48] = {};
    std::memcpy(block, p + 3 * j, 3 * rest);
    last |= (MatchBlock(block, r) & ((uint64_t{1} << rest) - 1)) << j;
  }
  *match = last;
}

}  // namespace

void FillMatchKernelsSse2(KernelTable* table) { table->matchRange = MatchRange; }

}  // namespace kd
