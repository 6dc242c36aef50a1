// Paths with paints: a brush colour's alpha scales a path's coverage as the opacity does, and
// a fill or stroke in a gradient's colours gives the gradient fill's pixels under its ink.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "keldraw/context/kel_draw.h"
#include "keldraw/image/rgba.h"
#include "keldraw/objects/brush.h"
#include "keldraw/paint/gradient.h"
#include "keldraw/vector/path.h"
#include "paint/under_ink.h"
#include "image/kel_reference.h"

namespace {

constexpr LONG kW = 40, kH = 30;

using Draw = std::function<int32_t(PKelDraw&, const PGradient*, int32_t opacity)>;

// An ellipse filled, and a dashed curve stroked.
const PPath& Ellipse() {
  static const PPath ellipse = [] {
    PPath p;
    p.AddEllipse(17.3, 14.6, 13.2, 9.7);
    return p;
  }();
  return ellipse;
}

const Draw kFill = [](PKelDraw& dc, const PGradient* paint, int32_t opacity) {
  return KdFillPath(&dc, Ellipse(), KD_FILL_NONZERO, opacity, paint);
};
const Draw kStroke = [](PKelDraw& dc, const PGradient* paint, int32_t opacity) {
  PPath curve;
  curve.MoveTo(3.5, 25);
  curve.CubicTo(10, -5, 28, 40, 37, 4);
  KdStroke stroke;
  stroke.width = 3.5;
  stroke.dashes = {7, 3};
  return KdStrokePath(&dc, curve, stroke, opacity, paint);
};

using kdtest::Pixels;

int64_t Background(int32_t type) { return type == KD_TYPE_RGBA32 ? 0 : RGB(20, 90, 200); }

// The image of the type, cleared to the background, after draw with a solid brush of colour.
std::vector<uint64_t> WithBrush(int32_t type, int64_t background, int64_t colour, int32_t opacity,
                                const Draw& draw) {
  PKelDraw dc;
  EXPECT_EQ(dc.CreateImage(type, kW, kH, 0, nullptr, 0, 0, 15, 0, 0), 1);
  dc.Clear(background);
  PBrush brush;
  brush.CreateSolidBrush(colour);
  dc.SelectBrush(&brush);
  EXPECT_EQ(draw(dc, nullptr, opacity), 1);
  dc.SelectBrush(nullptr);
  return Pixels(dc);
}

TEST(PathPaint, TheBrushColoursAlphaScalesTheCoverageAsTheOpacityDoes) {
  for (const Draw* draw : {&kFill, &kStroke}) {
    for (int32_t type : {KD_TYPE_RGB24, KD_TYPE_RGBA32, KD_TYPE_GRAY8}) {
      SCOPED_TRACE(type);
      const int64_t b = Background(type);
      EXPECT_EQ(WithBrush(type, b, KdRGBA(250, 40, 90, 128), 255, *draw),
                WithBrush(type, b, RGB(250, 40, 90), 128, *draw));
      // Both: 128 of 128 is 64.
      EXPECT_EQ(WithBrush(type, b, KdRGBA(250, 40, 90, 128), 128, *draw),
                WithBrush(type, b, RGB(250, 40, 90), 64, *draw));
    }
  }
}

TEST(PathPaint, AGradientPaintsTheFillsColoursUnderThePathsInk) {
  PGradient gradient;
  gradient.CreateRadial(10, 8, 2, 20, 15, 30);
  gradient.AddStop(0, RGB(255, 200, 0));
  gradient.AddStop(1, RGB(0, 60, 255));
  for (const Draw* draw : {&kFill, &kStroke}) {
    // The ink as a grey image: white on black.
    const std::vector<uint64_t> ink = WithBrush(KD_TYPE_GRAY8, 0, 255, 255, *draw);
    for (int32_t type : {KD_TYPE_RGBA32, KD_TYPE_RGB24}) {
      SCOPED_TRACE(type);
      PKelDraw painted, filled;
      ASSERT_EQ(painted.CreateImage(type, kW, kH, 0, nullptr, 0, 0, 15, 0, 0), 1);
      ASSERT_EQ(filled.CreateImage(type, kW, kH, 0, nullptr, 0, 0, 15, 0, 0), 1);
      painted.Clear(Background(type));
      filled.Clear(Background(type));
      const uint64_t target = filled.GetPixel(0, 0);
      // No brush is selected: the gradient is the paint.
      ASSERT_EQ((*draw)(painted, &gradient, 255), 1);
      ASSERT_EQ(KdFillRectGradient(&filled, nullptr, &gradient), 1);
      const std::vector<uint64_t> got = Pixels(painted), fill = Pixels(filled);
      for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], kdtest::UnderInk(fill[i], target, ink[i], type == KD_TYPE_RGBA32 ? 4 : 3))
            << "pixel " << i;
    }
  }
}

TEST(PathPaint, AGradientWithoutStopsIsRefusedAndOneThatPaintsNothingIsDone) {
  PKelDraw dc;
  ASSERT_EQ(dc.CreateImage(KD_TYPE_RGBA32, kW, kH, 0, nullptr, 0, 0, 15, 0, 0), 1);
  PGradient none, point;
  point.CreateLinear(3, 3, 3, 3);
  point.AddStop(0, RGB(9, 9, 9));
  for (const Draw* draw : {&kFill, &kStroke}) {
    EXPECT_EQ((*draw)(dc, &none, 255), 0);
    EXPECT_EQ((*draw)(dc, &point, 255), 1);
    EXPECT_EQ((*draw)(dc, nullptr, 255), 0) << "no brush and no gradient";
  }
  EXPECT_EQ(Pixels(dc), std::vector<uint64_t>(kW * kH, 0));
}

}  // namespace
