// Type 10, premultiplied blue, green, red, alpha: conversions to and from the other types,
// averaging, and BMP files with an alpha mask.
#include <gtest/gtest.h>

#include <vector>

#include "keldraw/image/alpha_rows_p.h"
#include "keldraw/image/bmp_format_p.h"
#include "keldraw/image/kel.h"

namespace {

TEST(RgbaImage, PremultipliedPixelsSurviveUnpremultiplyingExactly) {
  int lost = 0;
  for (uint32_t a = 0; a < 256; ++a) {
    for (uint32_t p = 0; p <= a; ++p) {
      BYTE pixel[4] = {BYTE(p), BYTE(p / 2), 0, BYTE(a)}, straight[4];
      kd::UnpremultiplyRow(pixel, straight, 1);
      kd::PremultiplyRow(straight, 1);
      lost += straight[0] != pixel[0] || straight[1] != pixel[1] || straight[3] != pixel[3];
    }
  }
  EXPECT_EQ(lost, 0);
  // A colour byte above its alpha is taken as the alpha; alpha 0 has no colour.
  const BYTE bad[8] = {200, 10, 0, 100, 50, 60, 70, 0};
  BYTE out[8];
  kd::UnpremultiplyRow(bad, out, 2);
  EXPECT_EQ(std::vector<BYTE>(out, out + 8), (std::vector<BYTE>{255, 26, 0, 100, 0, 0, 0, 0}));
}

TEST(RgbaImage, ConvertsToAndFromEveryOtherType) {
  PKel rgba, rgb;
  ASSERT_EQ(rgba.CreateImage(KD_TYPE_RGBA32, 2, 1), 1);
  ASSERT_EQ(rgb.CreateImage(KD_TYPE_RGB24, 2, 1), 1);
  // Half-transparent red and transparent: as colour, the pixels over black.
  rgba.SetPixel(0, 0, 0x80800000);
  BYTE bgr[6];
  ASSERT_EQ(rgba.Get24bitHorLine(0, 1, 0, bgr), 1);
  EXPECT_EQ(std::vector<BYTE>(bgr, bgr + 6), (std::vector<BYTE>{0, 0, 0x80, 0, 0, 0}));
  ASSERT_EQ(rgb.ConvertImage(&rgba), 1);
  EXPECT_EQ(rgb.GetPixel(0, 0), 0x800000u);
  // From a type without alpha every pixel is opaque, and the grey of a mask is the colour's.
  for (int32_t type = 0; type < KD_TYPE_COUNT; ++type) {
    if (type == KD_TYPE_RGBA32) continue;
    PKel other;
    ASSERT_EQ(other.CreateImage(type, 2, 1), 1);
    other.Clear(type == KD_TYPE_MONO ? 1 : 0xFFFFFFFFFFFFull);
    ASSERT_EQ(rgba.ConvertImage(&other), 1) << "type " << type;
    EXPECT_EQ(rgba.GetPixel(1, 0) >> 24, 0xFFu) << "type " << type;
  }
  BYTE cov[1] = {0};
  rgba.SetPixel(0, 0, 0x80808080);
  ASSERT_EQ(rgba.CombineMaskLine(0, 0, 0, cov), 1);
  EXPECT_EQ(cov[0], 255 - 128);
}

TEST(RgbaImage, RescalingAveragesThePremultipliedChannels) {
  PKel src, dst;
  ASSERT_EQ(src.CreateImage(KD_TYPE_RGBA32, 2, 1), 1);
  ASSERT_EQ(dst.CreateImage(KD_TYPE_RGBA32, 1, 1), 1);
  src.SetPixel(0, 0, 0xFFFF0000);  // opaque red beside transparent: half-transparent red
  ASSERT_EQ(dst.RescaleImage(&src), 1);
  EXPECT_EQ(dst.GetPixel(0, 0), 0x80800000u);
}

TEST(RgbaImage, BmpFilesKeepEveryPremultipliedPixel) {
  PKel image;
  ASSERT_EQ(image.CreateImage(KD_TYPE_RGBA32, 3, 2, KD_CREATE_TOPDOWN), 1);
  const uint32_t pixels[6] = {0x00000000, 0xFF102030, 0x80402000, 0x01010100, 0x7F7F7F7F, 0xC0000040};
  for (LONG i = 0; i < 6; ++i) image.SetPixel(i % 3, i / 3, pixels[i]);
  std::vector<BYTE> file;
  ASSERT_EQ(image.SaveDIBImageToMemory(&file), 1);
  // A 108-byte header with colour and alpha masks, the pixels un-premultiplied.
  EXPECT_EQ(file[14], 108);
  EXPECT_EQ(file[14 + 16], kd::kBmpBitFields);
  const BYTE* first = file.data() + file[10];
  EXPECT_EQ(std::vector<BYTE>(first + 8, first + 12), (std::vector<BYTE>{0, 64, 128, 128}));

  PKel back;
  bool hadAlpha = false;
  ASSERT_TRUE(kd::DecodeBmp(file.data(), file.size(), &back, true, &hadAlpha));
  EXPECT_TRUE(hadAlpha);
  ASSERT_EQ(back.GetImageType(), KD_TYPE_RGBA32);
  for (LONG i = 0; i < 6; ++i) EXPECT_EQ(back.GetPixel(i % 3, i / 3), pixels[i]) << i;
  // OpenDIBImage reads such a file as it always did: type 8, the straight alpha in the
  // fourth byte.
  ASSERT_EQ(back.OpenDIBImageFromMemory(file.data(), file.size()), 1);
  EXPECT_EQ(back.GetImageType(), KD_TYPE_RGB32);
  EXPECT_EQ(back.GetPixel(2, 0), 0x80804000u);
}

}  // namespace
