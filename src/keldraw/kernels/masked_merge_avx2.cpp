// Masked merges, AVX2: the line mixing walker of line_blocks_avx2_p.h with the truncating
// blend, thirty-two pixels a block. The blend (S m + B (255 - m)) / 255 is the mix formula
// with B as the colour, S as the target and no rounding term, so runs of mask 0 copy B, runs
// of 255 leave S; a tail of eight pixels or more is merged in a padded block, a shorter one
// by the portable merge.
// Merged over B in place (kOver), the roles turn: S is the colour, B the target, and the
// mask inverted is the coverage, so that runs of 0 leave B and runs of 255 copy S; B is then
// a row of the image, and the runs left are read through to keep its prefetch streams going.
#include "keldraw/kernels/line_blocks_avx2_p.h"
#include "keldraw/kernels/masked_merge_p.h"

namespace kd {
namespace {

using avx2::kSpread24;
using avx2::kSpread32;
using avx2::Load;
using avx2::MixBlock;
using avx2::MixByBlocks;
using avx2::MixBytes;
using avx2::Store;

// Tails shorter than this go pixel by pixel (the portable merge, which passes over the pixels
// its mask leaves): on short rows the padded block's copies cost more than they save.
constexpr size_t kPaddedTail = 8;

// The walker's tail (d, c, t, m, count) as the portable merge into S or over B.
template <bool kOver, MergeLineFn kInto, MergeOverLineFn kOnto>
void PixelTail(BYTE* d, const BYTE* c, const BYTE*, const BYTE* m, size_t count) {
  if (kOver) {
    kOnto(d, c, m, count);
  } else {
    kInto(d, c, m, count);
  }
}

// Where m (spread to the pixel's four bytes) is neither 0 nor 255, the fourth byte becomes 0.
inline __m256i ClearExtraByte(__m256i pixels, __m256i e) {
  const __m256i ends = _mm256_or_si256(_mm256_cmpeq_epi8(e, _mm256_setzero_si256()),
                                       _mm256_cmpeq_epi8(e, _mm256_set1_epi8(-1)));
  const __m256i clear = _mm256_andnot_si256(ends, _mm256_set1_epi32(int32_t(0xFF000000u)));
  return _mm256_andnot_si256(clear, pixels);
}

template <bool kOver>
void MergeLine8(BYTE* dst, const BYTE* other, const BYTE* mask, size_t n) {
  MixByBlocks<1, kPaddedTail, kOver, kOver>(dst, other, dst, mask, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m256i m) {
    MixBlock<1, 0>(d, c, t, &m);
  }, PixelTail<kOver, portable::MergeLine8, portable::MergeOverLine8>);
}

template <bool kOver>
void MergeLine24(BYTE* dst, const BYTE* other, const BYTE* mask, size_t n) {
  MixByBlocks<3, kPaddedTail, kOver, kOver>(dst, other, dst, mask, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m256i m) {
    const __m256i lo = _mm256_permute2x128_si256(m, m, 0x00);
    const __m256i hi = _mm256_permute2x128_si256(m, m, 0x11);
    const __m256i e[3] = {_mm256_shuffle_epi8(lo, kSpread24.Pair(0)),
                          _mm256_shuffle_epi8(m, kSpread24.Pair(2)),
                          _mm256_shuffle_epi8(hi, kSpread24.Pair(4))};
    MixBlock<3, 0>(d, c, t, e);
  }, PixelTail<kOver, portable::MergeLine24, portable::MergeOverLine24>);
}

template <bool kOver>
void MergeLine32(BYTE* dst, const BYTE* other, const BYTE* mask, size_t n) {
  MixByBlocks<4, kPaddedTail, kOver, kOver>(dst, other, dst, mask, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m256i m) {
    const __m256i lo = _mm256_permute2x128_si256(m, m, 0x00);
    const __m256i hi = _mm256_permute2x128_si256(m, m, 0x11);
    const __m256i e[4] = {_mm256_shuffle_epi8(lo, kSpread32.Pair(0)),
                          _mm256_shuffle_epi8(lo, kSpread32.Pair(2)),
                          _mm256_shuffle_epi8(hi, kSpread32.Pair(4)),
                          _mm256_shuffle_epi8(hi, kSpread32.Pair(6))};
    for (size_t k = 0; k < 4; ++k) {
      const __m256i r = MixBytes<0>(Load(c + 32 * k), Load(t + 32 * k), e[k], Load(d + 32 * k));
      Store(d + 32 * k, ClearExtraByte(r, e[k]));
    }
  }, PixelTail<kOver, portable::MergeLine32, portable::MergeOverLine32>);
}

