// Area cells to coverage, AVX2: sixteen cells a step (the cell kernels take whole chunks).
#include "keldraw/kernels/cell_coverage_p.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/kernels/simd_avx2_p.h"

namespace kd {
namespace {

using avx2::Load;
using avx2::Store;

// Running sums of eight lanes after the carry: within each 128-bit half, then the low half's
// total carried into the high half.
inline __m256i PrefixSum(__m256i x, __m256i carry) {
  x = _mm256_add_epi32(x, _mm256_slli_si256(x, 4));
  x = _mm256_add_epi32(x, _mm256_slli_si256(x, 8));
  const __m256i lowTotal = _mm256_permute2x128_si256(_mm256_shuffle_epi32(x, 0xFF), x, 0x08);
  return _mm256_add_epi32(_mm256_add_epi32(x, lowTotal), carry);
}

struct NonZero {
  static __m256i Area(__m256i s) {
    const __m256i top = _mm256_set1_epi32(kCellFull - 1);
    return _mm256_min_epi32(_mm256_abs_epi32(_mm256_max_epi32(s, _mm256_sub_epi32(_mm256_setzero_si256(), top))), top);
  }
};
struct EvenOdd {
  static __m256i Area(__m256i s) {
    const __m256i full = _mm256_set1_epi32(kCellFull);
    const __m256i t = _mm256_sub_epi32(_mm256_and_si256(s, _mm256_set1_epi32(2 * kCellFull - 1)), full);
    return _mm256_min_epi32(_mm256_sub_epi32(full, _mm256_abs_epi32(t)),
                            _mm256_set1_epi32(kCellFull - 1));
  }
};

inline __m256i Ink(__m256i quarter, __m256i twiceOpacity) {
  const __m256i high = _mm256_mulhi_epu16(quarter, twiceOpacity);
  const __m256i low = _mm256_mullo_epi16(quarter, twiceOpacity);
  return _mm256_add_epi16(high, _mm256_srli_epi16(low, 15));
}

template <typename Rule>
int32_t CellsToInk(int32_t* cells, BYTE* ink, size_t n, int32_t carry, uint32_t opacity) {
  const __m256i twiceOpacity = _mm256_set1_epi16(int16_t(2 * opacity));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i last = _mm256_set1_epi32(7);
  __m256i run = _mm256_set1_epi32(carry);
  for (size_t i = 0; i < n; i += 16) {
    const __m256i s0 = PrefixSum(Load(cells + i), run);
    run = _mm256_permutevar8x32_epi32(s0, last);
    const __m256i s1 = PrefixSum(Load(cells + i + 8), run);
    run = _mm256_permutevar8x32_epi32(s1, last);
    Store(cells + i, zero);
    Store(cells + i + 8, zero);
    // The pack works per 128-bit half: lanes come out as s0 low, s1 low, s0 high, s1 high;
    // the 64-bit permute puts them back in order.
    const __m256i quarters = _mm256_packs_epi32(_mm256_srli_epi32(Rule::Area(s0), kInkShift),
                                                _mm256_srli_epi32(Rule::Area(s1), kInkShift));
    const __m256i g = Ink(_mm256_permute4x64_epi64(quarters, 0xD8), twiceOpacity);
    const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(g), _mm256_extracti128_si256(g, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ink + i), bytes);
  }
  return _mm256_cvtsi256_si32(run);
}

}  // namespace

void FillCellKernelsAvx2(KernelTable* table) {
  table->cellsNonZero = CellsToInk<NonZero>;
  table->cellsEvenOdd = CellsToInk<EvenOdd>;
}

}  // namespace kd
