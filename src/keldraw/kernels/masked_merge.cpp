// Masked merges, one pixel at a time: the portable reference of the blending kernels, and the
// selections of palette, four-bit and one-bit pixels.
#include "keldraw/kernels/masked_merge_p.h"

#include <cstring>

namespace kd {
namespace {

template <size_t kBytes>
void BlendBytes(BYTE* out, const BYTE* background, const BYTE* mask, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t m = mask[i];
    for (size_t k = 0; k < kBytes; ++k) {
      BYTE& s = out[kBytes * i + k];
      s = BYTE(BlendChannel(s, background[kBytes * i + k], m));
    }
  }
}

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

void MergeLine8(BYTE* out, const BYTE* background, const BYTE* mask, size_t n) {
  BlendBytes<1>(out, background, mask, n);
}

void MergeLine24(BYTE* out, const BYTE* background, const BYTE* mask, size_t n) {
  BlendBytes<3>(out, background, mask, n);
}

void MergeLine32(BYTE* out, const BYTE* background, const BYTE* mask, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    BYTE* s = out + 4 * i;
    const BYTE* b = background + 4 * i;
    const uint32_t m = mask[i];
    if (m == 0) {
      std::memcpy(s, b, 4);
    } else if (m != 255) {
      for (int k = 0; k < 3; ++k) s[k] = BYTE(BlendChannel(s[k], b[k], m));
      s[3] = 0;
    }
  }
}

void MergeLine16(BYTE* out, const BYTE* background, const BYTE* mask, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t s = Load16(out + 2 * i), b = Load16(background + 2 * i), m = mask[i];
    const uint32_t lo = BlendChannel(s & 0x1F, b & 0x1F, m);
    const uint32_t mid = BlendChannel((s >> 5) & 0x3F, (b >> 5) & 0x3F, m);
    const uint32_t hi = BlendChannel(s >> 11, b >> 11, m);
    Store16(out + 2 * i, lo | (mid << 5) | (hi << 11));
  }
}

// The sums reach 65535 * 255, beyond Div255's range: a plain division.
void MergeLine48(BYTE* out, const BYTE* background, const BYTE* mask, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t m = mask[i];
    for (size_t k = 0; k < 6; k += 2) {
      BYTE* s = out + 6 * i + k;
      Store16(s, (Load16(s) * m + Load16(background + 6 * i + k) * (255 - m)) / 255);
    }
  }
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
}

}  // namespace kd
