// Masked merges, one pixel at a time: the portable reference of the blending kernels, and the
// selections of palette, four-bit and one-bit pixels.
#include "keldraw/kernels/masked_merge_p.h"

#include <cstring>

namespace kd {
namespace {

// Whole pixels of `bytes` bytes: B where keepSource(i) is false.
template <typename Keep>
void SelectPixels(BYTE* out, const BYTE* background, size_t n, size_t bytes, Keep keepSource) {
  for (size_t i = 0; i < n; ++i) {
    if (!keepSource(i)) std::memcpy(out + bytes * i, background + bytes * i, bytes);
  }
}

// Nibbles, high first: B's nibble where keepSource(i) is false; the other nibble stays.
template <typename Keep>
void SelectNibbles(BYTE* out, const BYTE* background, size_t n, Keep keepSource) {
  for (size_t i = 0; i < n; ++i) {
    if (keepSource(i)) continue;
    const BYTE nibble = (i & 1) ? 0x0F : 0xF0;
    out[i / 2] = BYTE((out[i / 2] & ~nibble) | (background[i / 2] & nibble));
  }
}

// Bits, most significant first: B's bit where keepSource(i) is false.
template <typename Keep>
void SelectBits(BYTE* out, const BYTE* background, size_t n, Keep keepSource) {
  for (size_t i = 0; i < n; ++i) {
    if (keepSource(i)) continue;
    const BYTE bit = BYTE(0x80 >> (i & 7));
    out[i / 8] = BYTE((out[i / 8] & ~bit) | (background[i / 8] & bit));
  }
}

struct Opaque {
  const BYTE* mask;
  bool operator()(size_t i) const { return mask[i] > 128; }
};

struct BitSet {
  const BYTE* bits;
  bool operator()(size_t i) const { return (bits[i / 8] >> (7 - (i & 7))) & 1; }
};

}  // namespace

namespace portable {
namespace {

// The blending merges over lines S and B, the result stored into `into` (S's line or B's):
// pixel(into, s, b, m) for every pixel whose mask byte is not 255 when `into` is S, not 0
// when it is B (those pixels keep what they hold).
template <size_t kBytes, bool kIntoSource, class Pixel>
void MergePixels(BYTE* into, const BYTE* other, const BYTE* mask, size_t n, Pixel pixel) {
  const uint32_t unchanged = kIntoSource ? 255 : 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t m = mask[i];
    if (m == unchanged) continue;
    BYTE* d = into + kBytes * i;
    const BYTE* o = other + kBytes * i;
    if (kIntoSource) {
      pixel(d, d, o, m);
    } else {
      pixel(d, o, d, m);
    }
  }
}

// One pixel of each kind into d from s and b (d is one of them).
template <size_t kBytes>
void BlendBytesPixel(BYTE* d, const BYTE* s, const BYTE* b, uint32_t m) {
  for (size_t k = 0; k < kBytes; ++k) d[k] = BYTE(BlendChannel(s[k], b[k], m));
}

// 32 bits: B whole at m = 0, S at 255, else three blended bytes and a zero.
void Blend32Pixel(BYTE* d, const BYTE* s, const BYTE* b, uint32_t m) {
  if (m == 0 || m == 255) {
    std::memmove(d, m == 0 ? b : s, 4);
    return;
  }
  for (int k = 0; k < 3; ++k) d[k] = BYTE(BlendChannel(s[k], b[k], m));
  d[3] = 0;
}

// 16 bits as three fields, bits 0-4, 5-10 and 11-15, for both 16-bit types.
void Blend16Pixel(BYTE* d, const BYTE* s, const BYTE* b, uint32_t m) {
  const uint32_t sv = Load16(s), bv = Load16(b);
  const uint32_t lo = BlendChannel(sv & 0x1F, bv & 0x1F, m);
  const uint32_t mid = BlendChannel((sv >> 5) & 0x3F, (bv >> 5) & 0x3F, m);
  const uint32_t hi = BlendChannel(sv >> 11, bv >> 11, m);
  Store16(d, lo | (mid << 5) | (hi << 11));
}

// 48 bits: three 16-bit channels; the sums reach 65535 * 255, beyond Div255's range, so a
// plain division.
void Blend48Pixel(BYTE* d, const BYTE* s, const BYTE* b, uint32_t m) {
  for (size_t k = 0; k < 6; k += 2)
    Store16(d + k, (Load16(s + k) * m + Load16(b + k) * (255 - m)) / 255);
}

}  // namespace

void MergeLine8(BYTE* out, const BYTE* background, const BYTE* mask, size_t n) {
  MergePixels<1, true>(out, background, mask, n, BlendBytesPixel<1>);
}
void MergeLine24(BYTE* out, const BYTE* background, const BYTE* mask, size_t n) {
  MergePixels<3, true>(out, background, mask, n, BlendBytesPixel<3>);
}
void MergeLine32(BYTE* out, const BYTE* background, const BYTE* mask, size_t n) {
  MergePixels<4, true>(out, background, mask, n, Blend32Pixel);
}
void MergeLineRgba(BYTE* out, const BYTE* background, const BYTE* mask, size_t n) {
  MergePixels<4, true>(out, background, mask, n, BlendBytesPixel<4>);
}
void MergeLine16(BYTE* out, const BYTE* background, const BYTE* mask, size_t n) {
  MergePixels<2, true>(out, background, mask, n, Blend16Pixel);
}
void MergeLine48(BYTE* out, const BYTE* background, const BYTE* mask, size_t n) {
  MergePixels<6, true>(out, background, mask, n, Blend48Pixel);
}

void MergeOverLine8(BYTE* dst, const BYTE* source, const BYTE* mask, size_t n) {
  MergePixels<1, false>(dst, source, mask, n, BlendBytesPixel<1>);
}
void MergeOverLine24(BYTE* dst, const BYTE* source, const BYTE* mask, size_t n) {
  MergePixels<3, false>(dst, source, mask, n, BlendBytesPixel<3>);
}
void MergeOverLine32(BYTE* dst, const BYTE* source, const BYTE* mask, size_t n) {
  MergePixels<4, false>(dst, source, mask, n, Blend32Pixel);
}
void MergeOverLineRgba(BYTE* dst, const BYTE* source, const BYTE* mask, size_t n) {
  MergePixels<4, false>(dst, source, mask, n, BlendBytesPixel<4>);
}
void MergeOverLine16(BYTE* dst, const BYTE* source, const BYTE* mask, size_t n) {
  MergePixels<2, false>(dst, source, mask, n, Blend16Pixel);
}
void MergeOverLine48(BYTE* dst, const BYTE* source, const BYTE* mask, size_t n) {
  MergePixels<6, false>(dst, source, mask, n, Blend48Pixel);
}

}  // namespace portable

