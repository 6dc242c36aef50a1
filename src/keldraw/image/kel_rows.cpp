// PKel's row and pixel access: stored rows in and out, rows as colour and grey bytes, single
// pixels, clearing, and copying a whole image.
#include <cstring>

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
  // MapPixel and GetRowBits written out: a pixel is the smallest call a host makes.
  if (m_pBits == nullptr) return 0;
  const int64_t w = m_bih.biWidth, h = GetImageHeight();
  int64_t ix = x, iy = y;
  if (m_bRepeat) {
    ix = kd::WrapCoordinate(ix + m_lXRepeat, w);
    iy = kd::WrapCoordinate(iy + m_lYRepeat, h);
  } else if (static_cast<uint64_t>(ix) >= static_cast<uint64_t>(w) ||
             static_cast<uint64_t>(iy) >= static_cast<uint64_t>(h)) {
    return 0;
  }
  BYTE* const row = m_pBits + (m_bih.biHeight > 0 ? h - 1 - iy : iy) * m_lLineBytes;
  // The whole-byte pixels stored at once (the bytes FillPixels writes), the rest through it.
  switch (GetBitCount()) {
    case 8: row[ix] = static_cast<BYTE>(value); break;
    case 16: kd::Store16(row + 2 * int64_t{ix}, static_cast<uint32_t>(value)); break;
    case 24:
    case 32: {
      const int64_t bytes = GetBitCount() / 8;
      BYTE* p = row + bytes * ix;
      for (int64_t k = 0; k < bytes; ++k) p[k] = static_cast<BYTE>(value >> (8 * k));
      break;
    }
    default: kd::FillPixels(row, ix, 1, GetBitCount(), value); break;
  }
  const LONG cx = static_cast<LONG>(ix), cy = static_cast<LONG>(iy);
  xInvalidate(RECT{cx, cy, cx + 1, cy + 1});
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
  if (!copy.CreateImage(src->m_nImageType, src->GetImageWidth(), src->GetImageHeight(), flags,
                        src->m_aPalette, src->m_nPaletteSize, 0, src->m_nUndoLevels,
                        src->m_bih.biXPelsPerMeter, src->m_bih.biYPelsPerMeter))
    return 0;
  std::memcpy(copy.m_pBits, src->m_pBits,
              static_cast<size_t>(int64_t{src->m_lLineBytes} * src->GetImageHeight()));
  xTakePixels(&copy);
  m_bUndo = src->m_bUndo;
  SetSameRepeat(src);
  m_bAntiAlias = src->m_bAntiAlias;
  return 1;
}
