// Flood fill: the 4-connected region of pixels around a seed whose colour lies within a
// per-channel tolerance of the seed's, painted span by span through FillBrushHorLine.
//
// A bit a pixel of the context's size records which pixels are filled already or forbidden
// by the mask (set bit) and which are free, so every span is painted once and the fill ends;
// its rows are searched a 64-bit word at a time. Pending seeds live on a PPointStack. Bits and
// source are read only where a run can still go on, outwards from its seed a word of bits at
// a time: the source straight from its rows when they hold 24-bit pixels, else converted to
// the three-byte form once per piece of a row. With the context's own span primitive, which
// changes no pixel outside the span it paints, the colour tests are made once, a few words of
// a row at a time, into the same bits, and the spans are stored directly with the changed
// area recorded once. Spans never leave 0 .. w - 1 of a row, w being the context's width.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if !defined(KD_NO_SIMD) && defined(__SSE2__)
#include <emmintrin.h>
#define KD_FLOOD_SSE2 1
#endif

#include "keldraw/context/kel_draw.h"
#include "keldraw/platform/global_memory_p.h"
#include "keldraw/raster/brush_spans_p.h"
#include "keldraw/support/mem.h"
#include "keldraw/support/point_stack.h"

namespace {

// The six bytes of the colour ranges: low and high of the third, second and first byte of a
// pixel (red, green, blue in the 24-bit line form).
struct ColourRange {
  BYTE lo3, hi3, lo2, hi2, lo1, hi1;
};

inline bool Matches(const BYTE* p, BYTE lo3, BYTE hi3, BYTE lo2, BYTE hi2, BYTE lo1, BYTE hi1) {
  return p[0] >= lo1 && p[0] <= hi1 && p[1] >= lo2 && p[1] <= hi2 && p[2] >= lo3 && p[2] <= hi3;
}

// The range c - tolerance .. c + tolerance of one byte, cut to 0 .. 255. A negative tolerance
// counts as 0 (exact match): its bounds would otherwise cross and not even the seed match.
inline void ByteRange(BYTE c, int32_t tolerance, BYTE* lo, BYTE* hi) {
  const int32_t t = std::clamp(tolerance, 0, 255);
  *lo = static_cast<BYTE>(std::max(0, c - t));
  *hi = static_cast<BYTE>(std::min(255, c + t));
}

// Sets the bits of the pixels the mask forbids in the blank work image. A mask of the
// context's size is converted whole and lends its repeat settings, which then map the
// context's columns and rows one to one onto the work image. A repeating mask of another size
// is sampled row by row at the context's coordinates, as the brush's mask combining sees it,
// into the non-repeating work image: a work image of the mask's size would mark every repeat
// of a filled pixel as filled and stop the fill at pixels it never reached. Pixels outside a
// non-repeating mask are free, as the mask does not cover them when painting. False when the
// conversion fails: a fill that ignored the mask would paint what it forbids.
bool MarkMask(PKel& work, const PKel& mask, BYTE* grey, BYTE* bits) {
  const LONG w = work.GetImageWidth(), h = work.GetImageHeight();
  if (mask.GetImageWidth() == w && mask.GetImageHeight() == h) {
    if (!work.ConvertImage(&mask, 0, 255, 0, nullptr, 0, 100)) return false;
    work.SetSameRepeat(&mask);
    return true;
  }
  const size_t bytes = (static_cast<size_t>(w) + 7) / 8;
  for (LONG y = 0; y < h; ++y) {
    std::memset(grey, 255, static_cast<size_t>(w));
    mask.GetGrayHorLine(0, w - 1, y, grey);
    std::memset(bits, 0, bytes);
    for (LONG x = 0; x < w; ++x) {
      // The conversion's threshold: grey below (0 + 255 + 1) / 2 forbids the pixel.
      if (grey[x] < 128) bits[x >> 3] |= PKel::m_byMonoORBit[x & 7];
    }
    work.PutHorLine(y, bits);
  }
  return true;
}

// Eight bytes of a bit row at once, for skipping runs of free pixels.
inline uint64_t Load64(const BYTE* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The colour test of every pixel in the three-byte form, one pixel at a time or sixteen at
// once: a byte lies in lo .. hi exactly when (byte - lo) mod 256 <= hi - lo.
class PixelTest {
 public:
  static constexpr int kBlockPixels = 16;
  static constexpr int kBlockBytes = 3 * kBlockPixels;

  explicit PixelTest(const ColourRange& rg) {
    const BYTE lo[3] = {rg.lo1, rg.lo2, rg.lo3};
    const BYTE hi[3] = {rg.hi1, rg.hi2, rg.hi3};
    for (int k = 0; k < kBlockBytes; ++k) {
      m_lo[k] = lo[k % 3];
      m_width[k] = static_cast<BYTE>(hi[k % 3] - lo[k % 3]);
    }
    for (int k = 0; k < 3; ++k) {
      m_pixelLo[k] = lo[k];
      m_pixelWidth[k] = m_width[k];
    }
  }

  bool Matches(const BYTE* p) const {
    return In(p[0], 0) && In(p[1], 1) && In(p[2], 2);
  }
  // Bit 3i set when pixel i of the sixteen from p matches, every other bit clear. The 48
  // bytes from p must be readable.
  uint64_t MatchBits(const BYTE* p) const {
#ifdef KD_FLOOD_SSE2
    uint64_t inside = 0;
    for (int k = 0; k < 3; ++k) {
      const auto load = [k](const BYTE* q) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * k));
      };
      const __m128i over = _mm_subs_epu8(_mm_sub_epi8(load(p), load(m_lo)), load(m_width));
      const auto bytes = _mm_movemask_epi8(_mm_cmpeq_epi8(over, _mm_setzero_si128()));
      inside |= uint64_t{static_cast<uint32_t>(bytes)} << (16 * k);
    }
    return inside & (inside >> 1) & (inside >> 2) & kPixelBits;
#else
    uint64_t bits = 0;
    for (int i = 0; i < kBlockPixels; ++i) bits |= uint64_t{Matches(p + 3 * i)} << (3 * i);
    return bits;
#endif
  }

  // Bit i set when pixel i of the sixteen from p matches; the 48 bytes from p must be
  // readable.
  uint32_t MatchMask(const BYTE* p) const {
    uint64_t x = MatchBits(p);
    if (x == kPixelBits) return 0xFFFF;
    // Bit 3i to bit i, by halving the gaps: pairs, fours, eights, then the two eights.
    x = (x | x >> 2) & 0x0C30C30C30C3;
    x = (x | x >> 4) & 0x00F00F00F00F;
    x = (x | x >> 8) & 0x0000FF0000FF;
    return static_cast<uint32_t>((x | x >> 16) & 0xFFFF);
  }

  // How many pixels from p on, of at most n, match before the first that does not; the
  // bytes before readEnd may be read. Most runs are short: the first sixteen pixels are
  // tested at once where they can be read whole, else one by one; the blocks come after.
  int64_t MatchingRun(const BYTE* p, int64_t n, const BYTE* readEnd) const {
    const BYTE* q = p;
    const BYTE* const end = p + 3 * n;
    if (readEnd - p >= kBlockBytes) {
      const uint64_t miss = ~MatchBits(p) & kPixelBits;
      if (miss != 0 || n <= kBlockPixels) {
        return std::min<int64_t>(n, miss != 0 ? __builtin_ctzll(miss) / 3 : kBlockPixels);
      }
      q += kBlockBytes;
    } else {
      const BYTE* const head = p + 3 * std::min<int64_t>(n, kBlockPixels);
      while (q != head && Matches(q)) q += 3;
      if (q != head || q == end) return (q - p) / 3;
    }
    while (end - q >= kBlockBytes && BlockMatches(q)) q += kBlockBytes;
    while (q != end && Matches(q)) q += 3;
    return (q - p) / 3;
  }
  // How many pixels from p down, of at most n, match before the first that does not; the
  // bytes from readBegin on may be read.
  int64_t MatchingRunBack(const BYTE* p, int64_t n, const BYTE* readBegin) const {
    const BYTE* q = p;  // the pixel tested next; the run is q + 3 .. p
    const BYTE* const end = p - 3 * n;
    if (p - readBegin >= kBlockBytes - 3) {
      // Pixel 15 of the sixteen is p: the run is the pixels above the highest miss.
      const uint64_t miss = ~MatchBits(p - (kBlockBytes - 3)) & kPixelBits;
      if (miss != 0 || n <= kBlockPixels) {
        return std::min<int64_t>(n, miss != 0 ? (__builtin_clzll(miss) - 18) / 3 : kBlockPixels);
      }
      q -= kBlockBytes;
    } else {
      const BYTE* const head = p - 3 * std::min<int64_t>(n, kBlockPixels);
      while (q != head && Matches(q)) q -= 3;
      if (q != head || q == end) return (p - q) / 3;
    }
    while (q - end >= kBlockBytes && BlockMatches(q - kBlockBytes + 3)) q -= kBlockBytes;
    while (q != end && Matches(q)) q -= 3;
    return (p - q) / 3;
  }
  // How many pixels from p on, of at most n, do not match before the first that does.
  int64_t MismatchingRun(const BYTE* p, int64_t n) const {
    const BYTE* q = p;
    const BYTE* const end = p + 3 * n;
    while (q != end && !Matches(q)) q += 3;
    return (q - p) / 3;
  }

 private:
  static constexpr uint64_t kPixelBits = 0x249249249249;  // bits 0, 3, .., 45

  // The bounds of the one-pixel test are 16-bit: no store of the fill's loops (seeds, bits,
  // pixels) can be taken for a write to them, so they stay in registers.
  bool In(BYTE v, int k) const {
    return static_cast<BYTE>(v - m_pixelLo[k]) <= m_pixelWidth[k];
  }
  bool BlockMatches(const BYTE* p) const {
    BYTE outside = 0;
    for (int k = 0; k < kBlockBytes; ++k) {
      outside |= static_cast<BYTE>(static_cast<BYTE>(p[k] - m_lo[k]) > m_width[k]);
    }
    return outside == 0;
  }

  uint16_t m_pixelLo[3];
  uint16_t m_pixelWidth[3];
  BYTE m_lo[kBlockBytes];
  BYTE m_width[kBlockBytes];
};

