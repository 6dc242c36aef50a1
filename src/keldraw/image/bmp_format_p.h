// The BMP file format as PKel reads and writes it.
//
// A file is a 14-byte file header ("BM", file size, two reserved words, offset of the pixel
// data), an info header, optional colour masks, an optional palette and the pixel rows, each
// padded to 4 bytes. Read here:
//   - info headers of 12 bytes (the old core header: 16-bit sizes, 3-byte palette entries)
//     and of 40, 52, 56, 108 and 124 bytes (32-bit sizes; the longer ones carry the colour
//     masks, and from 56 bytes an alpha mask, inside the header);
//   - 1, 4 and 8 bits with a palette, uncompressed or run-length encoded (4 and 8 bits);
//   - 16 and 32 bits uncompressed (5-5-5 and blue, green, red, extra) or with colour masks;
//   - 24 bits;
//   - bottom-up rows (positive height) and top-down rows (negative height, not with RLE).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "keldraw/image/kel.h"
#include "keldraw/platform/types.h"

namespace kd {

constexpr size_t kBmpFileHeaderBytes = 14;
constexpr size_t kBmpCoreHeaderBytes = 12;
constexpr size_t kBmpInfoHeaderBytes = 40;
constexpr size_t kBmpV4HeaderBytes = 108;

constexpr uint32_t kBmpRgb = 0;        // uncompressed
constexpr uint32_t kBmpRle8 = 1;
constexpr uint32_t kBmpRle4 = 2;
constexpr uint32_t kBmpBitFields = 3;  // uncompressed with colour masks
constexpr uint32_t kBmpAlphaBitFields = 6;

// The largest file OpenDIBImage reads: the largest pixel store with room for headers, masks
// and a full palette to spare.
constexpr int64_t kBmpMaxFileBytes = KD_MAX_IMAGE_BYTES + (int64_t{1} << 20);

// What the headers of a file say, checked for consistency with the file's size.
struct BmpLayout {
  LONG width;
  LONG height;          // rows, positive
  bool topDown;
  int32_t bitCount;     // 1, 4, 8, 16, 24 or 32
  uint32_t compression; // kBmpRgb, kBmpRle8, kBmpRle4 or kBmpBitFields
  uint32_t masks[4];    // red, green, blue, alpha (zero when absent); set for 16 and 32 bits
  RGBQUAD palette[256]; // paletteCount entries, the rest zero
  int32_t paletteCount; // entries read from the file (1..2^bitCount for palette formats)
  size_t pixelOffset;   // where the pixel data starts, within the file
  int64_t fileStride;   // bytes of one uncompressed file row
  LONG xPelsPerMeter;
  LONG yPelsPerMeter;
};

// Reads and checks the headers, masks and palette. False for anything this reader does not
// take: a bad signature or header size, sizes of 0, negative widths or sides above
// KD_MAX_IMAGE_SIDE, planes other than 1, an unknown bit count or compression, broken masks,
// a palette or pixel data that the file cannot hold.
bool ParseBmpLayout(const BYTE* data, size_t size, BmpLayout* layout);

// Decodes a whole file into image (which is re-created). False on any malformed file; the
// image may then hold a partial result and must be discarded. A 32-bit file with an alpha
// mask becomes type 8 with the alpha in the fourth byte, or with keepAlpha type 10, its
// colour premultiplied; *hadAlpha (may be null) says whether the file has an alpha mask.
bool DecodeBmp(const BYTE* data, size_t size, PKel* image, bool keepAlpha = false,
               bool* hadAlpha = nullptr);

// Encodes an image as a file into out. False for an empty image or when memory runs out.
bool EncodeBmp(const PKel& image, std::vector<BYTE>* out);

}  // namespace kd
