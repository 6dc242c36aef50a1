// Flood fill: the 4-connected region of pixels around a seed whose colour lies within a
// per-channel tolerance of the seed's, painted span by span through FillBrushHorLine.
//
// Two loops. Where the plan says the span primitive is the context's own, which changes no
// pixel outside the span it paints, a free pixel matches or not for the whole fill: a bit a
// pixel of the context's size is set where the fill has painted, the mask forbids, or the
// colour does not match, the colour tests made once, a few 64-pixel words of a row at a time
// (the kernel table's matchRange), and runs are found as runs of clear bits; the spans are
// stored directly where the plan allows, the changed area recorded once. A class that replaces
// FillBrushHorLine may paint anywhere: there the fill is the plain sequence of the row
// searches xFindMaskBound, xFindImageBound and xFindNewPoint over a one-bit work image, every
// seed tested again when it is taken. Both paint the same pixels; spans never leave
// 0 .. w - 1 of a row, w being the context's width.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "keldraw/context/kel_draw.h"
#include "keldraw/kernels/kernel_table_p.h"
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

// The one-bit work image of a fill, the context's size: the mask's forbidden pixels set
// (MarkMask), or all clear with the context's repeat settings. False when it cannot be made.
bool MakeWorkImage(PKel& work, const PKelDraw& dc, const PKel* mask, BYTE* grey, BYTE* bits) {
  if (!work.CreateImage(KD_TYPE_MONO, dc.GetImageWidth(), dc.GetImageHeight(), 0, nullptr, 0, 0,
                        15, 0, 0))
    return false;
  work.EnableUndo(0);
  if (mask != nullptr) return MarkMask(work, *mask, grey, bits);
  work.Clear(0);
  work.SetSameRepeat(&dc);
  return true;
}

// The rows of a FillBits, and one bit for each of their words.
struct FillRows {
  uint64_t* bits;
  size_t words;  // a row
  uint64_t* known;
  size_t knownWords;  // a row
  uint64_t* Row(LONG y) const { return bits + static_cast<size_t>(y) * words; }
  uint64_t* Known(LONG y) const { return known + static_cast<size_t>(y) * knownWords; }
};

// One bit a pixel of the context, set where the fill has painted, the mask forbids or the
// colour does not match: rows of 64-bit words, column x in bit x mod 64 of word x / 64, at the
// context's coordinates. After them, one bit a word, set once the word's colour tests are in.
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

  // Sets the bits the work image has set, read row by row at the context's coordinates.
  void Mark(const PKel& work, BYTE* bits) {
    for (LONG y = 0; y < m_height; ++y) {
      work.GetHorLine(y, bits);
      uint64_t* row = Row(y);
      for (LONG x = 0; x < m_width; ++x) {
        if ((bits[x >> 3] & PKel::m_byMonoORBit[x & 7]) != 0) row[x >> 6] |= uint64_t{1} << (x & 63);
      }
    }
  }

  uint64_t* Row(LONG y) const { return Rows().Row(y); }
  FillRows Rows() const {
    return FillRows{m_bits, m_words, m_bits + m_words * static_cast<size_t>(m_height),
                    m_knownWords};
  }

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

// A source whose rows hold the three-byte form as it is (RowPlan::ReadsSourceStored).
class StoredPixels {
 public:
  explicit StoredPixels(const PKel& src) : m_src(src) {}
  // The pixels of columns a..b of row y (which the source holds), column a first.
  const BYTE* Read(int64_t a, int64_t, LONG y) const { return m_src.GetRowBits(y) + 3 * a; }

 private:
  const PKel& m_src;
};

// Any other source, converted into the line block piece by piece.
class ConvertedPixels {
 public:
  ConvertedPixels(const PKel& src, BYTE* buffer) : m_src(src), m_buffer(buffer) {}
  const BYTE* Read(int64_t a, int64_t b, LONG y) const {
    m_src.Get24bitHorLine(LONG(a), LONG(b), y, m_buffer, nullptr);
    return m_buffer;
  }

 private:
  const PKel& m_src;
  BYTE* m_buffer;
};

// The seed loop where painting changes no pixel but those of the span painted (the
// context's own span primitive): a free pixel then matches or not for the whole fill. A set
// bit closes a pixel to every span: painted, forbidden by the mask, or outside the colour
// range or the source. The colour tests of a word's 64 columns are made, at once, when a
// search first reaches the word, so every search after that is a search of bits, and the
// source is read once where it is read at all.
template <typename Pixels>
class ClosedFill {
 public:
  ClosedFill(kd::BrushSpans& spans, const FillRows& rows, const SourceExtent& extent,
             const Pixels& pixels, const kd::ColourRanges& ranges, PPointStack& stack,
             LONG height)
      : m_rows(rows), m_extent(extent), m_pixels(pixels), m_ranges(ranges),
        m_match(kd::Kernels().matchRange), m_stack(stack), m_spans(spans), m_height(height) {}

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
      // Bit i of match[j] set when column 64 (first + j) + i is one the source holds and
      // matches.
      uint64_t match[kWordsAtOnce] = {};
      const int64_t x = first << 6;
      const int64_t n = std::min<int64_t>(64 * (end - first), int64_t{m_extent.Right(y)} - x + 1);
      if (n > 0) m_match(m_pixels.Read(x, x + n - 1, y), static_cast<size_t>(n), m_ranges, match);
      for (int64_t j = first; j < end; ++j) bits[j] |= ~match[j - first];
    }
    return bits[k];
  }
  static constexpr int64_t kWordsAtOnce = 4;  // divides 64: a run of known bits in one word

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
  const kd::ColourRanges m_ranges;
  const kd::MatchRangeFn m_match;
  PPointStack& m_stack;
  kd::BrushSpans& m_spans;
  const LONG m_height;
};