// The rows of a FillBits, and one bit for each of their words.
struct FillRows {
  uint64_t* bits;
  size_t words;  // a row
  uint64_t* known;
  size_t knownWords;  // a row
  uint64_t* Row(LONG y) const { return bits + static_cast<size_t>(y) * words; }
  uint64_t* Known(LONG y) const { return known + static_cast<size_t>(y) * knownWords; }
};

// One bit a pixel of the context, set where the fill has painted or the mask forbids: rows
// of 64-bit words, column x in bit x mod 64 of word x / 64, at the context's coordinates.
// After them, one bit a word, clear, for a fill that closes pixels a word at a time.
class FillBits {
 public:
  bool Create(LONG w, LONG h) {
    m_words = (static_cast<size_t>(w) + 63) / 64;
    m_knownWords = (m_words + 63) / 64;
    const uint64_t bytes = uint64_t{m_words + m_knownWords} * 8 * static_cast<uint64_t>(h);
    if (bytes > UINT32_MAX) return false;
    m_bits = reinterpret_cast<uint64_t*>(
        m_block.Alloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<size_t>(bytes)));
    m_width = w;
    m_height = h;
    return m_bits != nullptr;
  }

  // Sets the bits of the pixels the mask forbids, through a one-bit image of the context's
  // size as MarkMask builds it; false when that fails.
  bool MarkMask(const PKel& mask, BYTE* grey, BYTE* bits) {
    PKel work;
    if (!work.CreateImage(KD_TYPE_MONO, m_width, m_height, 0, nullptr, 0, 0, 15, 0, 0)) {
      return false;
    }
    work.EnableUndo(0);
    if (!::MarkMask(work, mask, grey, bits)) return false;
    for (LONG y = 0; y < m_height; ++y) {
      work.GetHorLine(y, bits);
      uint64_t* row = Row(y);
      for (LONG x = 0; x < m_width; ++x) {
        if ((bits[x >> 3] & PKel::m_byMonoORBit[x & 7]) != 0) row[x >> 6] |= uint64_t{1} << (x & 63);
      }
    }
    return true;
  }

  uint64_t* Row(LONG y) const { return Rows().Row(y); }
  FillRows Rows() const {
    return FillRows{m_bits, m_words, m_bits + m_words * static_cast<size_t>(m_height),
                    m_knownWords};
  }

  static bool Test(const uint64_t* row, int64_t x) { return ((row[x >> 6] >> (x & 63)) & 1) != 0; }

  static void Set(uint64_t* row, int64_t a, int64_t b) {
    const int64_t first = a >> 6, last = b >> 6;
    const uint64_t head = ~uint64_t{0} << (a & 63);
    const uint64_t tail = ~uint64_t{0} >> (63 - (b & 63));
    if (first == last) {
      row[first] |= head & tail;
      return;
    }
    row[first] |= head;
    for (int64_t k = first + 1; k < last; ++k) row[k] = ~uint64_t{0};
    row[last] |= tail;
  }

  // The first column of x..last (columns of the row) whose bit is `set`, or last + 1.
  static int64_t Find(const uint64_t* row, int64_t x, int64_t last, bool set) {
    if (x > last) return last + 1;
    const uint64_t flip = set ? 0 : ~uint64_t{0};
    int64_t k = x >> 6;
    uint64_t word = (row[k] ^ flip) & (~uint64_t{0} << (x & 63));
    while (word == 0) {
      if (++k > (last >> 6)) return last + 1;
      word = row[k] ^ flip;
    }
    const int64_t found = (k << 6) + __builtin_ctzll(word);
    return found <= last ? found : last + 1;
  }

 private:
  PMem m_block;
  uint64_t* m_bits = nullptr;
  size_t m_words = 0;
  size_t m_knownWords = 0;
  LONG m_width = 0;
  LONG m_height = 0;
};

