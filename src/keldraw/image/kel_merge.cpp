// The masked merge kernel of each image type (merge_kernel_p.h).
#include "keldraw/image/kel.h"
#include "keldraw/image/merge_kernel_p.h"
#include "keldraw/kernels/masked_merge_p.h"

namespace kd {
namespace {

// Bytes of a whole-byte pixel (types 1, 3, 5 to 10).
size_t PixelBytes(int32_t type) {
  switch (type) {
    case KD_TYPE_RGB48: return 6;
    case KD_TYPE_RGB32:
    case KD_TYPE_RGBA32: return 4;
    case KD_TYPE_RGB24: return 3;
    case KD_TYPE_RGB555:
    case KD_TYPE_RGB565: return 2;
    // Covers the one-byte types 3 and 5. One- and four-bit types would also get 1 here, so callers
    // must keep them out.
    default: return 1;
  }
}

}  // namespace

// Chooses the routine by type for a mask of one byte a pixel. An unknown type, such as the -1 of
// an empty image, gives false and leaves out unwritten.
bool MergeUnderByteMask(int32_t type, BYTE* out, const BYTE* background, const BYTE* mask,
                        size_t n) {
  const KernelTable& k = Kernels();
  switch (type) {
    case KD_TYPE_RGB24: k.mergeLine24(out, background, mask, n); return true;
    case KD_TYPE_GRAY8: k.mergeLine8(out, background, mask, n); return true;
    case KD_TYPE_RGB32: k.mergeLine32(out, background, mask, n); return true;
    case KD_TYPE_RGBA32: k.mergeLineRgba(out, background, mask, n); return true;
    case KD_TYPE_RGB555:
    case KD_TYPE_RGB565: k.mergeLine16(out, background, mask, n); return true;
    case KD_TYPE_RGB48: k.mergeLine48(out, background, mask, n); return true;
    // Palette indices are not quantities: halfway between 2 and 200 lies 101, an unrelated entry,
    // so whole pixels are picked instead.
    case KD_TYPE_PAL8: PickPixelsByMask(out, background, mask, n, 1); return true;
    case KD_TYPE_PAL4:
    case KD_TYPE_GRAY4: PickNibblesByMask(out, background, mask, n); return true;
    case KD_TYPE_MONO: PickBitsByMask(out, background, mask, n); return true;
    default: return false;
  }
}

// Takes no separate background line, unlike MergeUnderByteMask. Palette, 4-bit and one-bit types
// give false with dst untouched, so the caller needs another path for them.
bool MergeOverByteMask(int32_t type, BYTE* dst, const BYTE* source, const BYTE* mask,
                       size_t n) {
  const KernelTable& k = Kernels();
  switch (type) {
    case KD_TYPE_RGB24: k.mergeOverLine24(dst, source, mask, n); return true;
    case KD_TYPE_GRAY8: k.mergeOverLine8(dst, source, mask, n); return true;
    case KD_TYPE_RGB32: k.mergeOverLine32(dst, source, mask, n); return true;
    case KD_TYPE_RGBA32: k.mergeOverLineRgba(dst, source, mask, n); return true;
    case KD_TYPE_RGB555:
    case KD_TYPE_RGB565: k.mergeOverLine16(dst, source, mask, n); return true;
    case KD_TYPE_RGB48: k.mergeOverLine48(dst, source, mask, n); return true;
    default: return false;
  }
}

// With one mask bit a pixel there are no levels to mix by, so the routines depend only on pixel
// size, not on channel layout.
bool MergeUnderBitMask(int32_t type, BYTE* out, const BYTE* background, const BYTE* bits,
                       size_t n) {
  switch (type) {
    case KD_TYPE_MONO: KeepBitsByBits(out, background, bits, n); return true;
    case KD_TYPE_PAL4:
    case KD_TYPE_GRAY4: KeepNibblesByBits(out, background, bits, n); return true;
    case KD_TYPE_RGB24:
    case KD_TYPE_PAL8:
    case KD_TYPE_GRAY8:
    case KD_TYPE_RGB555:
    case KD_TYPE_RGB565:
    case KD_TYPE_RGB32:
    case KD_TYPE_RGB48:
    case KD_TYPE_RGBA32:
      // A new whole-byte type needs its size in PixelBytes as well as a case here, or it would be
      // stepped through one byte a pixel.
      KeepPixelsByBits(out, background, bits, n, PixelBytes(type));
      return true;
    default: return false;
  }
}

}  // namespace kd