// The colour ranges of the seed's pixel for the kernels: byte j of sixteen three-byte pixels
// tested against the range of byte j mod 3.
kd::ColourRanges KernelRanges(const ColourRange& rg) {
  const BYTE lo[3] = {rg.lo1, rg.lo2, rg.lo3};
  const BYTE hi[3] = {rg.hi1, rg.hi2, rg.hi3};
  kd::ColourRanges ranges;
  for (int j = 0; j < 48; ++j) {
    ranges.low[j] = lo[j % 3];
    ranges.width[j] = static_cast<BYTE>(hi[j % 3] - lo[j % 3]);
  }
  return ranges;
}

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
  const SourceExtent extent(src, w);
  // A seed outside the image, or on a pixel the source does not hold, has no colour to fill
  // around: nothing is painted.
  if (IsEmpty() || seed.x < 0 || seed.x >= w || seed.y < 0 || seed.y >= h ||
      seed.x > extent.Right(seed.y))
    return 0;
  BYTE seedPixel[3];
  if (!src.Get24bitHorLine(seed.x, seed.x, seed.y, seedPixel, nullptr)) return 0;

  // The line block: the source's pixels of a span (3 bytes each, below 4w + 256) and, at
  // 4w + 256, a row of bits (and, for the mask's conversion, of grey bytes before it).
  PMem block;
  const size_t blockBytes = 5 * static_cast<size_t>(w) + 260;
  BYTE* const pixels = block.Alloc(GMEM_MOVEABLE | GMEM_ZEROINIT, blockBytes);
  if (pixels == nullptr) return 0;
  BYTE* const bits = pixels + 4 * size_t(w) + 256;

  ColourRange rg;
  ByteRange(seedPixel[2], tolerance, &rg.lo3, &rg.hi3);
  ByteRange(seedPixel[1], tolerance, &rg.lo2, &rg.hi2);
  ByteRange(seedPixel[0], tolerance, &rg.lo1, &rg.hi1);
  PPointStack stack;
  stack.Push(seed.x, seed.y);

  // Nothing calls back while the fill runs: the selections stay as they are.
  kd::BrushSpans spans(*this);
  PKel work;
  if (spans.Plan().OwnSpans()) {
    FillBits filled;
    if (!filled.Create(w, h)) return 0;
    if (m_poMask != nullptr) {
      if (!MakeWorkImage(work, *this, m_poMask, pixels, bits)) return 0;
      filled.Mark(work, bits);
    }
    spans.HoldChanges();
    if (kd::RowPlan::ReadsSourceStored(src, KD_TYPE_RGB24)) {
      ClosedFill<StoredPixels>(spans, filled.Rows(), extent, StoredPixels(src),
                               KernelRanges(rg), stack, h)
          .Run();
    } else {
      ClosedFill<ConvertedPixels>(spans, filled.Rows(), extent, ConvertedPixels(src, pixels),
                                  KernelRanges(rg), stack, h)
          .Run();
    }
    spans.RecordHeld();
    return 1;
  }

  // A span primitive that may paint anywhere: the row searches, every seed tested again when
  // it is taken. Pixels the source does not hold are left out of every range read.
  if (!MakeWorkImage(work, *this, m_poMask, pixels, bits)) return 0;
  LONG prevLeft = 0, prevRight = -1, prevRow = seed.y - 2;
  const auto scan = [&](LONG a, LONG b, LONG r) {
    b = std::min(b, extent.Right(r));
    if (a > b) return;
    work.GetHorLine(a, b, r, bits);
    src.Get24bitHorLine(a, b, r, pixels, nullptr);
    xFindNewPoint(a, b, r, pixels, bits, rg.lo3, rg.hi3, rg.lo2, rg.hi2, rg.lo1, rg.hi1, stack);
  };
  // The neighbour row r of span xl..xr, leaving out the part over the previous span when that
  // lies on r: it is filled already.
  const auto scanNeighbour = [&](LONG xl, LONG xr, LONG r) {
    if (prevRow != r) return scan(xl, xr, r);
    if (xl < prevLeft) scan(xl, std::min(xr, prevLeft - 1), r);
    if (xr > prevRight) scan(std::max(xl, prevRight + 1), xr, r);
  };
  POINT p;
  while (stack.Pop(&p)) {
    if (work.GetPixel(p.x, p.y, nullptr) != 0) continue;
    work.GetHorLine(p.y, bits);
    LONG xl = 0, xr = 0;
    if (!xFindMaskBound(&xl, &xr, p.x, w, bits)) continue;
    xr = std::min(xr, extent.Right(p.y));
    if (p.x > xr) continue;
    src.Get24bitHorLine(xl, xr, p.y, pixels, nullptr);
    if (!xFindImageBound(&xl, &xr, p.x, pixels, rg.lo3, rg.hi3, rg.lo2, rg.hi2, rg.lo1, rg.hi1))
      continue;
    FillBrushHorLine(xl, xr, p.y);
    // Marked before any later read, so a brush colour within the tolerance cannot make the
    // fill run on when the source is the context itself.
    std::memset(bits, 0xFF, static_cast<size_t>(xr - xl + 8) / 8);
    work.PutHorLine(xl, xr, p.y, bits);
    if (p.y > 0) scanNeighbour(xl, xr, p.y - 1);
    if (p.y < h - 1) scanNeighbour(xl, xr, p.y + 1);
    prevLeft = xl;
    prevRight = xr;
    prevRow = p.y;
  }
  return 1;
}
