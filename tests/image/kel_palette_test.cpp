// Default palettes of the palette types, palette objects and the nearest-entry search.
#include <gtest/gtest.h>

#include "keldraw/image/kel.h"
#include "keldraw/platform/fault_injection_p.h"
#include "keldraw/platform/palette.h"

namespace {

// The channels stand in red, green, blue order, so the expected colours read naturally; RGBQUAD
// itself starts with blue.
struct Rgb {
  BYTE r, g, b;
};

bool Same(const RGBQUAD& q, Rgb c) {
  return q.rgbRed == c.r && q.rgbGreen == c.g && q.rgbBlue == c.b;
}

TEST(KelPalette, DefaultsOfThePaletteTypes) {
  struct Case {
    int32_t type;
    int32_t index;
    Rgb colour;
  };
  // PAL8 begins with 16 fixed colours. Entries 16 to 231 are a 6x6x6 cube at 16 + 36r + 6g + b
  // with levels 51 apart, so 197 has r = 5, g = 0, b = 1 and is (255, 0, 51). From 232 on there is
  // a grey ramp, 8 + 10 * (i - 232), which gives 118 at 243. GRAY4 levels are 17 apart.
  const Case cases[] = {
      {KD_TYPE_MONO, 0, {0, 0, 0}},         {KD_TYPE_MONO, 1, {255, 255, 255}},
      {KD_TYPE_PAL4, 0, {0, 0, 0}},         {KD_TYPE_PAL4, 1, {128, 0, 0}},
      {KD_TYPE_PAL4, 8, {128, 128, 128}},   {KD_TYPE_PAL4, 12, {0, 0, 255}},
      {KD_TYPE_PAL4, 15, {255, 255, 255}},  {KD_TYPE_PAL8, 4, {0, 0, 128}},
      {KD_TYPE_PAL8, 16, {0, 0, 0}},        {KD_TYPE_PAL8, 16 + 36 * 5 + 6 * 0 + 1, {255, 0, 51}},
      {KD_TYPE_PAL8, 231, {255, 255, 255}}, {KD_TYPE_PAL8, 243, {118, 118, 118}},
      {KD_TYPE_GRAY4, 15, {255, 255, 255}}, {KD_TYPE_GRAY4, 1, {17, 17, 17}},
      {KD_TYPE_GRAY8, 77, {77, 77, 77}},
  };
  for (const Case& c : cases) {
    PKel image;
    ASSERT_EQ(image.CreateImage(c.type, 2, 2), 1);
    EXPECT_TRUE(Same(image.GetPaletteEntries()[c.index], c.colour))
        << "type " << c.type << " entry " << c.index;
  }
}

TEST(KelPalette, PaletteObjectFindsTheNearestEntry) {
  PKel image;
  ASSERT_EQ(image.CreateImage(KD_TYPE_PAL4, 4, 4), 1);
  // The palette object belongs to the caller, who has to free it with DeleteObject.
  HPALETTE palette = image.GetPalette(nullptr);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(GetPaletteEntryCount(palette), 16u);
  struct Case {
    COLORREF colour;
    UINT index;
  };
  // Most colours lie a little off an entry. (10, 10, 100) differs from dark blue (0, 0, 128) by
  // 10, 10 and 28, but from black by 10, 10 and 100, so entry 4 wins.
  const Case cases[] = {
      {RGB(255, 0, 0), 9},
      {RGB(250, 10, 5), 9},
      {RGB(130, 126, 129), 8},
      {RGB(200, 190, 185), 7},
      {RGB(0, 0, 0), 0},
      {RGB(10, 10, 100), 4},
      // Halfway between black (0) and dark red (1): the lower index wins.
      {RGB(64, 0, 0), 0},
      // The high byte of a colour value plays no part.
      {0xFF000000u | RGB(255, 255, 255), 15},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetNearestPaletteIndex(palette, c.colour), c.index) << std::hex << c.colour;
  EXPECT_EQ(DeleteObject(palette), TRUE);

  EXPECT_EQ(GetNearestPaletteIndex(nullptr, RGB(1, 2, 3)), CLR_INVALID);
  EXPECT_EQ(DeleteObject(static_cast<HPALETTE>(nullptr)), FALSE);
  EXPECT_EQ(CreatePaletteFromEntries(nullptr, 4), nullptr);
  EXPECT_EQ(CreatePaletteFromEntries(image.GetPaletteEntries(), 0), nullptr);
  // A palette object holds 1 to 256 entries; both counts just outside that range are refused.
  EXPECT_EQ(CreatePaletteFromEntries(image.GetPaletteEntries(), 257), nullptr);
}

TEST(KelPalette, NoPaletteObjectWithoutAPaletteOrMemory) {
  PKel direct;
  ASSERT_EQ(direct.CreateImage(KD_TYPE_RGB565, 2, 2), 1);
  EXPECT_EQ(direct.GetPalette(), nullptr);
  EXPECT_EQ(direct.GetPaletteEntries(), nullptr);

  PKel indexed;
  ASSERT_EQ(indexed.CreateImage(KD_TYPE_PAL8, 2, 2), 1);
  // The count already includes the image's own store, so any difference below comes from palette
  // objects alone.
  const int64_t live = kd::test::LiveAllocations();
  kd::test::FailAllocationAt(1);
  EXPECT_EQ(indexed.GetPalette(), nullptr);
  EXPECT_EQ(kd::test::LiveAllocations(), live);
  // The armed failure is used up by one allocation, so the same call now succeeds, which also
  // shows that the image came through the failure unharmed.
  HPALETTE palette = indexed.GetPalette();
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(kd::test::LiveAllocations(), live + 1);
  DeleteObject(palette);
  // The image is still alive here, so the count returns to live and not below it.
  EXPECT_EQ(kd::test::LiveAllocations(), live);
}

}  // namespace
