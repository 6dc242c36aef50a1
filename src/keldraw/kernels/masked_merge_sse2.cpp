// Masked merges, SSE2: the line mixing walker of line_blocks_sse2_p.h with the truncating
// blend. The blend (S m + B (255 - m)) / 255 is the mix formula with B as the colour, S as
// the target and no rounding term, so runs of mask 0 copy B, runs of 255 leave S; a tail of
// eight pixels or more is merged in a padded block, a shorter one by the portable merge.
// Merged over B in place (kOver), the roles turn: S is the colour, B the target, and the mask
// inverted is the coverage, so that runs of 0 leave B and runs of 255 copy S; B is then a row
// of the image, and the runs left are read through to keep its prefetch streams going.
#include "keldraw/kernels/line_blocks_sse2_p.h"
#include "keldraw/kernels/masked_merge_p.h"

namespace kd {
namespace {

using sse2::Load;
using sse2::MixBlock;
using sse2::MixByBlocks;
using sse2::MixBytes;
using sse2::Store;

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
inline __m128i ClearExtraByte(__m128i pixels, __m128i e) {
  const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(e, _mm_setzero_si128()),
                                    _mm_cmpeq_epi8(e, _mm_set1_epi8(-1)));
  const __m128i clear = _mm_andnot_si128(ends, _mm_set1_epi32(int32_t(0xFF000000u)));
  return _mm_andnot_si128(clear, pixels);
}

template <bool kOver>
void MergeLine8(BYTE* dst, const BYTE* other, const BYTE* mask, size_t n) {
  MixByBlocks<1, kPaddedTail, kOver, kOver>(dst, other, dst, mask, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m128i m) {
    MixBlock<1, 0>(d, c, t, &m);
  }, PixelTail<kOver, portable::MergeLine8, portable::MergeOverLine8>);
}

template <bool kOver>
void MergeLine24(BYTE* dst, const BYTE* other, const BYTE* mask, size_t n) {
  MixByBlocks<3, kPaddedTail, kOver, kOver>(dst, other, dst, mask, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m128i m) {
    __m128i e[3];
    sse2::Spread24(m, e);
    MixBlock<3, 0>(d, c, t, e);
  }, PixelTail<kOver, portable::MergeLine24, portable::MergeOverLine24>);
}

// 32 bits; kAlpha (type 10) blends the fourth byte as the others, else it is cleared.
template <bool kOver, bool kAlpha = false>
void MergeLine32(BYTE* dst, const BYTE* other, const BYTE* mask, size_t n) {
  MixByBlocks<4, kPaddedTail, kOver, kOver>(dst, other, dst, mask, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m128i m) {
    const __m128i pairsLo = _mm_unpacklo_epi8(m, m);
    const __m128i pairsHi = _mm_unpackhi_epi8(m, m);
    const __m128i e[4] = {_mm_unpacklo_epi16(pairsLo, pairsLo), _mm_unpackhi_epi16(pairsLo, pairsLo),
                          _mm_unpacklo_epi16(pairsHi, pairsHi), _mm_unpackhi_epi16(pairsHi, pairsHi)};
    for (size_t k = 0; k < 4; ++k) {
      const __m128i r = MixBytes<0>(Load(c + 16 * k), Load(t + 16 * k), e[k], Load(d + 16 * k));
      Store(d + 16 * k, kAlpha ? r : ClearExtraByte(r, e[k]));
    }
  }, PixelTail<kOver, kAlpha ? portable::MergeLineRgba : portable::MergeLine32,
               kAlpha ? portable::MergeOverLineRgba : portable::MergeOverLine32>);
}

// Both 16-bit types merge as fields of 5, 6 and 5 bits.
template <bool kOver>
void MergeLine16(BYTE* dst, const BYTE* other, const BYTE* mask, size_t n) {
  MixByBlocks<2, kPaddedTail, kOver, kOver>(dst, other, dst, mask, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m128i m) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i halves[2] = {_mm_unpacklo_epi8(m, zero), _mm_unpackhi_epi8(m, zero)};
    for (size_t k = 0; k < 2; ++k) {
      const size_t at = 16 * k;
      Store(d + at, sse2::MixPixels16<6, 0>(Load(c + at), Load(t + at), halves[k], Load(d + at)));
    }
  }, PixelTail<kOver, portable::MergeLine16, portable::MergeOverLine16>);
}

// 48 bits: three 16-bit channels a pixel.
template <bool kOver>
void MergeLine48(BYTE* dst, const BYTE* other, const BYTE* mask, size_t n) {
  MixByBlocks<6, kPaddedTail, kOver, kOver>(dst, other, dst, mask, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m128i m) {
    sse2::MixBlock48<0>(d, c, t, m);
  }, PixelTail<kOver, portable::MergeLine48, portable::MergeOverLine48>);
}

}  // namespace

void FillMergeKernelsSse2(KernelTable* table) {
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
