// Area cells mixed into stored pixels, SSE2: the ink of sixteen cells from four running sums,
// the coverage spread to the pixels' bytes by unpacks (24-bit pixels byte by byte, SSE2
// having no byte shuffle) and mixed by MixBytes (cell_pixels_walk_p.h walks the chunks).
#include "keldraw/kernels/cell_pixels_walk_p.h"
#include "keldraw/kernels/cell_sums_sse2_p.h"

namespace kd {
namespace {

using sse2::Load;
using sse2::Store;

struct Sse2 {
  static __m128i Carry(int32_t carry) { return _mm_set1_epi32(carry); }
  static __m128i TwiceOpacity(uint32_t opacity) { return _mm_set1_epi16(int16_t(2 * opacity)); }
  static int32_t Sum(__m128i run) { return _mm_cvtsi128_si32(run); }
  template <class Rule>
  static __m128i Chunk(int32_t* cells, __m128i* run, __m128i twiceOpacity) {
    return sse2::InkOfChunk<Rule>(cells, run, twiceOpacity);
  }

  // Sixteen pixels of kBytes bytes: the colour stored, or mixed under coverage m.
  template <size_t kBytes>
  struct Pixels;
};

// Pixels of whole 16-byte vectors: the colour's vectors, and the mix of each under its
// spread coverage.
template <size_t kVectors>
struct VectorPixels {
  __m128i colour[kVectors];
  void Fill(BYTE* d) const {
    for (size_t k = 0; k < kVectors; ++k) Store(d + 16 * k, colour[k]);
  }
  void MixSpread(BYTE* d, const __m128i* e) const {
    for (size_t k = 0; k < kVectors; ++k) {
      const __m128i t = Load(d + 16 * k);
      Store(d + 16 * k, sse2::MixBytes(colour[k], t, e[k], t));
    }
  }
};

template <>
struct Sse2::Pixels<1> : VectorPixels<1> {
  explicit Pixels(const CellPaint& paint) { colour[0] = _mm_set1_epi8(char(paint.colour[0])); }
  void Mix(BYTE* d, __m128i m) const { MixSpread(d, &m); }
};

template <>
struct Sse2::Pixels<3> : VectorPixels<3> {
  explicit Pixels(const CellPaint& paint) {
    for (size_t k = 0; k < 3; ++k) colour[k] = Load(paint.colour + 16 * k);
  }
  void Mix(BYTE* d, __m128i m) const {
    alignas(16) BYTE cov[16], spread[48];
    Store(cov, m);
    for (size_t i = 0; i < 48; ++i) spread[i] = cov[i / 3];
    const __m128i e[3] = {Load(spread), Load(spread + 16), Load(spread + 32)};
    MixSpread(d, e);
  }
};

template <>
struct Sse2::Pixels<4> : VectorPixels<4> {
  explicit Pixels(const CellPaint& paint) {
    for (size_t k = 0; k < 4; ++k) colour[k] = Load(paint.colour + 16 * k);
  }
  void Mix(BYTE* d, __m128i m) const {
    const __m128i lo = _mm_unpacklo_epi8(m, m), hi = _mm_unpackhi_epi8(m, m);
    const __m128i e[4] = {_mm_unpacklo_epi16(lo, lo), _mm_unpackhi_epi16(lo, lo),
                          _mm_unpacklo_epi16(hi, hi), _mm_unpackhi_epi16(hi, hi)};
    MixSpread(d, e);
  }
};

}  // namespace

void FillCellPixelKernelsSse2(KernelTable* table) {
  cell_pixels::FillRule<Sse2, sse2::NonZero>(table->cellRowNonZero);
  cell_pixels::FillRule<Sse2, sse2::EvenOdd>(table->cellRowEvenOdd);
}

}  // namespace kd
