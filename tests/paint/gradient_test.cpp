// Gradients: the colour at every pixel centre against a direct evaluation of the gradient's
// definition, for each kind, extend mode, matrix and set of stops; degenerate gradients; the
// fill through other targets and the coverage steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "keldraw/context/kel_draw.h"
#include "keldraw/paint/gradient.h"
#include "keldraw/platform/fault_injection_p.h"

namespace {

struct Stop {
  double offset;
  int64_t colour;
};
using Colour = std::array<double, 4>;  // premultiplied blue, green, red, alpha, 0..255

Colour Premultiplied(int64_t c) {
  const double a = KdAlphaOfColour(c);
  return {double((c >> 16) & 0xFF) * a / 255, double((c >> 8) & 0xFF) * a / 255,
          double(c & 0xFF) * a / 255, a};
}

// The stops' colour at t, t already extended into 0..1; stops in the order the library keeps.
Colour ColourAt(std::vector<Stop> stops, double t) {
  std::stable_sort(stops.begin(), stops.end(),
                   [](const Stop& a, const Stop& b) { return a.offset < b.offset; });
  size_t next = 0;
  while (next < stops.size() && stops[next].offset <= t) ++next;
  if (next == 0) return Premultiplied(stops.front().colour);
  if (next == stops.size()) return Premultiplied(stops.back().colour);
  const Colour a = Premultiplied(stops[next - 1].colour), b = Premultiplied(stops[next].colour);
  const double f = (t - stops[next - 1].offset) / (stops[next].offset - stops[next - 1].offset);
  Colour out;
  for (int k = 0; k < 4; ++k) out[k] = a[k] + (b[k] - a[k]) * f;
  return out;
}

double Extend(double t, int32_t extend) {
  if (extend == KD_EXTEND_REPEAT) return t - std::floor(t);
  if (extend == KD_EXTEND_REFLECT) {
    const double v = 2 * (t / 2 - std::floor(t / 2));
    return std::min(v, 2 - v);
  }
  return std::clamp(t, 0.0, 1.0);
}

// A type-10 image, transparent, filled with the gradient: each pixel is its colour.
std::unique_ptr<PKelDraw> Filled(const PGradient& g, LONG w = 24, LONG h = 16) {
  auto dc = std::make_unique<PKelDraw>();
  EXPECT_EQ(dc->CreateImage(KD_TYPE_RGBA32, w, h), 1);
  EXPECT_EQ(KdFillRectGradient(dc.get(), nullptr, &g), 1);
  return dc;
}

// The largest difference of any channel from the expected colour at each pixel centre, where
// t(x, y) (NaN: no colour, transparent) gives the expected parameter.
double WorstDifference(const PKel& image, const std::vector<Stop>& stops, int32_t extend,
                       const std::function<double(double, double)>& t) {
  double worst = 0;
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    for (LONG x = 0; x < image.GetImageWidth(); ++x) {
      const double at = t(x + 0.5, y + 0.5);
      const Colour want = std::isnan(at) ? Colour{} : ColourAt(stops, Extend(at, extend));
      const uint64_t p = image.GetPixel(x, y);
      for (int k = 0; k < 4; ++k) worst = std::max(worst, std::fabs(want[k] - double((p >> (8 * k)) & 0xFF)));
    }
  }
  return worst;
}

const std::vector<Stop> kThreeStops = {
    {0.0, KdRGBA(255, 0, 0, 255)}, {0.5, KdRGBA(0, 255, 0, 128)}, {1.0, KdRGBA(0, 0, 255, 40)}};

PGradient WithStops(const std::vector<Stop>& stops) {
  PGradient g;
  for (const Stop& s : stops) EXPECT_EQ(g.AddStop(s.offset, s.colour), 1);
  return g;
}

TEST(Gradient, LinearColoursAtPixelCentresInEveryExtendMode) {
  for (int32_t extend : {KD_EXTEND_PAD, KD_EXTEND_REPEAT, KD_EXTEND_REFLECT}) {
    PGradient g = WithStops(kThreeStops);
    ASSERT_EQ(g.SetExtend(extend), 1);
    ASSERT_EQ(g.CreateLinear(6, 2, 14, 7), 1);  // t runs from about -0.6 to 2.4 across
    const double vx = 8, vy = 5, l2 = vx * vx + vy * vy;
    EXPECT_LE(WorstDifference(*Filled(g), kThreeStops, extend,
                              [&](double x, double y) { return ((x - 6) * vx + (y - 2) * vy) / l2; }),
              1.0)
        << "extend " << extend;
  }
}

// The W3C canvas rule: the largest t with r(t) >= 0 whose circle holds the point.
double RadialT(double x, double y, const double c[6]) {
  const double cdx = c[3] - c[0], cdy = c[4] - c[1], dr = c[5] - c[2];
  const double px = x - c[0], py = y - c[1];
  const double a = cdx * cdx + cdy * cdy - dr * dr, b = px * cdx + py * cdy + c[2] * dr;
  const double cc = px * px + py * py - c[2] * c[2];
  std::vector<double> roots;
  if (a == 0) {
    if (b != 0) roots.push_back(cc / (2 * b));
  } else if (b * b - a * cc >= 0) {
    const double s = std::sqrt(b * b - a * cc);
    roots = {(b + s) / a, (b - s) / a};
  }
  double best = NAN;
  for (double t : roots)
    if (c[2] + t * dr >= 0 && !(t <= best)) best = t;
  return best;
}

