// The block walker of the SSE2 line kernels and the pieces they share, for *_sse2.cpp files
// only: lines go sixteen pixels a block, runs of blocks whose coverage is all 0 or all 255
// found a vector at a time.
#pragma once

#include <cstdint>
#include <cstring>

#include "keldraw/kernels/copy_short_p.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/kernels/simd_sse2_p.h"

namespace kd {
namespace sse2 {

// 0: mixed coverage, 1: all 0, 2: all 255.
inline int BlockKind(__m128i m) {
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(m, _mm_setzero_si128())) == 0xFFFF) return 1;
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(m, _mm_set1_epi8(-1))) == 0xFFFF) return 2;
  return 0;
}

// Reads one byte of every 64-byte cache line of [from, from + bytes) in two lines, and
// nothing else: a stretch the walker skips would leave a hole in the streams of reads the
// processor prefetches along (line_blocks_avx2_p.h says what that costs).
inline void TouchLines(const BYTE* a, const BYTE* b, size_t bytes) {
  for (size_t i = 0; i < bytes; i += 64) {
    (void)*static_cast<const volatile BYTE*>(a + i);
    (void)*static_cast<const volatile BYTE*>(b + i);
  }
}

// Mixes kVectors vectors of bytes with spread coverage e, MixBytes<kBias> on each.
template <size_t kVectors, int kBias = 127>
inline void MixBlock(BYTE* dst, const BYTE* colour, const BYTE* target, const __m128i* e) {
  for (size_t k = 0; k < kVectors; ++k)
    Store(dst + 16 * k,
          MixBytes<kBias>(Load(colour + 16 * k), Load(target + 16 * k), e[k], Load(dst + 16 * k)));
}

// Walks the line in blocks of sixteen pixels: a run of blocks with coverage all 0 is one copy
// of the colour, a run all 255 is skipped, any other block goes to mixBlock(d, c, t, m) (d, c,
// t the block's pixels in the destination, colour and target lines, m its coverage). A tail
// of at least kPaddedTail pixels (never, with 0) is copied into a block on the stack, padded
// with coverage 255 (which leaves the padding as it is), mixed there and copied back; a
// shorter one goes to tail(d, c, t, m, count). The lines are never read or written beyond
// their n pixels. kInvert takes 255 - cov as the coverage. kTouchSkipped reads through the
// runs it skips (TouchLines), for lines in image memory.
template <size_t kBytes, size_t kPaddedTail, bool kInvert = false, bool kTouchSkipped = false,
          class MixBlockFn, class TailFn>
inline void MixByBlocks(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov,
                        size_t n, MixBlockFn mixBlock, TailFn tail) {
  const __m128i flip = _mm_set1_epi8(kInvert ? -1 : 0);
  size_t i = 0;
  while (i + 16 <= n) {
    const __m128i m = _mm_xor_si128(Load(cov + i), flip);
    const int kind = BlockKind(m);
    if (kind == 0) {
      mixBlock(dst + i * kBytes, colour + i * kBytes, target + i * kBytes, m);
      i += 16;
      continue;
    }
    size_t end = i + 16;
    while (end + 16 <= n && BlockKind(_mm_xor_si128(Load(cov + end), flip)) == kind) end += 16;
    if (kind == 1) {
      std::memmove(dst + i * kBytes, colour + i * kBytes, (end - i) * kBytes);
    } else if (kTouchSkipped) {
      TouchLines(dst + i * kBytes, colour + i * kBytes, (end - i) * kBytes);
    }
    i = end;
  }
  const size_t rest = n - i;
  if (rest == 0) return;
  if (kPaddedTail == 0 || rest < kPaddedTail) {
    tail(dst + i * kBytes, colour + i * kBytes, target + i * kBytes, cov + i, rest);
    return;
  }
  alignas(16) BYTE d[16 * kBytes], c[16 * kBytes], t[16 * kBytes], m[16];
  const size_t bytes = rest * kBytes;
  CopyShort(d, dst + i * kBytes, bytes);
  CopyShort(c, colour + i * kBytes, bytes);
  CopyShort(t, target + i * kBytes, bytes);
  std::memset(m, kInvert ? 0 : 255, 16);
  CopyShort(m, cov + i, rest);
  mixBlock(d, c, t, _mm_xor_si128(Load(m), flip));
  CopyShort(dst + i * kBytes, d, bytes);
}