// The columns of the source at the context's coordinates: each row holds 0 .. Right(y) (a
// repeating source holds them all), a row it does not hold gives -1. Pixels the source does
// not hold never match, so a smaller source bounds the fill instead of leaving stale bytes to
// compare.
class SourceExtent {
 public:
  SourceExtent(const PKel& source, LONG width) {
    if (source.IsEmpty()) {
      m_rows = 0;
    } else if (source.IsEnableRepeat()) {
      m_right = width - 1;
      m_rows = INT32_MAX;
    } else {
      m_right = std::min(width, source.GetImageWidth()) - 1;
      m_rows = source.GetImageHeight();
    }
  }
  LONG Right(LONG y) const { return y >= 0 && y < m_rows ? m_right : -1; }

 private:
  LONG m_right = -1;
  LONG m_rows = 0;
};

// A non-repeating 24-bit source read in place: its rows hold the three-byte form as it is, and
// one pixel costs a load.
class StoredPixels {
 public:
  static constexpr bool kInPlace = true;
  static bool Fits(const PKel& src) {
    return src.GetImageType() == KD_TYPE_RGB24 && !src.IsEnableRepeat() && !src.IsEmpty();
  }
  explicit StoredPixels(const PKel& src)
      : m_first(src.GetRowBits(0)),
        m_step(src.GetImageHeight() > 1 ? src.GetRowBits(1) - src.GetRowBits(0) : 0),
        m_begin(std::min(m_first, src.GetRowBits(src.GetImageHeight() - 1))),
        m_end(m_begin + static_cast<size_t>(src.GetLineBytes()) * src.GetImageHeight()) {}

