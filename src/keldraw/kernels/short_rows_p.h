// Rows shorter than sixteen pixels mixed in 128-bit vectors, for *_sse2.cpp and *_avx2.cpp
// files: every row of a pen stamp is one, and so is the tail of a longer row. The row is read
// by vector loads that lie wholly inside it and may overlap: rows of sixteen bytes or more by
// 16-byte loads at 0, 16, ... with the last one ending at the row's last byte; shorter rows by
// two 8-byte (or 4-byte) loads, one at each end, side by side in one vector. A table for each
// length gives the coverage byte each loaded byte takes; the level spreads the coverage so (a
// byte shuffle at AVX2, unpacks at SSE2), the vectors are mixed, and the same pieces are
// stored back once every piece has been mixed: where pieces overlap they hold the same bytes
// mixed the same way. Nothing outside the row is read or written, and no branch is taken per
// pixel. Rows under four bytes go to the scalar loop.
//
// The code is a template on the level (a type each *_sse2.cpp or *_avx2.cpp file declares in
// its unnamed namespace), so each file has its own copy, built for its own instruction set.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "keldraw/platform/types.h"

namespace kd {
namespace short_rows {

// Rows of fewer pixels than this take the short path.
constexpr size_t kShortRow = 16;

// Where pixel p of a row of n sits in the coverage vector the short path loads: n >= 8 loads
// bytes 0-7 and n-8..n-1 as the two halves, 4 <= n < 8 bytes 0-3 and n-4..n-1 as the first
// two words, n < 4 the bytes one by one.
constexpr int CoverageSlot(size_t p, size_t n) {
  if (n >= 8) return int(p < 8 ? p : p + 16 - n);
  if (n >= 4) return int(p < 4 ? p : p + 8 - n);
  return int(p);
}

// For each row length n < kShortRow of kBytes-byte pixels: the offsets of the pieces and, for
// each byte of each piece, the slot of its pixel's coverage. Rows of sixteen bytes or more
// load kBytes vectors at 16 k, moved back to end at the row's end where they would pass it;
// shorter rows load one vector of two halves (pieces 0 and 1, of 8 bytes or of 4).
template <size_t kBytes>
struct ShortRowLayout {
  size_t offset[kShortRow][kBytes];
  alignas(16) int8_t slot[kShortRow][kBytes][16];
  constexpr ShortRowLayout() : offset(), slot() {
    for (size_t n = 1; n < kShortRow; ++n) {
      const size_t bytes = n * kBytes;
      for (size_t v = 0; v < kBytes; ++v) {
        offset[n][v] = bytes >= 16 ? (16 * v + 16 <= bytes ? 16 * v : bytes - 16) : 0;
        for (size_t j = 0; j < 16; ++j) {
          size_t at = offset[n][v] + j;  // the row byte in lane j
          if (bytes < 16) {
            const size_t half = bytes >= 8 ? 8 : 4;
            at = j < half ? j : j < 2 * half ? bytes - 2 * half + j : 0;
          }
          slot[n][v][j] = int8_t(CoverageSlot(at < bytes ? at / kBytes : 0, n));
        }
      }
    }
  }
};

// The loads, stores and walk of a short row; Level gives
//   __m128i Level::Mix(c, t, e, d)  sixteen bytes mixed as the block kernels mix them;
//   __m128i Level::Spread<kBytes>(cov, n, m, at, slots)  the coverage of the piece at byte
//     `at` of the row (0 for the two halves): m is the coverage vector LoadCoverage gave,
//     slots the piece's sixteen coverage slots.
template <class Level>
struct ShortRows {
  static __m128i LoadHalves(const BYTE* p, size_t bytes) {
    if (bytes >= 8)
      return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + bytes - 8)));
    uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + bytes - 4, 4);
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(a)), _mm_cvtsi32_si128(int(b)));
  }

  static void StoreHalves(BYTE* p, __m128i v, size_t bytes) {
    if (bytes >= 8) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p + bytes - 8), _mm_unpackhi_epi64(v, v));
      return;
    }
    const uint32_t a = uint32_t(_mm_cvtsi128_si32(v)),
                   b = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 4)));
    std::memcpy(p, &a, 4);
    std::memcpy(p + bytes - 4, &b, 4);
  }

  static __m128i LoadCoverage(const BYTE* cov, size_t n) {
    if (n >= 4) return LoadHalves(cov, n);
    return _mm_cvtsi32_si128(
        int(cov[0] | cov[n / 2] << (8 * (n / 2)) | cov[n - 1] << (8 * (n - 1))));
  }

  // Mixes a row of 1 <= n < kShortRow pixels of kBytes bytes as the block kernels do (dst keeps
  // its bytes where the coverage is 255); scalar(d, c, t, m, n) takes rows under four bytes.
  template <size_t kBytes, class Scalar>
  static void Mix(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n,
                  Scalar scalar) {
    static constexpr ShortRowLayout<kBytes> kLayout{};
    const size_t bytes = n * kBytes;
    if (bytes < 4) {
      scalar(dst, colour, target, cov, n);
      return;
    }
    const __m128i m = LoadCoverage(cov, n);
    const auto spread = [&](size_t v) {
      return Level::template Spread<kBytes>(cov, n, m, kLayout.offset[n][v], kLayout.slot[n][v]);
    };
    if (kBytes == 1 || bytes < 16) {  // grey rows never reach sixteen bytes
      const __m128i t = LoadHalves(target, bytes);
      const __m128i d = dst == target ? t : LoadHalves(dst, bytes);
      StoreHalves(dst, Level::Mix(LoadHalves(colour, bytes), t, spread(0), d), bytes);
      return;
    }
    __m128i out[kBytes];
    for (size_t v = 0; v < kBytes; ++v) {
      const size_t at = kLayout.offset[n][v];
      const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + at));
      const __m128i d =
          dst == target ? t : _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + at));
      out[v] = Level::Mix(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + at)), t,
                          spread(v), d);
    }
    for (size_t v = 0; v < kBytes; ++v)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + kLayout.offset[n][v]), out[v]);
  }
};

}  // namespace short_rows
}  // namespace kd
