// Line mixing, AVX2: thirty-two pixels a block; a block whose coverage is all 0 copies the
// colour, one all 255 is skipped. Coverage bytes are spread to the pixel bytes with byte
// shuffles. Shorter tails go to the portable kernels.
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
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(m, _mm256_setzero_si256())) == -1) return 1;
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(m, _mm256_set1_epi8(-1))) == -1) return 2;
  return 0;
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

void MixLine8(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i m = Load(cov + i);
    switch (BlockKind(m)) {
      case 1: std::memmove(dst + i, colour + i, 32); break;
      case 2: break;
      default: MixBlock<1>(dst + i, colour + i, target + i, &m);
    }
  }
  portable::MixLine8(dst + i, colour + i, target + i, cov + i, n - i);
}

void MixLine24(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i m = Load(cov + i);  // lanes: pixels 0-15, 16-31
    const size_t at = 3 * i;
    switch (BlockKind(m)) {
      case 1: std::memmove(dst + at, colour + at, 96); break;
      case 2: break;
      default: {
        // Chunks 0-2 take pixels 0-15, chunks 3-5 pixels 16-31.
        const __m256i lo = _mm256_permute2x128_si256(m, m, 0x00);
        const __m256i hi = _mm256_permute2x128_si256(m, m, 0x11);
        const __m256i e[3] = {_mm256_shuffle_epi8(lo, kSpread24.Pair(0)),
                              _mm256_shuffle_epi8(m, kSpread24.Pair(2)),
                              _mm256_shuffle_epi8(hi, kSpread24.Pair(4))};
        MixBlock<3>(dst + at, colour + at, target + at, e);
      }
    }
  }
  portable::MixLine24(dst + 3 * i, colour + 3 * i, target + 3 * i, cov + i, n - i);
}

void MixLine32(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i m = Load(cov + i);
    const size_t at = 4 * i;
    switch (BlockKind(m)) {
      case 1: std::memmove(dst + at, colour + at, 128); break;
      case 2: break;
      default: {
        // Chunks 0-3 take pixels 0-15, chunks 4-7 pixels 16-31.
        const __m256i lo = _mm256_permute2x128_si256(m, m, 0x00);
        const __m256i hi = _mm256_permute2x128_si256(m, m, 0x11);
        const __m256i e[4] = {_mm256_shuffle_epi8(lo, kSpread32.Pair(0)),
                              _mm256_shuffle_epi8(lo, kSpread32.Pair(2)),
                              _mm256_shuffle_epi8(hi, kSpread32.Pair(4)),
                              _mm256_shuffle_epi8(hi, kSpread32.Pair(6))};
        MixBlock<4>(dst + at, colour + at, target + at, e);
      }
    }
  }
  portable::MixLine32(dst + 4 * i, colour + 4 * i, target + 4 * i, cov + i, n - i);
}

}  // namespace

void FillMixKernelsAvx2(KernelTable* table) {
  table->mixLine8 = MixLine8;
  table->mixLine24 = MixLine24;
  table->mixLine32 = MixLine32;
}

}  // namespace kd
