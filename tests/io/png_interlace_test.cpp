// An interlaced PNG file reads as the same file without interlacing, for every colour type
// and depth, with alpha dropped or composited: each pass's pixels land in their own places.
#include <gtest/gtest.h>

#include "keldraw/io/image_io.h"

#if KD_IO_PNG
#include <png.h>

#include <random>
#include <string>
#include <vector>

namespace {

// libpng calls this for each piece of output. The io pointer is the vector handed to
// png_set_write_fn, so the file grows in memory in the order it is written.
void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<BYTE>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// A PNG file written by libpng from rows of packed, big-endian samples; palette files get
// a full palette and a transparency chunk, the others a transparent colour.
std::vector<BYTE> LibpngFile(png_uint_32 width, png_uint_32 height, int colour, int depth,
                             bool interlaced, std::vector<std::vector<BYTE>>& rows) {
  std::vector<BYTE> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 at first; an error in a later libpng call jumps back here with a non-zero
  // value, and the caller gets an empty vector in place of a file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, Append, nullptr);
  png_set_IHDR(png, info, width, height, depth, colour,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  png_byte alphas[256];
  for (int i = 0; i < 256; ++i) {
    palette[i] = png_color{BYTE(i * 7), BYTE(255 - i), BYTE(i * 3)};
    // The products wrap at 256, so index 7 gets alpha 259 - 256 = 3. As 37 is odd, the 256 alphas
    // all differ, from fully transparent at index 0 to opaque.
    alphas[i] = BYTE(i * 37);
  }
  png_color_16 key{};
  key.red = key.green = key.blue = key.gray = 1;
  if (colour == PNG_COLOR_TYPE_PALETTE) {
    // A palette of 1 << depth entries covers every index a sample can hold: 16 at depth 4.
    png_set_PLTE(png, info, palette, 1 << depth);
    png_set_tRNS(png, info, alphas, 1 << depth, nullptr);
  } else if ((colour & PNG_COLOR_MASK_ALPHA) == 0) {
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  std::vector<png_bytep> pointers;
  for (std::vector<BYTE>& row : rows) pointers.push_back(row.data());
  png_write_info(png, info);
  // png_write_image makes the seven Adam7 passes itself from full rows, so both kinds of file take
  // the same pointers.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Everything a read gives: type, size, palette colours and stored bits.
std::vector<BYTE> Decoded(const std::vector<BYTE>& file, int32_t alpha) {
  KdReadOptions options;
  options.alpha = alpha;
  options.background = RGB(200, 40, 90);
  PKel image;
  KdReadReport report;
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
  EXPECT_EQ(KdOpenImageFromMemory(&image, file.data(), file.size(), &options, &report), 1)
      << report.message;
  // One byte each is enough for the sizes used here, at most 13 wide and 17 high.
  std::vector<BYTE> all = {BYTE(image.GetImageType()), BYTE(image.GetImageWidth()),
                           BYTE(image.GetImageHeight())};
  std::vector<BYTE> row(static_cast<size_t>(image.GetImageWidth()) * 3);
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    image.Get24bitHorLine(0, image.GetImageWidth() - 1, y, row.data());
    all.insert(all.end(), row.begin(), row.end());
    const BYTE* bits = image.GetRowBits(y);
    // Whole bytes up to the last pixel: 13 pixels of 1 bit give (13 + 7) / 8 = 2. The stored bits
    // show a changed palette index even where two entries have the same colour.
    all.insert(all.end(), bits, bits + (size_t(image.GetImageWidth()) * image.GetBitCount() + 7) / 8);
  }
  return all;
}

TEST(PngInterlace, ReadsAsTheSameFileWithoutInterlacing) {
  const struct {
    int colour;
    int samples;
    std::vector<int> depths;
  } kinds[] = {
      {PNG_COLOR_TYPE_GRAY, 1, {1, 2, 4, 8, 16}}, {PNG_COLOR_TYPE_GRAY_ALPHA, 2, {8, 16}},
      {PNG_COLOR_TYPE_RGB, 3, {8, 16}},           {PNG_COLOR_TYPE_RGB_ALPHA, 4, {8, 16}},
      {PNG_COLOR_TYPE_PALETTE, 1, {1, 2, 4, 8}},
  };
  std::mt19937 rng(5);
  for (const auto& kind : kinds) {
    for (const int depth : kind.depths) {
      // A 1 x 1 image has pixels in the first pass alone, and 3 x 2 leaves passes 2, 3 and 5
      // empty; the two larger sizes fill all seven.
      for (const auto& [width, height] :
           {std::pair<png_uint_32, png_uint_32>{13, 11}, {1, 1}, {3, 2}, {9, 17}}) {
        SCOPED_TRACE("colour " + std::to_string(kind.colour) + ", depth " + std::to_string(depth) +
                     ", " + std::to_string(width) + " x " + std::to_string(height));
        const size_t rowBytes = (size_t{width} * kind.samples * depth + 7) / 8;
        std::vector<std::vector<BYTE>> rows(height, std::vector<BYTE>(rowBytes));
        for (auto& row : rows) {
          // Small values now and then, so that the transparent colour 1 appears.
          for (BYTE& b : row) b = rng() % 4 == 0 ? BYTE(rng() % 2) : BYTE(rng());
        }
        const std::vector<BYTE> plain = LibpngFile(width, height, kind.colour, depth, false, rows);
        const std::vector<BYTE> interlaced = LibpngFile(width, height, kind.colour, depth, true, rows);
        ASSERT_FALSE(plain.empty());
        // The header's interlace byte differs even at 1 x 1, so equal files would mean that the
        // flag had no effect.
        ASSERT_NE(plain, interlaced);
        for (const int32_t alpha : {KD_ALPHA_DROP, KD_ALPHA_COMPOSITE}) {
          // The plain file's decoding is the reference; neither result is compared with the rows
          // themselves.
          EXPECT_EQ(Decoded(interlaced, alpha), Decoded(plain, alpha)) << "alpha mode " << alpha;
        }
      }
    }
  }
}

}  // namespace
#endif
