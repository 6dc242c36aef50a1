// Area cells mixed into stored pixels, AVX2: the ink of sixteen cells from two 256-bit
// running sums, the coverage spread to the pixels' bytes by byte shuffles and mixed by
// MixBytesInPlace (cell_pixels_walk_p.h walks the chunks).
#include "keldraw/kernels/cell_pixels_walk_p.h"
#include "keldraw/kernels/cell_sums_avx2_p.h"
#include "keldraw/kernels/line_blocks_avx2_p.h"

namespace kd {
namespace {

using avx2::Load;
using avx2::Store;

inline __m128i Load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store128(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

struct Avx2 {
  static __m256i Carry(int32_t carry) { return _mm256_set1_epi32(carry); }
  static __m256i TwiceOpacity(uint32_t opacity) { return _mm256_set1_epi16(int16_t(2 * opacity)); }
  static int32_t Sum(__m256i run) { return _mm256_cvtsi256_si32(run); }
  template <class Rule>
  static __m128i Chunk(int32_t* cells, __m256i* run, __m256i twiceOpacity) {
    return avx2::InkOfChunk<Rule>(cells, run, twiceOpacity);
  }

  // Sixteen pixels of kBytes bytes: the colour stored, or mixed under coverage m.
  template <size_t kBytes>
  struct Pixels;
};

template <>
struct Avx2::Pixels<1> {
  __m128i colour;
  explicit Pixels(const CellPaint& paint) : colour(_mm_set1_epi8(char(paint.colour[0]))) {}
  void Fill(BYTE* d) const { Store128(d, colour); }
  void Mix(BYTE* d, __m128i m) const {
    const __m128i t = Load128(d);
    Store128(d, avx2::MixBytes128InPlace(colour, t, m));
  }
};

template <>
struct Avx2::Pixels<3> {
  __m256i colour01;  // bytes 0-31 of sixteen pixels
  __m128i colour2;   // bytes 32-47
  explicit Pixels(const CellPaint& paint)
      : colour01(Load(paint.colour)), colour2(Load128(paint.colour + 32)) {}
  void Fill(BYTE* d) const {
    Store(d, colour01);
    Store128(d + 32, colour2);
  }
  void Mix(BYTE* d, __m128i m) const {
    const __m256i e01 = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(m), avx2::kSpread24.Pair(0));
    const __m128i e2 = _mm_shuffle_epi8(m, Load128(avx2::kSpread24.bytes[2]));
    const __m256i t01 = Load(d);
    const __m128i t2 = Load128(d + 32);
    Store(d, avx2::MixBytesInPlace(colour01, t01, e01));
    Store128(d + 32, avx2::MixBytes128InPlace(colour2, t2, e2));
  }
};

template <>
struct Avx2::Pixels<4> {
  __m256i colour;
  explicit Pixels(const CellPaint& paint) : colour(Load(paint.colour)) {}
  void Fill(BYTE* d) const {
    Store(d, colour);
    Store(d + 32, colour);
  }
  void Mix(BYTE* d, __m128i m) const {
    const __m256i both = _mm256_broadcastsi128_si256(m);
    for (size_t k = 0; k < 2; ++k) {
      const __m256i e = _mm256_shuffle_epi8(both, avx2::kSpread32.Pair(2 * k));
      const __m256i t = Load(d + 32 * k);
      Store(d + 32 * k, avx2::MixBytesInPlace(colour, t, e));
    }
  }
};

}  // namespace

void FillCellPixelKernelsAvx2(KernelTable* table) {
  cell_pixels::FillRule<Avx2, avx2::NonZero>(table->cellRowNonZero);
  cell_pixels::FillRule<Avx2, avx2::EvenOdd>(table->cellRowEvenOdd);
}

}  // namespace kd
