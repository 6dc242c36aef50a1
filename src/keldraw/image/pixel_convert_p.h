// Conversion of stored pixels of every type to blue, green, red bytes and to grey bytes.
#pragma once

#include <array>

#include "keldraw/platform/types.h"

namespace kd {

// What a conversion needs beside the row: the palette and its grey values (palette types).
struct PaletteTables {
  const RGBQUAD* entries;  // 256 entries
  const BYTE* grey;        // 256 grey values
};

// Converts count pixels of a stored row of the given type, from image column x, into out.
using ConvertRow = void (*)(const BYTE* row, LONG x, LONG count, BYTE* out,
                            const PaletteTables& tables);

// The converters of a type, null for an unknown type: to 3 bytes a pixel (blue, green, red)
// and to one grey byte a pixel, (77 R + 150 G + 29 B) >> 8.
ConvertRow RgbConverter(int32_t type);
ConvertRow GreyConverter(int32_t type);

// An n-bit channel widened to 8 bits by rounding: (v * 255 + (2^n - 1) / 2) / (2^n - 1), so
// that 5 bits of 3 give 25, not 24.
template <int N>
constexpr std::array<BYTE, (1 << N)> WidenTable() {
  std::array<BYTE, (1 << N)> t{};
  constexpr int kMax = (1 << N) - 1;
  for (int v = 0; v <= kMax; ++v) t[v] = static_cast<BYTE>((v * 255 + kMax / 2) / kMax);
  return t;
}
inline constexpr std::array<BYTE, 32> kWiden5 = WidenTable<5>();
inline constexpr std::array<BYTE, 64> kWiden6 = WidenTable<6>();

}  // namespace kd
