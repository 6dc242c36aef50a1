/*
 * The tests hand a small grey gradient to a PTexture and check ownership, line reading and
 * detachment from a context. The texture owns the image it is given, so no test deletes one.
 * GetHorLine reads tiled levels shifted by the origin, while CombineTextureLine merges levels into
 * a coverage line without that shift.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/texture.h"
#include "keldraw/platform/fault_injection_p.h"

namespace {

// An 8 x 6 grey image whose pixel (x, y) has level 30 y + x.
PKel* NewGradient() {
  auto* image = new PKel();
  EXPECT_EQ(image->CreateImage(KD_TYPE_GRAY8, 8, 6, 0, nullptr, 0, 0, 15, 0, 0), 1);
  for (LONG y = 0; y < 6; ++y) {
    // The highest level is 30 * 5 + 7 = 157, so each value fits a grey byte and identifies its
    // pixel.
    for (LONG x = 0; x < 8; ++x) image->SetPixel(x, y, static_cast<uint64_t>(30 * y + x));
  }
  return image;
}

TEST(Texture, TakesTheImageAndSwitchesItToRepeat) {
  PTexture texture;
  PKel* image = NewGradient();
  ASSERT_FALSE(image->IsEnableRepeat());
  EXPECT_EQ(texture.CreateTexture(image), 1);
  EXPECT_EQ(texture.GetKelTexture(), image);
  EXPECT_TRUE(image->IsEnableRepeat());
  // Handing over the same image again keeps it alive.
  EXPECT_EQ(texture.CreateTexture(image), 1);
  EXPECT_EQ(texture.GetKelTexture(), image);
  EXPECT_EQ(image->GetPixel(2, 1), 32u);
  EXPECT_EQ(texture.CreateTexture(nullptr), 1);
  EXPECT_EQ(texture.GetKelTexture(), nullptr);
}

TEST(Texture, OriginMovesGetHorLineButNotTheCombinedCoverage) {
  PTexture texture;
  texture.CreateTexture(NewGradient());
  CPoint org(3, 4);
  texture.SetOrgPoint(&org);
  BYTE grey[10];
  ASSERT_EQ(texture.GetHorLine(0, 9, 0, grey), 1);
  // The origin is added to the position and columns wrap at width 8: i = 4 reads column 7 (127)
  // and i = 5 returns to column 0 (120).
  for (int i = 0; i < 10; ++i) EXPECT_EQ(grey[i], 30 * 4 + (3 + i) % 8) << i;

  BYTE coverage[10] = {};
  ASSERT_EQ(texture.CombineTextureLine(0, 9, 0, coverage), 1);
  for (int i = 0; i < 10; ++i) {
    // White lets paint through; a zero coverage becomes 255 - g.
    EXPECT_EQ(coverage[i], 255 - i % 8) << i;
  }
}

TEST(Texture, WithoutAnImageTheLinesAreLeftAlone) {
  PTexture texture;
  BYTE line[4] = {1, 2, 3, 4};
  EXPECT_EQ(texture.GetHorLine(0, 3, 0, line), 0);
  EXPECT_EQ(texture.CombineTextureLine(0, 3, 0, line), 0);
  EXPECT_EQ(line[0], 1);
  EXPECT_EQ(line[3], 4);
}

TEST(Texture, DestructionDestroysTheImageAndLeavesTheContexts) {
  PKelDraw dc;
  ASSERT_EQ(dc.CreateImage(KD_TYPE_RGB24, 4, 4, 0, nullptr, 0, 0, 15, 0, 0), 1);
  // The count is taken after the context has its image, so equality at the end means the texture
  // and its gradient were both freed.
  const int64_t live = kd::test::LiveAllocations();
  auto* texture = new PTexture();
  texture->CreateTexture(NewGradient());
  dc.SelectTexture(texture);
  EXPECT_EQ(texture->GetKelTexture()->GetXRepeat(), 0);
  delete texture;
  EXPECT_EQ(dc.GetTexture(), nullptr);
  EXPECT_EQ(kd::test::LiveAllocations(), live);
}

}  // namespace
