// Compositing, AVX2: source-over and multiply, eight pixels a vector in 16-bit lanes, by the
// formulas of composite_math_p.h (every sum fits 16 bits once colours are at most their
// alpha). A tail of fewer than eight pixels goes through the same block, padded on the stack.
// The rows are fetched ahead (avx2::FetchAhead): a large composite is bound by the memory it
// reads. The other operators keep the portable kernels.
#include <cstring>

#include "keldraw/kernels/composite_math_p.h"
#include "keldraw/kernels/simd_avx2_p.h"

namespace kd {
namespace {

using avx2::Div255;
using avx2::Load;
using avx2::Store;

// Each pixel's alpha byte in its four bytes; coverage bytes 0..3 and 4..7 spread to the four
// bytes of pixels 0..3 (low lane) and 4..7 (high lane). Loaded where they are used: nothing
// here may run before the processor is known to have AVX2.
alignas(32) constexpr int8_t kAlphaBytes[32] = {3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15,
                                                3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15};
// 255 - alpha of pixels 0, 1 (low half) and 2, 3 (high half) of each lane as 16-bit words,
// taken straight from the complemented source: the weights of the target under source-over.
alignas(32) constexpr int8_t kLowAlphaWords[32] = {3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1,
                                                   3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1};
alignas(32) constexpr int8_t kHighAlphaWords[32] = {11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1,
                                                    11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1};
alignas(32) constexpr int8_t kCoverageBytes[32] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                                   4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7};

inline __m256i Round255(__m256i x) { return Div255(_mm256_add_epi16(x, _mm256_set1_epi16(127))); }

// round(a w / 255) of thirty-two bytes.
inline __m256i MulBytes(__m256i a, __m256i w) {
  const __m256i zero = _mm256_setzero_si256();
  const auto half = [&](__m256i x, __m256i y) { return Round255(_mm256_mullo_epi16(x, y)); };
  return _mm256_packus_epi16(half(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(w, zero)),
                             half(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(w, zero)));
}

// round((a v + b w) / 255) of thirty-two bytes.
inline __m256i MulAddBytes(__m256i a, __m256i v, __m256i b, __m256i w) {
  const __m256i zero = _mm256_setzero_si256();
  const auto half = [&](auto unpack) {
    return Round255(_mm256_add_epi16(_mm256_mullo_epi16(unpack(a, zero), unpack(v, zero)),
                                     _mm256_mullo_epi16(unpack(b, zero), unpack(w, zero))));
  };
  return _mm256_packus_epi16(half([](__m256i x, __m256i y) { return _mm256_unpacklo_epi8(x, y); }),
                             half([](__m256i x, __m256i y) { return _mm256_unpackhi_epi8(x, y); }));
}

// Eight pixels of dst composited with eight of src under eight coverage bytes (null: full).
template <int kOp, bool kOpaque>
inline void Block(BYTE* dst, const BYTE* src, const BYTE* cov) {
  const __m256i ones = _mm256_set1_epi8(-1);
  const __m256i d0 = Load(dst);
  const __m256i s0 = Load(src);
  __m256i r, d = d0;
  if (kOp == kOpSrcOver) {
    // s + round(d (255 - sa) / 255), stopping at 255.
    const __m256i zero = _mm256_setzero_si256(), inverse = _mm256_xor_si256(s0, ones);
    const auto half = [&](__m256i x, const int8_t* words) {
      return Round255(_mm256_mullo_epi16(x, _mm256_shuffle_epi8(inverse, Load(words))));
    };
    r = _mm256_adds_epu8(s0, _mm256_packus_epi16(half(_mm256_unpacklo_epi8(d0, zero), kLowAlphaWords),
                                                 half(_mm256_unpackhi_epi8(d0, zero), kHighAlphaWords)));
  } else if (kOpaque || _mm256_testc_si256(d0, _mm256_set1_epi32(int32_t(0xFF000000u)))) {
    // Multiply onto opaque pixels (da = 255, d valid): s d + d (255 - sa) is d (255 - sa + s),
    // one product a channel, with 255 - sa + s a byte; in the alpha lane it gives 255.
    const __m256i sa = _mm256_shuffle_epi8(s0, Load(kAlphaBytes));
    r = MulBytes(d0, _mm256_add_epi8(_mm256_xor_si256(sa, ones), _mm256_min_epu8(s0, sa)));
  } else {
    // Multiply: s (255 - da + d) + d (255 - sa), which is s (255 - da) + d (255 - sa) + s d,
    // with 255 - da + d a byte; in the alpha lane it gives sa + da - round(sa da / 255).
    const __m256i alphas = Load(kAlphaBytes);
    const __m256i sa = _mm256_shuffle_epi8(s0, alphas);
    const __m256i da = _mm256_shuffle_epi8(d0, alphas);
    const __m256i s = _mm256_min_epu8(s0, sa);
    d = _mm256_min_epu8(d0, da);
    r = MulAddBytes(s, _mm256_add_epi8(_mm256_xor_si256(da, ones), d), d,
                    _mm256_xor_si256(sa, ones));
  }
  if (cov != nullptr) {
    uint64_t eight;
    std::memcpy(&eight, cov, 8);
    const __m256i m = _mm256_shuffle_epi8(_mm256_set1_epi64x(int64_t(eight)), Load(kCoverageBytes));
    r = avx2::MixBytes<127>(r, d, m, d0);
  }
  if (kOpaque) r = _mm256_blendv_epi8(r, d0, _mm256_set1_epi32(int32_t(0xFF000000u)));
  Store(dst, r);
}

template <int kOp, bool kOpaque>
void CompositeLine(BYTE* dst, const BYTE* src, const BYTE* cov, size_t n) {
  size_t i = 0;
  // Sixteen pixels, a cache line of each row, fetched ahead at a time.
  for (; i + 16 <= n; i += 16) {
    avx2::FetchAhead(dst + 4 * i);
    avx2::FetchAhead(src + 4 * i);
    Block<kOp, kOpaque>(dst + 4 * i, src + 4 * i, cov ? cov + i : nullptr);
    Block<kOp, kOpaque>(dst + 4 * i + 32, src + 4 * i + 32, cov ? cov + i + 8 : nullptr);
  }
  for (; i + 8 <= n; i += 8) Block<kOp, kOpaque>(dst + 4 * i, src + 4 * i, cov ? cov + i : nullptr);
  if (i == n) return;
  // The tail in a padded block: coverage 255 beyond it leaves the padding alone.
  const size_t left = n - i;
  BYTE d[32] = {}, s[32] = {}, m[8];
  std::memcpy(d, dst + 4 * i, 4 * left);
  std::memcpy(s, src + 4 * i, 4 * left);
  std::memset(m, 255, sizeof m);
  if (cov != nullptr) std::memcpy(m, cov + i, left);
  else std::memset(m, 0, left);
  Block<kOp, kOpaque>(d, s, m);
  std::memcpy(dst + 4 * i, d, 4 * left);
}

}  // namespace

void FillCompositeKernelsAvx2(KernelTable* table) {
  table->composite[kOpSrcOver][0] = CompositeLine<kOpSrcOver, false>;
  table->composite[kOpSrcOver][1] = CompositeLine<kOpSrcOver, true>;
  table->composite[kOpMultiply][0] = CompositeLine<kOpMultiply, false>;
  table->composite[kOpMultiply][1] = CompositeLine<kOpMultiply, true>;
}

}  // namespace kd
