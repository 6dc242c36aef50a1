// PNG, JPEG and BMP files through the library's free functions: every type written and read
// back, alpha dropped or composited, damaged and oversized files refused cleanly.
#include "keldraw/io/image_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "image/kel_reference.h"

#if KD_IO_PNG
#include <zlib.h>

#include "io/png_chunks.h"
#endif
#if KD_IO_JPEG
#include "io/jpeg_files.h"
#endif

namespace {

// Makes image files in memory, from a PKel through Write or from raw parts through MakePng and
// LibjpegFile, reads them back and compares the pictures. Colours compares what is seen, as blue,
// green and red bytes after any palette, while PixelBits compares what is stored, which also shows
// a loss in the low bytes of 48-bit pixels. Read and Write record a failure without ending the
// test. Tests that need PNG or JPEG are skipped or left out when it is not built in, and the
// others loop over BuiltFormats. A failed read must leave the target image as it was.
std::vector<BYTE> Colours(const PKel& image) {
  std::vector<BYTE> all;
  std::vector<BYTE> row(static_cast<size_t>(image.GetImageWidth()) * 3);
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    image.Get24bitHorLine(0, image.GetImageWidth() - 1, y, row.data());
    all.insert(all.end(), row.begin(), row.end());
  }
  return all;
}

// The stored pixel bits of every row (the padding left out, bits past the width cleared).
std::vector<BYTE> PixelBits(const PKel& image) {
  std::vector<BYTE> all;
  const size_t bits = static_cast<size_t>(image.GetImageWidth()) * image.GetBitCount();
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    const BYTE* row = image.GetRowBits(y);
    all.insert(all.end(), row, row + bits / 8);
    // The mask keeps the used high bits of the last byte: 13 pixels of 4 bits are 52 bits, so 6
    // whole bytes and then 0xFF00 >> 4, which keeps 0xF0.
    if (bits % 8 != 0) all.push_back(static_cast<BYTE>(row[bits / 8] & (0xFF00 >> (bits % 8))));
  }
  return all;
}

void Read(const std::vector<BYTE>& bytes, PKel* image, const KdReadOptions* options = nullptr,
          KdReadReport* report = nullptr) {
  KdReadReport own;
  // Without a caller's report a local one is used, so the message below has something to print
  // when the read fails.
  if (report == nullptr) report = &own;
  EXPECT_EQ(KdOpenImageFromMemory(image, bytes.data(), bytes.size(), options, report), 1)
      << report->message;
}

std::vector<BYTE> Write(const PKel& image, int32_t format,
                        const KdWriteOptions* options = nullptr) {
  std::vector<BYTE> bytes;
  std::string error;
  EXPECT_EQ(KdSaveImageToMemory(&image, format, &bytes, options, &error), 1) << error;
  return bytes;
}

// The fields run blue, green, red, so entry 0 is red and entry 1 blue.
const RGBQUAD kRedBlue[2] = {{0, 0, 255, 0}, {255, 0, 0, 0}};
RGBQUAD kWarmGreys[256];  // a grey type given a palette that is not its ramp

// One image to write and what it should read back as. The colours must match in each case, the
// stored bits only where the type has a PNG form of the same layout.
struct PngCase {
  const char* name;
  int32_t type;
  const RGBQUAD* palette;  // null: the type's own
  int32_t paletteSize;
  int32_t readType;  // the type the file reads back as
  bool sameBits;     // the stored bits come back unchanged too
};

