// The block walker of the AVX2 line kernels, for *_avx2.cpp files only: lines go thirty-two
// pixels a block, runs of blocks whose coverage is all 0 or all 255 found a vector at a time.
#pragma once

#include <cstring>

#include "keldraw/kernels/copy_short_p.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/kernels/simd_avx2_p.h"

namespace kd {
namespace avx2 {

// 0: mixed coverage, 1: all 0, 2: all 255.
inline int BlockKind(__m256i m) {
  if (_mm256_testz_si256(m, m)) return 1;
  if (_mm256_testc_si256(m, _mm256_set1_epi8(-1))) return 2;
  return 0;
}

// The end of the run of whole blocks of one kind (1 or 2) that starts at `from`, tested four
// blocks at a time while they last.
inline size_t RunEnd(const BYTE* cov, size_t from, size_t n, int kind) {
  const __m256i ones = _mm256_set1_epi8(-1);
  const auto uniform = [&](__m256i v) {
    return kind == 1 ? _mm256_testz_si256(v, v) != 0 : _mm256_testc_si256(v, ones) != 0;
  };
  size_t end = from;
  for (; end + 128 <= n; end += 128) {
    const __m256i a = Load(cov + end), b = Load(cov + end + 32);
    const __m256i c = Load(cov + end + 64), d = Load(cov + end + 96);
    const __m256i merged = kind == 1 ? _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d))
                                     : _mm256_and_si256(_mm256_and_si256(a, b), _mm256_and_si256(c, d));
    if (!uniform(merged)) break;
  }
  while (end + 32 <= n && uniform(Load(cov + end))) end += 32;
  return end;
}

// Copies bytes >= 32 between lines that do not overlap, a vector at a time; the last vector
// ends at the last byte (it may cover bytes copied already). Runs are short and many, so this
// beats a call to memmove.
inline void CopyRun(BYTE* dst, const BYTE* src, size_t bytes) {
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) Store(dst + i, Load(src + i));
  if (i < bytes) Store(dst + bytes - 32, Load(src + bytes - 32));
}

// Reads one byte of every 64-byte cache line of [from, from + bytes) in two lines, and
// nothing else. A stretch the walker skips leaves a hole in the streams of reads the processor
// prefetches along; over image rows far larger than the caches the reads after each hole then
// wait for memory. On 4096 x 4096 transfers under a mask of wide bands, reading through the
// holes takes the transfer from about 11 ms to about 4.5 ms (24 bits a pixel).
inline void TouchLines(const BYTE* a, const BYTE* b, size_t bytes) {
  for (size_t i = 0; i < bytes; i += 64) {
    (void)*static_cast<const volatile BYTE*>(a + i);
    (void)*static_cast<const volatile BYTE*>(b + i);
  }
}

// Mixes kVectors vectors of bytes with spread coverage e, MixBytes<kBias> on each.
template <size_t kVectors, int kBias = 127>
inline void MixBlock(BYTE* dst, const BYTE* colour, const BYTE* target, const __m256i* e) {
  for (size_t k = 0; k < kVectors; ++k)
    Store(dst + 32 * k,
          MixBytes<kBias>(Load(colour + 32 * k), Load(target + 32 * k), e[k], Load(dst + 32 * k)));
}

// Sixteen 16-bit pixels with fields of 5, kGreen and 5 bits from bit 0 (blue) upwards, mixed
// field by field as sse2::MixPixels16 mixes them; m holds the sixteen coverage values as 16-bit
// lanes. In 5-5-5 pixels the top bit comes from the pixel the coverage picks. Where m is 255
// the pixel of d stays.
template <int kGreen, int kBias = 127>
inline __m256i MixPixels16(__m256i c, __m256i t, __m256i m, __m256i d) {
  constexpr int kRed = 5 + kGreen;
  const __m256i five = _mm256_set1_epi16(0x1F), green = _mm256_set1_epi16((1 << kGreen) - 1);
  const __m256i blueLanes =
      MixLanes<kBias>(_mm256_and_si256(c, five), _mm256_and_si256(t, five), m);
  const __m256i greenLanes = MixLanes<kBias>(_mm256_and_si256(_mm256_srli_epi16(c, 5), green),
                                             _mm256_and_si256(_mm256_srli_epi16(t, 5), green), m);
  const __m256i redLanes = MixLanes<kBias>(_mm256_and_si256(_mm256_srli_epi16(c, kRed), five),
                                           _mm256_and_si256(_mm256_srli_epi16(t, kRed), five), m);
  __m256i out = _mm256_or_si256(_mm256_or_si256(blueLanes, _mm256_slli_epi16(greenLanes, 5)),
                                _mm256_slli_epi16(redLanes, kRed));
  if (kRed + 5 < 16) {
    const __m256i colour = _mm256_cmpgt_epi16(_mm256_set1_epi16(128), m);  // m < 128
    out = _mm256_or_si256(out, _mm256_and_si256(_mm256_blendv_epi8(t, c, colour),
                                                _mm256_set1_epi16(int16_t(0x8000))));
  }
  const __m256i keep = _mm256_cmpeq_epi16(m, _mm256_set1_epi16(255));
  return _mm256_blendv_epi8(out, d, keep);
}

