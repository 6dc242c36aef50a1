// The pen stamp of the context: where it lands, clipping and wrapping, sub-pixel points, the
// stamp rows it takes, frames, strokes, and drawn results in small images.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "keldraw/support/point_array.h"
#include "raster/pen_fixture.h"

namespace {

using kdtest::Picture;
using kdtest::StampRecorder;

constexpr uint64_t kWhite = 255;

// A grey context cleared to white.
std::unique_ptr<PKelDraw> Grey(LONG w, LONG h, int32_t flags = 0) {
  auto dc = std::make_unique<PKelDraw>();
  EXPECT_EQ(dc->CreateImage(KD_TYPE_GRAY8, w, h, flags, nullptr, 0, 255, 15, 0, 0), 1);
  return dc;
}

// A grey image pen of full paint whose colour at stamp pixel (c, r) is 10 r + c.
void NumberedPen(PPen* pen, LONG size, LONG shapeW = -1, LONG shapeH = -1, LONG colourH = -1) {
  auto* colour = new PKel;
  auto* shape = new PKel;
  colour->CreateImage(KD_TYPE_GRAY8, size, colourH < 0 ? size : colourH, 0, nullptr, 0, 0, 15,
                      0, 0);
  for (LONG r = 0; r < colour->GetImageHeight(); ++r)
    for (LONG c = 0; c < size; ++c) colour->SetPixel(c, r, static_cast<uint64_t>(10 * r + c));
  shape->CreateImage(KD_TYPE_GRAY8, shapeW < 0 ? size : shapeW, shapeH < 0 ? size : shapeH, 0,
                     nullptr, 0, 0, 15, 0, 0);
  pen->CreatePen(colour, shape);
}

TEST(PenStamp, ClippedToTheImage) {
  struct Case {
    int32_t size;
    LONG x, y;
    std::vector<std::string> picture;
  };
  const Case cases[] = {
      {5, 0, 0, {"###...", "###...", "###...", "......", "......"}},
      {4, 4, 3, {"......", "..####", "..####", "..####", "..####"}},  // x, y 2 to 5
      {3, 7, 2, {"......", "......", "......", "......", "......"}},  // beyond the right
      {3, 6, 2, {"......", ".....#", ".....#", ".....#", "......"}},  // only column 5
      {3, -1, 4, {"......", "......", "......", "#.....", "#....."}},
      {5, 2, -2, {"#####.", "......", "......", "......", "......"}},
      {5, 2, -3, {"......", "......", "......", "......", "......"}},
      {300, 2, 2, {"######", "######", "######", "######", "######"}},
  };
  for (const Case& c : cases) {
    auto dc = Grey(6, 5);
    PPen pen;
    ASSERT_EQ(pen.CreatePen(c.size, KD_PEN_SQUARE, 0, 0), 1);
    dc->SelectPen(&pen);
    EXPECT_EQ(dc->DrawPixel(c.x, c.y), 1);
    EXPECT_EQ(Picture(*dc, 0, kWhite), c.picture) << c.size << " at " << c.x << "," << c.y;
    dc->SelectPen(nullptr);
  }
}

TEST(PenStamp, ClippedStampTakesItsOwnRowsAndColumns) {
  auto dc = Grey(6, 6);
  PPen pen;
  NumberedPen(&pen, 5);
  dc->SelectPen(&pen);
  ASSERT_EQ(dc->GetPen(), &pen);
  dc->DrawPixel(0, 0);  // shape rows and columns 2 to 4 land on 0 to 2
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 3; ++x) EXPECT_EQ(dc->GetPixel(x, y), uint64_t(10 * (y + 2) + x + 2));
  EXPECT_EQ(dc->GetPixel(3, 0), kWhite);
  EXPECT_EQ(dc->GetPixel(0, 3), kWhite);
  dc->SelectPen(nullptr);

  auto edge = Grey(6, 8);
  PPen three;
  NumberedPen(&three, 3);
  edge->SelectPen(&three);
  edge->DrawPixel(6, 5);  // only column 5, from shape column 0
  EXPECT_EQ(Picture(*edge, [](uint64_t v) { return v == kWhite ? '.' : char('0' + v % 10); }),
            (std::vector<std::string>{"......", "......", "......", "......", ".....0",
                                      ".....0", ".....0", "......"}));
  EXPECT_EQ(edge->GetPixel(5, 6), 20u);

