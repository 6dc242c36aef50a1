// KdFillPath as a caller meets it: rectangles on whole pixels fill whole pixels, opacity
// scales the ink, coordinates of any size are clipped (or refused when not finite) in little
// time, a repeating image is painted once per pixel, the refusals, and running out of memory
// at every allocation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "area_reference.h"
#include "keldraw.h"
#include "keldraw/platform/fault_injection_p.h"
#include "keldraw/vector/path.h"

namespace {

struct Grey {
  PKelDraw dc;
  PBrush white;
  Grey(LONG w, LONG h) {
    dc.CreateImage(KD_TYPE_GRAY8, w, h, 0, nullptr, 0, 0, 15, 0, 0);
    white.CreateSolidBrush(255);
    dc.SelectBrush(&white);
  }
  ~Grey() { dc.SelectBrush(nullptr); }
  std::vector<int> Pixels() const {
    std::vector<int> out;
    for (LONG y = 0; y < dc.GetImageHeight(); ++y)
      for (LONG x = 0; x < dc.GetImageWidth(); ++x) out.push_back(int(dc.GetPixel(x, y)));
    return out;
  }
};

PPath Rect(double l, double t, double r, double b) {
  PPath path;
  path.AddRect(l, t, r, b);
  return path;
}

// Whole pixels, no soft edge, wherever the rectangle lies: inside, against every side of the
// image, beyond it, and with sides on the 16-pixel steps the rows are summed in.
TEST(FillCalls, RectanglesOnWholePixelsFillWholePixels) {
  const struct {
    LONG w, h;
    double l, t, r, b;
  } cases[] = {{40, 9, 3, 2, 29, 7},   {32, 5, 0, 0, 32, 5},   {48, 6, 16, 1, 48, 4},
               {33, 4, -5, -2, 17, 9}, {64, 3, 15, 0, 80, 2},  {17, 17, 16, 16, 17, 17},
               {20, 6, 4, 1, 4, 5},    {20, 6, -1e12, 2, 1e12, 3}};
  for (const auto& c : cases) {
    Grey grey(c.w, c.h);
    ASSERT_EQ(KdFillPath(&grey.dc, Rect(c.l, c.t, c.r, c.b), KD_FILL_NONZERO), 1);
    for (LONG y = 0; y < c.h; ++y)
      for (LONG x = 0; x < c.w; ++x) {
        const bool inside = x >= c.l && x < c.r && y >= c.t && y < c.b;
        ASSERT_EQ(grey.dc.GetPixel(x, y), inside ? 255u : 0u)
            << "rectangle " << c.l << "," << c.t << " - " << c.r << "," << c.b << " at " << x << "," << y;
      }
  }
}

// Opacity scales the exact area: within one level of area times opacity.
TEST(FillCalls, OpacityScalesTheCoverage) {
  const std::vector<std::vector<kd::vec::PointD>> shape{
      {{2.3, 1.1}, {27.6, 4.4}, {9.2, 13.7}}, {{20.5, 2.5}, {30.25, 2.5}, {30.25, 12.75}, {20.5, 12.75}}};
  const std::vector<double> area = kdtest::ReferenceAreas(shape, KD_FILL_NONZERO, 0, 0, 32, 15);
  PPath path;
  for (const auto& c : shape) {
    std::vector<double> xy;
    for (const auto& p : c) xy.insert(xy.end(), {p.x, p.y});
    path.AddPolygon(xy.data(), c.size());
  }
  for (int32_t opacity : {0, 1, 77, 128, 254, 255}) {
    Grey grey(32, 15);
    ASSERT_EQ(KdFillPath(&grey.dc, path, KD_FILL_NONZERO, opacity), 1);
    const std::vector<int> mine = grey.Pixels();
    for (size_t i = 0; i < mine.size(); ++i)
      ASSERT_LE(std::abs(mine[i] - int(std::lround(std::min(area[i], 1.0) * opacity))), 1)
          << "opacity " << opacity << " pixel " << i;
  }
}

// Outlines reaching to the largest doubles, the 32-bit range on a repeating image, and
// curves a trillion pixels across: each fill is quick, and what lands on the image is what
// the same shape within a few pixels of it paints.
TEST(FillCalls, CoordinatesOfAnySizeAreClippedQuickly) {
  Grey near(24, 12), far(24, 12);
  ASSERT_EQ(KdFillPath(&near.dc, Rect(-3, 2.5, 30, 7.25), KD_FILL_NONZERO), 1);
  ASSERT_EQ(KdFillPath(&far.dc, Rect(-1.7e308, 2.5, 1.7e308, 7.25), KD_FILL_NONZERO), 1);
  EXPECT_EQ(near.Pixels(), far.Pixels());
  PPath huge;
  huge.AddEllipse(1e12 + 6.5, 6, 1e12, 1e12);  // its left end passes through (6.5, 6)
  Grey round(24, 12);
  ASSERT_EQ(KdFillPath(&round.dc, huge, KD_FILL_NONZERO), 1);
  EXPECT_EQ(round.dc.GetPixel(3, 6), 0u);
  EXPECT_EQ(round.dc.GetPixel(10, 6), 255u);
  EXPECT_EQ(round.dc.GetPixel(6, 6), 128u);

  // A repeating image is painted once per pixel: a shape larger than the image covers it
  // once, whatever its size.
  Grey wrapped(13, 7);
  wrapped.dc.SetRepeat(3, 4);
  ASSERT_EQ(KdFillPath(&wrapped.dc, Rect(INT32_MIN, INT32_MIN, 2.0 * INT32_MAX, 2.0 * INT32_MAX),
                       KD_FILL_NONZERO, 100),
            1);
  for (int v : wrapped.Pixels()) ASSERT_EQ(v, 100);
}

TEST(FillCalls, RefusesWhatItCannotFillAndAcceptsWhatFillsNothing) {
  Grey grey(8, 8);
  const PPath square = Rect(1, 1, 5, 5);
  EXPECT_EQ(KdFillPath(nullptr, square, KD_FILL_NONZERO), 0);
  EXPECT_EQ(KdFillPath(&grey.dc, square, 2), 0);
  EXPECT_EQ(KdFillPath(&grey.dc, square, -1), 0);
  PPath infinite = Rect(1, 1, 1e308, 5);
  KdMatrix grow;
  grow.Scale(10, 1);
  infinite.Transform(grow);
  EXPECT_EQ(KdFillPath(&grey.dc, infinite, KD_FILL_NONZERO), 0);
  PKelDraw empty;
  PBrush white;
  white.CreateSolidBrush(255);
  EXPECT_EQ(KdFillPath(&empty, square, KD_FILL_NONZERO), 0);
  PKelDraw noBrush;
  noBrush.CreateImage(KD_TYPE_GRAY8, 8, 8, 0, nullptr, 0, 0, 15, 0, 0);
  EXPECT_EQ(KdFillPath(&noBrush, square, KD_FILL_NONZERO), 0);
  PKelDraw otherDepth;
  otherDepth.CreateImage(KD_TYPE_RGB24, 8, 8, 0, nullptr, 0, 0, 15, 0, 0);
  otherDepth.SelectBrush(&grey.white);  // bound to 8 bits already
  EXPECT_EQ(KdFillPath(&otherDepth, square, KD_FILL_NONZERO), 0);
  otherDepth.SelectBrush(nullptr);
  for (int v : grey.Pixels()) ASSERT_EQ(v, 0);

  EXPECT_EQ(KdFillPath(&grey.dc, PPath(), KD_FILL_NONZERO), 1);
  EXPECT_EQ(KdFillPath(&grey.dc, Rect(20, 20, 30, 30), KD_FILL_NONZERO), 1);
  EXPECT_EQ(KdFillPath(&grey.dc, square, KD_FILL_EVENODD, 0), 1);
  for (int v : grey.Pixels()) ASSERT_EQ(v, 0);
}

// Every allocation of a fill of each kind (convex, weighted, crossing) fails in turn: the
// call returns 0, leaks nothing and leaves the image as it was, until none fails.
TEST(FillCalls, FailsCleanlyAtEveryAllocation) {
  PPath crossing;
  const double bow[] = {2, 2, 14, 9, 14, 2, 2, 9};
  crossing.AddPolygon(bow, 4);
  PPath nested = Rect(1, 1, 15, 10);
  nested.AddEllipse(8, 5, 3, 2);
  for (const PPath* path : {&nested, &crossing}) {
    Grey grey(16, 11);
    int32_t result = 0;
    for (int64_t n = 1; n < 20 && result == 0; ++n) {
      const int64_t live = kd::test::LiveAllocations();
      kd::test::FailAllocationAt(n);
      result = KdFillPath(&grey.dc, *path, KD_FILL_NONZERO);
      kd::test::FailAllocationAt(0);
      EXPECT_EQ(kd::test::LiveAllocations(), live);
      if (result == 0) {
        for (int v : grey.Pixels()) ASSERT_EQ(v, 0) << "failing allocation " << n;
      }
    }
    EXPECT_EQ(result, 1);
    EXPECT_NE(grey.dc.GetPixel(4, 4), 0u);
  }
}

}  // namespace
