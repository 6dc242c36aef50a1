// PKel's filled shapes: whole-pixel shapes against hand-drawn pictures, sub-pixel areas
// against their exact values, symmetries and quarter turns, clipping against the same shape on
// a larger image, extreme coordinates, wrapping, the changed area and running out of memory.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kel_reference.h"
#include "keldraw/image/kel.h"
#include "keldraw/platform/fault_injection_p.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::unique_ptr<PKel> MakeImage(int32_t type, LONG w, LONG h, uint64_t fill, bool subPixel,
                                int32_t flags = 0) {
  auto image = std::make_unique<PKel>();
  EXPECT_EQ(image->CreateImage(type, w, h, flags), 1);
  EXPECT_EQ(image->Clear(fill), 1);
  image->EnableAntiAlias(subPixel ? TRUE : FALSE);
  image->Validate();
  return image;
}

// A grey image as text, one string a row: '#' for 0 (painted), '.' for 255, '+' between.
std::vector<std::string> Picture(const PKel& image) {
  std::vector<std::string> rows;
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    std::string row;
    for (LONG x = 0; x < image.GetImageWidth(); ++x) {
      const uint64_t v = image.GetPixel(x, y);
      row += v == 0 ? '#' : v == 255 ? '.' : '+';
    }
    rows.push_back(row);
  }
  return rows;
}

using kdtest::Pixels;

using Draw = std::function<int32_t(PKel&)>;

Draw Rect(LONG l, LONG t, LONG r, LONG b) {
  return [=](PKel& k) {
    const RECT rc{l, t, r, b};
    return k.FillRect(&rc, 0);
  };
}
Draw Circle(LONG l, LONG t, LONG r, LONG b) {
  return [=](PKel& k) {
    const RECT rc{l, t, r, b};
    return k.FillCircle(&rc, 0);
  };
}
Draw Ellipse(LONG cx, LONG cy, LONG a, LONG b, double degrees) {
  return [=](PKel& k) { return k.FillEllipse(POINT{cx, cy}, a, b, degrees, 0); };
}

// Grey image of w x h, white, the shape drawn in black.
std::unique_ptr<PKel> Drawn(const Draw& draw, LONG w, LONG h, bool subPixel, int32_t flags = 0) {
  auto image = MakeImage(KD_TYPE_GRAY8, w, h, 255, subPixel, flags);
  EXPECT_EQ(draw(*image), 1);
  return image;
}

// ---- whole pixels --------------------------------------------------------------------------

TEST(KelShapes, WholePixelShapesFillThePixelsWhoseCentreIsInside) {
  struct Case {
    const char* name;
    Draw draw;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"rect",
       Rect(1, 1, 4, 3),
       {".......", ".###...", ".###...", ".......", ".......", "......."}},
      {"circle 5x5",
       Circle(0, 0, 5, 5),
       {".###...", "#####..", "#####..", "#####..", ".###...", "......."}},
      {"ellipse inscribed in 5x3",
       Circle(1, 0, 6, 3),
       {"..###..", ".#####.", "..###..", ".......", ".......", "......."}},
      {"flat ellipse",
       Ellipse(3, 3, 6, 2, 0),
       {".......", ".......", "######.", "######.", ".......", "......."}},
      {"flat ellipse turned upright",
       Ellipse(3, 3, 6, 2, 90),
       {"..##...", "..##...", "..##...", "..##...", "..##...", "..##..."}},
      {"inverted rect", Rect(4, 1, 1, 3), std::vector<std::string>(6, ".......")},
      {"zero axis", Ellipse(3, 3, 0, 4, 0), std::vector<std::string>(6, ".......")},
      {"negative axis", Ellipse(3, 3, 4, -4, 0), std::vector<std::string>(6, ".......")},
  };
  for (const Case& c : cases) {
    for (int32_t flags : {0, KD_CREATE_TOPDOWN}) {
      EXPECT_EQ(Picture(*Drawn(c.draw, 7, 6, false, flags)), c.want)
          << c.name << (flags != 0 ? " top-down" : " bottom-up");
    }
  }
}