  // With repeat on the whole stamp goes in and wraps: columns 5, 0 and 1.
  edge->Clear(255);
  edge->EnableRepeat(1);
  edge->DrawPixel(6, 5);
  for (LONG r = 0; r < 3; ++r) {
    EXPECT_EQ(edge->GetPixel(5, 4 + r), uint64_t(10 * r));
    EXPECT_EQ(edge->GetPixel(0, 4 + r), uint64_t(10 * r + 1));
    EXPECT_EQ(edge->GetPixel(1, 4 + r), uint64_t(10 * r + 2));
  }
  EXPECT_EQ(edge->GetPixel(2, 5), kWhite);
  edge->SelectPen(nullptr);
}

TEST(PenStamp, EvenSizesReachFurtherLeftAndUp) {
  auto dc = Grey(14, 14);
  PPen pen;
  ASSERT_EQ(pen.CreatePen(4, KD_PEN_SQUARE, 0, 0), 1);
  dc->SelectPen(&pen);
  dc->DrawPixel(10, 10);
  for (LONG y = 0; y < 14; ++y)
    for (LONG x = 0; x < 14; ++x) {
      const bool inside = x >= 8 && x <= 11 && y >= 8 && y <= 11;
      EXPECT_EQ(dc->GetPixel(x, y), inside ? 0u : kWhite) << x << "," << y;
    }
  dc->SelectPen(nullptr);
}

TEST(PenStamp, SubPixelPointsAreEighths) {
  auto dc = Grey(5, 4);
  dc->EnableAntiAlias(1);
  PPen pen;
  ASSERT_EQ(pen.CreatePen(1, KD_PEN_SQUARE, 0, 0), 1);
  dc->SelectPen(&pen);
  dc->DrawPixel(17, 9);  // (2, 1)
  dc->DrawPixel(-7, 0);  // (0, 0): the division truncates toward zero
  EXPECT_EQ(Picture(*dc, 0, kWhite),
            (std::vector<std::string>{"#....", "..#..", ".....", "....."}));
  dc->SelectPen(nullptr);

  // A stroke's points are whole pixels in both modes.
  StampRecorder rec(KD_TYPE_GRAY8, 5, 4);
  rec.stamp = true;
  rec.Clear(255);
  rec.EnableAntiAlias(1);
  PPointArray points;
  points.Add(2, 1);
  EXPECT_EQ(rec.DoStroke(&points, &pen), 1);
  ASSERT_EQ(rec.points.size(), 1u);
  EXPECT_EQ(rec.points[0].x, 16);
  EXPECT_EQ(rec.points[0].y, 8);
  EXPECT_EQ(rec.GetPixel(2, 1), 0u);
}

TEST(PenStamp, BothRowOrdersGiveOnePicture) {
  auto up = Grey(9, 7);
  auto down = Grey(9, 7, KD_CREATE_TOPDOWN);
  ASSERT_FALSE(down->IsBottomUp());
  PPen pen;
  NumberedPen(&pen, 5);
  for (PKelDraw* dc : {up.get(), down.get()}) {
    dc->SelectPen(&pen);
    dc->DrawPixel(1, 5);
    dc->DrawPixel(6, 2);
    dc->SelectPen(nullptr);
  }
  const auto mark = [](uint64_t v) { return char(v); };
  EXPECT_EQ(Picture(*up, mark), Picture(*down, mark));
  EXPECT_EQ(up->GetPixel(6, 2), 22u);
}

TEST(PenStamp, FramePathsRunRoundTheRectangle) {
  struct Case {
    int32_t size;
    std::vector<POINT> corners;
  };
  const Case cases[] = {
      {3, {{2, 2}, {9, 2}, {9, 9}, {2, 9}, {2, 2}}},
      {4, {{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}}},
  };
  for (const Case& c : cases) {
    StampRecorder rec;
    PPen pen;
    ASSERT_EQ(pen.CreatePen(c.size, KD_PEN_SQUARE, 0, 0), 1);
    rec.SelectPen(&pen);
    RECT r{0, 0, 10, 10};
    rec.FrameRect(&r);
    // Every stamp lies on the current side; the sides follow one another in order.
    size_t side = 0;
    for (const POINT& p : rec.points) {
      while (side < 4) {
        const POINT a = c.corners[side], b = c.corners[side + 1];
        const bool on = (a.x == b.x && p.x == a.x && p.y >= std::min(a.y, b.y) &&
                         p.y <= std::max(a.y, b.y)) ||
                        (a.y == b.y && p.y == a.y && p.x >= std::min(a.x, b.x) &&
                         p.x <= std::max(a.x, b.x));
        if (on) break;
        ++side;
      }
      ASSERT_LT(side, 4u) << "size " << c.size << ": stray stamp " << p.x << "," << p.y;
    }
    EXPECT_EQ(side, 3u);
    ASSERT_FALSE(rec.points.empty());
    EXPECT_TRUE(kdtest::SamePoint(rec.points.front(), c.corners[0]));
    EXPECT_TRUE(kdtest::SamePoint(rec.points.back(), c.corners[0]));
    for (const POINT& corner : c.corners) {
      bool seen = false;
      for (const POINT& p : rec.points) seen = seen || kdtest::SamePoint(p, corner);
      EXPECT_TRUE(seen) << "corner " << corner.x << "," << corner.y;
    }
  }
  StampRecorder none;
  RECT r{0, 0, 10, 10};
  none.FrameRect(&r);
  EXPECT_TRUE(none.points.empty());
}

