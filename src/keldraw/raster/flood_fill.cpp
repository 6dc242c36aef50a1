// Flood fill: the 4-connected region of pixels around a seed whose colour lies within a
// per-channel tolerance of the seed's, painted span by span through FillBrushHorLine.
//
// A one-bit work image of the context's size records which pixels are filled already or
// forbidden by the mask (set bit) and which are free, so every span is painted once and the
// fill ends. Pending seeds live on a PPointStack. One line block serves every read: the
// source's pixels of a span (3 bytes each) at offset 0 and the work image's bits at
// 4w + 256, w being the context's width. Spans never leave 0 .. w - 1 of a row, so the block
// holds every read whatever the source's width.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "keldraw/context/kel_draw.h"
#include "keldraw/platform/global_memory_p.h"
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

// The last column of row y that the source holds at the context's coordinates (a repeating
// source holds them all), or -1 when it holds none of the row. Pixels the source does not hold
// never match, so a smaller source bounds the fill instead of leaving stale bytes to compare.
LONG SourceRight(const PKel& source, LONG y, LONG width) {
  if (source.IsEmpty()) return -1;
  if (source.IsEnableRepeat()) return width - 1;
  if (y < 0 || y >= source.GetImageHeight()) return -1;
  return std::min(width, source.GetImageWidth()) - 1;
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
      seed.x > SourceRight(src, seed.y, w))
    return 0;
  BYTE seedPixel[3];
  if (!src.Get24bitHorLine(seed.x, seed.x, seed.y, seedPixel, nullptr)) return 0;

  // Zeroed, so that the row searches' whole-byte tests never look at bytes no row filled.
  PMem block;
  BYTE* const pixels =
      block.Alloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 5 * static_cast<size_t>(w) + 260);
  if (pixels == nullptr) return 0;
  BYTE* const bits = pixels + 4 * static_cast<size_t>(w) + 256;

  ColourRange rg;
  ByteRange(seedPixel[2], tolerance, &rg.lo3, &rg.hi3);
  ByteRange(seedPixel[1], tolerance, &rg.lo2, &rg.hi2);
  ByteRange(seedPixel[0], tolerance, &rg.lo1, &rg.hi1);

  PPointStack stack;
  stack.Push(seed.x, seed.y);
  LONG prevLeft = 0, prevRight = -1, prevRow = seed.y - 2;

  PKel work;
  if (!work.CreateImage(KD_TYPE_MONO, w, h, 0, nullptr, 0, 0, 15, 0, 0)) return 0;
  work.EnableUndo(0);
  if (m_poMask != nullptr) {
    if (!MarkMask(work, *m_poMask, pixels, bits)) return 0;
  } else {
    work.Clear(0);
    work.SetSameRepeat(this);
  }

  // Pushes a seed for each run of free, matching pixels of a..b on row r, the part the source
  // does not hold left out.
  const auto scan = [&](LONG a, LONG b, LONG r) {
    b = std::min(b, SourceRight(src, r, w));
    if (a > b) return;
    work.GetHorLine(a, b, r, bits);
    src.Get24bitHorLine(a, b, r, pixels, nullptr);
    xFindNewPoint(a, b, r, pixels, bits, rg.lo3, rg.hi3, rg.lo2, rg.hi2, rg.lo1, rg.hi1, stack);
  };
  // Scans the neighbour row r of span xl..xr, leaving out the part over the previous span
  // when that lies on r: it is filled already.
  const auto scanNeighbour = [&](LONG xl, LONG xr, LONG r) {
    if (prevRow != r) {
      scan(xl, xr, r);
      return;
    }
    if (xl < prevLeft) scan(xl, std::min(xr, prevLeft - 1), r);
    if (xr > prevRight) scan(std::max(xl, prevRight + 1), xr, r);
  };

  POINT p;
  while (stack.Pop(&p)) {
    if (work.GetPixel(p.x, p.y, nullptr) != 0) continue;
    LONG xl = 0, xr = 0;
    work.GetHorLine(p.y, bits);
    if (!xFindMaskBound(&xl, &xr, p.x, w, bits)) continue;
    xr = std::min(xr, SourceRight(src, p.y, w));
    if (p.x > xr) continue;
    src.Get24bitHorLine(xl, xr, p.y, pixels, nullptr);
    if (!xFindImageBound(&xl, &xr, p.x, pixels, rg.lo3, rg.hi3, rg.lo2, rg.hi2, rg.lo1, rg.hi1))
      continue;

    FillBrushHorLine(xl, xr, p.y);
    // Marked before any later read, so a brush colour within the tolerance cannot make the
    // fill run on when the source is the context itself.
    std::memset(bits, 0xFF, static_cast<size_t>((int64_t{xr} - xl + 8) / 8));
    work.PutHorLine(xl, xr, p.y, bits);

    if (p.y > 0) scanNeighbour(xl, xr, p.y - 1);
    if (p.y < h - 1) scanNeighbour(xl, xr, p.y + 1);
    prevLeft = xl;
    prevRight = xr;
    prevRow = p.y;
  }
  return 1;
}