TEST(KelShapes, ShapesStoreTheImagesOwnPixelValueInEveryType) {
  // Pixels 1..5 of an 8-pixel row, so one- and four-bit rows start and end inside a byte.
  const uint64_t values[KD_TYPE_COUNT] = {1,      0x123456,   9,      200,
                                          7,      99,         0x7ABC, 0xBEEF,
                                          0xCAFEF00D, 0x123456789ABC, 0xC0402010};
  for (const kdtest::TypeFacts& t : kdtest::kTypes) {
    for (bool subPixel : {false, true}) {
      auto image = MakeImage(t.type, 8, 2, 0, subPixel);
      const RECT rc = subPixel ? RECT{8, 8, 48, 16} : RECT{1, 1, 6, 2};
      ASSERT_EQ(image->FillRect(&rc, values[t.type]), 1);
      for (LONG x = 0; x < 8; ++x) {
        EXPECT_EQ(image->GetPixel(x, 0), 0u) << "type " << t.type << " x " << x;
        EXPECT_EQ(image->GetPixel(x, 1), x >= 1 && x <= 5 ? values[t.type] : 0)
            << "type " << t.type << " x " << x << (subPixel ? " sub-pixel" : "");
      }
    }
  }
}

// ---- sub-pixel coverage ----------------------------------------------------------------------

TEST(KelShapes, SubPixelRectanglesMixByTheirExactArea) {
  struct Case {
    const char* name;
    RECT rect;                // eighths of a pixel
    std::vector<int> pixels;  // row 1 of a 4 x 3 white image after painting black
  };
  // A share s of a pixel gives coverage 255 - round(255 s), which mixes black over white to
  // that value: half a pixel 127, a quarter 191, 15/64 195.
  const Case cases[] = {
      {"whole pixels", {8, 8, 24, 16}, {255, 0, 0, 255}},
      {"half pixels at both ends", {4, 8, 20, 16}, {127, 0, 127, 255}},
      {"a quarter of one pixel", {2, 10, 6, 14}, {191, 255, 255, 255}},
      {"three by five eighths", {29, 11, 32, 19}, {255, 255, 255, 195}},
  };
  for (const Case& c : cases) {
    auto image = MakeImage(KD_TYPE_GRAY8, 4, 3, 255, true);
    ASSERT_EQ(image->FillRect(&c.rect, 0), 1);
    for (LONG x = 0; x < 4; ++x)
      EXPECT_EQ(int(image->GetPixel(x, 1)), c.pixels[x]) << c.name << " x " << x;
  }
  // The last one reaches into row 2 by three eighths: 9/64 of the pixel.
  auto image = MakeImage(KD_TYPE_GRAY8, 4, 3, 255, true);
  const RECT rc{29, 11, 32, 19};
  ASSERT_EQ(image->FillRect(&rc, 0), 1);
  EXPECT_EQ(int(image->GetPixel(3, 2)), 219);
}

// Painted area of a black-on-white grey image in pixels.
double PaintedArea(const PKel& image) {
  double sum = 0;
  for (uint64_t v : Pixels(image)) sum += (255.0 - double(v)) / 255.0;
  return sum;
}

TEST(KelShapes, SubPixelCircleHasTheAreaAndSymmetryOfACircle) {
  // Radius 10 pixels about the middle of a 24 x 24 image.
  auto image = Drawn(Circle(16, 16, 176, 176), 24, 24, true);
  EXPECT_NEAR(PaintedArea(*image), kPi * 100, 0.25);
  for (LONG y = 0; y < 24; ++y) {
    for (LONG x = 0; x < 24; ++x) {
      const uint64_t v = image->GetPixel(x, y);
      ASSERT_EQ(v, image->GetPixel(23 - x, y)) << x << "," << y;
      ASSERT_EQ(v, image->GetPixel(x, 23 - y)) << x << "," << y;
      // Rows are measured on sample lines, columns exactly: turned by a quarter, a pixel may
      // differ by a step or two.
      ASSERT_NEAR(double(v), double(image->GetPixel(y, x)), 2) << x << "," << y;
      const double d = std::hypot(x + 0.5 - 12, y + 0.5 - 12);
      if (d < 9.2) {
        ASSERT_EQ(v, 0u) << "inside " << x << "," << y;
      }
      if (d > 10.8) {
        ASSERT_EQ(v, 255u) << "outside " << x << "," << y;
      }
    }
  }
  // Off the pixel grid and small: diameter 37 eighths.
  EXPECT_NEAR(PaintedArea(*Drawn(Circle(3, 5, 40, 42), 6, 6, true)), kPi * 2.3125 * 2.3125, 0.1);
  // A turned ellipse keeps its area, pi a b / 4.
  EXPECT_NEAR(PaintedArea(*Drawn(Ellipse(96, 80, 120, 56, 33), 24, 20, true)), kPi * 15 * 7 / 4,
              0.15);
}