TEST(ImageIo, PngKeepsEveryTypesPixels) {
  if (!KdHaveImageFormat(KD_FILE_PNG)) GTEST_SKIP() << "built without libpng";
  for (int i = 0; i < 256; ++i) kWarmGreys[i] = RGBQUAD{BYTE(i / 2), BYTE(i), BYTE(i), 0};
  const PngCase cases[] = {
      {"mono", KD_TYPE_MONO, nullptr, 0, KD_TYPE_MONO, true},
      {"mono red/blue", KD_TYPE_MONO, kRedBlue, 2, KD_TYPE_MONO, true},
      {"rgb24", KD_TYPE_RGB24, nullptr, 0, KD_TYPE_RGB24, true},
      {"pal4", KD_TYPE_PAL4, nullptr, 0, KD_TYPE_PAL4, true},
      {"pal8", KD_TYPE_PAL8, nullptr, 0, KD_TYPE_PAL8, true},
      {"grey4", KD_TYPE_GRAY4, nullptr, 0, KD_TYPE_GRAY4, true},
      {"grey8", KD_TYPE_GRAY8, nullptr, 0, KD_TYPE_GRAY8, true},
      {"grey8 warm palette", KD_TYPE_GRAY8, kWarmGreys, 256, KD_TYPE_PAL8, true},
      {"rgb555", KD_TYPE_RGB555, nullptr, 0, KD_TYPE_RGB24, false},
      {"rgb565", KD_TYPE_RGB565, nullptr, 0, KD_TYPE_RGB24, false},
      {"rgb32", KD_TYPE_RGB32, nullptr, 0, KD_TYPE_RGB24, false},
      {"rgb48", KD_TYPE_RGB48, nullptr, 0, KD_TYPE_RGB48, true},
  };
  for (const PngCase& c : cases) {
    for (int32_t flags : {0, KD_CREATE_TOPDOWN}) {
      for (int32_t level : {0, KD_PNG_FAST_COMPRESSION, KD_PNG_DEFAULT_COMPRESSION, 9}) {
        SCOPED_TRACE(std::string(c.name) + (flags ? " top-down" : " bottom-up") + ", level " +
                     std::to_string(level));
        PKel image;
        ASSERT_EQ(image.CreateImage(c.type, 13, 5, flags, c.palette, c.paletteSize), 1);
        kdtest::FillRandom(image, 7 + c.type);
        PKel back;
        KdWriteOptions options;
        options.pngCompression = level;
        Read(Write(image, KD_FILE_PNG, &options), &back);
        EXPECT_EQ(back.GetImageType(), c.readType);
        ASSERT_EQ(back.GetImageWidth(), 13);
        ASSERT_EQ(back.GetImageHeight(), 5);
        EXPECT_EQ(Colours(back), Colours(image));
        if (c.sameBits) {
          EXPECT_EQ(PixelBits(back), PixelBits(image));
        }
      }
    }
  }
}

// Premultiplied pixels of type 10 from random bytes: no colour above its alpha.
void MakePremultiplied(PKel& image) {
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    BYTE* p = image.GetRowBits(y);
    for (LONG x = 0; x < image.GetImageWidth(); ++x, p += 4)
      for (int c = 0; c < 3; ++c) p[c] = std::min(p[c], p[3]);
  }
}

// An image of noise above and flat colour below, large enough for many image data chunks:
// every level switches between the settings of busy and flat rows and keeps every pixel,
// and each level from the fast one up makes a smaller file than storing (type 10 through
// filters of four bytes a pixel).
TEST(ImageIo, PngLevelsKeepBusyAndFlatRows) {
  if (!KdHaveImageFormat(KD_FILE_PNG)) GTEST_SKIP() << "built without libpng";
  for (const int32_t type : {KD_TYPE_RGB24, KD_TYPE_RGB48, KD_TYPE_GRAY8, KD_TYPE_RGBA32}) {
    PKel image;
    ASSERT_EQ(image.CreateImage(type, 600, 300), 1);
    kdtest::FillRandom(image, 3);
    if (type == KD_TYPE_RGBA32) MakePremultiplied(image);
    const uint64_t opaque = type == KD_TYPE_RGBA32 ? 0xFF000000 : 0;
    for (LONG y = 150; y < 300; ++y) {
      for (LONG x = 0; x < 600; ++x) image.SetPixel(x, y, uint64_t(x / 100) * 0x1F3F5F | opaque);
    }
    size_t stored = 0;
    for (int32_t level = 0; level <= 9; ++level) {
      SCOPED_TRACE("type " + std::to_string(type) + ", level " + std::to_string(level));
      KdWriteOptions options;
      options.pngCompression = level;
      const std::vector<BYTE> file = Write(image, KD_FILE_PNG, &options);
      if (level == 0) stored = file.size();
      else EXPECT_LT(file.size(), stored);
      PKel back;
      Read(file, &back);
      EXPECT_EQ(PixelBits(back), PixelBits(image));
    }
  }
}