// A block of thirty-two 16-bit pixels (two vectors) mixed by MixPixels16 under the block's
// thirty-two coverage bytes m.
template <int kGreen, int kBias = 127>
inline void MixBlock16(BYTE* d, const BYTE* c, const BYTE* t, __m256i m) {
  const __m256i halves[2] = {_mm256_cvtepu8_epi16(_mm256_castsi256_si128(m)),
                             _mm256_cvtepu8_epi16(_mm256_extracti128_si256(m, 1))};
  for (size_t k = 0; k < 2; ++k) {
    const size_t at = 32 * k;
    Store(d + at, MixPixels16<kGreen, kBias>(Load(c + at), Load(t + at), halves[k], Load(d + at)));
  }
}

// Shuffle masks that spread coverage to the bytes of pixels of kBytes bytes: byte j of
// 16-byte chunk q belongs to pixel (16 q + j) / kBytes, taken from a 16-byte coverage vector
// holding pixels 16 (pixel / 16) onwards.
template <size_t kBytes, size_t kChunks>
struct SpreadMasks {
  alignas(32) int8_t bytes[kChunks][16];
  constexpr SpreadMasks() : bytes() {
    for (size_t q = 0; q < kChunks; ++q)
      for (size_t j = 0; j < 16; ++j) bytes[q][j] = int8_t(((16 * q + j) / kBytes) % 16);
  }
  __m256i Pair(size_t q) const { return Load(bytes[q]); }  // chunks q and q + 1
};

inline constexpr SpreadMasks<3, 6> kSpread24{};
inline constexpr SpreadMasks<4, 8> kSpread32{};

// Sixteen 16-bit channels mixed, (c (255 - m) + t m + kBias) / 255 truncated, m the channels'
// coverage as 16-bit lanes; where m is 255 the channel of d stays. kBias 127 rounds as
// MixChannel16 does, 0 truncates as the masked merge's blend does. The sums reach
// 65535 * 255 + 127, so they are formed in 32-bit lanes by one multiply-add per pair of
// channels: the channels less 32768 are the signed operand, which keeps each pair's sum within
// 32 bits, and 32768 * 255 is added back. The quotient of t <= 65535 * 255 + 127 is exact as
// (u + (257 u >> 16)) >> 8 with u = t + 1: 257 u is below 2^32, and dropping the fraction of
// 257 u / 65536 cannot change the floor of (u + 257 u / 65536) / 256 = (t + 1) 65793 / 2^24,
// which equals t / 255 truncated over that range (checked for every t when this was written;
// the kernel tests check the merge over the whole channel range).
template <int kBias>
inline __m256i MixChannels16(__m256i c, __m256i t, __m256i m, __m256i d) {
  static_assert(kBias >= 0 && kBias <= 127, "the quotient is exact up to 65535 * 255 + 127");
  const __m256i bias = _mm256_set1_epi16(int16_t(0x8000));
  const __m256i cs = _mm256_xor_si256(c, bias), ts = _mm256_xor_si256(t, bias);
  const __m256i w = _mm256_sub_epi16(_mm256_set1_epi16(255), m);
  const __m256i back = _mm256_set1_epi32(32768 * 255 + 1 + kBias);
  const auto quotient = [&](__m256i pixels, __m256i weights) {
    const __m256i u = _mm256_add_epi32(_mm256_madd_epi16(pixels, weights), back);
    const __m256i times257 = _mm256_add_epi32(_mm256_slli_epi32(u, 8), u);
    return _mm256_srli_epi32(_mm256_add_epi32(u, _mm256_srli_epi32(times257, 16)), 8);
  };
  const __m256i lo = quotient(_mm256_unpacklo_epi16(cs, ts), _mm256_unpacklo_epi16(w, m));
  const __m256i hi = quotient(_mm256_unpackhi_epi16(cs, ts), _mm256_unpackhi_epi16(w, m));
  const __m256i keep = _mm256_cmpeq_epi16(m, _mm256_set1_epi16(255));
  return _mm256_blendv_epi8(_mm256_packus_epi32(lo, hi), d, keep);
}

