#include "keldraw/image/row_span_p.h"

#include <algorithm>

#include "keldraw/kernels/fill_line_p.h"

namespace kd {

bool MapRowSpan(const PKel& image, int64_t x0, int64_t x1, int64_t y, RowSpan* span) {
  if (image.IsEmpty() || x0 > x1) return false;
  const int64_t w = image.GetImageWidth(), h = image.GetImageHeight();
  span->width = static_cast<LONG>(w);
  if (image.IsEnableRepeat()) {
    span->y = static_cast<LONG>(WrapCoordinate(y + image.GetYRepeat(), h));
    span->firstX = static_cast<LONG>(WrapCoordinate(x0 + image.GetXRepeat(), w));
    span->offset = 0;
    span->count = x1 - x0 + 1;
    return true;
  }
  if (y < 0 || y >= h) return false;
  const int64_t first = std::max<int64_t>(x0, 0), last = std::min<int64_t>(x1, w - 1);
  if (first > last) return false;
  span->y = static_cast<LONG>(y);
  span->firstX = static_cast<LONG>(first);
  span->offset = first - x0;
  span->count = last - first + 1;
  return true;
}

namespace {

// k (1..8) bits of src from bit position p, in the top bits of the result; reads the second
// byte only when the bits reach into it.
inline unsigned FetchBits(const BYTE* src, int64_t p, int k) {
  const BYTE* q = src + (p >> 3);
  const int s = static_cast<int>(p & 7);
  unsigned v = static_cast<unsigned>(q[0]) << 8;
  if (s + k > 8) v |= q[1];
  return ((v << s) >> 8) & 0xFFu;
}

// Stores the top k bits of bits at bit position d (0..7) of *dst, keeping the other bits.
inline void StoreBits(BYTE* dst, int d, int k, unsigned bits) {
  const unsigned mask = (0xFFu >> d) & ~(0xFFu >> (d + k)) & 0xFFu;
  *dst = static_cast<BYTE>((*dst & ~mask) | ((bits >> d) & mask));
}

// Eight bytes as one number, the first byte in the top bits (the order of the pixels in a
// packed row), and back.
inline uint64_t LoadBigEndian64(const BYTE* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

inline void StoreBigEndian64(BYTE* p, uint64_t v) {
  v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

}  // namespace

void CopyBits(const BYTE* src, int64_t srcBit, BYTE* dst, int64_t dstBit, int64_t count) {
  if (count <= 0) return;
  dst += dstBit >> 3;
  int d = static_cast<int>(dstBit & 7);
  if (((srcBit ^ dstBit) & 7) == 0) {
    // Same phase: partial bytes at both ends, whole bytes between.
    src += srcBit >> 3;
    if (d != 0) {
      const int k = static_cast<int>(std::min<int64_t>(8 - d, count));
      StoreBits(dst, d, k, static_cast<unsigned>(*src) << d);
      ++src;
      ++dst;
      count -= k;
    }
    const int64_t whole = count >> 3;
    std::memmove(dst, src, static_cast<size_t>(whole));
    src += whole;
    dst += whole;
    if ((count & 7) != 0) StoreBits(dst, 0, static_cast<int>(count & 7), *src);
    return;
  }
  // Different phase: assemble each destination byte from the source bits it takes.
  if (d != 0) {
    const int k = static_cast<int>(std::min<int64_t>(8 - d, count));
    StoreBits(dst, d, k, FetchBits(src, srcBit, k));
    ++dst;
    srcBit += k;
    count -= k;
  }
  // Whole words of 64 bits: the source phase is not 0 here, so they take nine source bytes,
  // all of them inside the range.
  for (; count >= 64; count -= 64, srcBit += 64, dst += 8) {
    const BYTE* q = src + (srcBit >> 3);
    const int shift = static_cast<int>(srcBit & 7);
    const uint64_t word = (LoadBigEndian64(q) << shift) | (q[8] >> (8 - shift));
    StoreBigEndian64(dst, word);
  }
  for (; count >= 8; count -= 8, srcBit += 8) *dst++ = static_cast<BYTE>(FetchBits(src, srcBit, 8));
  if (count > 0)
    StoreBits(dst, 0, static_cast<int>(count), FetchBits(src, srcBit, static_cast<int>(count)));
}

void RepeatPeriod(BYTE* line, int64_t first, int64_t count, int64_t period, int32_t bitCount) {
  // Pixels first + done onwards repeat pixels first onwards while done is a whole number of
  // periods; each copy doubles done, and its source and destination never overlap.
  for (int64_t done = period; done < count;) {
    const int64_t n = std::min(done, count - done);
    CopyPixels(line, first, line, first + done, n, bitCount);
    done += n;
  }
}

void FillPixels(BYTE* row, int64_t x, int64_t count, int32_t bitCount, uint64_t value) {
  if (count <= 0) return;
  switch (bitCount) {
    case 1:
    case 4: {
      const BYTE pattern =
          bitCount == 1 ? (value != 0 ? 0xFF : 0x00) : static_cast<BYTE>((value & 15) * 0x11);
      // The pattern is the same at every bit position, so it is copied in phase.
      BYTE bytes[2] = {pattern, pattern};
      int64_t bit = x * bitCount, left = count * bitCount;
      const int d = static_cast<int>(bit & 7);
      if (d != 0) {
        const int k = static_cast<int>(std::min<int64_t>(8 - d, left));
        CopyBits(bytes, d, row, bit, k);
        bit += k;
        left -= k;
      }
      std::memset(row + (bit >> 3), pattern, static_cast<size_t>(left >> 3));
      bit += left & ~int64_t{7};
      if ((left & 7) != 0) CopyBits(bytes, 0, row, bit, left & 7);
      break;
    }
    case 8:
      std::memset(row + x, static_cast<BYTE>(value), static_cast<size_t>(count));
      break;
    case 16:
      FillLine16(row + 2 * x, static_cast<uint16_t>(value), static_cast<size_t>(count));
      break;
    case 24:
      FillLine24(row + 3 * x, static_cast<uint32_t>(value & 0xFFFFFF), static_cast<size_t>(count));
      break;
    case 32:
      FillLine32(row + 4 * x, static_cast<uint32_t>(value), static_cast<size_t>(count));
      break;
    case 48:
      FillLine48(row + 6 * x, value & 0xFFFFFFFFFFFFull, static_cast<size_t>(count));
      break;
    default:
      break;
  }
}

void FillStore(BYTE* bits, LONG width, LONG height, LONG lineBytes, int32_t bitCount,
               uint64_t value) {
  if (bits == nullptr || height <= 0) return;
  std::memset(bits, 0, static_cast<size_t>(lineBytes));
  FillPixels(bits, 0, width, bitCount, value);
  for (LONG y = 1; y < height; ++y)
    std::memcpy(bits + int64_t{y} * lineBytes, bits, static_cast<size_t>(lineBytes));
}

int32_t BitCountOfType(int32_t type) {
  static const int32_t kBits[KD_TYPE_COUNT] = {1, 24, 4, 8, 4, 8, 16, 16, 32, 48, 32};
  return type >= 0 && type < KD_TYPE_COUNT ? kBits[type] : 0;
}

}  // namespace kd