TEST(PenStamp, StrokeRestoresTheSelection) {
  StampRecorder rec(KD_TYPE_RGB24, 8, 8);
  PPen stroke, before;
  ASSERT_EQ(stroke.CreatePen(2, KD_PEN_SQUARE, 0, 0), 1);
  ASSERT_EQ(before.CreatePen(3, KD_PEN_SQUARE, 0, 0), 1);
  PPointArray points;
  points.Add(1, 1);
  points.Add(5, 2);
  points.Add(5, 2);
  EXPECT_EQ(rec.DoStroke(nullptr, &stroke), 0);
  EXPECT_EQ(rec.DoStroke(&points, nullptr), 0);

  // No pen before, none after; one stamp per stored point, no stepping between them.
  EXPECT_EQ(rec.DoStroke(&points, &stroke), 1);
  EXPECT_EQ(rec.GetPen(), nullptr);
  EXPECT_EQ(rec.points.size(), 3u);
  POINT q;
  EXPECT_EQ(points.GetNext(&q), 0);  // left after the last point

  rec.SelectPen(&before);
  before.MoveTo(4, 4, nullptr);
  EXPECT_EQ(rec.DoStroke(&points, &stroke), 1);
  EXPECT_EQ(rec.GetPen(), &before);
  EXPECT_TRUE(kdtest::SamePoint(before.GetCurrentPoint(), POINT{0, 0}));  // selected anew
  EXPECT_EQ(stroke.GetSelectCount(), 0);

  // A pen the context refuses: nothing is drawn, the previous pen comes back.
  auto grey = Grey(4, 4);
  PPen greyPen;
  ASSERT_EQ(greyPen.CreatePen(1, KD_PEN_SQUARE, 0, 0), 1);
  grey->SelectPen(&greyPen);
  rec.stamp = true;
  const uint64_t was = rec.GetPixel(1, 1);
  EXPECT_EQ(rec.DoStroke(&points, &greyPen), 1);
  EXPECT_EQ(rec.GetPixel(1, 1), was);
  EXPECT_EQ(rec.GetPen(), &before);
  grey->SelectPen(nullptr);
  rec.SelectPen(nullptr);
}

TEST(PenStamp, DashedLineLeavesGaps) {
  // Dots from phase 0 at 0.05 pixel a step: steps 0-42 stamp (pixels 0 to 2), 43-85 do not,
  // 86-127 do (4 to 6), 128-170 do not, 171-213 do (9 to 11), 214-255 do not, 256 on do
  // again (13).
  auto dc = Grey(14, 3);
  PPen pen;
  ASSERT_EQ(pen.CreatePen(1, KD_PEN_SQUARE, 0, 0), 1);
  dc->SelectPen(&pen);
  dc->SetLineStyle(2);
  EXPECT_EQ(dc->DrawLine(0, 1, 13, 1), 1);
  EXPECT_EQ(Picture(*dc, 0, kWhite),
            (std::vector<std::string>{"..............", "###.###..###.#", ".............."}));
  dc->SelectPen(nullptr);
}