  // The pixels of one row that the source holds.
  class Row {
   public:
    Row(const BYTE* pixels, const StoredPixels& store) : m_pixels(pixels), m_store(store) {}
    // The pixels of columns a..b, column a first.
    const BYTE* Read(int64_t a, int64_t) const { return m_pixels + 3 * a; }
    // The bytes that may be read around what Read gave: the whole pixel store.
    const BYTE* ReadBegin() const { return m_store.m_begin; }
    const BYTE* ReadEnd() const { return m_store.m_end; }

   private:
    const BYTE* m_pixels;
    const StoredPixels& m_store;
  };
  Row At(LONG y) const { return Row(m_first + y * m_step, *this); }

 private:
  const BYTE* m_first;
  ptrdiff_t m_step;  // from one row to the next, negative for bottom-up rows
  const BYTE* m_begin;
  const BYTE* m_end;
};

// Any other source, converted into the line block piece by piece.
class ConvertedPixels {
 public:
  static constexpr bool kInPlace = false;
  // buffer: bytes bytes, the pixels of a piece at its start.
  ConvertedPixels(const PKel& src, BYTE* buffer, size_t bytes)
      : m_src(src), m_buffer(buffer), m_bytes(bytes) {}

  class Row {
   public:
    Row(const ConvertedPixels& pixels, LONG y) : m_pixels(pixels), m_y(y) {}
    const BYTE* Read(int64_t a, int64_t b) const {
      m_pixels.m_src.Get24bitHorLine(LONG(a), LONG(b), m_y, m_pixels.m_buffer, nullptr);
      return m_pixels.m_buffer;
    }
    // The bytes that may be read around what Read gave: the buffer.
    const BYTE* ReadBegin() const { return m_pixels.m_buffer; }
    const BYTE* ReadEnd() const { return m_pixels.m_buffer + m_pixels.m_bytes; }

   private:
    const ConvertedPixels& m_pixels;
    LONG m_y;
  };
  Row At(LONG y) const { return Row(*this, y); }

 private:
  const PKel& m_src;
  BYTE* m_buffer;
  size_t m_bytes;
};

// Bit j of a byte moved to bit 3j.
constexpr std::array<uint32_t, 256> SpreadTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t v = 0; v < 256; ++v) {
    for (int j = 0; j < 8; ++j) table[v] |= ((v >> j) & 1) << (3 * j);
  }
  return table;
}
constexpr std::array<uint32_t, 256> kSpreadBy3 = SpreadTable();

// The seed loop over a source read as Pixels says, for a span primitive that may paint
// anywhere: every seed is tested again when it is taken. Bits and pixels are read only where
// a run can still go on, outwards from its seed a word of bits at a time, so a short run reads
// little of a long row.
template <typename Pixels>
class SeedFill {
 public:
  // Everything the loop reads is held by value: nothing that paints can be taken to change
  // it, so it stays in registers.
  SeedFill(kd::BrushSpans& spans, const FillRows& filled, const SourceExtent& extent,
           const Pixels& pixels, const PixelTest& test, PPointStack& stack, LONG height)
      : m_filled(filled), m_extent(extent), m_pixels(pixels), m_test(test), m_stack(stack),
        m_spans(spans), m_height(height) {}

