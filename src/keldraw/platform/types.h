// The plain types the library's interfaces are written in. Every integer called 32-bit is
// exactly 32 bits here (LONG included: on LP64 systems `long` is 64 bits, so the interfaces
// never use plain `long`). Handles are pointer-sized.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using UINT = uint32_t;
using BOOL = int32_t;
using COLORREF = uint32_t;

// Movable global memory blocks and palettes are opaque handles.
struct KdGlobalBlock;
struct KdPalette;
using HGLOBAL = KdGlobalBlock*;
using HPALETTE = KdPalette*;
using HANDLE = void*;

// C headers (glib's among them) define TRUE and FALSE as macros with these same values; where
// one came first, its macros stand in for the constants. The same holds for every other
// constant and colour helper of the stand-ins.
#ifndef TRUE
constexpr BOOL TRUE = 1;
#endif
#ifndef FALSE
constexpr BOOL FALSE = 0;
#endif

struct POINT {
  LONG x;
  LONG y;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

// The header of a device-independent bitmap: the 40 bytes of a version-3 bitmap info header.
// A positive biHeight means the rows are stored bottom-up, a negative one top-down.
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "bitmap info header is 40 bytes");

// The colour layout of a COLORREF: red in bits 0-7, green in 8-15, blue in 16-23.
#ifndef RGB
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
#endif
#ifndef GetRValue
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c); }
#endif
#ifndef GetGValue
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>(c >> 8); }
#endif
#ifndef GetBValue
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>(c >> 16); }
#endif

// A host's progress callback: lower bound, upper bound, current value; non-zero stops the
// running operation.
using KdProgressProc = int32_t (*)(int32_t lo, int32_t hi, int32_t current);