TEST(PenStamp, FeatheredStampPaintsCentreFullyAndBorderPartly) {
  auto dc = std::make_unique<PKelDraw>();
  ASSERT_EQ(dc->CreateImage(KD_TYPE_RGB24, 21, 21, 0, nullptr, 0, 0xFFFFFF, 15, 0, 0), 1);
  PPen pen;
  ASSERT_EQ(pen.CreatePen(15, KD_PEN_CIRCLE, 0x000000, 255), 1);
  dc->SelectPen(&pen);
  dc->DrawPixel(10, 10);
  const auto grey = [&](LONG x, LONG y) { return static_cast<int>(dc->GetPixel(x, y) & 0xFF); };
  EXPECT_EQ(dc->GetPixel(10, 10), 0u);
  EXPECT_GT(grey(3, 10), 0);
  EXPECT_LT(grey(3, 10), 255);
  EXPECT_GT(grey(3, 10), grey(6, 10));
  EXPECT_EQ(dc->GetPixel(2, 10), 0xFFFFFFu);  // outside the stamp's square
  EXPECT_EQ(dc->GetPixel(4, 4), 0xFFFFFFu);   // a corner of the square, outside the circle
  for (LONG y = 3; y <= 17; ++y)
    for (LONG x = 3; x <= 17; ++x) {
      EXPECT_NEAR(grey(x, y), grey(20 - x, y), 1) << x << "," << y;
      EXPECT_NEAR(grey(x, y), grey(y, x), 1) << x << "," << y;
    }
  dc->SelectPen(nullptr);
}

TEST(PenStamp, MaskLimitsTheStamp) {
  auto dc = Grey(6, 3);
  PKel mask;
  ASSERT_EQ(mask.CreateImage(KD_TYPE_GRAY8, 6, 3, 0, nullptr, 0, 255, 15, 0, 0), 1);
  RECT blocked{0, 0, 3, 3};
  mask.FillRect(&blocked, 0);  // black blocks paint
  dc->SelectMask(&mask);
  PPen pen;
  ASSERT_EQ(pen.CreatePen(300, KD_PEN_SQUARE, 0, 0), 1);
  dc->SelectPen(&pen);
  dc->DrawPixel(3, 1);
  EXPECT_EQ(Picture(*dc, 0, kWhite), (std::vector<std::string>{"...###", "...###", "...###"}));
  dc->SelectPen(nullptr);
  dc->SelectMask(nullptr);
}

TEST(PenStamp, ImagesOfDifferentSizesAreReadInRange) {
  // Stamp 7 wide (the colour image) from a stamp image of 3 x 9: paint only where the stamp
  // image reaches; colour rows beyond the colour image's 3 are never read outside it.
  auto dc = Grey(12, 12);
  PPen pen;
  NumberedPen(&pen, 7, 3, 9, 3);
  dc->SelectPen(&pen);
  ASSERT_EQ(dc->GetPen(), &pen);
  EXPECT_EQ(dc->DrawPixel(5, 5), 1);
  for (LONG y = 0; y < 12; ++y)
    for (LONG x = 0; x < 12; ++x) {
      const bool inside = x >= 2 && x <= 4 && y >= 2 && y <= 8;
      EXPECT_EQ(dc->GetPixel(x, y) != kWhite, inside) << x << "," << y;
    }
  EXPECT_EQ(dc->GetPixel(3, 3), 11u);
  EXPECT_EQ(dc->GetPixel(3, 8), 21u);  // below the colour image: its last row
  dc->SelectPen(nullptr);

  // A stamp image larger than the pen: only the pen's square is used.
  PPen wide;
  NumberedPen(&wide, 3, 9, 9);
  dc->Clear(255);
  dc->SelectPen(&wide);
  dc->EnableRepeat(1);
  dc->DrawPixel(0, 0);
  int painted = 0;
  for (LONG y = 0; y < 12; ++y)
    for (LONG x = 0; x < 12; ++x) painted += dc->GetPixel(x, y) != kWhite;
  EXPECT_EQ(painted, 9);
  dc->SelectPen(nullptr);
}

TEST(PenStamp, CoordinatesAtTheLimits) {
  auto dc = Grey(8, 8);
  PPen pen;
  ASSERT_EQ(pen.CreatePen(31, KD_PEN_SQUARE, 0, 0), 1);
  dc->SelectPen(&pen);
  for (POINT p : {POINT{INT_MAX, INT_MAX}, POINT{INT_MIN, INT_MIN}, POINT{INT_MAX, 3},
                  POINT{3, INT_MIN}}) {
    EXPECT_EQ(dc->DrawPixel(p.x, p.y), 1);
  }
  EXPECT_EQ(Picture(*dc, 0, kWhite), Picture(*Grey(8, 8), 0, kWhite));  // all outside
  EXPECT_EQ(dc->DrawLine(INT_MAX - 2, 4, INT_MAX, 4), 1);
  EXPECT_EQ(dc->GetPixel(7, 4), kWhite);

  // Repeating, the same stamps wrap into the image: 31 pixels cover all 8.
  dc->EnableRepeat(1);
  for (POINT p : {POINT{INT_MAX, INT_MAX}, POINT{INT_MIN, INT_MIN}}) {
    dc->Clear(255);
    EXPECT_EQ(dc->DrawPixel(p.x, p.y), 1);
    EXPECT_EQ(Picture(*dc, 0, kWhite), std::vector<std::string>(8, "########"));
  }
  dc->Clear(255);
  EXPECT_EQ(dc->DrawLine(INT_MIN, INT_MAX - 1, INT_MIN + 1, INT_MAX), 1);
  EXPECT_EQ(dc->GetPixel(0, 0), 0u);
  dc->SelectPen(nullptr);
}

