// Line mixing, AVX2: thirty-two pixels a block, coverage bytes spread to the pixel bytes with
// byte shuffles.
#include <cstring>

#include "keldraw/kernels/line_kernels_p.h"
#include "keldraw/kernels/simd_avx2_p.h"

namespace kd {
namespace {

using avx2::Load;
using avx2::MixBytes;
using avx2::Store;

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

template <size_t kVectors>
inline void MixBlock(BYTE* dst, const BYTE* colour, const BYTE* target, const __m256i* e) {
  for (size_t k = 0; k < kVectors; ++k)
    Store(dst + 32 * k, MixBytes(Load(colour + 32 * k), Load(target + 32 * k), e[k], Load(dst + 32 * k)));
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

constexpr SpreadMasks<3, 6> kSpread24{};
constexpr SpreadMasks<4, 8> kSpread32{};

// Tails of at least this many pixels are mixed as one padded block; shorter ones pixel by
// pixel. Short rows are common: every row of a pen stamp is one.
constexpr size_t kPaddedTail = 12;

// Walks the line in blocks of thirty-two pixels: a run of blocks with coverage all 0 is one
// copy of the colour, a run all 255 is skipped, any other block goes to mixBlock(d, c, t, m)
// (d, c, t the block's pixels in the destination, colour and target lines). A tail of fewer
// than thirty-two pixels is copied into a block on the stack, padded with coverage 255 (which
// leaves the padding as it is), mixed there and copied back: the lines are never read or
// written beyond their n pixels.
template <size_t kBytes, class MixBlockFn>
inline void MixByBlocks(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov,
                        size_t n, MixBlockFn mixBlock, MixLineFn tail) {
  size_t i = 0;
  while (i + 32 <= n) {
    const __m256i m = Load(cov + i);
    const int kind = BlockKind(m);
    if (kind == 0) {
      mixBlock(dst + i * kBytes, colour + i * kBytes, target + i * kBytes, m);
      i += 32;
      continue;
    }
    const size_t end = RunEnd(cov, i + 32, n, kind);
    if (kind == 1) std::memmove(dst + i * kBytes, colour + i * kBytes, (end - i) * kBytes);
    i = end;
  }
  const size_t rest = n - i;
  if (rest < kPaddedTail) {
    tail(dst + i * kBytes, colour + i * kBytes, target + i * kBytes, cov + i, rest);
    return;
  }
  alignas(32) BYTE d[32 * kBytes], c[32 * kBytes], t[32 * kBytes], m[32];
  const size_t bytes = rest * kBytes;
  std::memcpy(d, dst + i * kBytes, bytes);
  std::memcpy(c, colour + i * kBytes, bytes);
  std::memcpy(t, target + i * kBytes, bytes);
  std::memcpy(m, cov + i, rest);
  std::memset(m + rest, 255, 32 - rest);
  mixBlock(d, c, t, Load(m));
  std::memcpy(dst + i * kBytes, d, bytes);
}

void MixLine8(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixByBlocks<1>(dst, colour, target, cov, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m256i m) {
    MixBlock<1>(d, c, t, &m);
  }, portable::MixLine8);
}

void MixLine24(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixByBlocks<3>(dst, colour, target, cov, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m256i m) {
    // m's lanes hold pixels 0-15 and 16-31; chunks 0-2 take the first, chunks 3-5 the second.
    const __m256i lo = _mm256_permute2x128_si256(m, m, 0x00);
    const __m256i hi = _mm256_permute2x128_si256(m, m, 0x11);
    const __m256i e[3] = {_mm256_shuffle_epi8(lo, kSpread24.Pair(0)),
                          _mm256_shuffle_epi8(m, kSpread24.Pair(2)),
                          _mm256_shuffle_epi8(hi, kSpread24.Pair(4))};
    MixBlock<3>(d, c, t, e);
  }, portable::MixLine24);
}

void MixLine32(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixByBlocks<4>(dst, colour, target, cov, n, [](BYTE* d, const BYTE* c, const BYTE* t, __m256i m) {
    // Chunks 0-3 take pixels 0-15, chunks 4-7 pixels 16-31.
    const __m256i lo = _mm256_permute2x128_si256(m, m, 0x00);
    const __m256i hi = _mm256_permute2x128_si256(m, m, 0x11);
    const __m256i e[4] = {_mm256_shuffle_epi8(lo, kSpread32.Pair(0)),
                          _mm256_shuffle_epi8(lo, kSpread32.Pair(2)),
                          _mm256_shuffle_epi8(hi, kSpread32.Pair(4)),
                          _mm256_shuffle_epi8(hi, kSpread32.Pair(6))};
    MixBlock<4>(d, c, t, e);
  }, portable::MixLine32);
}

}  // namespace

void FillMixKernelsAvx2(KernelTable* table) {
  table->mixLine8 = MixLine8;
  table->mixLine24 = MixLine24;
  table->mixLine32 = MixLine32;
}

}  // namespace kd
