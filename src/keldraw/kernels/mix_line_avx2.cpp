// Line mixing, AVX2: thirty-two pixels a block, coverage bytes spread to the pixel bytes with
// byte shuffles (line_blocks_avx2_p.h walks the line).
#include <cstring>

#include "keldraw/kernels/line_blocks_avx2_p.h"
#include "keldraw/kernels/line_kernels_p.h"
#include "keldraw/kernels/short_rows_p.h"

namespace kd {
namespace {

using avx2::kSpread24;
using avx2::kSpread32;
using avx2::MixBlock;
using avx2::MixByBlocks;
using short_rows::kShortRow;

// The short rows' mix and coverage spread at this level: the block's mix on sixteen bytes,
// the coverage moved to each byte by a byte shuffle of its slots.
struct Avx2Level {
  static __m128i Mix(__m128i c, __m128i t, __m128i e, __m128i d) {
    return avx2::MixBytes128<127>(c, t, e, d);
  }
  template <size_t kBytes>
  static __m128i Spread(const BYTE*, size_t, __m128i m, size_t, const int8_t* slots) {
    return _mm_shuffle_epi8(m, _mm_load_si128(reinterpret_cast<const __m128i*>(slots)));
  }
};

// Rows of fewer than kShortRow pixels; the walker pads longer tails into a block. Only rows
// under four bytes reach the scalar loop: grey rows of one to three pixels, one 24-bit pixel.
template <size_t kBytes>
void MixShort(BYTE* d, const BYTE* c, const BYTE* t, const BYTE* m, size_t count) {
  short_rows::ShortRows<Avx2Level>::Mix<kBytes>(
      d, c, t, m, count, kBytes == 1 ? portable::MixLine8 : portable::MixLine24);
}

void MixLine8(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixByBlocks<1, kShortRow>(dst, colour, target, cov, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m256i m) {
    MixBlock<1>(d, c, t, &m);
  }, MixShort<1>);
}

void MixLine24(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixByBlocks<3, kShortRow>(dst, colour, target, cov, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m256i m) {
    // m's lanes hold pixels 0-15 and 16-31; chunks 0-2 take the first, chunks 3-5 the second.
    const __m256i lo = _mm256_permute2x128_si256(m, m, 0x00);
    const __m256i hi = _mm256_permute2x128_si256(m, m, 0x11);
    const __m256i e[3] = {_mm256_shuffle_epi8(lo, kSpread24.Pair(0)),
                          _mm256_shuffle_epi8(m, kSpread24.Pair(2)),
                          _mm256_shuffle_epi8(hi, kSpread24.Pair(4))};
    MixBlock<3>(d, c, t, e);
  }, MixShort<3>);
}

void MixLine32(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixByBlocks<4, kShortRow>(dst, colour, target, cov, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m256i m) {
    // Chunks 0-3 take pixels 0-15, chunks 4-7 pixels 16-31.
    const __m256i lo = _mm256_permute2x128_si256(m, m, 0x00);
    const __m256i hi = _mm256_permute2x128_si256(m, m, 0x11);
    const __m256i e[4] = {_mm256_shuffle_epi8(lo, kSpread32.Pair(0)),
                          _mm256_shuffle_epi8(lo, kSpread32.Pair(2)),
                          _mm256_shuffle_epi8(hi, kSpread32.Pair(4)),
                          _mm256_shuffle_epi8(hi, kSpread32.Pair(6))};
    MixBlock<4>(d, c, t, e);
  }, MixShort<4>);
}

void MixLine48(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixByBlocks<6, avx2::kMixPaddedTail>(dst, colour, target, cov, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m256i m) {
    avx2::MixBlock48<127>(d, c, t, m);
  }, portable::MixLine48);
}

template <int kGreen>
void MixLine16(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixByBlocks<2, avx2::kMixPaddedTail>(dst, colour, target, cov, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m256i m) {
    avx2::MixBlock16<kGreen>(d, c, t, m);
  }, kGreen == 5 ? portable::MixLine555 : portable::MixLine565);
}

}  // namespace

void FillMixKernelsAvx2(KernelTable* table) {
  table->mixLine8 = MixLine8;
  table->mixLine24 = MixLine24;
  table->mixLine32 = MixLine32;
  table->mixLine48 = MixLine48;
  table->mixLine555 = MixLine16<5>;
  table->mixLine565 = MixLine16<6>;
}

}  // namespace kd