// On a repeating image a stamp that ends on the last 32-bit column or row, or starts on the
// first, paints and records what the same stamp does at the place congruent to it.
TEST(PenStamp, RepeatingStampsAtTheLimitsMatchTheirCongruentPlaces) {
  struct Case {
    POINT far, near;  // near = far modulo 8
  };
  const Case cases[] = {{{INT_MAX - 1, INT_MAX - 1}, {6, 6}},
                        {{INT_MIN + 1, INT_MIN + 1}, {1, 1}},
                        {{INT_MAX - 1, INT_MIN + 1}, {6, 1}},
                        {{INT_MAX, INT_MAX}, {7, 7}}};
  for (int32_t type : {KD_TYPE_GRAY8, KD_TYPE_RGB24, KD_TYPE_PAL4}) {
    for (const Case& c : cases) {
      PKelDraw far, near;
      PPen pen;
      ASSERT_EQ(pen.CreatePen(3, KD_PEN_SQUARE, 1, 0), 1);
      for (PKelDraw* dc : {&far, &near}) {
        ASSERT_EQ(dc->CreateImage(type, 8, 8, 0, nullptr, 0, 0, 15, 0, 0), 1);
        dc->EnableRepeat(1);
        dc->SelectPen(&pen);
      }
      EXPECT_EQ(far.DrawPixel(c.far.x, c.far.y), 1);
      EXPECT_EQ(near.DrawPixel(c.near.x, c.near.y), 1);
      const auto mark = [](uint64_t v) { return char('0' + v % 10); };
      EXPECT_EQ(Picture(far, mark), Picture(near, mark)) << type << " " << c.far.x;
      CRect a, b;
      ASSERT_EQ(far.GetInvalidateRect(&a), 1);
      ASSERT_EQ(near.GetInvalidateRect(&b), 1);
      EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right &&
                  a.bottom == b.bottom) << type << " " << c.far.x;
      for (PKelDraw* dc : {&far, &near}) dc->SelectPen(nullptr);
    }
  }
}

// A pen keeps the depth of the selection that bound it: a context made anew at another
// depth while the pen stays selected takes no stamp of it, until the pen is selected anew.
TEST(PenStamp, ContextMadeAnewAtAnotherDepthTakesNoStampOfTheSelectedPen) {
  struct Case {
    int32_t before, after;
    bool imagePen;
  };
  const Case cases[] = {{KD_TYPE_GRAY8, KD_TYPE_RGB24, false},
                        {KD_TYPE_RGB24, KD_TYPE_GRAY8, false},
                        {KD_TYPE_GRAY8, KD_TYPE_RGB48, true}};
  for (const Case& c : cases) {
    PKelDraw dc;
    ASSERT_EQ(dc.CreateImage(c.before, 100, 4, 0, nullptr, 0, 0, 15, 0, 0), 1);
    PPen pen;
    if (c.imagePen) {
      NumberedPen(&pen, 3);
    } else {
      ASSERT_EQ(pen.CreatePen(3, KD_PEN_SQUARE, 0x7F7F7F, 0), 1);
    }
    dc.SelectPen(&pen);
    ASSERT_EQ(dc.GetPen(), &pen);
    ASSERT_EQ(dc.CreateImage(c.after, 10, 4, 0, nullptr, 0, 0, 15, 0, 0), 1);
    EXPECT_EQ(dc.DrawPixel(4, 1), 1);
    for (LONG y = 0; y < 4; ++y)
      for (LONG x = 0; x < 10; ++x)
        ASSERT_EQ(dc.GetPixel(x, y), 0u) << c.before << " to " << c.after << " at " << x << ","
                                         << y;
    dc.SelectPen(nullptr);
    if (!c.imagePen) {  // an image pen stays bound to its colour image's depth
      dc.SelectPen(&pen);
      EXPECT_EQ(dc.DrawPixel(4, 1), 1);
      EXPECT_NE(dc.GetPixel(4, 1), 0u);
      dc.SelectPen(nullptr);
    }
  }
}

}  // namespace