  __attribute__((flatten)) void Run(CPoint seed) {
    LONG prevLeft = 0, prevRight = -1, prevRow = seed.y - 2;
    // Scans the neighbour row r of span xl..xr, leaving out the part over the previous span
    // when that lies on r: it is filled already.
    const auto scanNeighbour = [&](LONG xl, LONG xr, LONG r) {
      if (prevRow != r) {
        Scan(xl, xr, r);
        return;
      }
      if (xl < prevLeft) Scan(xl, std::min(xr, prevLeft - 1), r);
      if (xr > prevRight) Scan(std::max(xl, prevRight + 1), xr, r);
    };
    POINT p;
    while (m_stack.Pop(&p)) {
      uint64_t* const bits = m_filled.Row(p.y);
      const LONG right = m_extent.Right(p.y);
      if (p.x > right || FillBits::Test(bits, p.x)) continue;
      // The run of free, matching pixels around the seed.
      const typename Pixels::Row row = m_pixels.At(p.y);
      const LONG xl = static_cast<LONG>(RunStart(bits, row, p.x));
      if (xl > p.x) continue;
      const LONG xr = static_cast<LONG>(RunEnd(bits, row, p.x + 1, right));

      m_spans.Paint(xl, xr, p.y);
      // Marked before any later read, so a brush colour within the tolerance cannot make the
      // fill run on when the source is the context itself.
      FillBits::Set(bits, xl, xr);

      if (p.y > 0) scanNeighbour(xl, xr, p.y - 1);
      if (p.y < m_height - 1) scanNeighbour(xl, xr, p.y + 1);
      prevLeft = xl;
      prevRight = xr;
      prevRow = p.y;
    }
  }

 private:
  // Whether column x of row y is free and matches; in-place pixels only, where one pixel
  // costs no conversion.
  bool FreeMatching(const uint64_t* bits, const typename Pixels::Row& row, int64_t x) const {
    return !FillBits::Test(bits, x) && m_test.Matches(row.Read(x, x));
  }

  // The last column of the run of free, matching pixels of row y that starts at x, up to
  // last; x - 1 when x is not one of them. A word of bits at a time, and the pixels over it
  // that are free. In place, the first column is tried alone: most runs of a narrow region
  // end there.
  int64_t RunEnd(const uint64_t* bits, const typename Pixels::Row& row, int64_t x,
                 int64_t last) const {
    if constexpr (Pixels::kInPlace) {
      if (x > last || !FreeMatching(bits, row, x)) return std::min(x, last + 1) - 1;
    }
    while (x <= last) {
      const int64_t end = std::min(last, x | 63);
      const uint64_t set = bits[x >> 6] >> (x & 63);
      const int64_t freeEnd = set != 0 ? std::min(end, x + __builtin_ctzll(set) - 1) : end;
      const int64_t n = freeEnd - x + 1;
      const int64_t run = n > 0 ? m_test.MatchingRun(row.Read(x, freeEnd), n, row.ReadEnd()) : 0;
      if (run <= end - x) return x + run - 1;
      x = end + 1;
    }
    return last;
  }

  // The first column of the run of free, matching pixels of row y that ends at x, a free
  // column (a taken seed), down to column 0; x + 1 when x does not match.
  int64_t RunStart(const uint64_t* bits, const typename Pixels::Row& row, int64_t x) const {
    if constexpr (Pixels::kInPlace) {
      if (!m_test.Matches(row.Read(x, x))) return x + 1;
      if (x == 0 || !FreeMatching(bits, row, x - 1)) return x;
    }
    while (x >= 0) {
      const int64_t start = x & ~int64_t{63};
      const uint64_t set = bits[x >> 6] << (63 - (x & 63));
      const int64_t freeStart = set != 0 ? std::max(start, x - __builtin_clzll(set) + 1) : start;
      const int64_t n = x - freeStart + 1;
      const int64_t run =
          n > 0 ? m_test.MatchingRunBack(row.Read(freeStart, x) + 3 * (n - 1), n, row.ReadBegin())
                : 0;
      if (run <= x - start) return x - run + 1;
      x = start - 1;
    }
    return 0;
  }

  // Pushes a seed for each run of free, matching pixels of a..b on row r, its leftmost pixel,
  // the part the source does not hold left out.
  void Scan(int64_t a, int64_t b, LONG r) {
    b = std::min<int64_t>(b, m_extent.Right(r));
    const uint64_t* bits = m_filled.Row(r);
    const typename Pixels::Row row = m_pixels.At(r);
    if constexpr (Pixels::kInPlace) {
      // The ranges of a narrow region are short: tested at once where their sixteen pixels
      // can be read whole, a few pixels one by one, without searching the bits.
      const BYTE* p = row.Read(a, b);
      if (b - a + 1 >= kMaskedScan && b - a < PixelTest::kBlockPixels &&
          row.ReadEnd() - p >= PixelTest::kBlockBytes) {
        // Bit 3i for pixel a + i: free and matching, then the first of each run.
        const uint64_t eligible = m_test.MatchBits(p) & SpreadFree(bits, a, b);
        for (uint64_t first = eligible & ~(eligible << 3); first != 0; first &= first - 1) {
          m_stack.Push(static_cast<LONG>(a + __builtin_ctzll(first) / 3), r);
        }
        return;
      }
      if (b - a < kShortScan) {
        bool inRun = false;
        for (int64_t i = a; i <= b; ++i, p += 3) {
          const bool eligible = !FillBits::Test(bits, i) && m_test.Matches(p);
          // A seed can be dropped when the stack cannot grow; the fill goes on with the others.
          if (eligible && !inRun) m_stack.Push(static_cast<LONG>(i), r);
          inRun = eligible;
        }
        return;
      }
    }
    ScanPieces(a, b, r, bits, row);
  }

