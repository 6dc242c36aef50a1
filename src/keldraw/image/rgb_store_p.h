// Colours stored into rows of every type: the nearest palette entry, grey levels and the
// fields of the 16-bit types, from blue, green, red bytes.
#pragma once

#include <cstdint>
#include <cstring>

#include "keldraw/image/kel.h"
#include "keldraw/platform/palette.h"
#include "keldraw/platform/types.h"

namespace kd {

// The palette entry nearest to a colour (the platform's palette search), with a small cache
// in front: images hold few distinct colours, and a search costs one pass over the entries.
class NearestEntry {
 public:
  explicit NearestEntry(HPALETTE palette) : m_palette(palette) {
    std::memset(m_keys, 0, sizeof(m_keys));
  }
  ~NearestEntry() {
    if (m_palette != nullptr) DeleteObject(m_palette);
  }
  bool Valid() const { return m_palette != nullptr; }
  NearestEntry(const NearestEntry&) = delete;
  NearestEntry& operator=(const NearestEntry&) = delete;

  BYTE Find(BYTE blue, BYTE green, BYTE red) {
    const uint32_t colour = RGB(red, green, blue);
    const uint32_t key = colour | 0x1000000u;  // never 0, the empty slot
    const uint32_t slot = ((colour * 0x9E3779B1u) >> 20) & (kSlots - 1);
    if (m_keys[slot] != key) {
      m_keys[slot] = key;
      m_index[slot] = static_cast<BYTE>(GetNearestPaletteIndex(m_palette, colour));
    }
    return m_index[slot];
  }

 private:
  static constexpr uint32_t kSlots = 4096;
  HPALETTE m_palette;
  uint32_t m_keys[kSlots];
  BYTE m_index[kSlots];
};

// Narrows an 8-bit channel to a channel of maximum max, rounding: the inverse of the widening
// the image's rows use.
constexpr uint32_t Narrow8(uint32_t v, uint32_t max) { return (v * max + 127) / 255; }

// The fields of the 16-bit types: blue in bits 0-4, green from bit 5, red above it.
struct Fields16 {
  uint32_t greenMax;
  int redShift;
};
constexpr Fields16 FieldsOf(int32_t type) {
  return type == KD_TYPE_RGB555 ? Fields16{31, 10} : Fields16{63, 11};
}

// Stores n pixels given as blue, green, red bytes into a stored row of the given type, from
// pixel 0 (the bits of a packed row's last byte behind pixel n are cleared): palette types
// by their nearest entry, grey 8-bit by the grey value, the 16-bit types by rounding each
// channel, 48-bit by widening (v * 257).
void StoreRgbRow(int32_t type, const BYTE* bgr, int64_t n, BYTE* row, NearestEntry* nearest);

// The palette types whose pixels are indices, grey 8-bit aside.
inline bool IsIndexed(int32_t type) {
  return type == KD_TYPE_MONO || type == KD_TYPE_PAL4 || type == KD_TYPE_PAL8 ||
         type == KD_TYPE_GRAY4;
}

}  // namespace kd