void PickPixelsByMask(BYTE* out, const BYTE* background, const BYTE* mask, size_t n,
                      size_t bytes) {
  SelectPixels(out, background, n, bytes, Opaque{mask});
}

void PickNibblesByMask(BYTE* out, const BYTE* background, const BYTE* mask, size_t n) {
  SelectNibbles(out, background, n, Opaque{mask});
}

void PickBitsByMask(BYTE* out, const BYTE* background, const BYTE* mask, size_t n) {
  SelectBits(out, background, n, Opaque{mask});
}

void KeepPixelsByBits(BYTE* out, const BYTE* background, const BYTE* bits, size_t n,
                      size_t bytes) {
  SelectPixels(out, background, n, bytes, BitSet{bits});
}

void KeepNibblesByBits(BYTE* out, const BYTE* background, const BYTE* bits, size_t n) {
  SelectNibbles(out, background, n, BitSet{bits});
}

void KeepBitsByBits(BYTE* out, const BYTE* background, const BYTE* bits, size_t n) {
  const size_t whole = n / 8;
  for (size_t i = 0; i < whole; ++i) {
    out[i] = BYTE((out[i] & bits[i]) | (background[i] & ~bits[i]));
  }
  if (const size_t k = n % 8) {
    const BYTE m = BYTE(bits[whole] & (0xFF00 >> k));
    out[whole] = BYTE((out[whole] & m) | (background[whole] & ~m));
  }
}

void FillMergeKernelsPortable(KernelTable* table) {
  table->mergeEight8 = portable::MergeLine8;
  table->mergeEight24 = portable::MergeLine24;
  table->mergeLine32 = portable::MergeLine32;
  table->mergeLine16 = portable::MergeLine16;
  table->mergeLine48 = portable::MergeLine48;
  table->mergeOverEight8 = portable::MergeOverLine8;
  table->mergeOverEight24 = portable::MergeOverLine24;
  table->mergeOverLine32 = portable::MergeOverLine32;
  table->mergeLineRgba = portable::MergeLineRgba;
  table->mergeOverLineRgba = portable::MergeOverLineRgba;
  table->mergeOverLine16 = portable::MergeOverLine16;
  table->mergeOverLine48 = portable::MergeOverLine48;
}

}  // namespace kd