TEST(KelShapes, InteriorPixelsTakeExactlyTheValue) {
  auto image = MakeImage(KD_TYPE_RGB24, 12, 12, 0xFFFFFF, true);
  const RECT rc{4, 4, 92, 92};
  ASSERT_EQ(image->FillCircle(&rc, 0x112233), 1);
  EXPECT_EQ(image->GetPixel(6, 6), 0x112233u);
  EXPECT_EQ(image->GetPixel(3, 6), 0x112233u);
  // An edge pixel lies between value and ground in every channel.
  const uint64_t edge = image->GetPixel(0, 5);
  for (int shift : {0, 8, 16}) {
    const uint64_t c = edge >> shift & 0xFF, v = 0x112233u >> shift & 0xFF;
    EXPECT_GT(c, v);
    EXPECT_LT(c, 0xFFu);
  }
}

// ---- turning ---------------------------------------------------------------------------------

TEST(KelShapes, QuarterTurnsEqualTheEllipseWithItsAxesSwapped) {
  struct Case {
    LONG cx, cy, a, b;
  };
  const Case whole{9, 8, 13, 5}, sub{75, 61, 101, 37};
  for (bool subPixel : {false, true}) {
    const Case& c = subPixel ? sub : whole;
    const auto plain = Pixels(*Drawn(Ellipse(c.cx, c.cy, c.a, c.b, 0), 18, 16, subPixel));
    const auto swapped = Pixels(*Drawn(Ellipse(c.cx, c.cy, c.b, c.a, 0), 18, 16, subPixel));
    ASSERT_NE(plain, swapped);
    const std::pair<double, bool> turns[] = {{90, true},   {180, false},     {270, true},
                                             {-90, true},  {450, true},      {360, false},
                                             {NAN, false}, {INFINITY, false}};
    for (const auto& [degrees, isSwapped] : turns) {
      EXPECT_EQ(Pixels(*Drawn(Ellipse(c.cx, c.cy, c.a, c.b, degrees), 18, 16, subPixel)),
                isSwapped ? swapped : plain)
          << degrees << " degrees" << (subPixel ? " sub-pixel" : "");
    }
  }
}

TEST(KelShapes, PositiveAnglesTurnCounterClockwiseOnTheScreen) {
  for (bool subPixel : {false, true}) {
    const LONG m = subPixel ? 8 : 1;
    auto image = Drawn(Ellipse(8 * m, 8 * m, 14 * m, 3 * m, 45), 16, 16, subPixel);
    // The a axis rises to the right: up-right and down-left of the centre are painted.
    EXPECT_EQ(image->GetPixel(10, 5), 0u);
    EXPECT_EQ(image->GetPixel(5, 10), 0u);
    EXPECT_EQ(image->GetPixel(10, 10), 255u);
    EXPECT_EQ(image->GetPixel(5, 5), 255u);
  }
}

// ---- clipping and extremes -------------------------------------------------------------------

