// Reading BMP files into a PKel: header checks, palette and mask formats, RLE streams.
//
// The type of the loaded image follows the file's content: 1 bit gives type 0 (with the
// file's palette); 4 and 8 bits give the grey types 4 and 5 when every palette entry is a
// grey, else 2 and 3; 16 bits give 6 (5-5-5) or 7 (5-6-5) when the masks are those, else 24-bit
// type 1; 24 bits give 1; 32 bits give 8 (or, asked for, 10 when the file has an alpha mask).
// Type 5 pixels are grey levels, so its pixels are the file's indices mapped through the
// file's palette.
//
// Pixel indices beyond a short palette (palettes may have fewer than 2^bits entries) read as
// index 0, so that every pixel of a loaded palette image has an entry. Pixels an RLE stream
// skips (deltas, early ends of line or of the bitmap) are index 0 too.
#include <algorithm>
#include <cstring>

#include "keldraw/image/alpha_rows_p.h"
#include "keldraw/image/bmp_format_p.h"

namespace kd {
namespace {

inline uint32_t Read16(const BYTE* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }
inline uint32_t Read32(const BYTE* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

bool IsInfoHeaderSize(uint32_t bytes) {
  return bytes == 40 || bytes == 52 || bytes == 56 || bytes == 108 || bytes == 124;
}

bool IsPlainBitCount(uint32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// A mask is one run of set bits, or empty.
bool IsContiguousMask(uint32_t mask) {
  if (mask == 0) return true;
  const uint32_t low = mask >> __builtin_ctz(mask);
  return (low & (low + 1)) == 0;
}

// Reads the colour masks of a 16- or 32-bit file into layout->masks; *afterMasks moves past
// masks stored behind a 40-byte header.
bool ReadMasks(const BYTE* data, size_t size, uint32_t headerBytes, uint32_t compression,
               size_t* afterMasks, BmpLayout* layout) {
  const int32_t bits = layout->bitCount;
  uint32_t* m = layout->masks;
  if (compression == kBmpRgb) {
    m[0] = bits == 16 ? 0x7C00u : 0xFF0000u;
    m[1] = bits == 16 ? 0x03E0u : 0x00FF00u;
    m[2] = bits == 16 ? 0x001Fu : 0x0000FFu;
    m[3] = 0;
    return true;
  }
  const int count = compression == kBmpAlphaBitFields ? 4 : 3;
  if (headerBytes == kBmpInfoHeaderBytes) {
    // The masks follow the header.
    if (size - *afterMasks < static_cast<size_t>(4 * count)) return false;
    for (int i = 0; i < count; ++i) m[i] = Read32(data + *afterMasks + 4 * i);
    *afterMasks += static_cast<size_t>(4 * count);
  } else {
    // Longer headers hold red, green, blue from byte 40 and, from 56 bytes on, alpha.
    const BYTE* h = data + kBmpFileHeaderBytes;
    for (int i = 0; i < 3; ++i) m[i] = Read32(h + 40 + 4 * i);
    if (headerBytes >= 56) m[3] = Read32(h + 52);
  }
  uint32_t seen = 0;
  for (int i = 0; i < 4; ++i) {
    if (!IsContiguousMask(m[i]) || (m[i] & seen) != 0) return false;
    if (bits == 16 && (m[i] >> 16) != 0) return false;
    seen |= m[i];
  }
  return true;
}

bool IsGreyPalette(const BmpLayout& layout) {
  for (int32_t i = 0; i < layout.paletteCount; ++i) {
    const RGBQUAD& e = layout.palette[i];
    if (e.rgbRed != e.rgbGreen || e.rgbGreen != e.rgbBlue) return false;
  }
  return true;
}

int32_t LoadedType(const BmpLayout& layout) {
  const uint32_t* m = layout.masks;
  switch (layout.bitCount) {
    case 1: return KD_TYPE_MONO;
    case 4: return IsGreyPalette(layout) ? KD_TYPE_GRAY4 : KD_TYPE_PAL4;
    case 8: return IsGreyPalette(layout) ? KD_TYPE_GRAY8 : KD_TYPE_PAL8;
    case 16:
      if (m[0] == 0x7C00u && m[1] == 0x03E0u && m[2] == 0x001Fu) return KD_TYPE_RGB555;
      if (m[0] == 0xF800u && m[1] == 0x07E0u && m[2] == 0x001Fu) return KD_TYPE_RGB565;
      return KD_TYPE_RGB24;
    case 24: return KD_TYPE_RGB24;
    default: return KD_TYPE_RGB32;
  }
}

// The stored byte of a palette row for each file byte: indices beyond the palette become 0,
// and for type 5 an index becomes its entry's grey level.
void BuildIndexTable(const BmpLayout& layout, int32_t type, BYTE table[256]) {
  const int32_t count = layout.paletteCount;
  auto index = [count](int v) { return v < count ? v : 0; };
  for (int b = 0; b < 256; ++b) {
    switch (layout.bitCount) {
      case 1: table[b] = count >= 2 ? static_cast<BYTE>(b) : 0; break;
      case 4: table[b] = static_cast<BYTE>((index(b >> 4) << 4) | index(b & 15)); break;
      default:
        table[b] = type == KD_TYPE_GRAY8 ? layout.palette[index(b)].rgbRed
                                         : static_cast<BYTE>(index(b));
    }
  }
}

// Maps the bytes of a palette row through the index table (src may be dst) and clears the
// bits of the last byte that lie past the row's last pixel.
void MapIndexRow(const BYTE* src, BYTE* dst, size_t bytes, BYTE tailMask, const BYTE table[256]) {
  for (size_t i = 0; i < bytes; ++i) dst[i] = table[src[i]];
  dst[bytes - 1] &= tailMask;
}

// One colour mask turned into a shift, a mask of at most 8 bits and a widening table: wider
// channels keep their high 8 bits, narrower ones widen by rounding.
struct Channel {
  uint32_t shift;
  uint32_t mask;
  BYTE widen[256];
};

void MakeChannel(uint32_t fileMask, Channel* c) {
  std::memset(c, 0, sizeof(*c));
  if (fileMask == 0) return;  // an absent channel reads as 0
  c->shift = static_cast<uint32_t>(__builtin_ctz(fileMask));
  int bits = __builtin_popcount(fileMask);
  if (bits > 8) {
    c->shift += static_cast<uint32_t>(bits - 8);
    bits = 8;
  }
  c->mask = (1u << bits) - 1;
  for (uint32_t v = 0; v <= c->mask; ++v)
    c->widen[v] = static_cast<BYTE>((v * 255 + c->mask / 2) / c->mask);
}

inline BYTE ChannelValue(const Channel& c, uint32_t pixel) {
  return c.widen[(pixel >> c.shift) & c.mask];
}

// 16- or 32-bit pixels with colour masks to blue, green, red (and for 32 bits an extra byte
// from the alpha mask).
void ConvertMaskedRow(const BYTE* src, BYTE* dst, LONG width, int32_t bitCount,
                      const Channel ch[4]) {
  if (bitCount == 16) {
    for (LONG x = 0; x < width; ++x, src += 2, dst += 3) {
      const uint32_t p = Read16(src);
      dst[0] = ChannelValue(ch[2], p);
      dst[1] = ChannelValue(ch[1], p);
      dst[2] = ChannelValue(ch[0], p);
    }
  } else {
    for (LONG x = 0; x < width; ++x, src += 4, dst += 4) {
      const uint32_t p = Read32(src);
      dst[0] = ChannelValue(ch[2], p);
      dst[1] = ChannelValue(ch[1], p);
      dst[2] = ChannelValue(ch[0], p);
      dst[3] = ChannelValue(ch[3], p);
    }
  }
}

inline void PutNibble(BYTE* row, int64_t x, BYTE v) {
  BYTE& b = row[x >> 1];
  b = (x & 1) != 0 ? static_cast<BYTE>((b & 0xF0) | v) : static_cast<BYTE>((b & 0x0F) | (v << 4));
}

// Decodes an RLE4 or RLE8 stream (bottom-up rows) into the image's rows as palette indices.
// A run or absolute run that goes past its row's end is clipped there (some writers pad the
// last run of a row beyond the width); its bytes must still be in the file. Deltas must stay
// inside the image; the stream may end early with an end-of-bitmap escape, or after the end
// of the last row.
bool DecodeRle(const BYTE* data, size_t size, const BmpLayout& layout, PKel* image) {
  const bool rle8 = layout.compression == kBmpRle8;
  const int64_t w = layout.width, h = layout.height;
  size_t pos = layout.pixelOffset;
  int64_t x = 0, r = 0;  // r: file row, counted from the bottom
  BYTE* row = image->GetRowBits(static_cast<LONG>(h - 1));
  auto moveToRow = [&]() {
    if (r < h) row = image->GetRowBits(static_cast<LONG>(h - 1 - r));
  };
  while (r < h) {
    if (size - pos < 2) return false;
    const BYTE a = data[pos], b = data[pos + 1];
    pos += 2;
    if (a != 0) {  // a pixels of value b (RLE4: its two nibbles in turn)
      const int64_t n = std::min<int64_t>(a, w - x);
      if (rle8) {
        std::memset(row + x, b, static_cast<size_t>(n));
      } else {
        const BYTE nibbles[2] = {static_cast<BYTE>(b >> 4), static_cast<BYTE>(b & 15)};
        for (int64_t i = 0; i < n; ++i) PutNibble(row, x + i, nibbles[i & 1]);
      }
      x += n;
      continue;
    }
    switch (b) {
      case 0:  // end of line
        x = 0;
        ++r;
        moveToRow();
        break;
      case 1:  // end of bitmap
        return true;
      case 2:  // delta: right and up
        if (size - pos < 2) return false;
        x += data[pos];
        r += data[pos + 1];
        pos += 2;
        if (x > w || r > h) return false;
        moveToRow();
        break;
      default: {  // b literal pixels, padded to a whole number of words
        const size_t bytes = rle8 ? b : (b + 1u) / 2;
        const size_t padded = bytes + (bytes & 1);
        if (size - pos < padded) return false;
        const int64_t n = std::min<int64_t>(b, w - x);
        if (rle8) {
          std::memcpy(row + x, data + pos, static_cast<size_t>(n));
        } else {
          for (int64_t i = 0; i < n; ++i) {
            const BYTE v = data[pos + i / 2];
            PutNibble(row, x + i, (i & 1) != 0 ? static_cast<BYTE>(v & 15) : static_cast<BYTE>(v >> 4));
          }
        }
        pos += padded;
        x += n;
      }
    }
  }
  return true;
}

}  // namespace

bool ParseBmpLayout(const BYTE* data, size_t size, BmpLayout* layout) {
  std::memset(layout, 0, sizeof(*layout));
  if (data == nullptr || size < kBmpFileHeaderBytes + 4 || data[0] != 'B' || data[1] != 'M')
    return false;
  const uint32_t offBits = Read32(data + 10);
  const uint32_t headerBytes = Read32(data + kBmpFileHeaderBytes);
  const bool core = headerBytes == kBmpCoreHeaderBytes;
  if (!core && !IsInfoHeaderSize(headerBytes)) return false;
  if (size - kBmpFileHeaderBytes < headerBytes) return false;
  const BYTE* h = data + kBmpFileHeaderBytes;

  int64_t width, height;
  uint32_t planes, bits, compression = kBmpRgb, clrUsed = 0;
  if (core) {
    width = Read16(h + 4);
    height = Read16(h + 6);
    planes = Read16(h + 8);
    bits = Read16(h + 10);
  } else {
    width = static_cast<int32_t>(Read32(h + 4));
    height = static_cast<int32_t>(Read32(h + 8));
    planes = Read16(h + 12);
    bits = Read16(h + 14);
    compression = Read32(h + 16);
    layout->xPelsPerMeter = static_cast<LONG>(Read32(h + 24));
    layout->yPelsPerMeter = static_cast<LONG>(Read32(h + 28));
    clrUsed = Read32(h + 32);
  }
  layout->topDown = height < 0;
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0 || width > KD_MAX_IMAGE_SIDE || height > KD_MAX_IMAGE_SIDE ||
      planes != 1)
    return false;
  layout->width = static_cast<LONG>(width);
  layout->height = static_cast<LONG>(height);
  layout->bitCount = static_cast<int32_t>(bits);

  switch (compression) {
    case kBmpRgb:
      if (!IsPlainBitCount(bits) || (core && (bits == 16 || bits == 32))) return false;
      break;
    case kBmpRle8:
    case kBmpRle4:
      // Run-length encoded rows are always stored bottom-up.
      if (bits != (compression == kBmpRle8 ? 8u : 4u) || layout->topDown) return false;
      break;
    case kBmpBitFields:
    case kBmpAlphaBitFields:
      if (bits != 16 && bits != 32) return false;
      break;
    default:
      return false;
  }

  size_t afterHeader = kBmpFileHeaderBytes + headerBytes;
  if (bits >= 16 && bits != 24 &&
      !ReadMasks(data, size, headerBytes, compression, &afterHeader, layout))
    return false;
  layout->compression = compression == kBmpAlphaBitFields ? kBmpBitFields : compression;
  if (offBits < afterHeader || offBits > size) return false;

  if (bits <= 8) {
    // The palette lies between the headers and the pixels. A count the file cannot hold is
    // corrupt; a count beyond 2^bits is read up to 2^bits.
    const size_t entryBytes = core ? 3 : 4;
    if (clrUsed != 0 && uint64_t{clrUsed} * entryBytes > size - afterHeader) return false;
    uint64_t count = clrUsed != 0 ? clrUsed : (1u << bits);
    if (count > (1u << bits)) count = 1u << bits;
    if (count > (offBits - afterHeader) / entryBytes) count = (offBits - afterHeader) / entryBytes;
    if (count == 0) return false;
    layout->paletteCount = static_cast<int32_t>(count);
    for (size_t i = 0; i < count; ++i) {
      const BYTE* e = data + afterHeader + i * entryBytes;
      layout->palette[i] = RGBQUAD{e[0], e[1], e[2], 0};
    }
  }

  layout->pixelOffset = offBits;
  layout->fileStride = (width * bits + 31) / 32 * 4;
  if (layout->compression == kBmpRgb || layout->compression == kBmpBitFields) {
    if (static_cast<uint64_t>(layout->fileStride * height) > size - offBits) return false;
  }
  return true;
}

bool DecodeBmp(const BYTE* data, size_t size, PKel* image, bool keepAlpha, bool* hadAlpha) {
  BmpLayout layout;
  if (!ParseBmpLayout(data, size, &layout)) return false;
  const bool alpha = layout.bitCount == 32 && layout.masks[3] != 0;
  if (hadAlpha != nullptr) *hadAlpha = alpha;
  const int32_t type = alpha && keepAlpha ? KD_TYPE_RGBA32 : LoadedType(layout);
  const bool keepsPalette = layout.bitCount <= 8 && type != KD_TYPE_GRAY8;
  if (!image->CreateImage(type, layout.width, layout.height,
                          layout.topDown ? KD_CREATE_TOPDOWN : 0,
                          keepsPalette ? layout.palette : nullptr,
                          keepsPalette ? layout.paletteCount : 0, 0, 15, layout.xPelsPerMeter,
                          layout.yPelsPerMeter))
    return false;

  const LONG w = layout.width, h = layout.height;
  const int32_t bits = layout.bitCount;
  const size_t rowBytes = static_cast<size_t>((int64_t{w} * bits + 7) / 8);
  // Row r of the file is image row r when top-down, counted from the bottom otherwise.
  auto imageRow = [&](LONG r) { return image->GetRowBits(layout.topDown ? r : h - 1 - r); };
  auto fileRow = [&](LONG r) { return data + layout.pixelOffset + r * layout.fileStride; };

  if (bits <= 8) {
    BYTE table[256];
    BuildIndexTable(layout, type, table);
    const int usedBits = static_cast<int>((int64_t{w} * bits) % 8);
    const BYTE tailMask = usedBits == 0 ? 0xFF : static_cast<BYTE>(0xFF << (8 - usedBits));
    const bool rle = layout.compression != kBmpRgb;
    if (rle && !DecodeRle(data, size, layout, image)) return false;
    for (LONG r = 0; r < h; ++r) {
      BYTE* dst = imageRow(r);
      MapIndexRow(rle ? dst : fileRow(r), dst, rowBytes, tailMask, table);
    }
    return true;
  }

  const bool masked = layout.compression == kBmpBitFields &&
                      (type == KD_TYPE_RGB24 || type == KD_TYPE_RGB32 || type == KD_TYPE_RGBA32);
  if (!masked) {  // stored as the image stores it
    for (LONG r = 0; r < h; ++r) std::memcpy(imageRow(r), fileRow(r), rowBytes);
    return true;
  }
  Channel channels[4];
  for (int i = 0; i < 4; ++i) MakeChannel(layout.masks[i], &channels[i]);
  for (LONG r = 0; r < h; ++r) {
    ConvertMaskedRow(fileRow(r), imageRow(r), w, bits, channels);
    if (type == KD_TYPE_RGBA32) PremultiplyRow(imageRow(r), static_cast<size_t>(w));
  }
  return true;
}

}  // namespace kd
