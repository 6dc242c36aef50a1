// Writing BMP files: the header each image type gets, save-then-load round trips of every type
// in both row orders, and files on disk.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "keldraw/image/kel.h"

namespace {

// Assembles a little-endian number from its highest byte down: 42 00 00 00 gives 66. Nothing here
// checks the range, so the test asserts the file's size before reading fields.
uint32_t Field(const std::vector<BYTE>& f, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | f[at + i];
  return v;
}

std::vector<BYTE> Row24(const PKel& image, LONG y) {
  std::vector<BYTE> row(size_t(image.GetImageWidth()) * 3);
  EXPECT_EQ(1, image.Get24bitHorLine(0, image.GetImageWidth() - 1, y, row.data()));
  return row;
}

struct TypeCase {
  int32_t type;
  // Differs from type only for 48 bits, which are saved as 24.
  int32_t loadedType;
  uint32_t bits;         // bits a pixel in the file
  uint32_t compression;
  uint32_t paletteSize;  // entries written
  uint64_t valueMask;    // random pixel values are masked by this
};

// 5-6-5 is the one type here saved with compression 3: 16 bits without masks read back as 5-5-5,
// so its layout must be spelled out.
const TypeCase kTypes[] = {
    {KD_TYPE_MONO, KD_TYPE_MONO, 1, 0, 2, 0x1},
    {KD_TYPE_RGB24, KD_TYPE_RGB24, 24, 0, 0, 0xFFFFFF},
    {KD_TYPE_PAL4, KD_TYPE_PAL4, 4, 0, 16, 0xF},
    {KD_TYPE_PAL8, KD_TYPE_PAL8, 8, 0, 256, 0xFF},
    {KD_TYPE_GRAY4, KD_TYPE_GRAY4, 4, 0, 16, 0xF},
    {KD_TYPE_GRAY8, KD_TYPE_GRAY8, 8, 0, 256, 0xFF},
    {KD_TYPE_RGB555, KD_TYPE_RGB555, 16, 0, 0, 0x7FFF},
    {KD_TYPE_RGB565, KD_TYPE_RGB565, 16, 3, 0, 0xFFFF},
    {KD_TYPE_RGB32, KD_TYPE_RGB32, 32, 0, 0, 0xFFFFFFFF},
    {KD_TYPE_RGB48, KD_TYPE_RGB24, 24, 0, 0, 0xFFFFFFFFFFFF},
};

// An image of the type with seeded random pixels; palette types get a random palette of
// colours (not greys, so that the file reads back as the same type), grey types keep theirs.
void MakeRandomImage(const TypeCase& c, bool topDown, PKel* image) {
  // The seed depends only on type and row order, so a failure repeats with the same pixels.
  std::mt19937_64 random(uint64_t(c.type) * 7 + (topDown ? 1 : 0));
  std::vector<RGBQUAD> palette(c.paletteSize);
  for (RGBQUAD& e : palette)
    e = RGBQUAD{BYTE(random()), BYTE(random()), BYTE(random() | 1), 0};
  // Pure red makes sure that at least one entry is not grey, whatever the random ones are; an
  // all-grey palette would load as a grey type.
  if (!palette.empty()) palette[0] = RGBQUAD{0, 0, 255, 0};
  const bool colourPalette = c.type != KD_TYPE_GRAY4 && c.type != KD_TYPE_GRAY8;
  // The odd width leaves row padding to get right: 13 bits in 4 bytes, 39 bytes in 40. 1234 and
  // 567 are the values the test looks for at 38 and 42 of the file. A failed ASSERT leaves just
  // this helper, not the test.
  ASSERT_EQ(1, image->CreateImage(c.type, 13, 5, topDown ? KD_CREATE_TOPDOWN : 0,
                                  colourPalette && !palette.empty() ? palette.data() : nullptr,
                                  colourPalette ? int32_t(palette.size()) : 0, 0, 15, 1234, 567));
  for (LONG y = 0; y < 5; ++y)
    for (LONG x = 0; x < 13; ++x) image->SetPixel(x, y, random() & c.valueMask);
}

TEST(BmpWrite, EveryTypeRoundTripsInBothRowOrders) {
  for (const TypeCase& c : kTypes) {
    for (bool topDown : {false, true}) {
      SCOPED_TRACE("type " + std::to_string(c.type) + (topDown ? " top-down" : " bottom-up"));
      PKel image;
      MakeRandomImage(c, topDown, &image);
      std::vector<BYTE> file;
      ASSERT_EQ(1, image.SaveDIBImageToMemory(&file));

      // The headers: file size, offset of the pixels, the info header's fields.
      const uint32_t stride = (13 * c.bits + 31) / 32 * 4;
      // For 5-6-5 this is 54 + 12 = 66, for 8 bits 54 + 1024 = 1078.
      const uint32_t offBits = 54 + (c.compression == 3 ? 12 : 0) + 4 * c.paletteSize;
      ASSERT_EQ(size_t(offBits + 5 * stride), file.size());
      EXPECT_EQ('B', file[0]);
      EXPECT_EQ('M', file[1]);
      EXPECT_EQ(file.size(), Field(file, 2, 4));
      EXPECT_EQ(offBits, Field(file, 10, 4));
      EXPECT_EQ(40u, Field(file, 14, 4));
      EXPECT_EQ(13u, Field(file, 18, 4));
      // The sign of the height carries the row order; -5 is stored as 0xFFFFFFFB.
      EXPECT_EQ(topDown ? uint32_t(-5) : 5u, Field(file, 22, 4));
      EXPECT_EQ(1u, Field(file, 26, 2));
      EXPECT_EQ(c.bits, Field(file, 28, 2));
      EXPECT_EQ(c.compression, Field(file, 30, 4));
      EXPECT_EQ(5 * stride, Field(file, 34, 4));
      EXPECT_EQ(1234u, Field(file, 38, 4));
      EXPECT_EQ(567u, Field(file, 42, 4));
      EXPECT_EQ(c.paletteSize, Field(file, 46, 4));
      if (c.compression == 3) {
        EXPECT_EQ(0xF800u, Field(file, 54, 4));
        EXPECT_EQ(0x07E0u, Field(file, 58, 4));
        EXPECT_EQ(0x001Fu, Field(file, 62, 4));
      }

      PKel loaded;
      ASSERT_EQ(1, loaded.OpenDIBImageFromMemory(file.data(), file.size()));
      EXPECT_EQ(c.loadedType, loaded.GetImageType());
      EXPECT_EQ(13, loaded.GetImageWidth());
      EXPECT_EQ(5, loaded.GetImageHeight());
      EXPECT_EQ(!topDown, loaded.IsBottomUp() != 0);
      // An ASSERT, since the loop below indexes both palettes up to this size.
      ASSERT_EQ(int32_t(c.paletteSize), loaded.GetPaletteSize());
      for (uint32_t i = 0; i < c.paletteSize; ++i) {
        const RGBQUAD a = image.GetPaletteEntries()[i], b = loaded.GetPaletteEntries()[i];
        EXPECT_TRUE(a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue)
            << "entry " << i;
      }
      for (LONG y = 0; y < 5; ++y) {
        EXPECT_EQ(Row24(image, y), Row24(loaded, y)) << "row " << y;
        // The last condition skips 48 bits, whose values cannot survive the load as 24 bits; Row24
        // still compares their colours.
        for (LONG x = 0; x < 13 && c.type == c.loadedType; ++x)
          ASSERT_EQ(image.GetPixel(x, y), loaded.GetPixel(x, y)) << x << "," << y;
      }
    }
  }
}

TEST(BmpWrite, FortyEightBitsKeepTheHighByteOfEachChannel) {
  PKel image;
  ASSERT_EQ(1, image.CreateImage(KD_TYPE_RGB48, 2, 1));
  image.SetPixel(0, 0, 0xF1E2'D3C4'B5A6);  // red F1E2, green D3C4, blue B5A6
  // Low bytes are cut off, not rounded: red 0x00FF becomes 0x00 and blue 0x0180 becomes 0x01.
  image.SetPixel(1, 0, 0x00FF'FF00'0180);
  std::vector<BYTE> file;
  ASSERT_EQ(1, image.SaveDIBImageToMemory(&file));
  // 54 bytes of headers plus one row of 6 bytes padded to 8.
  ASSERT_EQ(62u, file.size());
  const std::vector<BYTE> pixels(file.begin() + 54, file.end());
  EXPECT_EQ((std::vector<BYTE>{0xB5, 0xD3, 0xF1, 0x01, 0xFF, 0x00, 0, 0}), pixels);
}

TEST(BmpWrite, FilesOnDisk) {
  const std::string path = testing::TempDir() + "keldraw_bmp_write_test.bmp";
  PKel image;
  ASSERT_EQ(1, image.CreateImage(KD_TYPE_PAL8, 7, 3));
  image.SetPixel(6, 2, 77);
  ASSERT_EQ(1, image.SaveDIBImage(path.c_str()));
  PKel loaded;
  ASSERT_EQ(1, loaded.OpenDIBImage(path.c_str()));
  EXPECT_EQ(77u, loaded.GetPixel(6, 2));
  // Removed here so that the next load meets a missing file and the last check can show that
  // saving an empty image creates none.
  std::remove(path.c_str());

  EXPECT_EQ(0, loaded.OpenDIBImage(path.c_str())) << "a missing file";
  EXPECT_EQ(0, loaded.OpenDIBImage(testing::TempDir().c_str())) << "a directory";
  EXPECT_EQ(0, loaded.OpenDIBImage(nullptr));
  // The three failed loads above must leave the earlier pixels in place.
  EXPECT_EQ(77u, loaded.GetPixel(6, 2));

  PKel empty;
  std::vector<BYTE> file{1, 2, 3};
  EXPECT_EQ(0, empty.SaveDIBImageToMemory(&file));
  EXPECT_EQ(0, empty.SaveDIBImage(path.c_str()));
  EXPECT_EQ(0, image.SaveDIBImage(nullptr));
  EXPECT_EQ(0, image.SaveDIBImage((testing::TempDir() + "no/such/folder/x.bmp").c_str()));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_EQ(nullptr, f) << "nothing written for an empty image";
  if (f != nullptr) std::fclose(f);
}

}  // namespace