TEST(KelShapes, ClippedShapesMatchTheSameShapeOnALargerImage) {
  // Each shape is drawn on an 8 x 8 image and, moved by 8 pixels, on a 24 x 24 one whose
  // middle must then equal the small image. In sub-pixel runs the coordinates are scaled to
  // eighths and moved off the pixel grid by 3 eighths.
  struct Case {
    const char* name;
    std::function<Draw(LONG u, LONG d)> at;  // u: eighths or 1; d: the move, in those units
  };
  const auto off = [](LONG u) { return u == 8 ? 3 : 0; };
  const Case cases[] = {
      {"circle over a corner",
       [&](LONG u, LONG d) {
         return Circle(-5 * u + off(u) + d, -3 * u + d, 6 * u + off(u) + d, 7 * u + d);
       }},
      {"turned ellipse over two edges",
       [&](LONG u, LONG d) { return Ellipse(7 * u + off(u) + d, 1 * u + d, 15 * u, 6 * u, 30); }},
      {"rect across the right edge",
       [&](LONG u, LONG d) {
         return Rect(5 * u + off(u) + d, 2 * u + off(u) + d, 40 * u + d, 5 * u + d);
       }},
  };
  for (const Case& c : cases) {
    for (bool subPixel : {false, true}) {
      const LONG u = subPixel ? 8 : 1;
      auto small = Drawn(c.at(u, 0), 8, 8, subPixel);
      auto large = Drawn(c.at(u, 8 * u), 24, 24, subPixel);
      for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 8; ++x)
          ASSERT_EQ(small->GetPixel(x, y), large->GetPixel(x + 8, y + 8))
              << c.name << (subPixel ? " sub-pixel " : " ") << x << "," << y;
      EXPECT_NE(Pixels(*small), std::vector<uint64_t>(64, 255)) << c.name;
    }
  }
}

TEST(KelShapes, ExtremeCoordinatesAreClippedBeforeAnyRowIsVisited) {
  struct Case {
    const char* name;
    Draw draw;
    int painted[2];  // pixels of the 6 x 5 image painted, whole pixels and sub-pixel; -1 for
                     // some pixels touched but not all painted
  };
  const Case cases[] = {
      {"rect over the whole plane", Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), {30, 30}},
      {"circle over the whole plane", Circle(INT_MIN, INT_MIN, INT_MAX, INT_MAX), {30, 30}},
      {"huge circle far away", Circle(INT_MAX - 100, INT_MAX - 100, INT_MAX, INT_MAX), {0, 0}},
      {"ellipse at the far corner", Ellipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 37), {0, 0}},
      {"huge turned ellipse", Ellipse(3, 2, INT_MAX, INT_MAX, 37), {30, 30}},
      {"endless thin line", Ellipse(3, 2, INT_MAX, 3, 60), {-1, -1}},
      {"largest negative axes", Ellipse(3, 2, INT_MIN, INT_MIN, 0), {0, 0}},
      {"rect from the far left", Rect(INT_MIN, 0, 16, 8), {30, 2}},
      {"no rectangle: the whole image", [](PKel& k) { return k.FillRect(nullptr, 0); }, {30, 30}},
  };
  for (const Case& c : cases) {
    for (bool subPixel : {false, true}) {
      auto image = Drawn(c.draw, 6, 5, subPixel);
      int painted = 0, touched = 0;
      for (uint64_t v : Pixels(*image)) painted += v == 0, touched += v != 255;
      const int want = c.painted[subPixel ? 1 : 0];
      if (want < 0) {
        EXPECT_GT(touched, 0) << c.name;
        EXPECT_LT(painted, 30) << c.name;
      } else {
        EXPECT_EQ(painted, want) << c.name << (subPixel ? " sub-pixel" : "");
        EXPECT_EQ(touched, want) << c.name << (subPixel ? " sub-pixel" : "");
      }
    }
  }
}

