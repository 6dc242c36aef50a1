// PKel's row and pixel access: stored rows in and out, rows as colour and grey bytes, single
// pixels, clearing, and copying a whole image.
#include <cstring>

#include "keldraw/image/image_access_p.h"
#include "keldraw/image/kel.h"
#include "keldraw/image/pixel_convert_p.h"
#include "keldraw/image/row_span_p.h"
#include "keldraw/kernels/pixel_math_p.h"

int32_t PKel::GetHorLine(LONG y, BYTE* buf) const {
  return GetHorLine(0, GetImageWidth() - 1, y, buf);
}

int32_t PKel::GetHorLine(LONG x0, LONG x1, LONG y, BYTE* buf) const {
  kd::RowSpan span;
  if (buf == nullptr || !kd::MapRowSpan(*this, x0, x1, y, &span)) return 0;
  const BYTE* row = GetRowBits(span.y);
  const int32_t bits = GetBitCount();
  kd::ForEachRowSegment(kd::FirstPeriod(span), [&](const kd::RowSegment& s) {
    kd::CopyPixels(row, s.x, buf, s.offset, s.count, bits);
  });
  kd::RepeatPeriod(buf, span.offset, span.count, span.width, bits);
  return 1;
}

int32_t PKel::PutHorLine(LONG y, const BYTE* buf) {
  return PutHorLine(0, GetImageWidth() - 1, y, buf);
}

int32_t PKel::PutHorLine(LONG x0, LONG x1, LONG y, const BYTE* buf) {
  kd::RowSpan span;
  if (buf == nullptr || !kd::MapRowSpan(*this, x0, x1, y, &span)) return 0;
  BYTE* row = GetRowBits(span.y);
  const int32_t bits = GetBitCount();
  // Of a span longer than a repeating image, only the last period stays written.
  kd::ForEachRowSegment(kd::LastPeriod(span), [&](const kd::RowSegment& s) {
    kd::CopyPixels(buf, s.offset, row, s.x, s.count, bits);
    xInvalidate(RECT{s.x, span.y, s.x + s.count, span.y + 1});
  });
  return 1;
}

namespace {

// Runs a row converter over the mapped span, out_bytes bytes a pixel in the buffer.
int32_t ConvertSpan(const PKel& image, const BYTE* paletteGrey, const RGBQUAD* palette,
                    kd::ConvertRow convert, LONG x0, LONG x1, LONG y, BYTE* buf, int64_t outBytes) {
  kd::RowSpan span;
  if (buf == nullptr || convert == nullptr || !kd::MapRowSpan(image, x0, x1, y, &span)) return 0;
  const BYTE* row = image.GetRowBits(span.y);
  const kd::PaletteTables tables{palette, paletteGrey};
  kd::ForEachRowSegment(kd::FirstPeriod(span), [&](const kd::RowSegment& s) {
    convert(row, s.x, s.count, buf + s.offset * outBytes, tables);
  });
  kd::RepeatPeriod(buf, span.offset, span.count, span.width, static_cast<int32_t>(8 * outBytes));
  return 1;
}

}  // namespace

int32_t PKel::Get24bitHorLine(LONG x0, LONG x1, LONG y, BYTE* buf, void*) const {
  return ConvertSpan(*this, m_abyPaletteGrey, m_aPalette, kd::RgbConverter(m_nImageType), x0, x1, y,
                     buf, 3);
}

int32_t PKel::GetGrayHorLine(LONG x0, LONG x1, LONG y, BYTE* buf, void*) const {
  return ConvertSpan(*this, m_abyPaletteGrey, m_aPalette, kd::GreyConverter(m_nImageType), x0, x1,
                     y, buf, 1);
}

uint64_t PKel::GetPixel(LONG x, LONG y, void*) const {
  LONG ix = 0, iy = 0;
  if (!kd::MapPixel(*this, x, y, &ix, &iy)) return 0;
  const BYTE* row = GetRowBits(iy);
  switch (GetBitCount()) {
    case 1:
      return (row[ix >> 3] >> (7 - (ix & 7))) & 1;
    case 4:
      return (row[ix >> 1] >> ((ix & 1) != 0 ? 0 : 4)) & 15;
    case 8:
      return row[ix];
    default:
      break;
  }
  const int32_t bytes = GetBitCount() / 8;
  const BYTE* p = row + int64_t{ix} * bytes;
  uint64_t value = 0;
  for (int k = bytes - 1; k >= 0; --k) value = (value << 8) | p[k];
  return value;
}

