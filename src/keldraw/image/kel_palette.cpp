// PKel's palettes: the defaults of the palette types and their access.
#include <cstring>

#include "keldraw/image/kel.h"
#include "keldraw/image/palette_p.h"
#include "keldraw/platform/palette.h"

namespace kd {

namespace {

// Supplies default palettes and keeps an image's colour table, grey table and header colour count
// consistent. CreateImage and SetPaletteEntries both go through xSetPalette, which has LoadPalette
// fill the table from the given entries or the type's default and then derives the rest.
// MaxPaletteSize sets the limit for each type, 0 meaning that it has no palette.
constexpr RGBQUAD Quad(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

const RGBQUAD kClassic16[16] = {
    Quad(0, 0, 0),       Quad(128, 0, 0),   Quad(0, 128, 0),   Quad(128, 128, 0),
    Quad(0, 0, 128),     Quad(128, 0, 128), Quad(0, 128, 128), Quad(192, 192, 192),
    Quad(128, 128, 128), Quad(255, 0, 0),   Quad(0, 255, 0),   Quad(255, 255, 0),
    Quad(0, 0, 255),     Quad(255, 0, 255), Quad(0, 255, 255), Quad(255, 255, 255),
};

// Writes only the entries the type has; LoadPalette has zeroed the rest beforehand.
void DefaultPalette(int32_t type, RGBQUAD* table) {
  switch (type) {
    case KD_TYPE_MONO:
      table[0] = Quad(0, 0, 0);
      table[1] = Quad(255, 255, 255);
      break;
    case KD_TYPE_PAL4:
      std::memcpy(table, kClassic16, sizeof(kClassic16));
      break;
    case KD_TYPE_PAL8: {
      std::memcpy(table, kClassic16, sizeof(kClassic16));
      int i = 16;
      // A 6 x 6 x 6 colour cube in steps of 51, at index 16 + 36 r + 6 g + b: pure red (r = 5)
      // lands on 196.
      for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
          for (int b = 0; b < 6; ++b) table[i++] = Quad(BYTE(51 * r), BYTE(51 * g), BYTE(51 * b));
      // The cube ends at 231, so 24 greys from 8 to 238 fill 232 to 255 exactly.
      for (int k = 0; k < 24; ++k, ++i)
        table[i] = Quad(BYTE(8 + 10 * k), BYTE(8 + 10 * k), BYTE(8 + 10 * k));
      break;
    }
    case KD_TYPE_GRAY4:
      // A factor of 17 spreads 16 levels over the full range, 15 * 17 being 255.
      for (int k = 0; k < 16; ++k) table[k] = Quad(BYTE(17 * k), BYTE(17 * k), BYTE(17 * k));
      break;
    case KD_TYPE_GRAY8:
      for (int k = 0; k < 256; ++k) table[k] = Quad(BYTE(k), BYTE(k), BYTE(k));
      break;
    default:
      break;
  }
}

}  // namespace

int32_t MaxPaletteSize(int32_t type) {
  switch (type) {
    case KD_TYPE_MONO:
      return 2;
    case KD_TYPE_PAL4:
    case KD_TYPE_GRAY4:
      return 16;
    case KD_TYPE_PAL8:
    case KD_TYPE_GRAY8:
      return 256;
    default:
      return 0;
  }
}

int32_t LoadPalette(int32_t type, const RGBQUAD* entries, int32_t count, RGBQUAD* table) {
  std::memset(table, 0, 256 * sizeof(RGBQUAD));
  const int32_t size = MaxPaletteSize(type);
  if (size == 0) return 0;
  if (entries == nullptr || count <= 0) {
    DefaultPalette(type, table);
    return size;
  }
  // Surplus entries are dropped and missing ones stay zero: 300 entries for a four-bit type give
  // 16, while 5 for PAL8 give 5 and leave 251 black.
  const int32_t n = count < size ? count : size;
  std::memcpy(table, entries, static_cast<size_t>(n) * sizeof(RGBQUAD));
  return n;
}

}  // namespace kd

HPALETTE PKel::GetPalette(void*) const {
  if (m_pBits == nullptr || m_nPaletteSize == 0) return nullptr;
  return CreatePaletteFromEntries(m_aPalette, static_cast<UINT>(m_nPaletteSize));
}

int32_t PKel::GetPaletteSize() const { return m_pBits != nullptr ? m_nPaletteSize : 0; }

const RGBQUAD* PKel::GetPaletteEntries() const {
  return m_pBits != nullptr && m_nPaletteSize > 0 ? m_aPalette : nullptr;
}

int32_t PKel::SetPaletteEntries(const RGBQUAD* entries, int32_t count) {
  // Too many entries are refused here, not cut off as in CreateImage. For a type without a palette
  // the limit is 0, so every count fails.
  if (m_pBits == nullptr || entries == nullptr || count <= 0 ||
      count > kd::MaxPaletteSize(m_nImageType))
    return 0;
  xSetPalette(entries, count);
  // Every pixel now shows another colour.
  xInvalidate(RECT{0, 0, GetImageWidth(), GetImageHeight()});
  return 1;
}

void PKel::xSetPalette(const RGBQUAD* entries, int32_t count) {
  m_nPaletteSize = kd::LoadPalette(m_nImageType, entries, count, m_aPalette);
  // All 256 greys are redone, so none survives from a longer earlier palette. The grey weights add
  // up to 256, so default GRAY8 entries keep their own level, which lets CoverageByGrey use the
  // stored bytes directly.
  for (int i = 0; i < 256; ++i)
    m_abyPaletteGrey[i] =
        kd::GreyOf(m_aPalette[i].rgbRed, m_aPalette[i].rgbGreen, m_aPalette[i].rgbBlue);
  m_bih.biClrUsed = static_cast<DWORD>(m_nPaletteSize);
}