TEST(Gradient, RadialColoursAtPixelCentres) {
  const double circles[][6] = {
      {12, 8, 0, 12, 8, 9},    // concentric
      {9, 7, 2, 13, 8, 11},    // the first inside the second
      {5, 8, 3, 17, 8, 4},     // apart: a cone, with points on no circle
      {12, 8, 0, 16, 8, 4},    // the focus on the end circle: a = 0
  };
  for (const auto& c : circles) {
    for (int32_t extend : {KD_EXTEND_PAD, KD_EXTEND_REFLECT}) {
      PGradient g = WithStops(kThreeStops);
      g.SetExtend(extend);
      ASSERT_EQ(g.CreateRadial(c[0], c[1], c[2], c[3], c[4], c[5]), 1);
      EXPECT_LE(WorstDifference(*Filled(g), kThreeStops, extend,
                                [&](double x, double y) { return RadialT(x, y, c); }),
                1.0)
          << "circles " << c[0] << "," << c[1] << " r " << c[2] << " extend " << extend;
    }
  }
}

TEST(Gradient, ConicTurnsClockwiseFromItsAngle) {
  PGradient g = WithStops(kThreeStops);
  ASSERT_EQ(g.CreateConic(11.3, 7.6, 30), 1);
  EXPECT_LE(WorstDifference(*Filled(g), kThreeStops, KD_EXTEND_REPEAT,
                            [](double x, double y) {
                              return std::atan2(y - 7.6, x - 11.3) / (2 * M_PI) - 30.0 / 360;
                            }),
            1.0);
}

TEST(Gradient, TheMatrixMapsTheGradientOntoTheImage) {
  PGradient g = WithStops(kThreeStops);
  ASSERT_EQ(g.CreateLinear(0, 0, 10, 0), 1);
  // Turned a quarter clockwise about the origin, then moved: (x, y) -> (20 - y, x).
  ASSERT_EQ(g.SetMatrix(0, 1, -1, 0, 20, 0), 1);
  double m[6];
  g.GetMatrix(m);
  EXPECT_EQ(std::vector<double>(m, m + 6), (std::vector<double>{0, 1, -1, 0, 20, 0}));
  EXPECT_LE(WorstDifference(*Filled(g), kThreeStops, KD_EXTEND_PAD,
                            [](double, double y) { return y / 10; }),
            1.0);
  ASSERT_EQ(g.SetMatrix(0, 0, 0, 0, 20, 0), 1);  // no inverse: nothing painted
  EXPECT_EQ(Filled(g)->GetPixel(3, 3), 0u);
  EXPECT_EQ(g.SetMatrix(1, 0, 0, 1, NAN, 0), 0);
  g.GetMatrix(m);
  EXPECT_EQ(m[4], 20);
}

TEST(Gradient, StopsAreKeptInOrderAndStepAtOneOffset) {
  // Added out of order, two at 0.5 (a sharp step), one beyond 1 moved to 1.
  const std::vector<Stop> stops = {{2.0, KdRGBA(0, 0, 255, 255)},
                                   {0.5, KdRGBA(255, 255, 0, 255)},
                                   {0.0, KdRGBA(255, 0, 0, 255)},
                                   {0.5, KdRGBA(0, 255, 255, 255)}};
  PGradient g = WithStops(stops);
  EXPECT_EQ(g.AddStop(NAN, 0), 0);
  EXPECT_EQ(g.GetStopCount(), 4);
  ASSERT_EQ(g.CreateLinear(0, 0, 24, 0), 1);
  auto dc = Filled(g);
  std::vector<Stop> clamped = stops;
  clamped[0].offset = 1;
  EXPECT_LE(WorstDifference(*dc, clamped, KD_EXTEND_PAD, [](double x, double) { return x / 24; }),
            1.0);
  EXPECT_EQ((dc->GetPixel(11, 0) >> 16) & 0xFF, 255u) << "left of the step: red to yellow";
  EXPECT_EQ((dc->GetPixel(12, 0) >> 16) & 0xFF, 0u) << "right of it: cyan to blue";
  // One stop paints its colour everywhere.
  PGradient one = WithStops({{0.3, KdRGBA(10, 20, 30, 255)}});
  one.CreateRadial(5, 5, 1, 6, 6, 3);
  EXPECT_EQ(Filled(one)->GetPixel(20, 1), 0xFF0A141Eu);
}