// A block of thirty-two 48-bit pixels (six vectors) mixed by MixChannels16: the coverage
// spread to the three channels of each pixel as to the three bytes of a 24-bit pixel, then
// sixteen channels (a 128-bit half of the spread) a vector.
template <int kBias>
inline void MixBlock48(BYTE* d, const BYTE* c, const BYTE* t, __m256i m) {
  const __m256i lo = _mm256_permute2x128_si256(m, m, 0x00);
  const __m256i hi = _mm256_permute2x128_si256(m, m, 0x11);
  const __m256i e[3] = {_mm256_shuffle_epi8(lo, kSpread24.Pair(0)),
                        _mm256_shuffle_epi8(m, kSpread24.Pair(2)),
                        _mm256_shuffle_epi8(hi, kSpread24.Pair(4))};
  for (size_t k = 0; k < 6; ++k) {
    const __m128i half =
        k % 2 == 0 ? _mm256_castsi256_si128(e[k / 2]) : _mm256_extracti128_si256(e[k / 2], 1);
    const size_t at = 32 * k;
    Store(d + at, MixChannels16<kBias>(Load(c + at), Load(t + at), _mm256_cvtepu8_epi16(half),
                                       Load(d + at)));
  }
}

// Tails of at least this many pixels are mixed as one padded block; shorter ones pixel by
// pixel. Short rows are common: every row of a pen stamp is one. Below eight pixels the
// scalar mix is the quicker than a padded block (the edge rows of a soft pen line are mostly
// one to five). The 8-, 24- and 32-bit mixes pad no tail: they mix sixteen pixels in 128-bit
// vectors and the rest as a short row (short_rows_p.h), which beats both.
constexpr size_t kMixPaddedTail = 8;

// Walks the line in blocks of thirty-two pixels (dst may be the target line, and overlaps no
// other line): a run of blocks with coverage all 0 is one copy of the colour, a run all 255
// is skipped, any other block goes to mixBlock(d, c, t, m) (d, c, t the block's pixels in the
// destination, colour and target lines). A tail of fewer
// than thirty-two pixels is copied into a block on the stack, padded with coverage 255 (which
// leaves the padding as it is), mixed there and copied back: the lines are never read or
// written beyond their n pixels. Tails shorter than kPaddedTail go to tail(d, c, t, m, count)
// instead; with kPaddedTail 1 no pixel is mixed outside the vector blocks. kInvert takes
// 255 - cov as the coverage (the walker reads cov as it is; the blocks see it inverted).
// kTouchSkipped reads through the runs it skips (TouchLines), for lines in image memory.
template <size_t kBytes, size_t kPaddedTail, bool kInvert = false, bool kTouchSkipped = false,
          class MixBlockFn, class TailFn>
inline void MixByBlocks(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov,
                        size_t n, MixBlockFn mixBlock, TailFn tail) {
  const __m256i flip = _mm256_set1_epi8(kInvert ? -1 : 0);
  size_t i = 0;
  while (i + 32 <= n) {
    const __m256i m = _mm256_xor_si256(Load(cov + i), flip);
    const int kind = BlockKind(m);
    if (kind == 0) {
      mixBlock(dst + i * kBytes, colour + i * kBytes, target + i * kBytes, m);
      i += 32;
      continue;
    }
    const size_t end = RunEnd(cov, i + 32, n, kInvert ? 3 - kind : kind);
    if (kind == 1) {
      CopyRun(dst + i * kBytes, colour + i * kBytes, (end - i) * kBytes);
    } else if (kTouchSkipped) {
      TouchLines(dst + i * kBytes, colour + i * kBytes, (end - i) * kBytes);
    }
    i = end;
  }
  const size_t rest = n - i;
  if (rest == 0) return;
  if (rest < kPaddedTail) {
    tail(dst + i * kBytes, colour + i * kBytes, target + i * kBytes, cov + i, rest);
    return;
  }
  alignas(32) BYTE d[32 * kBytes], c[32 * kBytes], t[32 * kBytes], m[32];
  const size_t bytes = rest * kBytes;
  CopyShort<32>(d, dst + i * kBytes, bytes);
  CopyShort<32>(c, colour + i * kBytes, bytes);
  CopyShort<32>(t, target + i * kBytes, bytes);
  std::memset(m, kInvert ? 0 : 255, 32);
  CopyShort<32>(m, cov + i, rest);
  mixBlock(d, c, t, _mm256_xor_si256(Load(m), flip));
  CopyShort<32>(dst + i * kBytes, d, bytes);
}

}  // namespace avx2
}  // namespace kd
