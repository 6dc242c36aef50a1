// Masked merges, one pixel at a time (the reference), with the packed path for 24-bit and
// grey pixels under an 8-bit mask where the build has it.
#include "keldraw/kernels/masked_merge_p.h"
#include "keldraw/kernels/pixel_math_p.h"

#include <cstring>

namespace kd {
namespace {

void BlendBytes(BYTE* out, const BYTE* background, const BYTE* mask, size_t n, size_t bytes) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t m = mask[i];
    for (size_t k = 0; k < bytes; ++k) {
      BYTE& s = out[bytes * i + k];
      s = BYTE(BlendChannel(s, background[bytes * i + k], m));
    }
  }
}

// 32-bit pixels: B whole at m = 0, S as it is at 255, else three blended bytes and a zero.
void Blend32(BYTE* out, const BYTE* background, const BYTE* mask, size_t n) {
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

// 16-bit pixels as three fields, bits 0-4, 5-10 and 11-15, for both 16-bit types.
void Blend16(BYTE* out, const BYTE* background, const BYTE* mask, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t s = Load16(out + 2 * i), b = Load16(background + 2 * i), m = mask[i];
    const uint32_t lo = BlendChannel(s & 0x1F, b & 0x1F, m);
    const uint32_t mid = BlendChannel((s >> 5) & 0x3F, (b >> 5) & 0x3F, m);
    const uint32_t hi = BlendChannel(s >> 11, b >> 11, m);
    Store16(out + 2 * i, lo | (mid << 5) | (hi << 11));
  }
}

// 48-bit pixels: three 16-bit channels, divided by 255 as integers.
void Blend48(BYTE* out, const BYTE* background, const BYTE* mask, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t m = mask[i];
    for (size_t k = 0; k < 6; k += 2) {
      BYTE* s = out + 6 * i + k;
      Store16(s, (Load16(s) * m + Load16(background + 6 * i + k) * (255 - m)) / 255);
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

size_t PixelBytes(int32_t type) {
  switch (type) {
    case 9: return 6;
    case 8: return 4;
    case 1: return 3;
    case 6:
    case 7: return 2;
    default: return 1;  // 3 and 5
  }
}

}  // namespace

bool MergeUnderByteMask(int32_t type, BYTE* out, const BYTE* background, const BYTE* mask,
                        size_t n, bool eightPixels) {
  const auto opaque = [mask](size_t i) { return mask[i] > 128; };
  switch (type) {
    case 1:
    case 5: {
      const size_t bytes = type == 1 ? 3 : 1;
      size_t done = 0;
#if KD_KERNELS_X86
      if (eightPixels) done = BlendEightPixelsSse2(out, background, mask, n, bytes);
#else
      (void)eightPixels;
#endif
      BlendBytes(out + bytes * done, background + bytes * done, mask + done, n - done, bytes);
      return true;
    }
    case 8: Blend32(out, background, mask, n); return true;
    case 6:
    case 7: Blend16(out, background, mask, n); return true;
    case 9: Blend48(out, background, mask, n); return true;
    case 3: SelectPixels(out, background, n, 1, opaque); return true;
    case 2:
    case 4: SelectNibbles(out, background, n, opaque); return true;
    case 0: SelectBits(out, background, n, opaque); return true;
    default: return false;
  }
}

bool MergeUnderBitMask(int32_t type, BYTE* out, const BYTE* background, const BYTE* bits,
                       size_t n) {
  const auto set = [bits](size_t i) { return (bits[i / 8] >> (7 - (i & 7))) & 1; };
  switch (type) {
    case 0: {
      // A byte at a time; the last byte's bits behind the span come from B.
      const size_t whole = n / 8;
      for (size_t i = 0; i < whole; ++i) {
        out[i] = BYTE((out[i] & bits[i]) | (background[i] & ~bits[i]));
      }
      if (const size_t k = n % 8) {
        const BYTE m = BYTE(bits[whole] & (0xFF00 >> k));
        out[whole] = BYTE((out[whole] & m) | (background[whole] & ~m));
      }
      return true;
    }
    case 2:
    case 4: SelectNibbles(out, background, n, set); return true;
    case 1: case 3: case 5: case 6: case 7: case 8: case 9:
      SelectPixels(out, background, n, PixelBytes(type), set);
      return true;
    default: return false;
  }
}

}  // namespace kd
