// Colours with alpha (KdRGBA) through GetColorRef, brushes and pens, and the colour lines
// objects paint onto type 10.
#include <gtest/gtest.h>

#include <memory>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"
#include "keldraw/objects/pen.h"

namespace {

std::unique_ptr<PKelDraw> Context(int32_t type, LONG w = 4, LONG h = 1) {
  auto dc = std::make_unique<PKelDraw>();
  EXPECT_EQ(dc->CreateImage(type, w, h), 1);
  return dc;
}

TEST(RgbaColours, OnlyValuesWithClearBits48To55CarryAlpha) {
  EXPECT_EQ(KdAlphaOfColour(KdRGBA(1, 2, 3, 77)), 77);
  EXPECT_EQ(KdOpaqueColour(KdRGBA(1, 2, 3, 77)), int64_t{RGB(1, 2, 3)});
  EXPECT_EQ(KdAlphaOfColour(KdRGBA(1, 2, 3, 0)), 0);
  // -1, the initial foreground colour, and every value wider than 48 bits stay opaque.
  for (int64_t opaque : {int64_t{-1}, int64_t{0x7FEE112233445566}, int64_t{RGB(9, 9, 9)}}) {
    EXPECT_EQ(KdAlphaOfColour(opaque), 255);
    EXPECT_EQ(KdOpaqueColour(opaque), opaque);
  }
}

TEST(RgbaColours, GetColorRefKeepsTheTransparencyOnEveryType) {
  const int64_t colour = KdRGBA(0xFF, 0xFF, 0xFF, 0x40);
  const uint64_t transparency = uint64_t{0xBF} << 56;
  const struct {
    int32_t type;
    uint64_t pixel;
  } cases[] = {
      {KD_TYPE_MONO, 1},       {KD_TYPE_PAL8, 15},       {KD_TYPE_GRAY8, 255},
      {KD_TYPE_RGB555, 0x7FFF}, {KD_TYPE_RGB565, 0xFFFF}, {KD_TYPE_RGB48, 0xFFFFFFFFFFFFull},
      {KD_TYPE_RGB24, 0xFFFFFF}, {KD_TYPE_RGBA32, 0xFFFFFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<uint64_t>(Context(c.type)->GetColorRef(colour)), c.pixel | transparency)
        << "type " << c.type;
  }
}

// Brush and pen colours with alpha a paint like the opaque colour at coverage scaled by a;
// on type 10 that is source-over of the premultiplied colour.
TEST(RgbaColours, SolidBrushesAndPensScaleTheirCoverageByTheAlpha) {
  const struct {
    const char* name;
    int32_t type;
    uint32_t start;  // the pixel before painting
    uint32_t want;   // as stored, blue in the low byte
    uint32_t again;  // after a second paint, which mixes anew where the first left its line
  } cases[] = {
      // Red at alpha 128 onto transparent: (255 * 128 + 127) / 255 = 128, premultiplied;
      // again: (255 * 128 + 128 * 127 + 127) / 255 = 192.
      {"onto transparent", KD_TYPE_RGBA32, 0x00000000, 0x80800000, 0xC0C00000},
      // Over opaque blue: red 128, blue (255 * 127 + 127) / 255 = 127, alpha 255; again blue
      // (127 * 127 + 127) / 255 = 63.
      {"over opaque blue", KD_TYPE_RGBA32, 0xFF0000FF, 0xFF80007F, 0xFFC0003F},
      {"over blue, 24 bits", KD_TYPE_RGB24, 0x000000FF, 0x0080007F, 0x00C0003F},
  };
  for (const auto& c : cases) {
    for (bool pen : {false, true}) {
      auto dc = Context(c.type);
      dc->Clear(c.start);
      PBrush brush;
      PPen stamp;
      ASSERT_EQ(brush.CreateSolidBrush(dc->GetColorRef(KdRGBA(255, 0, 0, 128))), 1);
      ASSERT_EQ(stamp.CreatePen(1, KD_PEN_SQUARE, dc->GetColorRef(KdRGBA(255, 0, 0, 128)), 0), 1);
      dc->SelectBrush(&brush);
      dc->SelectPen(&stamp);
      for (const uint32_t want : {c.want, c.again}) {
        RECT r{1, 0, 2, 1};
        ASSERT_EQ(pen ? dc->DrawPixel(1, 0) : dc->FillRect(&r), 1);
        EXPECT_EQ(dc->GetPixel(1, 0), want) << c.name << (pen ? " pen" : " brush");
      }
      EXPECT_EQ(dc->GetPixel(0, 0), c.start) << c.name;
      dc->SelectBrush(nullptr);
      dc->SelectPen(nullptr);
    }
  }
}

TEST(RgbaColours, ATransparentColourPaintsNothingAndSetsNoBit) {
  for (int32_t type : {KD_TYPE_MONO, KD_TYPE_PAL8, KD_TYPE_RGBA32}) {
    auto dc = Context(type);
    PBrush brush;
    ASSERT_EQ(brush.CreateSolidBrush(dc->GetColorRef(KdRGBA(255, 255, 255, 0))), 1);
    dc->SelectBrush(&brush);
    ASSERT_EQ(dc->FillRect(nullptr), 1);
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(dc->GetPixel(x, 0), 0u) << "type " << type;
    dc->SelectBrush(nullptr);
  }
  // The colour line of transparent black on one bit is black: the transparency is no bit.
  auto mono = Context(KD_TYPE_MONO);
  PBrush black;
  ASSERT_EQ(black.CreateSolidBrush(mono->GetColorRef(KdRGBA(0, 0, 0, 0))), 1);
  mono->SelectBrush(&black);
  BYTE line[2] = {0xCD, 0xCD};
  ASSERT_EQ(black.GetHorLine(0, 3, 0, line), 1);
  EXPECT_EQ(line[0], 0x00);
  mono->SelectBrush(nullptr);
}

TEST(RgbaColours, ObjectsPaintOpaqueLinesOntoTypeTen) {
  auto rgba = Context(KD_TYPE_RGBA32);
  auto rgb32 = Context(KD_TYPE_RGB32);
  PBrush solid, hatch;
  ASSERT_EQ(solid.CreateSolidBrush(RGB(1, 2, 3)), 1);
  ASSERT_EQ(hatch.CreateHatchBrush(0, RGB(1, 2, 3), KdRGBA(4, 5, 6, 10)), 1);
  for (PBrush* brush : {&solid, &hatch}) {
    rgba->SelectBrush(brush);
    ASSERT_EQ(rgba->FillRect(nullptr), 1);
    // Hatch row 0 is the background: opaque too, its alpha dropped.
    EXPECT_EQ(rgba->GetPixel(0, 0), brush == &solid ? 0xFF010203u : 0xFF040506u);
    // Type 8 and type 10 differ in their colour lines: an object held by one is refused by
    // the other, and taken once free again (a hatch tile made anew).
    EXPECT_EQ(rgb32->SelectBrush(brush), nullptr);
    EXPECT_EQ(rgb32->GetBrush(), nullptr);
    rgba->SelectBrush(nullptr);
    rgb32->SelectBrush(brush);
    ASSERT_EQ(rgb32->GetBrush(), brush);
    ASSERT_EQ(rgb32->FillRect(nullptr), 1);
    EXPECT_EQ(rgb32->GetPixel(0, 0), brush == &solid ? 0x00010203u : 0x00040506u);
    rgb32->SelectBrush(nullptr);
  }
}

}  // namespace
