// Line mixing, SSE2: sixteen pixels a block; a block whose coverage is all 0 copies the
// colour, one all 255 is skipped. Shorter tails go to the portable kernels.
#include <cstring>

#include "keldraw/kernels/line_kernels_p.h"
#include "keldraw/kernels/simd_sse2_p.h"

namespace kd {
namespace {

using sse2::Load;
using sse2::MixBytes;
using sse2::Store;

// 0: mixed coverage, 1: all 0, 2: all 255.
inline int BlockKind(__m128i m) {
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(m, _mm_setzero_si128())) == 0xFFFF) return 1;
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(m, _mm_set1_epi8(-1))) == 0xFFFF) return 2;
  return 0;
}

// Mixes kVectors vectors of bytes at byte offset 0 of the block with expanded coverage e.
template <size_t kVectors>
inline void MixBlock(BYTE* dst, const BYTE* colour, const BYTE* target, const __m128i* e) {
  for (size_t k = 0; k < kVectors; ++k)
    Store(dst + 16 * k, MixBytes(Load(colour + 16 * k), Load(target + 16 * k), e[k], Load(dst + 16 * k)));
}

void MixLine8(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i m = Load(cov + i);
    switch (BlockKind(m)) {
      case 1: std::memmove(dst + i, colour + i, 16); break;
      case 2: break;
      default: MixBlock<1>(dst + i, colour + i, target + i, &m);
    }
  }
  portable::MixLine8(dst + i, colour + i, target + i, cov + i, n - i);
}

void MixLine32(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i m = Load(cov + i);
    const size_t at = 4 * i;
    switch (BlockKind(m)) {
      case 1: std::memmove(dst + at, colour + at, 64); break;
      case 2: break;
      default: {
        const __m128i pairsLo = _mm_unpacklo_epi8(m, m);
        const __m128i pairsHi = _mm_unpackhi_epi8(m, m);
        const __m128i e[4] = {_mm_unpacklo_epi16(pairsLo, pairsLo), _mm_unpackhi_epi16(pairsLo, pairsLo),
                              _mm_unpacklo_epi16(pairsHi, pairsHi), _mm_unpackhi_epi16(pairsHi, pairsHi)};
        MixBlock<4>(dst + at, colour + at, target + at, e);
      }
    }
  }
  portable::MixLine32(dst + 4 * i, colour + 4 * i, target + 4 * i, cov + i, n - i);
}

// SSE2 has no byte shuffle, so the coverage of sixteen 24-bit pixels is spread to their 48
// bytes with word arithmetic: four coverage bytes give three words.
inline void Spread24(const BYTE* cov, __m128i* e) {
  uint32_t words[12];
  for (size_t g = 0; g < 4; ++g) {
    uint32_t m;
    std::memcpy(&m, cov + 4 * g, 4);
    const uint32_t m0 = m & 0xFF, m1 = (m >> 8) & 0xFF, m2 = (m >> 16) & 0xFF, m3 = m >> 24;
    words[3 * g] = m0 * 0x010101u | m1 << 24;
    words[3 * g + 1] = m1 * 0x0101u | m2 * 0x01010000u;
    words[3 * g + 2] = m2 | m3 * 0x01010100u;
  }
  for (size_t k = 0; k < 3; ++k) e[k] = Load(words + 4 * k);
}

void MixLine24(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const size_t at = 3 * i;
    switch (BlockKind(Load(cov + i))) {
      case 1: std::memmove(dst + at, colour + at, 48); break;
      case 2: break;
      default: {
        __m128i e[3];
        Spread24(cov + i, e);
        MixBlock<3>(dst + at, colour + at, target + at, e);
      }
    }
  }
  portable::MixLine24(dst + 3 * i, colour + 3 * i, target + 3 * i, cov + i, n - i);
}

}  // namespace

void FillMixKernelsSse2(KernelTable* table) {
  table->mixLine8 = MixLine8;
  table->mixLine24 = MixLine24;
  table->mixLine32 = MixLine32;
}

}  // namespace kd