  // Bit 3i set when column a + i of a..b (at most sixteen columns) is free.
  static uint64_t SpreadFree(const uint64_t* bits, int64_t a, int64_t b) {
    const int64_t k = a >> 6, shift = a & 63;
    uint64_t set = bits[k] >> shift;
    if ((b >> 6) != k) set |= bits[k + 1] << (64 - shift);
    const uint32_t free = static_cast<uint32_t>(~set) & ((uint32_t{1} << (b - a + 1)) - 1);
    return uint64_t{kSpreadBy3[free & 0xFF]} | uint64_t{kSpreadBy3[free >> 8]} << 24;
  }

  // Scan over the pieces of free pixels of a..b, each read at once.
  void ScanPieces(int64_t a, int64_t b, LONG r, const uint64_t* bits,
                  const typename Pixels::Row& row) {
    while (a <= b) {
      a = FillBits::Find(bits, a, b, false);
      if (a > b) return;
      const int64_t end = FillBits::Find(bits, a, b, true) - 1;
      const BYTE* p = row.Read(a, end);
      for (int64_t i = a; i <= end;) {
        const int64_t skip = m_test.MismatchingRun(p, end - i + 1);
        i += skip;
        if (i > end) break;
        m_stack.Push(static_cast<LONG>(i), r);
        const int64_t run = m_test.MatchingRun(p + 3 * skip, end - i + 1, row.ReadEnd());
        i += run;
        p += 3 * (skip + run);
      }
      a = end + 1;
    }
  }

  // Ranges of kMaskedScan up to sixteen pixels are tested at once (fewer pixels cost less one
  // by one: the sixteen span more memory); below kShortScan pixel by pixel.
  static constexpr int64_t kMaskedScan = 5;
  static constexpr int64_t kShortScan = 8;

  const FillRows m_filled;
  const SourceExtent m_extent;
  const Pixels m_pixels;
  const PixelTest m_test;
  PPointStack& m_stack;
  kd::BrushSpans& m_spans;
  const LONG m_height;
};

// The seed loop where painting changes no pixel but those of the span painted (the
// context's own span primitive): a free pixel then matches or not for the whole fill. A set
// bit closes a pixel to every span: painted, forbidden by the mask, or outside the colour
// range or the source. The colour tests of a word's 64 columns are made, at once, when a
// search first reaches the word, so every search after that is a search of bits, and the
// source is read once where it is read at all. The seeds, spans and stack are those of
// SeedFill.
template <typename Pixels>
class ClosedFill {
 public:
  ClosedFill(kd::BrushSpans& spans, const FillRows& rows, const SourceExtent& extent,
             const Pixels& pixels, const PixelTest& test, PPointStack& stack, LONG height)
      : m_rows(rows), m_extent(extent), m_pixels(pixels), m_test(test), m_stack(stack),
        m_spans(spans), m_height(height) {}

  __attribute__((flatten)) void Run() {
    POINT p;
    while (m_stack.Pop(&p)) {
      uint64_t* const bits = m_rows.Row(p.y);
      uint64_t* const known = m_rows.Known(p.y);
      const uint64_t word = Word(p.y, bits, known, p.x >> 6);
      if (((word >> (p.x & 63)) & 1) != 0) continue;
      const LONG xl = RunStart(p.y, bits, known, p.x, word);
      const LONG xr = RunEnd(p.y, bits, known, p.x, word);
      m_spans.PaintHeld(xl, xr, p.y);
      FillBits::Set(bits, xl, xr);
      if (p.y > 0) Scan(xl, xr, p.y - 1);
      if (p.y < m_height - 1) Scan(xl, xr, p.y + 1);
    }
  }

 private:
  // Word k of row y, its colour tests made first when they are not yet: those of the
  // kWordsAtOnce words around it, whose pixels lie together, so that one wait for memory
  // serves them all.
  uint64_t Word(LONG y, uint64_t* bits, uint64_t* known, int64_t k) const {
    if (((known[k >> 6] >> (k & 63)) & 1) == 0) {
      const int64_t first = k & ~(kWordsAtOnce - 1);
      const int64_t end = std::min<int64_t>(first + kWordsAtOnce, m_rows.words);
      known[k >> 6] |= ((uint64_t{1} << (end - first)) - 1) << (first & 63);
      for (int64_t j = first; j < end; ++j) bits[j] |= ~Matching(y, j);
    }
    return bits[k];
  }
  static constexpr int64_t kWordsAtOnce = 4;  // divides 64: a run of known bits in one word

