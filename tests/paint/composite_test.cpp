// KdComposite: where a source lands (clipping, other sizes, overlapping source and target),
// what sources and targets of other types make of it, and the coverage steps and opacity.
// The operators' arithmetic is the kernels' (tests/kernels/composite_line_test.cpp), and is
// held here to its floating-point formula through the call onto every kind of target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/shield.h"
#include "keldraw/paint/composite.h"
#include "keldraw/platform/fault_injection_p.h"
#include "kernels/composite_reference.h"
#include "image/kel_reference.h"

namespace {

// A type-10 image whose pixel (x, y) is opaque, its blue x and green y, so that every pixel
// can be told from every other.
std::unique_ptr<PKelDraw> Numbered(LONG w, LONG h, int32_t type = KD_TYPE_RGBA32) {
  auto dc = std::make_unique<PKelDraw>();
  EXPECT_EQ(dc->CreateImage(type, w, h), 1);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) dc->SetPixel(x, y, 0xFF000000u | uint32_t(y + 1) << 8 | uint32_t(x + 1));
  return dc;
}

using kdtest::Pixels;

TEST(Composite, PlacesAndClipsTheSourceRectangle) {
  auto source = Numbered(5, 4);
  const struct {
    const char* name;
    LONG x, y;
    bool whole;
    RECT rect;
  } cases[] = {
      {"whole source", 1, 1, true, {}},
      {"part, off the target's left and top", -2, -1, false, {1, 0, 5, 4}},
      {"part beyond the source", 2, 0, false, {-3, -2, 9, 2}},
      {"beyond the target's far corner", 3, 2, false, {0, 0, 100, 100}},
      {"extreme corners", INT32_MAX, INT32_MIN, false, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
  };
  for (const auto& c : cases) {
    auto target = std::make_unique<PKelDraw>();
    ASSERT_EQ(target->CreateImage(KD_TYPE_RGBA32, 6, 3), 1);
    ASSERT_EQ(KdComposite(target.get(), c.x, c.y, source.get(), c.whole ? nullptr : &c.rect,
                          KD_OP_SRC_OVER),
              1)
        << c.name;
    // The pixel at target (tx, ty) is source (tx - x + left, ty - y + top) where both exist.
    const int64_t left = c.whole ? 0 : c.rect.left, top = c.whole ? 0 : c.rect.top;
    for (LONG ty = 0; ty < 3; ++ty) {
      for (LONG tx = 0; tx < 6; ++tx) {
        const int64_t sx = tx - int64_t{c.x} + left, sy = ty - int64_t{c.y} + top;
        const bool inRect = c.whole || (sx >= c.rect.left && sx < c.rect.right && sy >= c.rect.top &&
                                        sy < c.rect.bottom);
        const bool inSource = sx >= 0 && sx < 5 && sy >= 0 && sy < 4;
        const uint64_t want =
            inRect && inSource ? source->GetPixel(LONG(sx), LONG(sy)) : 0;
        EXPECT_EQ(target->GetPixel(tx, ty), want) << c.name << " at " << tx << "," << ty;
      }
    }
  }
}

TEST(Composite, OverlappingSourceAndTargetReadBeforeTheyAreWritten) {
  for (LONG dx : {-1, 0, 2}) {
    for (LONG dy : {-2, 0, 1}) {
      auto image = Numbered(5, 5);
      auto copy = Numbered(5, 5);
      auto want = Numbered(5, 5);
      ASSERT_EQ(KdComposite(want.get(), dx, dy, copy.get(), nullptr, KD_OP_SRC), 1);
      ASSERT_EQ(KdComposite(image.get(), dx, dy, image.get(), nullptr, KD_OP_SRC), 1);
      EXPECT_EQ(Pixels(*image), Pixels(*want)) << dx << "," << dy;
    }
  }
}

TEST(Composite, SourcesWithoutAlphaAreOpaqueAndTargetsWithoutAlphaKeepTheirFormat) {
  // A 24-bit source over a transparent type-10 target: opaque.
  auto source = Numbered(3, 2, KD_TYPE_RGB24);
  PKelDraw rgba;
  ASSERT_EQ(rgba.CreateImage(KD_TYPE_RGBA32, 3, 2), 1);
  ASSERT_EQ(KdComposite(&rgba, 0, 0, source.get(), nullptr, KD_OP_MULTIPLY), 1);
  EXPECT_EQ(rgba.GetPixel(2, 1), 0xFF000203u);
  // Half-transparent red onto opaque targets: its colour over theirs, each in its format.
  PKelDraw layer;
  ASSERT_EQ(layer.CreateImage(KD_TYPE_RGBA32, 1, 1), 1);
  layer.SetPixel(0, 0, 0x80800000);
  const struct {
    int32_t type;
    uint64_t start, want;
  } cases[] = {
      {KD_TYPE_RGB32, 0x330000FF, 0x3380007F},  // blue under: red 128, blue 127; byte 3 stays
      {KD_TYPE_RGB24, 0x0000FF, 0x80007F},
      {KD_TYPE_RGB565, 0x001F, (16u << 11) | 15u},  // the 8-bit result narrowed
      {KD_TYPE_GRAY8, 255, (77 * 255 + 150 * 127 + 29 * 127) >> 8},
  };
  for (const auto& c : cases) {
    PKelDraw target;
    ASSERT_EQ(target.CreateImage(c.type, 2, 1), 1);
    target.Clear(c.start);
    ASSERT_EQ(KdComposite(&target, 0, 0, &layer, nullptr, KD_OP_SRC_OVER), 1);
    EXPECT_EQ(target.GetPixel(0, 0), c.want) << "type " << c.type;
    EXPECT_EQ(target.GetPixel(1, 0), c.start) << "type " << c.type;
  }
}

// Random premultiplied pixels (each colour at most its alpha), alpha 0 and 255 among them.
void FillPremultiplied(PKel& image, std::mt19937& rng) {
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    BYTE* row = image.GetRowBits(y);
    for (LONG x = 0; x < image.GetImageWidth(); ++x) {
      const uint32_t pick = rng() % 8;
      const BYTE a = pick == 0 ? 0 : pick == 1 ? 255 : BYTE(rng());
      for (int k = 0; k < 3; ++k) row[4 * x + k] = BYTE(a == 0 ? 0 : rng() % (a + 1u));
      row[4 * x + 3] = a;
    }
  }
}

