// Palette objects: a stand-in for the operating system's logical palettes, made from colour
// table entries and searched for the entry nearest to a colour.
#pragma once

#include "keldraw/module/export.h"
#include "keldraw/platform/types.h"

// The failure value of the colour functions: all 32 bits set.
#ifndef CLR_INVALID
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
#endif

// A palette object holding a copy of count entries (1..256); null for a null table, a count
// outside that range, or when the memory cannot be had. Released with DeleteObject.
KD_API HPALETTE CreatePaletteFromEntries(const RGBQUAD* entries, UINT count);
// The number of entries of a palette object, 0 for null.
KD_API UINT GetPaletteEntryCount(HPALETTE palette);
// The index of the entry nearest to the colour by squared distance of red, green and blue
// (the lowest index among equals); CLR_INVALID for a null palette.
KD_API UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF colour);
// Releases a palette object. TRUE, or FALSE for null.
KD_API BOOL DeleteObject(HPALETTE palette);