int32_t PKel::SetPixel(LONG x, LONG y, uint64_t value) {
  // A pixel is the smallest call a host makes. The common one, a whole-byte pixel of a
  // non-repeating image inside the changed area already, is stored here with nothing else to
  // do; every other goes on to xSetPixel, which ends the call. The changed area lies inside
  // the image (empty when there is none), so a pixel inside it needs no other bounds test.
  if (m_bRepeat || x < m_rcInvalid.left || x >= m_rcInvalid.right || y < m_rcInvalid.top ||
      y >= m_rcInvalid.bottom)
    return xSetPixel(x, y, value);
  const LONG h = GetImageHeight();
  BYTE* const row = m_pBits + (m_bih.biHeight > 0 ? int64_t{h} - 1 - y : y) * m_lLineBytes;
  // The bytes FillPixels writes, byte by byte, which the compiler joins into one or two
  // stores; 48-bit and sub-byte pixels through it.
  if (m_bih.biBitCount == 24) {
    BYTE* const p = row + 3 * int64_t{x};
    p[0] = static_cast<BYTE>(value);
    p[1] = static_cast<BYTE>(value >> 8);
    p[2] = static_cast<BYTE>(value >> 16);
    return 1;
  }
  if (m_bih.biBitCount == 32) {
    BYTE* const p = row + 4 * int64_t{x};
    p[0] = static_cast<BYTE>(value);
    p[1] = static_cast<BYTE>(value >> 8);
    p[2] = static_cast<BYTE>(value >> 16);
    p[3] = static_cast<BYTE>(value >> 24);
    return 1;
  }
  if (m_bih.biBitCount == 8) {
    row[x] = static_cast<BYTE>(value);
    return 1;
  }
  if (m_bih.biBitCount == 16) {
    kd::Store16(row + 2 * int64_t{x}, static_cast<uint32_t>(value));
    return 1;
  }
  return xSetPixel(x, y, value);
}

int32_t PKel::xSetPixel(LONG x, LONG y, uint64_t value) {
  LONG ix = 0, iy = 0;
  if (!kd::MapPixel(*this, x, y, &ix, &iy)) return 0;
  kd::FillPixels(GetRowBits(iy), ix, 1, GetBitCount(), value);
  xInvalidate(RECT{ix, iy, ix + 1, iy + 1});
  return 1;
}

int32_t PKel::Clear(uint64_t value) {
  if (m_pBits == nullptr) return 0;
  kd::FillStore(m_pBits, GetImageWidth(), GetImageHeight(), m_lLineBytes, GetBitCount(), value);
  xInvalidate(RECT{0, 0, GetImageWidth(), GetImageHeight()});
  return 1;
}

int32_t PKel::CopyImage(const PKel* src) {
  if (src == nullptr || src->IsEmpty()) return 0;
  if (src == this) return 1;
  // Built aside first, so that a failure leaves this image as it was.
  PKel copy;
  const int32_t flags = src->IsBottomUp() ? 0 : KD_CREATE_TOPDOWN;
  // Every byte of the store is copied: it needs no clearing first.
  if (!kd::ImageAccess::Create(&copy, src->m_nImageType, src->GetImageWidth(),
                               src->GetImageHeight(), flags, src->m_aPalette,
                               src->m_nPaletteSize, 0, src->m_nUndoLevels,
                               src->m_bih.biXPelsPerMeter, src->m_bih.biYPelsPerMeter, false))
    return 0;
  std::memcpy(copy.m_pBits, src->m_pBits,
              static_cast<size_t>(int64_t{src->m_lLineBytes} * src->GetImageHeight()));
  xTakePixels(&copy);
  m_bUndo = src->m_bUndo;
  SetSameRepeat(src);
  m_bAntiAlias = src->m_bAntiAlias;
  return 1;
}
