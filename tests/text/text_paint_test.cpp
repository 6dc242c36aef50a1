// Text at an opacity and in a gradient's colours: opacity scales the coverage as a brush's
// alpha does; a gradient's pixels are its fill's under the text's coverage.
#include "keldraw/image/rgba.h"
#include "keldraw/paint/gradient.h"
#include "paint/under_ink.h"
#include "text_fixture.h"

namespace {

using kdtest::CoverageImage;
using kdtest::Pixels;
using kdtest::TextCanvas;

const std::string kText = "Kel AV";

std::vector<uint64_t> Painted(int32_t type, int64_t colour, int32_t opacity, PFont& font) {
  TextCanvas canvas(type, 48, 18, type == KD_TYPE_RGBA32 ? 0 : 0x3050A0, colour);
  EXPECT_EQ(KdDrawText(&canvas.dc, 1, 1, kText.data(), kText.size(), &font, opacity), 1);
  return Pixels(canvas.dc);
}

TEST(TextOpacity, ScalesTheCoverageAsTheBrushAlphaDoes) {
  KD_DEFAULT_FONT(font, 14);
  for (int32_t type : {KD_TYPE_GRAY8, KD_TYPE_RGB24, KD_TYPE_RGBA32, KD_TYPE_RGB48}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(Painted(type, RGB(250, 40, 90), 128, font),
              Painted(type, KdRGBA(250, 40, 90, 128), 255, font));
    // Both together: 128 of 128 is 64.
    EXPECT_EQ(Painted(type, KdRGBA(250, 40, 90, 128), 128, font),
              Painted(type, KdRGBA(250, 40, 90, 64), 255, font));
    TextCanvas untouched(type, 48, 18, type == KD_TYPE_RGBA32 ? 0 : 0x3050A0, 0);
    EXPECT_EQ(Painted(type, RGB(250, 40, 90), 0, font), Pixels(untouched.dc));
  }
}

TEST(TextGradient, PaintsTheFillsColoursUnderTheTextsCoverage) {
  KD_DEFAULT_FONT(font, 14);
  constexpr LONG W = 48, H = 18;
  PKel coverage;
  CoverageImage(coverage, W, H, 1, 1, kText, font);
  PGradient gradient;
  gradient.CreateLinear(0, 0, W, 4);
  gradient.AddStop(0, RGB(255, 200, 0));
  gradient.AddStop(1, RGB(0, 60, 255));
  // A transparent target takes the gradient scaled by the ink; an opaque one the mix of
  // both. No brush is needed.
  for (int32_t type : {KD_TYPE_RGBA32, KD_TYPE_RGB24}) {
    SCOPED_TRACE(type);
    const uint64_t background = type == KD_TYPE_RGBA32 ? 0 : 0x3050A0;
    TextCanvas text(type, W, H, background, 0), fill(type, W, H, background, 0);
    text.dc.SelectBrush(nullptr);
    const uint64_t target = fill.dc.GetPixel(0, 0);
    ASSERT_EQ(KdDrawText(&text.dc, 1, 1, kText.data(), kText.size(), &font, 255, &gradient), 1);
    ASSERT_EQ(KdFillRectGradient(&fill.dc, nullptr, &gradient), 1);
    for (LONG y = 0; y < H; ++y)
      for (LONG x = 0; x < W; ++x)
        ASSERT_EQ(text.dc.GetPixel(x, y),
                  kdtest::UnderInk(fill.dc.GetPixel(x, y), target, coverage.GetPixel(x, y),
                                   type == KD_TYPE_RGBA32 ? 4 : 3))
            << x << ", " << y;
  }
}

TEST(TextGradient, RefusesWhatTheFillRefuses) {
  KD_DEFAULT_FONT(font, 12);
  TextCanvas canvas(KD_TYPE_RGBA32, 16, 16, 0, RGB(1, 2, 3));
  PGradient noStops;
  EXPECT_EQ(KdDrawText(&canvas.dc, 0, 0, "a", 1, &font, 255, &noStops), 0);
  EXPECT_EQ(KdDrawText(&canvas.dc, 0, 0, "a", 1, &font, -1), 0);
  EXPECT_EQ(KdDrawText(&canvas.dc, 0, 0, "a", 1, &font, 256), 0);
  // A gradient that paints nothing (a linear one of one point) is done.
  PGradient point;
  point.CreateLinear(3, 3, 3, 3);
  point.AddStop(0, RGB(9, 9, 9));
  EXPECT_EQ(KdDrawText(&canvas.dc, 0, 0, "a", 1, &font, 255, &point), 1);
  EXPECT_EQ(Pixels(canvas.dc), std::vector<uint64_t>(16 * 16, 0));
}

}  // namespace