// A 48-bit image whose pixels are all grey is written as 16-bit grey and reads back whole.
TEST(ImageIo, PngKeepsSixteenBitGrey) {
  if (!KdHaveImageFormat(KD_FILE_PNG)) GTEST_SKIP() << "built without libpng";
  PKel image;
  ASSERT_EQ(image.CreateImage(KD_TYPE_RGB48, 3, 2), 1);
  // Levels such as 1, 0x1234 and 0xFFFE have unequal bytes, so swapped bytes or a cut to 8 bits
  // would show.
  const uint64_t levels[6] = {0, 1, 0x1234, 0x8000, 0xFFFE, 0xFFFF};
  // The product copies the level into all three channels: 0x1234 becomes 0x123412341234.
  for (int i = 0; i < 6; ++i) image.SetPixel(i % 3, i / 3, levels[i] * 0x000100010001u);
  const std::vector<BYTE> file = Write(image, KD_FILE_PNG);
  // The header fields follow 8 signature bytes, 8 of chunk length and kind, and 8 of width and
  // height, which puts the depth at byte 24 and the colour type at 25.
  EXPECT_EQ(file[25], 0) << "colour type grey";
  EXPECT_EQ(file[24], 16) << "16 bits";
  PKel back;
  Read(file, &back);
  EXPECT_EQ(back.GetImageType(), KD_TYPE_RGB48);
  EXPECT_EQ(PixelBits(back), PixelBits(image));
}

TEST(ImageIo, JpegKeepsSmoothImagesCloseAtTheQualityAsked) {
  if (!KdHaveImageFormat(KD_FILE_JPEG)) GTEST_SKIP() << "built without libjpeg";
  for (int32_t type : {KD_TYPE_RGB24, KD_TYPE_GRAY8, KD_TYPE_RGB48}) {
    SCOPED_TRACE(type);
    PKel image;
    ASSERT_EQ(image.CreateImage(type, 24, 16), 1);
    for (LONG y = 0; y < 16; ++y) {
      for (LONG x = 0; x < 24; ++x) {
        const uint64_t r = 40 + 8 * x, g = 60 + 6 * y, b = 200 - 4 * x;
        image.SetPixel(x, y,
                       type == KD_TYPE_GRAY8   ? r
                       : type == KD_TYPE_RGB24 ? b | g << 8 | r << 16
                                               : (b | g << 16 | r << 32) * 257);
      }
    }
    KdWriteOptions best, worst;
    best.jpegQuality = 98;
    worst.jpegQuality = 5;
    const std::vector<BYTE> file = Write(image, KD_FILE_JPEG, &best);
    EXPECT_LT(Write(image, KD_FILE_JPEG, &worst).size(), file.size());
    PKel back;
    Read(file, &back);
    EXPECT_EQ(back.GetImageType(), type == KD_TYPE_GRAY8 ? KD_TYPE_GRAY8 : KD_TYPE_RGB24);
    const std::vector<BYTE> a = Colours(image), b = Colours(back);
    ASSERT_EQ(a.size(), b.size());
    int worstError = 0;
    for (size_t i = 0; i < a.size(); ++i) worstError = std::max(worstError, std::abs(a[i] - b[i]));
    EXPECT_LE(worstError, 6);
  }
}

#if KD_IO_PNG
using kdtest::PutBigEndian;
using kdtest::PutChunk;

