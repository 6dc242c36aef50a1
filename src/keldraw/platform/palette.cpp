/*
 * Keeps a copied colour table in one block of fixed size, whatever its count. The handle is the
 * address of that block, and the count stored at creation bounds the nearest-colour search.
 */
#include "keldraw/platform/palette.h"

#include <cstring>
#include <new>

#include "keldraw/platform/allocation_p.h"

struct KdPalette {
  UINT count;
  RGBQUAD entries[256];
};

HPALETTE CreatePaletteFromEntries(const RGBQUAD* entries, UINT count) {
  // These limits also keep the copy below inside the 256-entry array.
  if (entries == nullptr || count == 0 || count > 256) return nullptr;
  void* block = kd::AllocateBytes(sizeof(KdPalette), true);
  if (block == nullptr) return nullptr;
  auto* palette = new (block) KdPalette;
  palette->count = count;
  std::memcpy(palette->entries, entries, count * sizeof(RGBQUAD));
  return palette;
}

UINT GetPaletteEntryCount(HPALETTE palette) { return palette != nullptr ? palette->count : 0; }

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF colour) {
  if (palette == nullptr) return CLR_INVALID;
  const int32_t r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  UINT best = 0;
  int32_t bestDistance = INT32_MAX;
  for (UINT i = 0; i < palette->count; ++i) {
    const RGBQUAD& e = palette->entries[i];
    const int32_t dr = e.rgbRed - r, dg = e.rgbGreen - g, db = e.rgbBlue - b;
    // Each difference lies in -255..255, so the sum is at most 3 * 65025 = 195075: it cannot
    // overflow, and the first entry always replaces the INT32_MAX start.
    const int32_t distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
      // Nothing can beat an exact match.
      if (distance == 0) break;
    }
  }
  return best;
}

BOOL DeleteObject(HPALETTE palette) {
  if (palette == nullptr) return FALSE;
  palette->~KdPalette();
  kd::FreeBytes(palette);
  return TRUE;
}
