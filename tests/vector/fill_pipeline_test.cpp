// An anti-aliased fill is the row pipeline fed with the fill's coverage as its ink line: in
// every pixel type, with solid, hatch and pattern brushes, through a shield, a texture and a
// mask, with the row plan's fast paths on and off, its pixels are those of the pipeline
// painting every row under the ink that the same fill leaves on a black grey image. The changed area is the inked pixels' box, and a class
// that replaces the span primitive sees none of the fill's rows.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "keldraw.h"
#include "keldraw/objects/shield.h"
#include "keldraw/objects/texture.h"
#include "keldraw/raster/row_pipeline_p.h"
#include "keldraw/vector/path.h"
#include "raster/shielded_ground.h"
#include "image/kel_reference.h"

namespace {

constexpr LONG kW = 61, kH = 23;

// An even-odd star with a curved side and a round hole, over a rectangle wide enough for
// runs of wholly covered pixels: coverage of every level.
PPath Shape() {
  PPath path;
  for (int i = 0; i < 7; ++i) {
    const double a = 2 * M_PI * (3 * i % 7) / 7;
    if (i == 0) path.MoveTo(20.3 + 19 * std::cos(a), 11.6 + 11.2 * std::sin(a));
    else path.LineTo(20.3 + 19 * std::cos(a), 11.6 + 11.2 * std::sin(a));
  }
  path.CubicTo(30, -3, 40, 26, 1.2, 21.7);
  path.Close();
  path.AddEllipse(13.4, 9.7, 4.1, 3.6);
  path.AddRect(36.5, 3.25, 60, 20.75);
  return path;
}

using kdtest::Pixels;

// The fill's ink: the shape filled white on a black grey image.
std::vector<BYTE> Ink(const PPath& path, int32_t rule) {
  PKelDraw grey;
  grey.CreateImage(KD_TYPE_GRAY8, kW, kH, 0, nullptr, 0, 0, 15, 0, 0);
  PBrush white;
  white.CreateSolidBrush(255);
  grey.SelectBrush(&white);
  EXPECT_EQ(KdFillPath(&grey, path, rule), 1);
  grey.SelectBrush(nullptr);
  std::vector<BYTE> ink;
  for (uint64_t v : Pixels(grey)) ink.push_back(BYTE(v));
  return ink;
}

// Every row through the pipeline, with the row of ink as its ink line.
void PaintThroughPipeline(PKelDraw& dc, const std::vector<BYTE>& ink) {
  std::vector<BYTE> target(size_t{kW} * 8 + 8), colour(target.size()), coverage(size_t{kW});
  const kd::RowLines lines{target.data(), colour.data(), coverage.data()};
  kd::RowStore store(dc);
  for (LONG y = 0; y < kH; ++y) {
    kd::CoverageSteps steps = kd::CoverageSteps::Of(dc);
    steps.ink = ink.data() + size_t(y) * size_t(kW);
    kd::PaintRow(store, steps, 0, kW - 1, y, size_t(kW), lines, kd::ColourReadsTarget::kNo,
                 [&](BYTE*) {
                   dc.GetBrush()->GetHorLine(0, kW - 1, y, colour.data());
                   return colour.data();
                 });
  }
}

TEST(FillThroughPipeline, EqualsThePipelineFedItsInkInEveryTypeBrushAndSelection) {
  const PPath path = Shape();
  const std::vector<BYTE> ink = Ink(path, KD_FILL_EVENODD);
  std::mt19937 random(5);
  auto* textureImage = new PKel;
  ASSERT_EQ(textureImage->CreateImage(KD_TYPE_GRAY8, 5, 3, 0, nullptr, 0, 0, 15, 0, 0), 1);
  for (LONG i = 0; i < 15; ++i) textureImage->SetPixel(i % 5, i / 5, uint64_t(255 - 17 * i));
  PTexture texture;
  texture.CreateTexture(textureImage);
  PKel mask;
  ASSERT_EQ(mask.CreateImage(KD_TYPE_GRAY8, kW, kH, 0, nullptr, 0, 0, 15, 0, 0), 1);
  for (LONG y = 0; y < kH; ++y)
    for (LONG x = 0; x < kW; ++x) mask.SetPixel(x, y, random() % 4 == 0 ? 0 : random() % 256);

  for (int32_t type = 0; type < 2 * KD_TYPE_COUNT; ++type) {
    const bool plain = type >= KD_TYPE_COUNT;  // the second round with the fast paths off
    kd::test::DisableFastPaths(plain);
    for (int brushKind = 0; brushKind < 3; ++brushKind) {
      for (int selection = 0; selection < 3; ++selection) {  // none; shield and texture; mask
        PKelDraw byFill, byPipeline;
        PBrush ground, paint;
        PShield shield;
        for (PKelDraw* dc : {&byFill, &byPipeline}) {
          ASSERT_EQ(dc->CreateImage(type % KD_TYPE_COUNT, kW, kH, 0, nullptr, 0, 0, 15, 0, 0), 1);
          kdtest::PaintGround(*dc, ground, 3, RGB(240, 230, 250));
        }
        kdtest::ProtectGreen(shield);
        const int64_t red = byFill.GetColorRef(RGB(200, 30, 40));
        if (brushKind == 0) paint.CreateSolidBrush(red);
        if (brushKind == 1) paint.CreateHatchBrush(5, red, byFill.GetColorRef(RGB(10, 10, 160)));
        if (brushKind == 2) {
          auto* tile = new PKel;
          ASSERT_EQ(tile->CreateImage(type % KD_TYPE_COUNT, 3, 2, 0, nullptr, 0, 0, 15, 0, 0), 1);
          for (LONG i = 0; i < 6; ++i) tile->SetPixel(i % 3, i / 3, uint64_t(random()));
          paint.CreatePatternBrush(tile);
        }
        for (PKelDraw* dc : {&byFill, &byPipeline}) {
          if (selection == 1) {
            dc->SelectShield(&shield);
            dc->SelectTexture(&texture);
          }
          if (selection == 2) dc->SelectMask(&mask);
          dc->SelectBrush(&paint);
        }
        const std::string label = "type " + std::to_string(type % KD_TYPE_COUNT) + " brush " +
                                  std::to_string(brushKind) + " selection " + std::to_string(selection) +
                                  (plain ? ", fast paths off" : "");
        const std::vector<uint64_t> before = Pixels(byFill);
        byFill.Validate();
        ASSERT_EQ(KdFillPath(&byFill, path, KD_FILL_EVENODD), 1) << label;
        PaintThroughPipeline(byPipeline, ink);
        EXPECT_EQ(Pixels(byFill), Pixels(byPipeline)) << label;
        EXPECT_NE(Pixels(byFill), before) << label;
        for (PKelDraw* dc : {&byFill, &byPipeline}) {
          dc->SelectMask(nullptr);
          dc->SelectShield(nullptr);
          dc->SelectTexture(nullptr);
          dc->SelectBrush(nullptr);
        }
      }
    }
  }
  kd::test::DisableFastPaths(false);
}

// The changed area is the box of the pixels with ink, on the image and on a repeating one
// where the shape wraps round (every row and column then).
TEST(FillThroughPipeline, RecordsTheBoxOfTheInkedPixels) {
  PPath path;
  path.AddEllipse(12.5, 7.25, 6.1, 3.3);
  PKelDraw dc;
  ASSERT_EQ(dc.CreateImage(KD_TYPE_RGB24, kW, kH, 0, nullptr, 0, 0, 15, 0, 0), 1);
  PBrush brush;
  brush.CreateSolidBrush(RGB(1, 2, 3));
  dc.SelectBrush(&brush);
  dc.Validate();
  ASSERT_EQ(KdFillPath(&dc, path, KD_FILL_NONZERO), 1);
  CRect changed;
  ASSERT_EQ(dc.GetInvalidateRect(&changed), 1);
  EXPECT_EQ(changed.left, 6);
  EXPECT_EQ(changed.right, 19);
  EXPECT_EQ(changed.top, 3);
  EXPECT_EQ(changed.bottom, 11);
  static_assert(kW > 19 && kH > 11, "the ellipse lies inside the image");

  dc.SetRepeat(0, 0);
  dc.Validate();
  path.Clear();
  path.AddRect(kW - 2.5, kH - 1.5, kW + 3, kH + 2);
  ASSERT_EQ(KdFillPath(&dc, path, KD_FILL_NONZERO), 1);
  ASSERT_EQ(dc.GetInvalidateRect(&changed), 1);
  EXPECT_EQ(changed.left, 0);
  EXPECT_EQ(changed.right, kW);
  EXPECT_EQ(changed.top, 0);
  EXPECT_EQ(changed.bottom, kH);
  dc.SelectBrush(nullptr);
}

class CountsSpans : public PKelDraw {
 public:
  int32_t FillBrushHorLine(LONG, LONG, LONG) override {
    ++spans;
    return 1;
  }
  int spans = 0;
};

TEST(FillThroughPipeline, PaintsRowsDirectlyNotThroughTheSpanPrimitive) {
  CountsSpans dc;
  ASSERT_EQ(dc.CreateImage(KD_TYPE_GRAY8, kW, kH, 0, nullptr, 0, 0, 15, 0, 0), 1);
  PBrush brush;
  brush.CreateSolidBrush(200);
  dc.SelectBrush(&brush);
  ASSERT_EQ(KdFillPath(&dc, Shape(), KD_FILL_NONZERO), 1);
  EXPECT_EQ(dc.spans, 0);
  EXPECT_NE(dc.GetPixel(14, 8), 0u);
  dc.SelectBrush(nullptr);
}

}  // namespace
