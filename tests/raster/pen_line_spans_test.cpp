// Pen lines painted as spans against the same lines stamped one stamp at a time (a context
// that replaces the stamp primitive with the library's own stamp takes every stamp): random
// pens, lines, dashes, shields, textures, masks, image types, row orders and sub-pixel mode
// give the same pixels, changed area, spacing and dash phase.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "keldraw/objects/shield.h"
#include "keldraw/objects/texture.h"
#include "raster/pen_fixture.h"

namespace {

struct Rng {
  std::mt19937 g;
  explicit Rng(uint32_t seed) : g(seed) {}
  int64_t Range(int64_t lo, int64_t hi) {
    return std::uniform_int_distribution<int64_t>(lo, hi)(g);
  }
  bool Chance(int percent) { return Range(0, 99) < percent; }
};

// Grey levels, all 0 or 255 when `twoValued`, else biased to the two ends.
void FillLevels(PKel* image, Rng& rng, bool twoValued) {
  for (LONG y = 0; y < image->GetImageHeight(); ++y)
    for (LONG x = 0; x < image->GetImageWidth(); ++x) {
      const int64_t pick = rng.Range(0, 9);
      const uint64_t v = pick < 4 ? 0 : pick < 8 || twoValued ? 255 : rng.Range(1, 254);
      image->SetPixel(x, y, v);
    }
}

struct Scene {
  int32_t type;
  LONG w, h;
  int32_t flags;
  bool eighths;
};

// One random case drawn into a context; the same seed draws the same case.
void Draw(PKelDraw& dc, uint32_t seed, const Scene& scene, PPen* pen) {
  Rng rng(seed);
  for (LONG y = 0; y < scene.h; ++y)
    for (LONG x = 0; x < scene.w; ++x) dc.SetPixel(x, y, static_cast<uint64_t>(rng.Range(0, 1 << 30)));
  dc.Validate();
  if (scene.eighths) dc.EnableAntiAlias(TRUE);

  const int32_t size = static_cast<int32_t>(rng.Range(1, 14));
  const int32_t shape = static_cast<int32_t>(rng.Range(0, 5));
  const int32_t feather = rng.Chance(70) ? 0 : static_cast<int32_t>(rng.Range(1, 255));
  pen->EnableAntiAlias(rng.Chance(50));
  // A colour of the image's format, or any raw value (a 4-bit value above 15 paints
  // alternating nibbles).
  const int64_t raw = rng.Range(0, (int64_t{1} << 48) - 1);
  const int64_t colour = rng.Chance(50) ? dc.GetColorRef(raw & 0xFFFFFF) : raw;
  ASSERT_EQ(pen->CreatePen(size, shape, colour, feather), 1);
  dc.SelectPen(pen);
  ASSERT_EQ(dc.GetPen(), pen);
  dc.SetLineStyle(static_cast<int32_t>(rng.Range(0, 4)));

  std::unique_ptr<PShield> shield;
  std::unique_ptr<PTexture> texture;
  std::unique_ptr<PKel> mask;
  if (rng.Chance(30)) {
    shield.reset(new PShield);
    tagShieldCondition c{};
    c.sType = static_cast<int16_t>(rng.Range(1, 4));
    c.llValue = c.sType <= 2 ? rng.Range(0, 0xFFFFFF) : rng.Range(0, c.sType == 3 ? 360 : 255);
    c.sTolerance = static_cast<int16_t>(rng.Range(0, c.sType == 3 ? 360 : 255));
    shield->AddCondition(&c);
    dc.SelectShield(shield.get());
  }
  if (rng.Chance(30)) {
    auto* image = new PKel;
    image->CreateImage(KD_TYPE_GRAY8, static_cast<LONG>(rng.Range(1, 9)),
                       static_cast<LONG>(rng.Range(1, 9)), 0, nullptr, 0, 0, 15, 0, 0);
    FillLevels(image, rng, rng.Chance(60));
    texture.reset(new PTexture);
    texture->CreateTexture(image);
    dc.SelectTexture(texture.get());
  }
  if (rng.Chance(30)) {
    mask.reset(new PKel);
    const int32_t maskType = rng.Chance(50) ? KD_TYPE_GRAY8 : KD_TYPE_MONO;
    mask->CreateImage(maskType, scene.w, scene.h, 0, nullptr, 0, 0, 15, 0, 0);
    FillLevels(mask.get(), rng, rng.Chance(60));
    dc.SelectMask(mask.get());
  }

  // A polyline around and across the image, now and then one far beyond it.
  const int64_t unit = scene.eighths ? 8 : 1;
  const int64_t reach = rng.Chance(20) ? 3000 : 12;
  std::vector<POINT> points(static_cast<size_t>(rng.Range(1, 5)));
  for (POINT& p : points)
    p = POINT{static_cast<LONG>(rng.Range(-reach, scene.w + reach) * unit + rng.Range(0, unit - 1)),
              static_cast<LONG>(rng.Range(-reach, scene.h + reach) * unit + rng.Range(0, unit - 1))};
  dc.DrawPolyLine(points.data(), static_cast<int32_t>(points.size()));
  dc.DrawLine(points[0].x, points[0].y, points.back().x, points.back().y);

  dc.SelectShield(nullptr);
  dc.SelectTexture(nullptr);
  dc.SelectMask(nullptr);
}

TEST(PenLineSpans, SameAsStampingOneStampAtATime) {
  const int32_t types[] = {KD_TYPE_MONO,   KD_TYPE_RGB24,  KD_TYPE_PAL4,  KD_TYPE_PAL8,
                           KD_TYPE_GRAY4,  KD_TYPE_GRAY8,  KD_TYPE_RGB555, KD_TYPE_RGB565,
                           KD_TYPE_RGB32,  KD_TYPE_RGB48};
  for (uint32_t seed = 1; seed <= 600; ++seed) {
    Rng rng(seed * 7919u);
    const Scene scene{types[rng.Range(0, 9)], static_cast<LONG>(rng.Range(1, 40)),
                      static_cast<LONG>(rng.Range(1, 24)),
                      rng.Chance(50) ? KD_CREATE_TOPDOWN : 0, rng.Chance(30)};
    PKelDraw own;
    kdtest::StampRecorder each(scene.type, 1, 1);
    each.stamp = true;
    for (PKelDraw* dc : {&own, static_cast<PKelDraw*>(&each)})
      ASSERT_EQ(dc->CreateImage(scene.type, scene.w, scene.h, scene.flags, nullptr, 0, 0, 15, 0,
                                0), 1);
    PPen ownPen, eachPen;
    Draw(own, seed, scene, &ownPen);
    Draw(each, seed, scene, &eachPen);
    const std::string what = "seed " + std::to_string(seed) + " type " +
                             std::to_string(scene.type);
    for (LONG y = 0; y < scene.h; ++y)
      for (LONG x = 0; x < scene.w; ++x)
        ASSERT_EQ(own.GetPixel(x, y), each.GetPixel(x, y)) << what << " at " << x << "," << y;
    CRect a, b;
    ASSERT_EQ(own.GetInvalidateRect(&a), each.GetInvalidateRect(&b)) << what;
    ASSERT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right &&
                a.bottom == b.bottom) << what;
    ASSERT_EQ(ownPen.GetDistance(), eachPen.GetDistance()) << what;
    ASSERT_EQ(ownPen.GetStylePhase(), eachPen.GetStylePhase()) << what;
    own.SelectPen(nullptr);
    each.SelectPen(nullptr);
  }
}

}  // namespace
