// Writing a PKel as a BMP file with a 40-byte info header, rows in the image's own order
// (a top-down image gets a negative height). Palette types are written with their palette,
// type 6 as 16-bit 5-5-5, type 7 as 16-bit with 5-6-5 colour masks, type 8 as 32 bits and
// type 9 as 24 bits from the high byte of each 16-bit channel. Type 10 takes a 108-byte
// header with colour and alpha masks, its pixels un-premultiplied (alpha_rows_p.h), as
// files with alpha hold them.
#include <cstring>
#include <new>

#include "keldraw/image/alpha_rows_p.h"
#include "keldraw/image/bmp_format_p.h"

namespace kd {
namespace {

inline void Write16(BYTE* p, uint32_t v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
inline void Write32(BYTE* p, uint32_t v) {
  Write16(p, v);
  Write16(p + 2, v >> 16);
}

int32_t FileBitCount(int32_t type) {
  switch (type) {
    case KD_TYPE_MONO: return 1;
    case KD_TYPE_PAL4:
    case KD_TYPE_GRAY4: return 4;
    case KD_TYPE_PAL8:
    case KD_TYPE_GRAY8: return 8;
    case KD_TYPE_RGB555:
    case KD_TYPE_RGB565: return 16;
    case KD_TYPE_RGB24:
    case KD_TYPE_RGB48: return 24;
    case KD_TYPE_RGB32:
    case KD_TYPE_RGBA32: return 32;
    default: return 0;
  }
}

// Blue, green, red high bytes of 16-bit little-endian channels.
void NarrowRow48(const BYTE* src, BYTE* dst, LONG width) {
  for (LONG x = 0; x < width; ++x, src += 6, dst += 3) {
    dst[0] = src[1];
    dst[1] = src[3];
    dst[2] = src[5];
  }
}

}  // namespace

bool EncodeBmp(const PKel& image, std::vector<BYTE>* out) {
  const int32_t type = image.GetImageType();
  const int32_t bits = FileBitCount(type);
  if (image.IsEmpty() || bits == 0 || out == nullptr) return false;
  const LONG w = image.GetImageWidth(), h = image.GetImageHeight();
  const int32_t paletteCount = bits <= 8 ? image.GetPaletteSize() : 0;
  const RGBQUAD* palette = image.GetPaletteEntries();
  const bool alpha = type == KD_TYPE_RGBA32;
  const size_t maskBytes = type == KD_TYPE_RGB565 ? 12 : 0;
  const size_t headerBytes = alpha ? kBmpV4HeaderBytes : kBmpInfoHeaderBytes;
  const size_t offBits =
      kBmpFileHeaderBytes + headerBytes + maskBytes + 4 * static_cast<size_t>(paletteCount);
  const int64_t stride = (int64_t{w} * bits + 31) / 32 * 4;
  const int64_t fileBytes = static_cast<int64_t>(offBits) + stride * h;
  if (fileBytes > int64_t{UINT32_MAX}) return false;
  try {
    out->assign(static_cast<size_t>(fileBytes), 0);
  } catch (const std::bad_alloc&) {
    out->clear();
    return false;
  }
  BYTE* f = out->data();
  const BITMAPINFOHEADER* bih = image.GetBitmapInfoHeader();

  f[0] = 'B';
  f[1] = 'M';
  Write32(f + 2, static_cast<uint32_t>(fileBytes));
  Write32(f + 10, static_cast<uint32_t>(offBits));
  BYTE* info = f + kBmpFileHeaderBytes;
  Write32(info, static_cast<uint32_t>(headerBytes));
  Write32(info + 4, static_cast<uint32_t>(w));
  Write32(info + 8, static_cast<uint32_t>(image.IsBottomUp() ? h : -h));
  Write16(info + 12, 1);
  Write16(info + 14, static_cast<uint32_t>(bits));
  Write32(info + 16, maskBytes != 0 || alpha ? kBmpBitFields : kBmpRgb);
  Write32(info + 20, static_cast<uint32_t>(stride * h));
  Write32(info + 24, static_cast<uint32_t>(bih->biXPelsPerMeter));
  Write32(info + 28, static_cast<uint32_t>(bih->biYPelsPerMeter));
  Write32(info + 32, static_cast<uint32_t>(paletteCount));

  if (alpha) {
    // Red, green, blue and alpha masks inside the header, then the colour space: sRGB.
    Write32(info + 40, 0x00FF0000u);
    Write32(info + 44, 0x0000FF00u);
    Write32(info + 48, 0x000000FFu);
    Write32(info + 52, 0xFF000000u);
    Write32(info + 56, 0x73524742u);  // "sRGB"
  }
  BYTE* p = info + headerBytes;
  if (maskBytes != 0) {
    Write32(p, 0xF800u);
    Write32(p + 4, 0x07E0u);
    Write32(p + 8, 0x001Fu);
    p += maskBytes;
  }
  for (int32_t i = 0; i < paletteCount; ++i, p += 4) {
    p[0] = palette[i].rgbBlue;
    p[1] = palette[i].rgbGreen;
    p[2] = palette[i].rgbRed;
  }

  // The file's rows in storage order: bottom-up files start with the last image row.
  const size_t rowBytes = static_cast<size_t>((int64_t{w} * bits + 7) / 8);
  for (LONG s = 0; s < h; ++s) {
    const BYTE* src = image.GetRowBits(image.IsBottomUp() ? h - 1 - s : s);
    BYTE* dst = f + offBits + s * stride;
    if (type == KD_TYPE_RGB48)
      NarrowRow48(src, dst, w);
    else if (alpha)
      UnpremultiplyRow(src, dst, static_cast<size_t>(w));
    else
      std::memcpy(dst, src, rowBytes);
  }
  return true;
}

}  // namespace kd