// Sixteen 16-bit channels: (c (255 - m) + t m) / 255 truncated, m the channels' mask values
// as 16-bit lanes. The sums reach 65535 * 255, so they are formed in 32-bit lanes by one
// multiply-add per pair of channels: the channels less 32768 are the signed operand, which
// keeps each pair's sum within 32 bits, and 32768 * 255 is added back. The quotient of
// t <= 65535 * 255 is exact as (u + (257 u >> 16)) >> 8 with u = t + 1: 257 u is below 2^32,
// and dropping the fraction of 257 u / 65536 cannot change the floor of (u + 257 u / 65536) /
// 256 = (t + 1) 65793 / 2^24, which equals t / 255 truncated over that range (checked for
// every t when this was written).
inline __m256i BlendChannels16(__m256i c, __m256i t, __m256i m) {
  const __m256i bias = _mm256_set1_epi16(int16_t(0x8000));
  const __m256i cs = _mm256_xor_si256(c, bias), ts = _mm256_xor_si256(t, bias);
  const __m256i w = _mm256_sub_epi16(_mm256_set1_epi16(255), m);
  const __m256i back = _mm256_set1_epi32(32768 * 255 + 1);
  const auto quotient = [&](__m256i pixels, __m256i weights) {
    const __m256i u = _mm256_add_epi32(_mm256_madd_epi16(pixels, weights), back);
    const __m256i times257 = _mm256_add_epi32(_mm256_slli_epi32(u, 8), u);
    return _mm256_srli_epi32(_mm256_add_epi32(u, _mm256_srli_epi32(times257, 16)), 8);
  };
  const __m256i lo = quotient(_mm256_unpacklo_epi16(cs, ts), _mm256_unpacklo_epi16(w, m));
  const __m256i hi = quotient(_mm256_unpackhi_epi16(cs, ts), _mm256_unpackhi_epi16(w, m));
  return _mm256_packus_epi32(lo, hi);
}

// Both 16-bit types merge as fields of 5, 6 and 5 bits.
template <bool kOver>
void MergeLine16(BYTE* dst, const BYTE* other, const BYTE* mask, size_t n) {
  MixByBlocks<2, kPaddedTail, kOver, kOver>(dst, other, dst, mask, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m256i m) {
    avx2::MixBlock16<6, 0>(d, c, t, m);
  }, PixelTail<kOver, portable::MergeLine16, portable::MergeOverLine16>);
}

// 48 bits: the mask spread to the three channels of each pixel as to the three bytes of a
// 24-bit pixel, then sixteen channels (a 128-bit half of the spread) a vector.
template <bool kOver>
void MergeLine48(BYTE* dst, const BYTE* other, const BYTE* mask, size_t n) {
  MixByBlocks<6, kPaddedTail, kOver, kOver>(dst, other, dst, mask, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m256i m) {
    const __m256i lo = _mm256_permute2x128_si256(m, m, 0x00);
    const __m256i hi = _mm256_permute2x128_si256(m, m, 0x11);
    const __m256i e[3] = {_mm256_shuffle_epi8(lo, kSpread24.Pair(0)),
                          _mm256_shuffle_epi8(m, kSpread24.Pair(2)),
                          _mm256_shuffle_epi8(hi, kSpread24.Pair(4))};
    for (size_t k = 0; k < 6; ++k) {
      const __m128i half = k % 2 == 0 ? _mm256_castsi256_si128(e[k / 2])
                                      : _mm256_extracti128_si256(e[k / 2], 1);
      const size_t at = 32 * k;
      Store(d + at, BlendChannels16(Load(c + at), Load(t + at), _mm256_cvtepu8_epi16(half)));
    }
  }, PixelTail<kOver, portable::MergeLine48, portable::MergeOverLine48>);
}

}  // namespace

void FillMergeKernelsAvx2(KernelTable* table) {
  table->mergeEight8 = MergeLine8<false>;
  table->mergeEight24 = MergeLine24<false>;
  table->mergeLine32 = MergeLine32<false>;
  table->mergeLine16 = MergeLine16<false>;
  table->mergeLine48 = MergeLine48<false>;
  table->mergeOverEight8 = MergeLine8<true>;
  table->mergeOverEight24 = MergeLine24<true>;
  table->mergeOverLine32 = MergeLine32<true>;
  table->mergeOverLine16 = MergeLine16<true>;
  table->mergeOverLine48 = MergeLine48<true>;
}

}  // namespace kd
