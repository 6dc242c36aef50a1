// Strokes as painted: white on a black grey image, so that each pixel is the stroke's
// coverage. Areas of straight strokes and their caps, corners at every angle against the
// exact area of the union of their pieces, overlaps painted once, hairlines, dashes to the
// pixel, curves that stay round whatever the join, dots, huge lines, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "area_reference.h"
#include "keldraw.h"
#include "keldraw/platform/fault_injection_p.h"
#include "keldraw/vector/path.h"

namespace {

using kd::vec::PointD;

constexpr double kPi = 3.14159265358979323846;

struct Canvas {
  PKelDraw dc;
  PBrush white;
  Canvas(LONG w, LONG h) {
    dc.CreateImage(KD_TYPE_GRAY8, w, h, 0, nullptr, 0, 0, 15, 0, 0);
    white.CreateSolidBrush(255);
    dc.SelectBrush(&white);
  }
  ~Canvas() { dc.SelectBrush(nullptr); }
  int Pixel(LONG x, LONG y) const { return int(dc.GetPixel(x, y)); }
  std::vector<int> Pixels() const {
    std::vector<int> out;
    for (LONG y = 0; y < dc.GetImageHeight(); ++y)
      for (LONG x = 0; x < dc.GetImageWidth(); ++x) out.push_back(Pixel(x, y));
    return out;
  }
  // The painted area in pixels.
  double Area() const {
    double sum = 0;
    for (int v : Pixels()) sum += v;
    return sum / 255;
  }
};

KdStroke Style(double width, int32_t join = KD_JOIN_MITER, int32_t cap = KD_CAP_BUTT,
               std::vector<double> dashes = {}, double offset = 0) {
  KdStroke s;
  s.width = width;
  s.join = join;
  s.cap = cap;
  s.dashes = std::move(dashes);
  s.dashOffset = offset;
  return s;
}

PPath Polyline(const std::vector<PointD>& points, bool closed = false) {
  PPath path;
  path.MoveTo(points[0].x, points[0].y);
  for (size_t i = 1; i < points.size(); ++i) path.LineTo(points[i].x, points[i].y);
  if (closed) path.Close();
  return path;
}

TEST(StrokePath, StraightStrokeCoversWidthTimesLengthPlusCaps) {
  const double L = 40;
  for (const double w : {1.0, 2.5, 9.0}) {
    const struct {
      int32_t cap;
      double extra;
    } caps[] = {{KD_CAP_BUTT, 0}, {KD_CAP_SQUARE, w * w}, {KD_CAP_ROUND, kPi * w * w / 4}};
    for (const auto& c : caps) {
      Canvas canvas(64, 64);
      const PPath path = Polyline({{12, 10}, {12 + 0.6 * L, 10 + 0.8 * L}});
      ASSERT_EQ(KdStrokePath(&canvas.dc, path, Style(w, KD_JOIN_MITER, c.cap)), 1);
      // Each edge pixel is rounded to its level: at most half a level each.
      EXPECT_NEAR(canvas.Area(), w * L + c.extra, (2 * L + 4 * w) * 0.5 / 255)
          << "width " << w << " cap " << c.cap;
    }
  }
}

// The exact union of a corner's pieces: both segments' rectangles and the join on the outer
// side (round joins as a fine polygon).
std::vector<std::vector<PointD>> CornerPieces(PointD a, PointD v, PointD b, double hw,
                                              int32_t join) {
  const auto unit = [](PointD p, PointD q) {
    const double l = std::hypot(q.x - p.x, q.y - p.y);
    return PointD{(q.x - p.x) / l, (q.y - p.y) / l};
  };
  const auto rect = [&](PointD p, PointD q) {
    const PointD d = unit(p, q), n{-d.y * hw, d.x * hw};
    return std::vector<PointD>{{p.x + n.x, p.y + n.y},
                               {q.x + n.x, q.y + n.y},
                               {q.x - n.x, q.y - n.y},
                               {p.x - n.x, p.y - n.y}};
  };
  std::vector<std::vector<PointD>> pieces{rect(a, v), rect(v, b)};
  const PointD da = unit(a, v), db = unit(v, b);
  const double cross = da.x * db.y - da.y * db.x, dot = da.x * db.x + da.y * db.y;
  const double side = cross > 0 ? -1 : 1;  // the outer side's normal: +left or -left
  const PointD na{-da.y * side, da.x * side}, nb{-db.y * side, db.x * side};
  std::vector<PointD> piece{v, {v.x + hw * na.x, v.y + hw * na.y}};
  if (join == KD_JOIN_ROUND) {
    const double from = std::atan2(na.y, na.x);
    double turn = std::atan2(nb.y, nb.x) - from;
    if (cross == 0 && dot < 0) turn = -side * kPi;
    while (turn > kPi) turn -= 2 * kPi;
    while (turn < -kPi) turn += 2 * kPi;
    for (int k = 1; k < 512; ++k) {
      const double t = from + turn * k / 512;
      piece.push_back({v.x + hw * std::cos(t), v.y + hw * std::sin(t)});
    }
  } else if (join == KD_JOIN_MITER && 1 + dot >= 2.0 / 16) {  // the limit 4
    const double k = hw / (1 + dot);
    piece.push_back({v.x + k * (na.x + nb.x), v.y + k * (na.y + nb.y)});
  }
  piece.push_back({v.x + hw * nb.x, v.y + hw * nb.y});
  pieces.push_back(piece);
  return pieces;
}

// Every angle from straight on to a half turn, every join: the pixels are the exact area of
// the pieces' union, and with opacity 128 no pixel is painted twice.
TEST(StrokePath, CornersAtEveryAngleAreTheUnionOfTheirPieces) {
  const int w = 40, h = 40;
  const double hw = 3.5;
  for (int degrees = 0; degrees <= 180; degrees += 10) {
    const double t = degrees * kPi / 180;
    const PointD a{4.3, 20.6}, v{20.2, 20.1}, b{20.2 + 14 * std::cos(t), 20.1 + 14 * std::sin(t)};
    for (const int32_t join : {KD_JOIN_MITER, KD_JOIN_ROUND, KD_JOIN_BEVEL}) {
      Canvas canvas(w, h);
      ASSERT_EQ(KdStrokePath(&canvas.dc, Polyline({a, v, b}), Style(2 * hw, join)), 1);
      const std::vector<double> exact =
          kdtest::ReferenceAreas(CornerPieces(a, v, b, hw, join), KD_FILL_NONZERO, 0, 0, w, h);
      const std::vector<int> mine = canvas.Pixels();
      int worst = 0;
      for (size_t i = 0; i < mine.size(); ++i) {
        worst =
            std::max(worst, std::abs(mine[i] - int(std::lround(std::min(exact[i], 1.0) * 255))));
      }
      // Round joins are chords within 0.02 px of their circle.
      EXPECT_LE(worst, join == KD_JOIN_ROUND ? 6 : 1) << degrees << " degrees, join " << join;

      Canvas half(w, h);
      ASSERT_EQ(KdStrokePath(&half.dc, Polyline({a, v, b}), Style(2 * hw, join), 128), 1);
      for (const int p : half.Pixels()) ASSERT_LE(p, 128) << degrees << " degrees, join " << join;
    }
  }
}

TEST(StrokePath, OverlapsPaintOnce) {
  // A zigzag back over itself and a closed figure eight, at half opacity.
  const std::vector<PPath> paths = {Polyline({{2, 10}, {30, 12}, {4, 14}, {30, 8}}),
                                    Polyline({{5, 5}, {25, 25}, {25, 5}, {5, 25}}, true)};
  for (const PPath& path : paths) {
    Canvas canvas(32, 32);
    ASSERT_EQ(KdStrokePath(&canvas.dc, path, Style(5, KD_JOIN_ROUND, KD_CAP_ROUND), 100), 1);
    int most = 0;
    for (const int p : canvas.Pixels()) most = std::max(most, p);
    EXPECT_EQ(most, 100);
  }
}

TEST(StrokePath, HairlineIsOnePixelWide) {
  Canvas line(16, 8);
  ASSERT_EQ(KdStrokePath(&line.dc, Polyline({{0, 3.5}, {16, 3.5}}), Style(0)), 1);
  for (LONG x = 0; x < 16; ++x) {
    EXPECT_EQ(line.Pixel(x, 3), 255);
    EXPECT_EQ(line.Pixel(x, 2) + line.Pixel(x, 4), 0);
  }
  const PPath diagonal = Polyline({{1.3, 2.2}, {14.1, 6.7}, {3, 7}});
  Canvas hair(16, 8), one(16, 8);
  ASSERT_EQ(KdStrokePath(&hair.dc, diagonal, Style(0)), 1);
  ASSERT_EQ(KdStrokePath(&one.dc, diagonal, Style(1)), 1);
  EXPECT_EQ(hair.Pixels(), one.Pixels());
}

TEST(StrokePath, DashesEndOnThePixelThePatternSays) {
  // Two rows fully inside a stroke of width 2 on y = 5; dashes of 4 and gaps of 4, then the
  // same from 1.5 into the pattern, where the pieces end half way through a pixel.
  Canvas even(40, 10);
  ASSERT_EQ(KdStrokePath(&even.dc, Polyline({{0, 5}, {40, 5}}),
                         Style(2, KD_JOIN_MITER, KD_CAP_BUTT, {4, 4})),
            1);
  for (LONG x = 0; x < 40; ++x) {
    const int expected = (x / 4) % 2 == 0 ? 255 : 0;
    EXPECT_EQ(even.Pixel(x, 4), expected) << x;
    EXPECT_EQ(even.Pixel(x, 5), expected) << x;
  }
  Canvas shifted(40, 10);
  ASSERT_EQ(KdStrokePath(&shifted.dc, Polyline({{0, 5}, {40, 5}}),
                         Style(2, KD_JOIN_MITER, KD_CAP_BUTT, {4, 4}, 1.5)),
            1);
  const int row[12] = {255, 255, 128, 0, 0, 0, 128, 255, 255, 255, 128, 0};
  for (LONG x = 0; x < 12; ++x) EXPECT_NEAR(shifted.Pixel(x, 4), row[x], 1) << x;
  // Round dots of no length, one a gap's length apart along a corner.
  Canvas dots(40, 40);
  ASSERT_EQ(KdStrokePath(&dots.dc, Polyline({{5, 5}, {35, 5}, {35, 35}}),
                         Style(4, KD_JOIN_MITER, KD_CAP_ROUND, {0, 10})),
            1);
  EXPECT_NEAR(dots.Area(), 7 * kPi * 4, 0.2);
  EXPECT_EQ(dots.Pixel(25, 5), 255);
  EXPECT_EQ(dots.Pixel(35, 15), 255);
  EXPECT_EQ(dots.Pixel(20, 5), 0);
}

// A wide stroke of a small circle is a ring (or a disc) whatever the join, since the points
// inside a curve are always rounded: only where its four arcs meet does the join show.
TEST(StrokePath, CurvesStayRoundWhateverTheJoin) {
  for (const double width : {6.0, 16.0}) {
    double areas[3];
    for (const int32_t join : {KD_JOIN_MITER, KD_JOIN_ROUND, KD_JOIN_BEVEL}) {
      Canvas canvas(48, 48);
      PPath circle;
      circle.AddEllipse(24, 24, 5, 5);
      ASSERT_EQ(KdStrokePath(&canvas.dc, circle, Style(width, join)), 1);
      areas[join] = canvas.Area();
      // The centre line's chords lie up to 0.1 px inside the circle.
      const double outer = 5 + width / 2, inner = std::max(0.0, 5 - width / 2);
      EXPECT_NEAR(areas[join], kPi * (outer * outer - inner * inner), 2 * kPi * outer * 0.1)
          << "width " << width << " join " << join;
    }
    // The joins differ where the arcs meet, by about 0.3 px each (bevelled) and 0.15 px
    // (mitred) for the wide ring; at every point of the flattened circle the bevels would
    // lose 5 px.
    EXPECT_NEAR(areas[KD_JOIN_BEVEL], areas[KD_JOIN_ROUND], 1.5) << "width " << width;
    EXPECT_NEAR(areas[KD_JOIN_MITER], areas[KD_JOIN_ROUND], 1.0) << "width " << width;
  }
}

TEST(StrokePath, ZeroLengthSubPathsDrawDotsWithRoundAndSquareCaps) {
  const struct {
    const char* data;
    int32_t cap;
    double area;
  } cases[] = {
      {"M 10 10 Z", KD_CAP_ROUND, kPi * 4}, {"M 10 10 L 10 10", KD_CAP_SQUARE, 16},
      {"M 10 10 Z", KD_CAP_BUTT, 0},        {"M 10 10", KD_CAP_ROUND, 0},
      {"M 10 10 m 5 5", KD_CAP_SQUARE, 0},
  };
  for (const auto& c : cases) {
    Canvas canvas(24, 24);
    PPath path;
    ASSERT_EQ(KdParsePathData(c.data, &path), 1);
    ASSERT_EQ(KdStrokePath(&canvas.dc, path, Style(4, KD_JOIN_MITER, c.cap)), 1);
    EXPECT_NEAR(canvas.Area(), c.area, 0.05) << c.data << " cap " << c.cap;
  }
}

TEST(StrokePath, HugeLinesCostWhatIsInTheImage) {
  const PPath path = Polyline({{-1e15, 5}, {1e15, 5}});
  Canvas solid(32, 10), dashed(32, 10);
  ASSERT_EQ(KdStrokePath(&solid.dc, path, Style(2)), 1);
  ASSERT_EQ(KdStrokePath(&dashed.dc, path, Style(2, KD_JOIN_MITER, KD_CAP_BUTT, {2, 2})), 1);
  for (LONG x = 0; x < 32; ++x) {
    EXPECT_EQ(solid.Pixel(x, 4), 255);
    EXPECT_EQ(solid.Pixel(x, 3), 0);
  }
  EXPECT_NEAR(dashed.Area(), 32, 1);  // half of two rows
}

TEST(StrokePath, RefusesWhatItCannotDraw) {
  Canvas canvas(8, 8);
  const PPath path = Polyline({{1, 1}, {6, 6}});
  const double nan = std::nan("");
  KdStroke bad[] = {Style(-1),
                    Style(nan),
                    Style(INFINITY),
                    Style(1, 3),
                    Style(1, 0, 3),
                    Style(1, 0, 0, {1, -1}),
                    Style(1, 0, 0, {0, 0}),
                    Style(1, 0, 0, {1, nan}),
                    Style(1, 0, 0, {1, 1}, nan)};
  KdStroke noLimit = Style(1);
  noLimit.miterLimit = nan;
  for (const KdStroke& s : bad) EXPECT_EQ(KdStrokePath(&canvas.dc, path, s), 0);
  EXPECT_EQ(KdStrokePath(&canvas.dc, path, noLimit), 0);
  EXPECT_EQ(KdStrokePath(nullptr, path, Style(1)), 0);
  EXPECT_EQ(canvas.Area(), 0);
  EXPECT_EQ(KdStrokePath(&canvas.dc, PPath(), Style(1)), 1);
  canvas.dc.SelectBrush(nullptr);
  EXPECT_EQ(KdStrokePath(&canvas.dc, path, Style(1)), 0);
}

// Each scratch block that cannot be had makes the stroke fail cleanly, painting nothing and
// keeping nothing.
// Nothing painted and nothing leaked at each failing allocation (the context's kept band of
// cells is released with it).
TEST(StrokePath, FailsCleanlyWithoutMemory) {
  const PPath path = Polyline({{1, 1}, {14, 9}, {3, 14}});
  const KdStroke style = Style(3, KD_JOIN_ROUND, KD_CAP_ROUND, {5, 2});
  int32_t result = 0;
  int area = 0;
  for (int64_t n = 1; n < 8 && result == 0; ++n) {
    const int64_t live = kd::test::LiveAllocations();
    {
      Canvas canvas(16, 16);
      kd::test::FailAllocationAt(n);
      result = KdStrokePath(&canvas.dc, path, style);
      kd::test::FailAllocationAt(0);
      if (result == 0) {
        EXPECT_EQ(canvas.Area(), 0) << "failing allocation " << n;
      }
      area = canvas.Area();
    }
    EXPECT_EQ(kd::test::LiveAllocations(), live);
  }
  EXPECT_EQ(result, 1);
  EXPECT_GT(area, 10);
}

}  // namespace
