// Line mixing, SSE2: sixteen pixels a block.
#include <cstring>

#include "keldraw/kernels/line_blocks_sse2_p.h"
#include "keldraw/kernels/line_kernels_p.h"

namespace kd {
namespace {

using sse2::Load;
using sse2::MixBlock;
using sse2::MixByBlocks;
using sse2::MixPixels16;
using sse2::Spread24;
using sse2::Store;

void MixLine8(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixByBlocks<1, 0>(dst, colour, target, cov, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m128i m) {
    MixBlock<1>(d, c, t, &m);
  }, portable::MixLine8);
}

void MixLine32(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixByBlocks<4, 0>(dst, colour, target, cov, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m128i m) {
    const __m128i pairsLo = _mm_unpacklo_epi8(m, m);
    const __m128i pairsHi = _mm_unpackhi_epi8(m, m);
    const __m128i e[4] = {_mm_unpacklo_epi16(pairsLo, pairsLo), _mm_unpackhi_epi16(pairsLo, pairsLo),
                          _mm_unpacklo_epi16(pairsHi, pairsHi), _mm_unpackhi_epi16(pairsHi, pairsHi)};
    MixBlock<4>(d, c, t, e);
  }, portable::MixLine32);
}

void MixLine24(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixByBlocks<3, 0>(dst, colour, target, cov, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m128i m) {
    __m128i e[3];
    Spread24(m, e);
    MixBlock<3>(d, c, t, e);
  }, portable::MixLine24);
}

void MixLine48(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixByBlocks<6, 0>(dst, colour, target, cov, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m128i m) {
    sse2::MixBlock48<127>(d, c, t, m);
  }, portable::MixLine48);
}

template <int kGreen>
void MixLine16(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixByBlocks<2, 0>(dst, colour, target, cov, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m128i m) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i halves[2] = {_mm_unpacklo_epi8(m, zero), _mm_unpackhi_epi8(m, zero)};
    for (size_t k = 0; k < 2; ++k) {
      const size_t at = 16 * k;
      Store(d + at, MixPixels16<kGreen>(Load(c + at), Load(t + at), halves[k], Load(d + at)));
    }
  }, kGreen == 5 ? portable::MixLine555 : portable::MixLine565);
}

}  // namespace

void FillMixKernelsSse2(KernelTable* table) {
  table->mixLine8 = MixLine8;
  table->mixLine24 = MixLine24;
  table->mixLine32 = MixLine32;
  table->mixLine48 = MixLine48;
  table->mixLine555 = MixLine16<5>;
  table->mixLine565 = MixLine16<6>;
}

}  // namespace kd