// SSE2 has no byte shuffle, so the coverage of sixteen 24-bit pixels is spread to their 48
// bytes with word arithmetic: four coverage bytes give three words.
inline void Spread24(__m128i m16, __m128i* e) {
  alignas(16) BYTE cov[16];
  Store(cov, m16);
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

// Eight 16-bit channels mixed, (c (255 - m) + t m + kBias) / 255 truncated, m the channels'
// coverage as 16-bit lanes; where m is 255 the channel of d stays. The arithmetic of the AVX2
// form (line_blocks_avx2_p.h says why it is exact). SSE2 has no unsigned 32-bit pack, so the
// quotients, at most 65535, are packed less 32768 with signed saturation and turned back.
template <int kBias>
inline __m128i MixChannels16(__m128i c, __m128i t, __m128i m, __m128i d) {
  static_assert(kBias >= 0 && kBias <= 127, "the quotient is exact up to 65535 * 255 + 127");
  const __m128i bias = _mm_set1_epi16(int16_t(0x8000));
  const __m128i cs = _mm_xor_si128(c, bias), ts = _mm_xor_si128(t, bias);
  const __m128i w = _mm_sub_epi16(_mm_set1_epi16(255), m);
  const __m128i back = _mm_set1_epi32(32768 * 255 + 1 + kBias), half = _mm_set1_epi32(32768);
  const auto quotient = [&](__m128i pixels, __m128i weights) {
    const __m128i u = _mm_add_epi32(_mm_madd_epi16(pixels, weights), back);
    const __m128i times257 = _mm_add_epi32(_mm_slli_epi32(u, 8), u);
    const __m128i q = _mm_srli_epi32(_mm_add_epi32(u, _mm_srli_epi32(times257, 16)), 8);
    return _mm_sub_epi32(q, half);
  };
  const __m128i lo = quotient(_mm_unpacklo_epi16(cs, ts), _mm_unpacklo_epi16(w, m));
  const __m128i hi = quotient(_mm_unpackhi_epi16(cs, ts), _mm_unpackhi_epi16(w, m));
  const __m128i mixed = _mm_xor_si128(_mm_packs_epi32(lo, hi), bias);
  const __m128i keep = _mm_cmpeq_epi16(m, _mm_set1_epi16(255));
  return _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, mixed));
}

// A block of sixteen 48-bit pixels (six vectors) mixed by MixChannels16: the coverage spread
// to the three channels of each pixel as to the three bytes of a 24-bit pixel, then eight
// channels a vector.
template <int kBias>
inline void MixBlock48(BYTE* d, const BYTE* c, const BYTE* t, __m128i m) {
  __m128i e[3];
  Spread24(m, e);
  const __m128i zero = _mm_setzero_si128();
  for (size_t k = 0; k < 6; ++k) {
    const __m128i channels =
        k % 2 == 0 ? _mm_unpacklo_epi8(e[k / 2], zero) : _mm_unpackhi_epi8(e[k / 2], zero);
    const size_t at = 16 * k;
    Store(d + at, MixChannels16<kBias>(Load(c + at), Load(t + at), channels, Load(d + at)));
  }
}

// Eight 16-bit pixels with fields of 5, kGreen and 5 bits from bit 0 (blue) upwards, mixed
// field by field in 16-bit lanes as MixChannel8 mixes bytes; m holds the eight coverage values
// as 16-bit lanes. In 5-5-5 pixels the top bit comes from the pixel the coverage picks. Where m
// is 255 the pixel of d stays.
template <int kGreen, int kBias = 127>
inline __m128i MixPixels16(__m128i c, __m128i t, __m128i m, __m128i d) {
  constexpr int kRed = 5 + kGreen;
  const __m128i five = _mm_set1_epi16(0x1F), green = _mm_set1_epi16((1 << kGreen) - 1);
  const __m128i blueLanes = MixLanes<kBias>(_mm_and_si128(c, five), _mm_and_si128(t, five), m);
  const __m128i greenLanes = MixLanes<kBias>(_mm_and_si128(_mm_srli_epi16(c, 5), green),
                                            _mm_and_si128(_mm_srli_epi16(t, 5), green), m);
  const __m128i redLanes = MixLanes<kBias>(_mm_and_si128(_mm_srli_epi16(c, kRed), five),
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

}  // namespace sse2
}  // namespace kd
