// Line mixing, SSE2: sixteen pixels a block.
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

// Walks the line in blocks of sixteen pixels: a run of blocks with coverage all 0 is one copy
// of the colour, a run all 255 is skipped, any other block goes to mixBlock(i). The tail goes
// to the portable kernel.
template <size_t kBytes, class MixBlockFn>
inline void MixByBlocks(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov,
                        size_t n, MixBlockFn mixBlock, MixLineFn tail) {
  size_t i = 0;
  while (i + 16 <= n) {
    const int kind = BlockKind(Load(cov + i));
    if (kind == 0) {
      mixBlock(i);
      i += 16;
      continue;
    }
    size_t end = i + 16;
    while (end + 16 <= n && BlockKind(Load(cov + end)) == kind) end += 16;
    if (kind == 1) std::memmove(dst + i * kBytes, colour + i * kBytes, (end - i) * kBytes);
    i = end;
  }
  tail(dst + i * kBytes, colour + i * kBytes, target + i * kBytes, cov + i, n - i);
}

void MixLine8(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixByBlocks<1>(dst, colour, target, cov, n, [&](size_t i) {
    const __m128i m = Load(cov + i);
    MixBlock<1>(dst + i, colour + i, target + i, &m);
  }, portable::MixLine8);
}

void MixLine32(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixByBlocks<4>(dst, colour, target, cov, n, [&](size_t i) {
    const __m128i m = Load(cov + i);
    const __m128i pairsLo = _mm_unpacklo_epi8(m, m);
    const __m128i pairsHi = _mm_unpackhi_epi8(m, m);
    const __m128i e[4] = {_mm_unpacklo_epi16(pairsLo, pairsLo), _mm_unpackhi_epi16(pairsLo, pairsLo),
                          _mm_unpacklo_epi16(pairsHi, pairsHi), _mm_unpackhi_epi16(pairsHi, pairsHi)};
    MixBlock<4>(dst + 4 * i, colour + 4 * i, target + 4 * i, e);
  }, portable::MixLine32);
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
  MixByBlocks<3>(dst, colour, target, cov, n, [&](size_t i) {
    __m128i e[3];
    Spread24(cov + i, e);
    MixBlock<3>(dst + 3 * i, colour + 3 * i, target + 3 * i, e);
  }, portable::MixLine24);
}

// Eight 16-bit pixels with fields of 5, kGreen and 5 bits from bit 0 (blue) upwards, mixed
// field by field in 16-bit lanes as MixChannel8 mixes bytes; m holds the eight coverage values
// as 16-bit lanes. In 5-5-5 pixels the top bit comes from the pixel the coverage picks. Where m
// is 255 the pixel of d stays.
template <int kGreen>
inline __m128i MixPixels16(__m128i c, __m128i t, __m128i m, __m128i d) {
  constexpr int kRed = 5 + kGreen;
  const __m128i five = _mm_set1_epi16(0x1F), green = _mm_set1_epi16((1 << kGreen) - 1);
  const __m128i blueLanes = sse2::MixLanes(_mm_and_si128(c, five), _mm_and_si128(t, five), m);
  const __m128i greenLanes = sse2::MixLanes(_mm_and_si128(_mm_srli_epi16(c, 5), green),
                                            _mm_and_si128(_mm_srli_epi16(t, 5), green), m);
  const __m128i redLanes = sse2::MixLanes(_mm_and_si128(_mm_srli_epi16(c, kRed), five),
                                          _mm_and_si128(_mm_srli_epi16(t, kRed), five), m);
  __m128i out = _mm_or_si128(_mm_or_si128(blueLanes, _mm_slli_epi16(greenLanes, 5)),
                             _mm_slli_epi16(redLanes, kRed));
  if (kRed + 5 < 16) {
    const __m128i colour = _mm_cmplt_epi16(m, _mm_set1_epi16(128));
    const __m128i picked = _mm_or_si128(_mm_and_si128(colour, c), _mm_andnot_si128(colour, t));
    out = _mm_or_si128(out, _mm_and_si128(picked, _mm_set1_epi16(int16_t(0x8000))));
  }
  const __m128i keep = _mm_cmpeq_epi16(m, _mm_set1_epi16(255));
  return _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, out));
}

template <int kGreen>
void MixLine16(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixByBlocks<2>(dst, colour, target, cov, n, [&](size_t i) {
    const __m128i m = Load(cov + i), zero = _mm_setzero_si128();
    const __m128i halves[2] = {_mm_unpacklo_epi8(m, zero), _mm_unpackhi_epi8(m, zero)};
    for (size_t k = 0; k < 2; ++k) {
      const size_t at = 2 * i + 16 * k;
      Store(dst + at, MixPixels16<kGreen>(Load(colour + at), Load(target + at), halves[k],
                                          Load(dst + at)));
    }
  }, kGreen == 5 ? portable::MixLine555 : portable::MixLine565);
}

}  // namespace

void FillMixKernelsSse2(KernelTable* table) {
  table->mixLine8 = MixLine8;
  table->mixLine24 = MixLine24;
  table->mixLine32 = MixLine32;
  table->mixLine555 = MixLine16<5>;
  table->mixLine565 = MixLine16<6>;
}

}  // namespace kd
