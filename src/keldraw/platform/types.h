// The plain types the library's interfaces are written in. Every integer called 32-bit is
// exactly 32 bits here (LONG included: on LP64 systems `long` is 64 bits, so the interfaces
// never use plain `long`). Handles are pointer-sized.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;       // an unsigned byte
using WORD = uint16_t;      // an unsigned 16-bit number
using DWORD = uint32_t;     // an unsigned 32-bit number
using LONG = int32_t;       // a signed 32-bit number: coordinates and sizes
using UINT = uint32_t;      // an unsigned 32-bit number
using BOOL = int32_t;       // a truth value: TRUE (1) or FALSE (0)
using COLORREF = uint32_t;  // a colour value: red in bits 0-7, green in 8-15, blue in 16-23

// Movable global memory blocks and palettes are opaque handles.
struct KdGlobalBlock;
struct KdPalette;
using HGLOBAL = KdGlobalBlock*;  // a movable global memory block
using HPALETTE = KdPalette*;     // a palette object (keldraw/platform/palette.h)
using HANDLE = void*;            // any other handle

// C headers (glib's among them) define TRUE and FALSE as macros with these same values; where
// one came first, its macros stand in for the constants. The same holds for every other
// constant and colour helper of the stand-ins.
#ifndef TRUE
constexpr BOOL TRUE = 1;
#endif
#ifndef FALSE
// The false BOOL.
constexpr BOOL FALSE = 0;
#endif

// A point in pixels, y growing downwards.
struct POINT {
  LONG x;  // the column
  LONG y;  // the row, counted from the top
};

// A rectangle in pixels: left and top inclusive, right and bottom exclusive where it is
// filled.
struct RECT {
  LONG left;    // the first column
  LONG top;     // the first row
  LONG right;   // the column after the last
  LONG bottom;  // the row after the last
};

// A palette entry.
struct RGBQUAD {
  BYTE rgbBlue;      // blue, 0..255
  BYTE rgbGreen;     // green, 0..255
  BYTE rgbRed;       // red, 0..255
  BYTE rgbReserved;  // 0
};

// The header of a device-independent bitmap: the 40 bytes of a version-3 bitmap info header.
// A positive biHeight means the rows are stored bottom-up, a negative one top-down.
struct BITMAPINFOHEADER {
  DWORD biSize;           // 40, the size of this header
  LONG biWidth;           // pixels a row
  LONG biHeight;          // rows: positive bottom-up, negative top-down
  WORD biPlanes;          // 1
  WORD biBitCount;        // bits a pixel: 1, 4, 8, 16, 24, 32 or 48
  DWORD biCompression;    // 0 for uncompressed pixels (3: bit fields)
  DWORD biSizeImage;      // bytes of the pixel store
  LONG biXPelsPerMeter;   // horizontal resolution
  LONG biYPelsPerMeter;   // vertical resolution
  DWORD biClrUsed;        // palette entries, 0 for the bit count's full palette
  DWORD biClrImportant;   // palette entries needed to show the image, 0 for all
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "bitmap info header is 40 bytes");

// The colour layout of a COLORREF: red in bits 0-7, green in 8-15, blue in 16-23.
#ifndef RGB
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
#endif
#ifndef GetRValue
// The red of a colour value.
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c); }
#endif
#ifndef GetGValue
// The green of a colour value.
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>(c >> 8); }
#endif
#ifndef GetBValue
// The blue of a colour value.
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>(c >> 16); }
#endif

// A host's progress callback: lower bound, upper bound, current value; non-zero stops the
// running operation.
using KdProgressProc = int32_t (*)(int32_t lo, int32_t hi, int32_t current);