// A one-row PNG file of the given depth and colour type from its packed samples, with an
// optional palette and transparency chunk.
std::vector<BYTE> MakePng(uint32_t width, int depth, int colour, const std::vector<BYTE>& row,
                          const std::vector<BYTE>& palette = {},
                          const std::vector<BYTE>& transparency = {}) {
  std::vector<BYTE> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<BYTE> header;
  PutBigEndian(&header, width);
  PutBigEndian(&header, 1);
  // After depth and colour type come compression, filter method and interlacing, all 0.
  header.insert(header.end(), {BYTE(depth), BYTE(colour), 0, 0, 0});
  PutChunk(&file, "IHDR", header);
  // The order matters: a reader needs the palette before the transparency that refers to its
  // entries, and both before the pixels.
  if (!palette.empty()) PutChunk(&file, "PLTE", palette);
  if (!transparency.empty()) PutChunk(&file, "tRNS", transparency);
  std::vector<BYTE> raw = {0};  // filter type 0
  raw.insert(raw.end(), row.begin(), row.end());
  // compressBound gives room for the worst case. compress then puts the real size into packedSize,
  // and the resize below drops the unused tail so that it does not end up in the chunk.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<BYTE> packed(packedSize);
  EXPECT_EQ(compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
  packed.resize(packedSize);
  PutChunk(&file, "IDAT", packed);
  PutChunk(&file, "IEND", {});
  return file;
}

// One file read with one alpha mode and background. An empty wide means that the 8-bit colours are
// the whole check.
struct AlphaCase {
  const char* name;
  std::vector<BYTE> file;
  int32_t mode;
  COLORREF background;
  int32_t readType;
  std::vector<BYTE> bgr;            // blue, green, red of each pixel (8 bits) or of its high bytes
  std::vector<uint16_t> wide = {};  // for a 16-bit file: blue, green, red of its pixel
};

TEST(ImageIo, PngAlphaIsDroppedOrComposited) {
  const auto rgba = MakePng(2, 8, 6, {255, 0, 0, 128, 0, 255, 0, 0});
  const auto greyAlpha = MakePng(1, 8, 4, {100, 51});
  const auto mapped = MakePng(2, 1, 3, {0x40}, {10, 20, 30, 200, 100, 0}, {255, 64});
  // 2-bit grey levels 0, 1, 2, 3 (0, 85, 170, 255) with level 1 transparent.
  const auto grey2 = MakePng(4, 2, 0, {0x1B}, {}, {0, 1});
  // 8-bit colour with (10, 20, 30) transparent.
  const auto keyed = MakePng(2, 8, 2, {10, 20, 30, 10, 20, 31}, {}, {0, 10, 0, 20, 0, 30});
  // 16-bit colour and alpha: red 65535, green 0, blue 0x1234 at alpha 32768.
  const auto rgba16 = MakePng(1, 16, 6, {0xFF, 0xFF, 0, 0, 0x12, 0x34, 0x80, 0});
  const COLORREF white = RGB(255, 255, 255), blue = RGB(0, 0, 255), grey = RGB(90, 90, 90);
  const AlphaCase cases[] = {
      {"rgba dropped", rgba, KD_ALPHA_DROP, white, KD_TYPE_RGB24, {0, 0, 255, 0, 255, 0}},
      // (255 * 128 + 255 * 127 + 127) / 255 = 255, (0 * 128 + 255 * 127 + 127) / 255 = 127
      {"rgba over white",
       rgba,
       KD_ALPHA_COMPOSITE,
       white,
       KD_TYPE_RGB24,
       {127, 127, 255, 255, 255, 255}},
      {"grey+alpha dropped", greyAlpha, KD_ALPHA_DROP, blue, KD_TYPE_GRAY8, {100, 100, 100}},
      // grey over grey stays grey: (100 * 51 + 90 * 204 + 127) / 255 = 92
      {"grey+alpha over grey", greyAlpha, KD_ALPHA_COMPOSITE, grey, KD_TYPE_GRAY8, {92, 92, 92}},
      // blue (100 * 51 + 255 * 204 + 127) / 255 = 224, red and green 100 * 51 / 255 = 20
      {"grey+alpha over blue", greyAlpha, KD_ALPHA_COMPOSITE, blue, KD_TYPE_RGB24, {224, 20, 20}},
      {"palette dropped", mapped, KD_ALPHA_DROP, white, KD_TYPE_MONO, {30, 20, 10, 0, 100, 200}},
      // entry 1 over white, alpha 64: (200 * 64 + 255 * 191 + 127) / 255 = 241, 216, 191
      {"palette over white",
       mapped,
       KD_ALPHA_COMPOSITE,
       white,
       KD_TYPE_MONO,
       {30, 20, 10, 191, 216, 241}},
      {"2-bit grey key dropped",
       grey2,
       KD_ALPHA_DROP,
       grey,
       KD_TYPE_GRAY4,
       {0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255}},
      {"2-bit grey key over grey",
       grey2,
       KD_ALPHA_COMPOSITE,
       grey,
       KD_TYPE_GRAY8,
       {0, 0, 0, 90, 90, 90, 170, 170, 170, 255, 255, 255}},
      {"colour key over blue",
       keyed,
       KD_ALPHA_COMPOSITE,
       blue,
       KD_TYPE_RGB24,
       {255, 0, 0, 31, 20, 10}},
      // over white: red (65535 * 32768 + 65535 * 32767 + 32767) / 65535 = 65535, green
      // (65535 * 32767 + 32767) / 65535 = 32767, blue (0x1234 * 32768 + 65535 * 32767 +
      // 32767) / 65535 = 35097
      {"16-bit rgba over white",
       rgba16,
       KD_ALPHA_COMPOSITE,
       white,
       KD_TYPE_RGB48,
       {137, 127, 255},
       {35097, 32767, 65535}},
  };
  for (const AlphaCase& c : cases) {
    SCOPED_TRACE(c.name);
    KdReadOptions options;
    options.alpha = c.mode;
    options.background = c.background;
    KdReadReport report;
    PKel image;
    Read(c.file, &image, &options, &report);
    EXPECT_EQ(report.hadAlpha, 1);
    EXPECT_EQ(image.GetImageType(), c.readType);
    EXPECT_EQ(Colours(image), c.bgr);
    if (!c.wide.empty()) {
      const BYTE* p = image.GetRowBits(0);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(p[2 * i] | p[2 * i + 1] << 8, c.wide[i]) << i;
    }
  }
  KdReadReport report;
  PKel opaque;
  ASSERT_EQ(opaque.CreateImage(KD_TYPE_RGB24, 2, 2), 1);
  Read(Write(opaque, KD_FILE_PNG), &opaque, nullptr, &report);
  EXPECT_EQ(report.hadAlpha, 0);
}

// By default every kind of PNG file with alpha opens as type 10, premultiplied.
TEST(ImageIo, PngAlphaIsKeptAsTypeTen) {
  const struct {
    const char* name;
    std::vector<BYTE> file;
    std::vector<uint32_t> pixels;  // as stored, blue in the low byte
  } cases[] = {
      // Red at alpha 128: (255 * 128 * 2 + 255) / 510 = 128.
      {"rgba", MakePng(2, 8, 6, {255, 0, 0, 128, 0, 255, 0, 0}), {0x80800000, 0}},
      {"grey+alpha", MakePng(1, 8, 4, {100, 51}), {0x33141414}},
      {"palette", MakePng(2, 1, 3, {0x40}, {10, 20, 30, 200, 100, 0}, {255, 64}),
       {0xFF0A141E, 0x40321900}},
      {"2-bit grey key", MakePng(4, 2, 0, {0x1B}, {}, {0, 1}),
       {0xFF000000, 0, 0xFFAAAAAA, 0xFFFFFFFF}},
      {"16-bit rgba, high bytes", MakePng(1, 16, 6, {0xFF, 0xFF, 0, 0, 0x12, 0x34, 0x80, 0}),
       {0x80800009}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KdReadReport report;
    PKel image;
    Read(c.file, &image, nullptr, &report);
    EXPECT_EQ(report.hadAlpha, 1);
    ASSERT_EQ(image.GetImageType(), KD_TYPE_RGBA32);
    for (size_t x = 0; x < c.pixels.size(); ++x) EXPECT_EQ(image.GetPixel(LONG(x), 0), c.pixels[x]);
  }
}
#endif

// Type 10 saved and opened again in every format with alpha gives back every premultiplied
// pixel; JPEG takes it over the background asked for; a BMP file with an alpha mask opens
// as type 10, dropped as type 8, composited as type 1.
TEST(ImageIo, TypeTenKeepsItsPixelsThroughFiles) {
  PKel image;
  ASSERT_EQ(image.CreateImage(KD_TYPE_RGBA32, 16, 16), 1);
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) {
      const uint32_t a = uint32_t(x * 17), c = uint32_t(y * 17) * a / 255;
      image.SetPixel(x, y, a << 24 | c << 16 | (a - c) << 8 | c / 2);
    }
  for (int32_t format : {KD_FILE_BMP, KD_FILE_PNG}) {
    if (!KdHaveImageFormat(format)) continue;
    SCOPED_TRACE(KdImageFormatName(format));
    PKel back;
    KdReadReport report;
    Read(Write(image, format), &back, nullptr, &report);
    EXPECT_EQ(report.hadAlpha, 1);
    ASSERT_EQ(back.GetImageType(), KD_TYPE_RGBA32);
    for (LONG y = 0; y < 16; ++y)
      for (LONG x = 0; x < 16; ++x) ASSERT_EQ(back.GetPixel(x, y), image.GetPixel(x, y)) << x << "," << y;
  }
  const std::vector<BYTE> bmp = Write(image, KD_FILE_BMP);
  KdReadOptions options;
  options.alpha = KD_ALPHA_DROP;
  PKel dropped, composited;
  Read(bmp, &dropped, &options);
  EXPECT_EQ(dropped.GetImageType(), KD_TYPE_RGB32);
  options.alpha = KD_ALPHA_COMPOSITE;
  options.background = RGB(0, 0, 255);
  Read(bmp, &composited, &options);
  ASSERT_EQ(composited.GetImageType(), KD_TYPE_RGB24);
  EXPECT_EQ(composited.GetPixel(0, 5), 0xFFu) << "transparent: the background";
  EXPECT_EQ(composited.GetPixel(15, 15) & 0xFF0000, 0xFF0000u) << "opaque red: the pixel";
  if (!KdHaveImageFormat(KD_FILE_JPEG)) return;
  for (COLORREF background : {RGB(0, 0, 0), RGB(255, 255, 255)}) {
    KdWriteOptions write;
    write.jpegBackground = background;
    PKel jpeg;
    Read(Write(image, KD_FILE_JPEG, &write), &jpeg);
    // The transparent column takes the background, within the JPEG's error.
    const int want = background == 0 ? 0 : 255;
    EXPECT_NEAR(int(jpeg.GetPixel(0, 8) & 0xFF), want, 8);
  }
}

#if KD_IO_JPEG
using kdtest::LibjpegFile;

// Adobe's CMYK files store the channels inverted: red = C K / 255 of the stored values.
TEST(ImageIo, JpegCmykBecomesColour) {
  const std::vector<BYTE> file = LibjpegFile(JCS_CMYK, {255, 40, 200, 128}, false);
  PKel image;
  Read(file, &image);
  ASSERT_EQ(image.GetImageType(), KD_TYPE_RGB24);
  const std::vector<BYTE> bgr = Colours(image);
  const int want[3] = {200 * 128 / 255, 40 * 128 / 255, 255 * 128 / 255};  // blue, green, red
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(bgr[i], want[i], 3) << i;
}

#endif

// Colour images are written as their 24-bit lines, which on a repeating image follow its
// repeat offset, whatever type they have.
TEST(ImageIo, PngOfARepeatingImageHoldsItsColourLines) {
  if (!KdHaveImageFormat(KD_FILE_PNG)) GTEST_SKIP() << "built without libpng";
  for (const int32_t type : {KD_TYPE_RGB24, KD_TYPE_RGB32}) {
    PKel image;
    ASSERT_EQ(image.CreateImage(type, 7, 3), 1);
    kdtest::FillRandom(image, 4);
    image.SetRepeat(2, 1);
    PKel back;
    Read(Write(image, KD_FILE_PNG), &back);
    EXPECT_EQ(Colours(back), Colours(image)) << type;
  }
}

// A read makes its image without clearing it first and writes every byte of every row: after
// an image of set bytes has been freed (its memory likely handed out again), the rows read
// hold zero in their padding and in the bits past the last pixel.
TEST(ImageIo, ReadRowsLeaveNoStaleBytes) {
  const struct {
    int32_t format, type;
  } cases[] = {{KD_FILE_PNG, KD_TYPE_MONO}, {KD_FILE_PNG, KD_TYPE_PAL4},
               {KD_FILE_PNG, KD_TYPE_RGB24}, {KD_FILE_PNG, KD_TYPE_GRAY8},
               {KD_FILE_JPEG, KD_TYPE_RGB24}, {KD_FILE_JPEG, KD_TYPE_GRAY8}};
  for (const auto& c : cases) {
    if (!KdHaveImageFormat(c.format)) continue;
    SCOPED_TRACE(std::string(KdImageFormatName(c.format)) + " type " + std::to_string(c.type));
    PKel source;
    ASSERT_EQ(source.CreateImage(c.type, 301, 37), 1);
    kdtest::FillRandom(source, 5);
    const std::vector<BYTE> file = Write(source, c.format);
    {
      PKel stale;
      ASSERT_EQ(stale.CreateImage(c.type, 301, 37, 0, nullptr, 0, 1), 1);
      std::memset(stale.GetRowBits(36), 0xFF, size_t(stale.GetLineBytes()) * 37);
    }
    PKel back;
    Read(file, &back);
    const size_t bits = size_t{301} * back.GetBitCount();
    for (LONG y = 0; y < 37; ++y) {
      const BYTE* row = back.GetRowBits(y);
      if (bits % 8 != 0) {
        EXPECT_EQ(row[bits / 8] & (0xFF >> (bits % 8)), 0) << y;
      }
      for (size_t i = (bits + 7) / 8; i < size_t(back.GetLineBytes()); ++i) {
        EXPECT_EQ(row[i], 0) << y;
      }
    }
  }
}

std::vector<int32_t> BuiltFormats() {
  std::vector<int32_t> formats;
  for (int32_t f : {KD_FILE_BMP, KD_FILE_PNG, KD_FILE_JPEG}) {
    if (KdHaveImageFormat(f)) formats.push_back(f);
  }
  return formats;
}

// Every prefix of a file, and the file with a byte spoilt at many places: each read either
// works or fails, and a failed one leaves the image as it was.
TEST(ImageIo, DamagedFilesFailCleanly) {
  PKel source;
  ASSERT_EQ(source.CreateImage(KD_TYPE_PAL8, 9, 7), 1);
  kdtest::FillRandom(source, 3);
  for (int32_t format : BuiltFormats()) {
    SCOPED_TRACE(KdImageFormatName(format));
    const std::vector<BYTE> file = Write(source, format);
    std::vector<std::vector<BYTE>> damaged;
    // Lengths rise by one up to 16 and then in growing steps (18, 20, and so on), which keeps the
    // number of cases small for long files. The empty file is among them and the whole file is
    // not.
    for (size_t n = 0; n < file.size(); n += 1 + n / 16)
      damaged.emplace_back(file.begin(), file.begin() + n);
    for (size_t at = 0; at < file.size(); at += 3) {
      damaged.push_back(file);
      // The flipped bits change with the position, 0x5A at byte 0 and 0x5D at byte 3, so the
      // damage takes many forms.
      damaged.back()[at] ^= static_cast<BYTE>(0x5A + at);
    }
    for (const std::vector<BYTE>& bytes : damaged) {
      PKel image;
      // A small image of a known colour is the mark: after a failed read its type, width and pixel
      // must still be there.
      ASSERT_EQ(image.CreateImage(KD_TYPE_RGB24, 2, 2, 0, nullptr, 0, 0x123456), 1);
      KdReadReport report;
      if (!KdOpenImageFromMemory(&image, bytes.data(), bytes.size(), nullptr, &report)) {
        EXPECT_FALSE(report.message.empty());
        ASSERT_EQ(image.GetImageType(), KD_TYPE_RGB24);
        ASSERT_EQ(image.GetImageWidth(), 2);
        ASSERT_EQ(image.GetPixel(1, 1), 0x123456u);
      }
    }
  }
}

TEST(ImageIo, SizesBeyondTheLimitsAreRefused) {
  PKel source;
  ASSERT_EQ(source.CreateImage(KD_TYPE_RGB24, 9, 7), 1);
  for (int32_t format : BuiltFormats()) {
    SCOPED_TRACE(KdImageFormatName(format));
    const std::vector<BYTE> file = Write(source, format);
    // A limit of 8 is passed by the width of 9 alone, a limit of 6 by the height of 7 as well. The
    // refused file's size is still reported, and no image is made.
    for (int32_t side : {8, 6}) {
      KdReadOptions options;
      options.maxSide = side;
      KdReadReport report;
      PKel image;
      EXPECT_EQ(KdOpenImageFromMemory(&image, file.data(), file.size(), &options, &report), 0);
      EXPECT_EQ(report.overLimits, 1);
      EXPECT_EQ(report.width, 9);
      EXPECT_EQ(report.height, 7);
      EXPECT_TRUE(image.IsEmpty());
    }
    KdReadOptions options;
    // The image has 9 * 7 = 63 pixels, so 62 refuses it and 63, the limit itself, lets it through.
    options.maxPixels = 62;
    KdReadReport report;
    PKel image;
    EXPECT_EQ(KdOpenImageFromMemory(&image, file.data(), file.size(), &options, &report), 0);
    EXPECT_EQ(report.overLimits, 1);
    options.maxPixels = 63;
    EXPECT_EQ(KdOpenImageFromMemory(&image, file.data(), file.size(), &options, &report), 1);
  }
}

TEST(ImageIo, FormatsByNameAndBySignature) {
  // The last extension decides, in either case of letters, and a name without a dot has none:
  // "png" and "f.png.txt" are both unknown.
  const std::pair<const char*, int32_t> names[] = {
      {"a.bmp", KD_FILE_BMP},     {"A.DIB", KD_FILE_BMP},   {"x/y.png", KD_FILE_PNG},
      {"b.JPG", KD_FILE_JPEG},    {"c.jpeg", KD_FILE_JPEG}, {"d.jpe", KD_FILE_JPEG},
      {"e.gif", KD_FILE_UNKNOWN}, {"png", KD_FILE_UNKNOWN}, {"f.png.txt", KD_FILE_UNKNOWN},
  };
  for (const auto& [name, format] : names) EXPECT_EQ(KdImageFormatOfPath(name), format) << name;
  EXPECT_EQ(KdImageFormatOfPath(nullptr), KD_FILE_UNKNOWN);
  PKel image;
  ASSERT_EQ(image.CreateImage(KD_TYPE_GRAY8, 3, 3), 1);
  for (int32_t format : BuiltFormats()) {
    const std::vector<BYTE> file = Write(image, format);
    EXPECT_EQ(KdImageFormatOfData(file.data(), file.size()), format);
    // One byte is too short for any signature, even when it is the right first byte.
    EXPECT_EQ(KdImageFormatOfData(file.data(), 1), KD_FILE_UNKNOWN);
  }
  const BYTE text[] = "GIF89a";
  EXPECT_EQ(KdImageFormatOfData(text, sizeof text), KD_FILE_UNKNOWN);
  KdReadReport report;
  // The data is of no known format, so the read fails and the 8-bit grey image from above stays in
  // place.
  EXPECT_EQ(KdOpenImageFromMemory(&image, text, sizeof text, nullptr, &report), 0);
  EXPECT_EQ(report.format, KD_FILE_UNKNOWN);
  EXPECT_EQ(image.GetImageType(), KD_TYPE_GRAY8);
}

TEST(ImageIo, FilesOnDiskAndTheirErrors) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("kd-io-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  PKel image;
  ASSERT_EQ(image.CreateImage(KD_TYPE_PAL4, 5, 4), 1);
  kdtest::FillRandom(image, 11);
  std::string error;
  for (int32_t format : BuiltFormats()) {
    const std::string path = (dir / (std::string("a.") + KdImageFormatName(format))).string();
    ASSERT_EQ(KdSaveImage(&image, path.c_str(), nullptr, &error), 1) << error;
    PKel back;
    ASSERT_EQ(KdOpenImage(&back, path.c_str()), 1);
    EXPECT_EQ(back.GetImageWidth(), 5);
  }
  const std::string gif = (dir / "a.gif").string();
  EXPECT_EQ(KdSaveImage(&image, gif.c_str(), nullptr, &error), 0);
  EXPECT_NE(error.find("unknown image file extension"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(gif));
  if (KdHaveImageFormat(KD_FILE_JPEG)) {
    KdWriteOptions options;
    options.jpegQuality = 0;
    const std::string jpeg = (dir / "q.jpg").string();
    EXPECT_EQ(KdSaveImage(&image, jpeg.c_str(), &options, &error), 0);
    EXPECT_FALSE(fs::exists(jpeg));
  }
  KdReadReport report;
  EXPECT_EQ(KdOpenImage(&image, dir.string().c_str(), nullptr, &report), 0);
  EXPECT_NE(report.message.find("not a regular file"), std::string::npos) << report.message;
  EXPECT_EQ(KdOpenImage(&image, (dir / "missing.png").string().c_str(), nullptr, &report), 0);
  // A pipe with no writer is refused at once, not waited on.
  const std::string pipe = (dir / "pipe.png").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(KdOpenImage(&image, pipe.c_str(), nullptr, &report), 0);
  EXPECT_NE(report.message.find("not a regular file"), std::string::npos) << report.message;
  EXPECT_EQ(image.GetImageType(), KD_TYPE_PAL4);
  fs::remove_all(dir);
}

}  // namespace