  // Bit i set when column 64k + i of row y is one the source holds and matches.
  uint64_t Matching(LONG y, int64_t k) const {
    const int64_t x = k << 6;
    const int64_t n = std::min<int64_t>(64, int64_t{m_extent.Right(y)} - x + 1);
    if (n <= 0) return 0;
    const typename Pixels::Row row = m_pixels.At(y);
    const BYTE* p = row.Read(x, x + n - 1);
    BYTE whole[64 * 3];
    if (row.ReadEnd() - p < static_cast<ptrdiff_t>(sizeof whole)) {
      std::memcpy(whole, p, static_cast<size_t>(3 * n));
      p = whole;
    }
    uint64_t match = 0;
    for (int b = 0; b < 4; ++b) {
      match |= uint64_t{m_test.MatchMask(p + b * PixelTest::kBlockBytes)} << (16 * b);
    }
    return n == 64 ? match : match & ((uint64_t{1} << n) - 1);
  }

  // The first and the last column of the run of open pixels through the open column x,
  // whose word is `word`. Every column of the source's width or beyond has a word whose bits
  // close it: the searches stop inside the row.
  LONG RunStart(LONG y, uint64_t* bits, uint64_t* known, int64_t x, uint64_t word) const {
    for (int64_t k = x >> 6;; word = Word(y, bits, known, --k)) {
      const uint64_t closed = word << (63 - (x & 63));
      if (closed != 0) return static_cast<LONG>(x - __builtin_clzll(closed) + 1);
      if (k == 0) return 0;
      x = (k << 6) - 1;
    }
  }
  LONG RunEnd(LONG y, uint64_t* bits, uint64_t* known, int64_t x, uint64_t word) const {
    const int64_t words = static_cast<int64_t>(m_rows.words);
    for (int64_t k = x >> 6;;) {
      const uint64_t closed = word >> (x & 63);
      if (closed != 0) return static_cast<LONG>(x + __builtin_ctzll(closed) - 1);
      x = (k + 1) << 6;
      if (++k == words) return static_cast<LONG>(x - 1);
      word = Word(y, bits, known, k);
    }
  }

  // Pushes a seed for each run of open pixels of a..b on row r, its leftmost pixel.
  void Scan(int64_t a, int64_t b, LONG r) {
    uint64_t* const bits = m_rows.Row(r);
    uint64_t* const known = m_rows.Known(r);
    const int64_t last = b >> 6;
    uint64_t open = ~Word(r, bits, known, a >> 6) & (~uint64_t{0} << (a & 63));
    uint64_t before = 0;  // bit 0: the column before the word's first is open and in a..b
    for (int64_t k = a >> 6;; open = ~Word(r, bits, known, ++k)) {
      if (k == last) open &= ~uint64_t{0} >> (63 - (b & 63));
      // A seed can be dropped when the stack cannot grow; the fill goes on with the others.
      for (uint64_t first = open & ~(open << 1 | before); first != 0; first &= first - 1) {
        m_stack.Push(static_cast<LONG>((k << 6) + __builtin_ctzll(first)), r);
      }
      if (k == last) return;
      before = open >> 63;
    }
  }

  const FillRows m_rows;
  const SourceExtent m_extent;
  const Pixels m_pixels;
  const PixelTest m_test;
  PPointStack& m_stack;
  kd::BrushSpans& m_spans;
  const LONG m_height;
};

}  // namespace

int32_t PKelDraw::xFindMaskBound(LONG* left, LONG* right, LONG x, LONG width, BYTE* bits) {
  if (left == nullptr || right == nullptr || bits == nullptr) return 0;
  if (width <= 0) {  // a row without pixels has no run
    *left = 0;
    *right = -1;
    return 0;
  }
  // Columns outside 0 .. width - 1 have no bits; the walks start at the nearest column that
  // has one. Bytes of 0 are skipped whole, and runs of them a word at a time.
  LONG l = 0;
  for (int64_t n = std::min<int64_t>(x, int64_t{width} - 1); n >= 0;) {
    const BYTE byte = bits[n >> 3];
    if (byte == 0) {
      // The last pixel of the nearest lower byte that is not 0, whole words of 0 skipped.
      int64_t k = n >> 3;
      while (k >= 8 && Load64(bits + k - 8) == 0) k -= 8;
      while (k > 0 && bits[k - 1] == 0) --k;
      n = 8 * k - 1;
    } else if ((byte & m_byMonoORBit[n & 7]) != 0) {
      l = static_cast<LONG>(n + 1);
      break;
    } else {
      --n;
    }
  }
  LONG r = width - 1;
  const int64_t lastByte = (int64_t{width} - 1) >> 3;
  for (int64_t m = std::max<LONG>(x, 0); m < width;) {
    const BYTE byte = bits[m >> 3];
    if (byte == 0) {
      // The first pixel of the nearest higher byte that is not 0, within the row's bytes.
      int64_t k = (m >> 3) + 1;
      while (k + 8 <= lastByte + 1 && Load64(bits + k) == 0) k += 8;
      while (k <= lastByte && bits[k] == 0) ++k;
      m = 8 * k;
    } else if ((byte & m_byMonoORBit[m & 7]) != 0) {
      r = static_cast<LONG>(m - 1);
      break;
    } else {
      ++m;
    }
  }
  *left = l;
  *right = r;
  return r >= l ? 1 : 0;
}