// Every operator through KdComposite against its formula in floating point, within one level:
// onto type-10 targets of any alpha (composited in place), onto opaque 32-bit targets (whose
// fourth byte stays) and onto 24-bit ones (through blue, green, red and back), at full strength
// and at an opacity.
TEST(Composite, EveryOperatorOntoEveryKindOfTargetIsItsFormula) {
  constexpr LONG kW = 37, kH = 3;
  std::mt19937 rng(31);
  PKelDraw layer;
  ASSERT_EQ(layer.CreateImage(KD_TYPE_RGBA32, kW, kH), 1);
  FillPremultiplied(layer, rng);
  for (int32_t type : {KD_TYPE_RGBA32, KD_TYPE_RGB32, KD_TYPE_RGB24}) {
    const int bytes = type == KD_TYPE_RGB24 ? 3 : 4;
    const bool alpha = type == KD_TYPE_RGBA32;
    for (int32_t op = 0; op < KD_OP_COUNT; ++op) {
      for (int32_t opacity : {255, 100}) {
        PKelDraw target;
        ASSERT_EQ(target.CreateImage(type, kW, kH), 1);
        if (alpha) {
          FillPremultiplied(target, rng);
        } else {
          for (LONG y = 0; y < kH; ++y)
            for (LONG i = 0; i < target.GetLineBytes(); ++i) target.GetRowBits(y)[i] = BYTE(rng());
        }
        PKel before;
        ASSERT_EQ(before.CopyImage(&target), 1);
        ASSERT_EQ(KdComposite(&target, 0, 0, &layer, nullptr, op, opacity), 1);
        double worst = 0;
        for (LONG y = 0; y < kH; ++y) {
          for (LONG x = 0; x < kW; ++x) {
            const BYTE* s = layer.GetRowBits(y) + 4 * x;
            const BYTE* d = before.GetRowBits(y) + bytes * x;
            const BYTE* out = target.GetRowBits(y) + bytes * x;
            const double sa = s[3] / 255.0, da = alpha ? d[3] / 255.0 : 1, c = opacity / 255.0;
            for (int k = 0; k < (alpha ? 4 : 3); ++k) {
              const double dk = k == 3 ? da : d[k] / 255.0;
              const double r = kdtest::Reference(op, k == 3 ? sa : s[k] / 255.0, dk, sa, da, k == 3);
              worst = std::max(worst, std::fabs((dk + c * (r - dk)) * 255 - out[k]));
            }
            if (type == KD_TYPE_RGB32) {
              ASSERT_EQ(out[3], d[3]) << "an opaque 32-bit target keeps its fourth byte";
            }
          }
        }
        EXPECT_LE(worst, 1.0) << "type " << type << " operator " << op << " opacity " << opacity;
      }
    }
  }
}