TEST(KelShapes, RepeatingImagesWrapShapesOnce) {
  // Row 1 of an 8 x 3 repeating image: plane columns 6..9 land on 6, 7, 0, 1, moved by the
  // repeat offset.
  for (LONG offset : {0, 2, -3}) {
    auto image = MakeImage(KD_TYPE_GRAY8, 8, 3, 255, false);
    image->SetRepeat(offset, 0);
    const RECT rc{6, 1, 10, 2};
    ASSERT_EQ(image->FillRect(&rc, 0), 1);
    image->EnableRepeat(FALSE);  // read the stored pixels
    for (LONG x = 0; x < 8; ++x) {
      const LONG plane = ((x - offset) % 8 + 8) % 8;  // the plane column in 0..7 on this pixel
      const bool painted = plane >= 6 || plane <= 1;
      EXPECT_EQ(image->GetPixel(x, 1), painted ? 0u : 255u) << offset << " x " << x;
    }
  }
  // The ellipse inscribed in the whole image is the same on a repeating image, read in the
  // plane.
  for (bool subPixel : {false, true}) {
    auto plain = MakeImage(KD_TYPE_GRAY8, 9, 6, 255, subPixel);
    auto wrapping = MakeImage(KD_TYPE_GRAY8, 9, 6, 255, subPixel);
    wrapping->SetRepeat(4, 1);
    ASSERT_EQ(plain->FillCircle(nullptr, 0), 1);
    ASSERT_EQ(wrapping->FillCircle(nullptr, 0), 1);
    EXPECT_EQ(Pixels(*wrapping), Pixels(*plain)) << (subPixel ? "sub-pixel" : "whole pixels");
  }
  // A half-covered shape much larger than the image still paints every pixel just once.
  auto image = MakeImage(KD_TYPE_GRAY8, 8, 3, 255, true);
  image->SetRepeat(1, 1);
  const RECT huge{-1004, -1004, 2004, 2004};
  ASSERT_EQ(image->FillRect(&huge, 0), 1);
  image->EnableRepeat(FALSE);
  // Its first plane column (-126) and row (-126) are half covered, their corner a quarter;
  // with the offset (1, 1) they land on image column 3 and row 1.
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 8; ++x)
      EXPECT_EQ(image->GetPixel(x, y), x == 3 && y == 1   ? 191u
                                       : x == 3 || y == 1 ? 127u
                                                          : 0u)
          << x << "," << y;
}

// ---- changed area and memory -----------------------------------------------------------------

TEST(KelShapes, ChangedAreaIsThePaintedArea) {
  const std::pair<Draw, bool> cases[] = {
      {Circle(2, 3, 9, 7), false},         {Ellipse(6, 5, 9, 3, 120), false},
      {Rect(3, 1, 5, 2), false},           {Circle(19, 21, 70, 59), true},
      {Ellipse(45, 41, 60, 11, 20), true},
  };
  for (const auto& [draw, subPixel] : cases) {
    auto image = MakeImage(KD_TYPE_GRAY8, 12, 10, 255, subPixel);
    ASSERT_EQ(draw(*image), 1);
    RECT want{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (LONG y = 0; y < 10; ++y)
      for (LONG x = 0; x < 12; ++x)
        if (image->GetPixel(x, y) != 255)
          want = RECT{std::min(want.left, x), std::min(want.top, y), std::max(want.right, x + 1),
                      std::max(want.bottom, y + 1)};
    CRect got;
    ASSERT_EQ(image->GetInvalidateRect(&got), 1);
    EXPECT_EQ(got, CRect(want)) << (subPixel ? "sub-pixel" : "whole pixels");
  }
}

TEST(KelShapes, OutOfMemoryLeavesTheImageAndNoBlockBehind) {
  for (bool subPixel : {false, true}) {
    auto image = MakeImage(KD_TYPE_GRAY8, 10, 10, 255, subPixel);
    const int64_t live = kd::test::LiveAllocations();
    const RECT rc{1, 1, 70, 70};
    kd::test::FailAllocationAt(1);
    EXPECT_EQ(image->FillCircle(&rc, 0), 0);
    kd::test::FailAllocationAt(0);
    EXPECT_EQ(kd::test::LiveAllocations(), live);
    EXPECT_EQ(Pixels(*image), std::vector<uint64_t>(100, 255));
    EXPECT_EQ(image->FillCircle(&rc, 0), 1);
  }
  PKel empty;
  const RECT rc{0, 0, 4, 4};
  EXPECT_EQ(empty.FillRect(&rc, 0), 0);
  EXPECT_EQ(empty.FillEllipse(POINT{2, 2}, 3, 3, 0, 0), 0);
}

}  // namespace