namespace {

TEST(PenStamp, StoredRowAndMappedPathsAgree) {
  // Stamps wholly inside the image: the plain image mixes into its stored rows, the same
  // image with repeat on (and with a mask that lets everything through) maps every span.
  for (int32_t type : {KD_TYPE_RGB24, KD_TYPE_GRAY8, KD_TYPE_RGB565, KD_TYPE_RGB32,
                       KD_TYPE_RGB48, KD_TYPE_PAL8}) {
    PKelDraw plain, repeat, masked;
    PKel open;
    ASSERT_EQ(open.CreateImage(KD_TYPE_GRAY8, 24, 20, 0, nullptr, 0, 255, 15, 0, 0), 1);
    for (PKelDraw* dc : {&plain, &repeat, &masked}) {
      ASSERT_EQ(dc->CreateImage(type, 24, 20, 0, nullptr, 0, 0, 15, 0, 0), 1);
      for (LONG y = 0; y < 20; ++y)
        for (LONG x = 0; x < 24; ++x) dc->SetPixel(x, y, uint64_t(x * 37 + y * 11));
      dc->Validate();
    }
    repeat.EnableRepeat(1);
    masked.SelectMask(&open);
    PPen pen;
    ASSERT_EQ(pen.CreatePen(7, KD_PEN_CIRCLE, 0x00C08040, 200), 1);
    for (PKelDraw* dc : {&plain, &repeat, &masked}) {
      dc->SelectPen(&pen);
      dc->DrawLine(4, 4, 19, 15);
      dc->SelectPen(nullptr);
    }
    const auto mark = [](uint64_t v) { return char('a' + v % 23); };
    EXPECT_EQ(Picture(plain, mark), Picture(repeat, mark)) << "type " << type;
    EXPECT_EQ(Picture(plain, mark), Picture(masked, mark)) << "type " << type;
    CRect a, b;
    ASSERT_EQ(plain.GetInvalidateRect(&a), 1);
    ASSERT_EQ(repeat.GetInvalidateRect(&b), 1);
    EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right &&
                a.bottom == b.bottom) << "type " << type;
    masked.SelectMask(nullptr);
  }
}

}  // namespace

namespace {

// One-pixel stamps take a short way into a plain image; the same stamps on a repeating image
// go through the image's mapped spans. Sharp (full paint) and soft pens, every whole-byte
// type, from the first to the last pixel.
TEST(PenStamp, OnePixelStampsMatchTheMappedPath) {
  for (int32_t type : {KD_TYPE_RGB24, KD_TYPE_GRAY8, KD_TYPE_PAL8, KD_TYPE_RGB555,
                       KD_TYPE_RGB565, KD_TYPE_RGB32, KD_TYPE_RGB48}) {
    for (int32_t feather : {0, 200}) {
      PKelDraw plain, repeat;
      for (PKelDraw* dc : {&plain, &repeat}) {
        ASSERT_EQ(dc->CreateImage(type, 5, 4, 0, nullptr, 0, 0, 15, 0, 0), 1);
        for (LONG y = 0; y < 4; ++y)
          for (LONG x = 0; x < 5; ++x) dc->SetPixel(x, y, uint64_t(x * 977 + y * 131));
        dc->Validate();
      }
      repeat.EnableRepeat(1);
      PPen pen;
      ASSERT_EQ(pen.CreatePen(1, KD_PEN_CIRCLE, 0x00C08040, feather), 1);
      for (PKelDraw* dc : {&plain, &repeat}) {
        dc->SelectPen(&pen);
        for (POINT p : {POINT{0, 0}, POINT{4, 3}, POINT{2, 1}, POINT{2, 1}, POINT{3, 0}})
          EXPECT_EQ(dc->DrawPixel(p.x, p.y), 1);
        dc->SelectPen(nullptr);
      }
      const auto mark = [](uint64_t v) { return char('a' + v % 23); };
      EXPECT_EQ(Picture(plain, mark), Picture(repeat, mark)) << type << " " << feather;
      CRect a, b;
      ASSERT_EQ(plain.GetInvalidateRect(&a), 1);
      ASSERT_EQ(repeat.GetInvalidateRect(&b), 1);
      EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right &&
                  a.bottom == b.bottom) << type << " " << feather;
    }
  }
}

}  // namespace
