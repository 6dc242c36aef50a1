// Pixel reading and writing done the slow, obvious way on stored rows, to check the image's
// row code against; and the facts of the image types.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "keldraw/image/kel.h"

namespace kdtest {

struct TypeFacts {
  int32_t type;
  int32_t bits;
  int32_t paletteSize;
};

inline const TypeFacts kTypes[KD_TYPE_COUNT] = {
    {KD_TYPE_MONO, 1, 2},    {KD_TYPE_RGB24, 24, 0},  {KD_TYPE_PAL4, 4, 16},
    {KD_TYPE_PAL8, 8, 256},  {KD_TYPE_GRAY4, 4, 16},  {KD_TYPE_GRAY8, 8, 256},
    {KD_TYPE_RGB555, 16, 0}, {KD_TYPE_RGB565, 16, 0}, {KD_TYPE_RGB32, 32, 0},
    {KD_TYPE_RGB48, 48, 0},  {KD_TYPE_RGBA32, 32, 0},
};

// Every pixel value of the image, row after row.
inline std::vector<uint64_t> Pixels(const PKel& image) {
  std::vector<uint64_t> out;
  for (LONG y = 0; y < image.GetImageHeight(); ++y)
    for (LONG x = 0; x < image.GetImageWidth(); ++x) out.push_back(image.GetPixel(x, y));
  return out;
}

inline uint64_t PixelMask(int32_t bits) {
  return bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
}

// Pixel x of a packed row of `bits` bits a pixel, sub-byte pixels from the top bit.
inline uint64_t RefGet(const BYTE* row, int64_t x, int32_t bits) {
  if (bits < 8) {
    const int64_t bit = x * bits;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & PixelMask(bits);
  }
  uint64_t v = 0;
  for (int k = bits / 8 - 1; k >= 0; --k) v = (v << 8) | row[x * (bits / 8) + k];
  return v;
}

inline void RefSet(BYTE* row, int64_t x, int32_t bits, uint64_t value) {
  value &= PixelMask(bits);
  if (bits < 8) {
    const int64_t bit = x * bits;
    const int shift = static_cast<int>(8 - bits - bit % 8);
    row[bit / 8] =
        static_cast<BYTE>((row[bit / 8] & ~(PixelMask(bits) << shift)) | (value << shift));
    return;
  }
  for (int k = 0; k < bits / 8; ++k) row[x * (bits / 8) + k] = static_cast<BYTE>(value >> (8 * k));
}

// Bytes that hold n pixels of `bits` bits.
inline size_t RowBytes(int64_t n, int32_t bits) { return static_cast<size_t>((n * bits + 7) / 8); }

// Fills every stored pixel with seeded random values, straight into the rows.
inline void FillRandom(PKel& image, uint32_t seed) {
  std::mt19937_64 rng(seed);
  for (LONG y = 0; y < image.GetImageHeight(); ++y)
    for (LONG x = 0; x < image.GetImageWidth(); ++x)
      RefSet(image.GetRowBits(y), x, image.GetBitCount(), rng());
}

}  // namespace kdtest
