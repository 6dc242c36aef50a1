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

// 32 bits; kAlpha (type 10) blends the fourth byte as the others, else it is cleared.
template <bool kOver, bool kAlpha = false>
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
      Store(d + 32 * k, kAlpha ? r : ClearExtraByte(r, e[k]));
    }
  }, PixelTail<kOver, kAlpha ? portable::MergeLineRgba : portable::MergeLine32,
               kAlpha ? portable::MergeOverLineRgba : portable::MergeOverLine32>);
}

// Both 16-bit types merge as fields of 5, 6 and 5 bits.
template <bool kOver>
void MergeLine16(BYTE* dst, const BYTE* other, const BYTE* mask, size_t n) {
  MixByBlocks<2, kPaddedTail, kOver, kOver>(dst, other, dst, mask, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m256i m) {
    avx2::MixBlock16<6, 0>(d, c, t, m);
  }, PixelTail<kOver, portable::MergeLine16, portable::MergeOverLine16>);
}

// 48 bits: three 16-bit channels a pixel.
template <bool kOver>
void MergeLine48(BYTE* dst, const BYTE* other, const BYTE* mask, size_t n) {
  MixByBlocks<6, kPaddedTail, kOver, kOver>(dst, other, dst, mask, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m256i m) {
    avx2::MixBlock48<0>(d, c, t, m);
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
  table->mergeLineRgba = MergeLine32<false, true>;
  table->mergeOverLineRgba = MergeLine32<true, true>;
}

}  // namespace kd