int32_t PKelDraw::xFindImageBound(LONG* left, LONG* right, LONG x, BYTE* pixels, BYTE lo3,
                                  BYTE hi3, BYTE lo2, BYTE hi2, BYTE lo1, BYTE hi1) {
  if (left == nullptr || right == nullptr || pixels == nullptr) return 0;
  const LONG first = *left;
  const LONG last = *right;
  // A column outside the span read has no pixel in the buffer: no run.
  if (x < first || x > last) return 0;
  const auto at = [&](int64_t i) { return pixels + 3 * (i - first); };
  int64_t l = int64_t{x} + 1;
  while (l > first && Matches(at(l - 1), lo3, hi3, lo2, hi2, lo1, hi1)) --l;
  int64_t r = int64_t{x} - 1;
  if (l <= x) {  // the seed's own pixel matches: walk right from it
    r = x;
    while (r < last && Matches(at(r + 1), lo3, hi3, lo2, hi2, lo1, hi1)) ++r;
  }
  // x + 1 and x - 1 at the ends of the coordinate range are held at the range's ends; the run
  // stays empty.
  *left = static_cast<LONG>(std::min<int64_t>(l, INT32_MAX));
  *right = static_cast<LONG>(std::max<int64_t>(r, INT32_MIN));
  return r >= l ? 1 : 0;
}

void PKelDraw::xFindNewPoint(LONG x0, LONG x1, LONG y, BYTE* pixels, BYTE* bits, BYTE lo3,
                             BYTE hi3, BYTE lo2, BYTE hi2, BYTE lo1, BYTE hi1,
                             PPointStack& stack) {
  if (pixels == nullptr || bits == nullptr) return;
  bool inRun = false;
  for (int64_t x = x0; x <= x1; ++x) {
    const int64_t i = x - x0;
    const bool eligible = (bits[i >> 3] & m_byMonoORBit[i & 7]) == 0 &&
                          Matches(pixels + 3 * i, lo3, hi3, lo2, hi2, lo1, hi1);
    // A seed that cannot be pushed is dropped; the fill goes on with the others.
    if (eligible && !inRun) stack.Push(static_cast<LONG>(x), y);
    inRun = eligible;
  }
}

int32_t PKelDraw::FloodFill(CPoint seed, int16_t tolerance, PKel* source) {
  PKel& src = source != nullptr ? *source : *this;
  const LONG w = GetImageWidth();
  const LONG h = GetImageHeight();
  // A seed outside the image, or on a pixel the source does not hold, has no colour to fill
  // around: nothing is painted.
  if (IsEmpty() || seed.x < 0 || seed.x >= w || seed.y < 0 || seed.y >= h ||
      seed.x > SourceExtent(src, w).Right(seed.y))
    return 0;
  BYTE seedPixel[3];
  if (!src.Get24bitHorLine(seed.x, seed.x, seed.y, seedPixel, nullptr)) return 0;

  // The line block: converted source pixels (w of them fit below 4w + 256) and, for the
  // mask's conversion, one grey row and one bit row at 4w + 256.
  PMem block;
  const size_t blockBytes = 5 * static_cast<size_t>(w) + 260;
  BYTE* const pixels = block.Alloc(GMEM_MOVEABLE | GMEM_ZEROINIT, blockBytes);
  if (pixels == nullptr) return 0;

  ColourRange rg;
  ByteRange(seedPixel[2], tolerance, &rg.lo3, &rg.hi3);
  ByteRange(seedPixel[1], tolerance, &rg.lo2, &rg.hi2);
  ByteRange(seedPixel[0], tolerance, &rg.lo1, &rg.hi1);
  const PixelTest test(rg);

  PPointStack stack;
  stack.Push(seed.x, seed.y);

  FillBits filled;
  if (!filled.Create(w, h)) return 0;
  if (m_poMask != nullptr && !filled.MarkMask(*m_poMask, pixels, pixels + 4 * size_t(w) + 256)) {
    return 0;
  }
  const SourceExtent extent(src, w);
  // Nothing calls back while the fill runs: the selections stay as they are.
  kd::BrushSpans spans(*this);
  if (spans.Plan().OwnSpans()) {
    spans.HoldChanges();
    if (StoredPixels::Fits(src)) {
      ClosedFill<StoredPixels>(spans, filled.Rows(), extent, StoredPixels(src), test, stack, h)
          .Run();
    } else {
      ClosedFill<ConvertedPixels>(spans, filled.Rows(), extent,
                                  ConvertedPixels(src, pixels, blockBytes), test, stack, h)
          .Run();
    }
    spans.RecordHeld();
    return 1;
  }
  if (StoredPixels::Fits(src)) {
    SeedFill<StoredPixels>(spans, filled.Rows(), extent, StoredPixels(src), test, stack, h)
        .Run(seed);
  } else {
    SeedFill<ConvertedPixels>(spans, filled.Rows(), extent,
                              ConvertedPixels(src, pixels, blockBytes), test, stack, h)
        .Run(seed);
  }
  return 1;
}