TEST(Composite, ShieldMaskAndOpacityScaleTheCoverage) {
  PKelDraw layer;
  ASSERT_EQ(layer.CreateImage(KD_TYPE_RGBA32, 3, 1), 1);
  layer.Clear(0xFFC80000);  // opaque red 200
  PKelDraw target;
  ASSERT_EQ(target.CreateImage(KD_TYPE_RGBA32, 3, 1), 1);
  PKel mask;
  ASSERT_EQ(mask.CreateImage(KD_TYPE_GRAY8, 3, 1), 1);
  mask.SetPixel(0, 0, 255);
  mask.SetPixel(1, 0, 128);
  target.SelectMask(&mask);
  ASSERT_EQ(KdComposite(&target, 0, 0, &layer, nullptr, KD_OP_SRC_OVER, 128), 1);
  // Coverage 1, then (1 - 128/255) of the mask's 128 ... each scaled by 128 / 255.
  EXPECT_EQ(target.GetPixel(0, 0), 0x80640000u);
  EXPECT_EQ(target.GetPixel(1, 0), 0x40320000u);
  EXPECT_EQ(target.GetPixel(2, 0), 0u);
  target.SelectMask(nullptr);
  // A protected colour is left alone.
  PShield shield;
  tagShieldCondition keep{};
  keep.sType = KD_SHIELD_COLOR;
  keep.llValue = 0x000064;
  ASSERT_EQ(shield.AddCondition(&keep), 1);
  target.SelectShield(&shield);
  const uint64_t before = target.GetPixel(0, 0);
  ASSERT_EQ(KdComposite(&target, 0, 0, &layer, nullptr, KD_OP_SRC_OVER), 1);
  EXPECT_EQ(target.GetPixel(0, 0), before);
  EXPECT_EQ(target.GetPixel(2, 0), 0xFFC80000u);
  target.SelectShield(nullptr);
  EXPECT_EQ(KdComposite(&target, 0, 0, &layer, nullptr, KD_OP_XOR, 0), 1);
  EXPECT_EQ(target.GetPixel(2, 0), 0xFFC80000u) << "opacity 0 paints nothing";
}

TEST(Composite, RefusesBadArgumentsAndFailedMemory) {
  auto source = Numbered(4, 4);
  auto target = Numbered(4, 4);
  PKelDraw empty;
  for (int32_t op : {-1, KD_OP_COUNT})
    EXPECT_EQ(KdComposite(target.get(), 0, 0, source.get(), nullptr, op), 0);
  EXPECT_EQ(KdComposite(target.get(), 0, 0, source.get(), nullptr, KD_OP_SRC, 256), 0);
  EXPECT_EQ(KdComposite(target.get(), 0, 0, source.get(), nullptr, KD_OP_SRC, -1), 0);
  EXPECT_EQ(KdComposite(nullptr, 0, 0, source.get(), nullptr, KD_OP_SRC), 0);
  EXPECT_EQ(KdComposite(target.get(), 0, 0, nullptr, nullptr, KD_OP_SRC), 0);
  EXPECT_EQ(KdComposite(&empty, 0, 0, source.get(), nullptr, KD_OP_SRC), 0);
  EXPECT_EQ(KdComposite(target.get(), 0, 0, &empty, nullptr, KD_OP_SRC), 0);
  const RECT inverted{3, 3, 1, 1};
  EXPECT_EQ(KdComposite(target.get(), 0, 0, source.get(), &inverted, KD_OP_SRC), 1);
  const std::vector<uint64_t> before = Pixels(*target);
  const int64_t live = kd::test::LiveAllocations();
  kd::test::FailAllocationAt(1);
  EXPECT_EQ(KdComposite(target.get(), 1, 1, source.get(), nullptr, KD_OP_SCREEN), 0);
  kd::test::FailAllocationAt(0);
  EXPECT_EQ(kd::test::LiveAllocations(), live);
  EXPECT_EQ(Pixels(*target), before);
}

}  // namespace
