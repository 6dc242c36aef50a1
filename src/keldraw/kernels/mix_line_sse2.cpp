// Line mixing, SSE2: sixteen pixels a block.
#include <cstring>

#include "keldraw/kernels/line_blocks_sse2_p.h"
#include "keldraw/kernels/line_kernels_p.h"
#include "keldraw/kernels/short_rows_p.h"

namespace kd {
namespace {

using sse2::Load;
using sse2::MixBlock;
using sse2::MixByBlocks;
using sse2::MixPixels16;
using sse2::Spread24;
using sse2::Store;

// The short rows' mix and coverage spread at this level. SSE2 has no byte shuffle, so only
// grey pixels (whose coverage is loaded as the pixels are) and 32-bit ones (each coverage byte
// widened to four by unpacks) take the short path.
struct Sse2Level {
  static __m128i Mix(__m128i c, __m128i t, __m128i e, __m128i d) {
    return sse2::MixBytes(c, t, e, d);
  }
  template <size_t kBytes>
  static __m128i Spread(const BYTE* cov, size_t n, __m128i m, size_t at, const int8_t*) {
    static_assert(kBytes == 1 || kBytes == 4, "no byte shuffle for other pixel sizes");
    if constexpr (kBytes == 1) {
      return m;
    } else {
      // Four pixels from `at`, or the halves of a row of one to three: pixels 0, 1 and n-2,
      // n-1 (pixel 0 twice for one pixel).
      uint32_t w;
      if (n >= 4) {
        std::memcpy(&w, cov + at / 4, 4);
      } else {
        w = uint32_t{cov[0]} | uint32_t{cov[n > 1 ? 1 : 0]} << 8 |
            uint32_t{cov[n > 1 ? n - 2 : 0]} << 16 | uint32_t{cov[n - 1]} << 24;
      }
      const __m128i x = _mm_cvtsi32_si128(int(w));
      const __m128i pairs = _mm_unpacklo_epi8(x, x);
      return _mm_unpacklo_epi16(pairs, pairs);
    }
  }
};

// Rows shorter than a block (the walker pads none); grey rows of one to three pixels go to
// the scalar loop.
template <size_t kBytes>
void MixShort(BYTE* d, const BYTE* c, const BYTE* t, const BYTE* m, size_t count) {
  short_rows::ShortRows<Sse2Level>::Mix<kBytes>(d, c, t, m, count, portable::MixLine8);
}

void MixLine8(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixByBlocks<1, 0>(dst, colour, target, cov, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m128i m) {
    MixBlock<1>(d, c, t, &m);
  }, MixShort<1>);
}

void MixLine32(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixByBlocks<4, 0>(dst, colour, target, cov, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m128i m) {
    const __m128i pairsLo = _mm_unpacklo_epi8(m, m);
    const __m128i pairsHi = _mm_unpackhi_epi8(m, m);
    const __m128i e[4] = {_mm_unpacklo_epi16(pairsLo, pairsLo), _mm_unpackhi_epi16(pairsLo, pairsLo),
                          _mm_unpacklo_epi16(pairsHi, pairsHi), _mm_unpackhi_epi16(pairsHi, pairsHi)};
    MixBlock<4>(d, c, t, e);
  }, MixShort<4>);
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
