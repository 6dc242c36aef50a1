// Row spans over the pixel store of a PKel, for the image's own row code.
//
// A span is pixels x0..x1 (inclusive) of plane row y; buffer pixel i belongs to plane pixel
// x0 + i. ForEachRowSegment cuts it into contiguous pieces of one stored row:
//
//   kd::RowSpan span;
//   if (!kd::MapRowSpan(image, x0, x1, y, &span)) return 0;       // nothing to touch
//   BYTE* row = image.GetRowBits(span.y);
//   kd::ForEachRowSegment(span, [&](const kd::RowSegment& s) {
//     // pixels s.x .. s.x + s.count - 1 of the stored row <-> buffer pixels
//     // s.offset .. s.offset + s.count - 1
//   });
//
// - Non-repeating image: the span is clipped to the image; MapRowSpan fails when y is outside
//   or nothing is left. There is at most one segment, with s.offset = its distance from x0.
// - Repeating image: plane pixel (X, Y) is image pixel ((X + xoff) mod W, (Y + yoff) mod H)
//   with a non-negative modulo. Every span maps; a span longer than the image gives several
//   segments in buffer order (later buffer pixels land on the same image pixels again, so a
//   write leaves the last of them).
// Everything is computed in 64 bits; x0 > x1 or an empty image fails.
//
// Pixels of one- and four-bit rows are packed from the most significant bit (bit 7 of a byte
// is its first one-bit pixel, the high nibble its first four-bit pixel), so such rows are moved
// with CopyBits at bit positions pixel * bits, which re-aligns them freely.
#pragma once

#include <cstdint>
#include <cstring>

#include "keldraw/image/kel.h"
#include "keldraw/platform/types.h"

namespace kd {

struct RowSegment {
  int64_t offset;  // buffer pixel of the segment's first pixel
  LONG x;          // image column of the segment's first pixel
  LONG count;      // pixels, at least 1
};

struct RowSpan {
  LONG y;          // the image row, counted from the top (for GetRowBits)
  LONG width;      // the image's width
  LONG firstX;     // image column of the first pixel of the span that is touched
  int64_t offset;  // its buffer pixel
  int64_t count;   // pixels touched, in buffer order (wrapping at width when repeating)
};

// The non-negative remainder of v divided by m (m > 0).
inline int64_t WrapCoordinate(int64_t v, int64_t m) {
  const int64_t r = v % m;
  return r < 0 ? r + m : r;
}

// Maps span x0..x1 of plane row y onto the image (see above). False: nothing to touch.
bool MapRowSpan(const PKel& image, int64_t x0, int64_t x1, int64_t y, RowSpan* span);

// The image pixel of plane pixel (x, y): wrapped on a repeating image, else checked. False
// when the pixel is outside a non-repeating image or the image is empty.
inline bool MapPixel(const PKel& image, int64_t x, int64_t y, LONG* ix, LONG* iy) {
  const int64_t w = image.GetImageWidth(), h = image.GetImageHeight();
  if (image.IsEmpty()) return false;
  if (image.IsEnableRepeat()) {
    x = WrapCoordinate(x + image.GetXRepeat(), w);
    y = WrapCoordinate(y + image.GetYRepeat(), h);
  } else if (x < 0 || x >= w || y < 0 || y >= h) {
    return false;
  }
  *ix = static_cast<LONG>(x);
  *iy = static_cast<LONG>(y);
  return true;
}

// Calls fn(const RowSegment&) for each contiguous piece of a mapped span, in buffer order.
template <typename Fn>
void ForEachRowSegment(const RowSpan& span, Fn&& fn) {
  RowSegment s{span.offset, span.firstX, 0};
  int64_t left = span.count;
  while (left > 0) {
    const int64_t room = int64_t{span.width} - s.x;
    s.count = static_cast<LONG>(left < room ? left : room);
    fn(static_cast<const RowSegment&>(s));
    s.offset += s.count;
    left -= s.count;
    s.x = 0;
  }
}

// A span on a repeating image longer than the image repeats with the image's width as its
// period: buffer pixel i and buffer pixel i + width are the same image pixel. FirstPeriod keeps
// the span's first period (its first `width` pixels) and LastPeriod its last one, which is all
// a write leaves behind; spans no longer than the image are returned as they are.
inline RowSpan FirstPeriod(RowSpan span) {
  if (span.count > span.width) span.count = span.width;
  return span;
}

inline RowSpan LastPeriod(RowSpan span) {
  if (span.count > span.width) {
    const int64_t skip = span.count - span.width;
    span.offset += skip;
    span.firstX = static_cast<LONG>((span.firstX + skip) % span.width);
    span.count = span.width;
  }
  return span;
}

// Fills pixels first + period .. first + count - 1 of a line of bitCount bits a pixel with the
// pixels one period before them, in doubling block copies: a line read from a small repeating
// image costs a few copies rather than one call a period.
void RepeatPeriod(BYTE* line, int64_t first, int64_t count, int64_t period, int32_t bitCount);

// Copies count bits from bit position srcBit of src to bit position dstBit of dst, bits
// numbered from the most significant bit of byte 0. Bits of dst outside the range are kept;
// no byte of src or dst outside the range's bytes is read or written. src and dst may be one
// line when the two ranges do not overlap, even where they share a byte.
void CopyBits(const BYTE* src, int64_t srcBit, BYTE* dst, int64_t dstBit, int64_t count);

// Copies count pixels of bitCount bits between rows: pixel srcPixel of src to dstPixel of dst.
inline void CopyPixels(const BYTE* src, int64_t srcPixel, BYTE* dst, int64_t dstPixel,
                       int64_t count, int32_t bitCount) {
  if (bitCount >= 8) {
    const int64_t bytes = bitCount / 8;
    std::memcpy(dst + dstPixel * bytes, src + srcPixel * bytes, static_cast<size_t>(count * bytes));
  } else {
    CopyBits(src, srcPixel * bitCount, dst, dstPixel * bitCount, count * bitCount);
  }
}

// Writes count copies of a pixel value from pixel x of a row of bitCount bits a pixel. The
// value is taken as PKel's pixel values are: one bit set for any non-zero value, four and
// eight bits from its low bits, wider pixels as little-endian storage bytes.
void FillPixels(BYTE* row, int64_t x, int64_t count, int32_t bitCount, uint64_t value);

// Fills every pixel of a pixel store with a value and zeroes the row padding: the first row is
// filled, the others are copied from it.
void FillStore(BYTE* bits, LONG width, LONG height, LONG lineBytes, int32_t bitCount,
               uint64_t value);

// The bits a pixel of each image type takes (0 for an unknown type).
int32_t BitCountOfType(int32_t type);

}  // namespace kd