TEST(Gradient, DegenerateAndInvalidGradients) {
  auto dc = std::make_unique<PKelDraw>();
  ASSERT_EQ(dc->CreateImage(KD_TYPE_RGBA32, 4, 4), 1);
  PGradient g;
  EXPECT_EQ(KdFillRectGradient(dc.get(), nullptr, &g), 0) << "no stops";
  g.AddStop(0, RGB(255, 255, 255));
  EXPECT_EQ(KdFillRectGradient(dc.get(), nullptr, nullptr), 0);
  EXPECT_EQ(KdFillRectGradient(dc.get(), nullptr, &g, 256), 0);
  EXPECT_EQ(KdFillRectGradient(nullptr, nullptr, &g), 0);
  EXPECT_EQ(g.CreateLinear(1, 1, NAN, 2), 0);
  EXPECT_EQ(g.CreateRadial(0, 0, -1, 1, 1, 1), 0);
  EXPECT_EQ(g.CreateConic(INFINITY, 0, 0), 0);
  EXPECT_EQ(g.SetExtend(3), 0);
  // One point, or two equal circles: nothing painted.
  ASSERT_EQ(g.CreateLinear(2, 2, 2, 2), 1);
  EXPECT_EQ(KdFillRectGradient(dc.get(), nullptr, &g), 1);
  ASSERT_EQ(g.CreateRadial(2, 2, 3, 2, 2, 3), 1);
  EXPECT_EQ(KdFillRectGradient(dc.get(), nullptr, &g), 1);
  EXPECT_EQ(dc->GetPixel(1, 1), 0u);
  // Rectangles outside, empty or inverted paint nothing and succeed.
  ASSERT_EQ(g.CreateLinear(0, 0, 4, 0), 1);
  for (RECT r : {RECT{5, 0, 9, 4}, RECT{2, 2, 2, 3}, RECT{3, 3, 1, 1}, RECT{INT32_MIN, 0, -1, 4}})
    EXPECT_EQ(KdFillRectGradient(dc.get(), &r, &g), 1);
  EXPECT_EQ(dc->GetPixel(1, 1), 0u);
  RECT part{-100, 1, 2, INT32_MAX};
  EXPECT_EQ(KdFillRectGradient(dc.get(), &part, &g), 1);
  EXPECT_EQ(dc->GetPixel(1, 0), 0u);
  EXPECT_EQ(dc->GetPixel(1, 3), 0xFFFFFFFFu);
  EXPECT_EQ(dc->GetPixel(2, 3), 0u);
}

TEST(Gradient, PaintsThroughCoverageAndOntoEveryTarget) {
  PGradient g = WithStops({{0, KdRGBA(200, 100, 0, 255)}, {1, KdRGBA(200, 100, 0, 255)}});
  g.CreateLinear(0, 0, 4, 0);
  // Half opacity over opaque blue on type 10 and type 24: the same colour bytes.
  for (int32_t type : {KD_TYPE_RGBA32, KD_TYPE_RGB24, KD_TYPE_RGB32}) {
    PKelDraw dc;
    ASSERT_EQ(dc.CreateImage(type, 4, 1), 1);
    dc.Clear(type == KD_TYPE_RGBA32 ? 0xFF0000FF : type == KD_TYPE_RGB32 ? 0x120000FF : 0xFF);
    ASSERT_EQ(KdFillRectGradient(&dc, nullptr, &g, 128), 1);
    const uint64_t p = dc.GetPixel(0, 0);
    // (200 * 128 + 127) / 255 = 100 red, 50 green, (255 * 127 + 127) / 255 = 127 blue.
    EXPECT_EQ(p & 0xFFFFFF, 0x64327Fu) << "type " << type;
    if (type == KD_TYPE_RGB32) {
      EXPECT_EQ(p >> 24, 0x12u) << "the fourth byte stays";
    }
  }
  // A palette target takes the nearest entry; a mask that blocks leaves the pixel.
  PKelDraw pal;
  ASSERT_EQ(pal.CreateImage(KD_TYPE_PAL8, 4, 1), 1);
  PKel mask;
  ASSERT_EQ(mask.CreateImage(KD_TYPE_GRAY8, 4, 1), 1);
  mask.Clear(255);
  mask.SetPixel(2, 0, 0);
  pal.SelectMask(&mask);
  ASSERT_EQ(KdFillRectGradient(&pal, nullptr, &g), 1);
  EXPECT_EQ(pal.GetPixel(0, 0), uint64_t(pal.GetColorRef(RGB(200, 100, 0))));
  EXPECT_EQ(pal.GetPixel(2, 0), 0u);
  pal.SelectMask(nullptr);
}

TEST(Gradient, FailedAllocationsPaintNothing) {
  PGradient g = WithStops(kThreeStops);
  PKelDraw dc;
  ASSERT_EQ(dc.CreateImage(KD_TYPE_RGB24, 8, 8), 1);
  const int64_t live = kd::test::LiveAllocations();
  kd::test::FailAllocationAt(1);
  EXPECT_EQ(KdFillRectGradient(&dc, nullptr, &g), 0);
  kd::test::FailAllocationAt(0);
  EXPECT_EQ(kd::test::LiveAllocations(), live);
  EXPECT_EQ(dc.GetPixel(4, 4), 0u);
}

}  // namespace
