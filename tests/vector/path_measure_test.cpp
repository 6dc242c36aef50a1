// KdMeasurePath bounds what flattening makes of random paths of every verb, turned, squashed
// and sheared or not: the pieces, and their length; and is exact for lines.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "keldraw/vector/flatten_p.h"
#include "keldraw/vector/path.h"

namespace {

TEST(MeasurePath, BoundsTheFlattenedPieces) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> coord(-300, 300), unit(0, 1);
  for (int trial = 0; trial < 200; ++trial) {
    PPath path;
    for (int k = 0; k < 6; ++k) {
      const double s = std::pow(10.0, 3 * unit(rng) - 1);  // curves from tiny to wide
      switch (rng() % 7) {
        case 0:
          path.MoveTo(s * coord(rng), s * coord(rng));
          break;
        case 1:
          path.LineTo(s * coord(rng), s * coord(rng));
          break;
        case 2:
          path.QuadTo(s * coord(rng), s * coord(rng), s * coord(rng), s * coord(rng));
          break;
        case 3:
          path.CubicTo(s * coord(rng), s * coord(rng), s * coord(rng), s * coord(rng),
                       s * coord(rng), s * coord(rng));
          break;
        case 4:
          path.ArcTo(s * unit(rng) * 300, s * unit(rng) * 300, 360 * unit(rng), rng() % 2,
                     rng() % 2, s * coord(rng), s * coord(rng));
          break;
        case 5:
          path.AddEllipse(coord(rng), coord(rng), s * unit(rng) * 100, s * unit(rng) * 100);
          break;
        default:
          path.Close();
          break;
      }
    }
    if (trial % 2 == 1) {  // squashed and sheared: conics whose map stretches unevenly
      KdMatrix m;
      m.Rotate(360 * unit(rng)).Scale(0.02 + 4 * unit(rng), 0.02 + 4 * unit(rng)).Skew(80 * unit(rng) - 40, 0);
      path.Transform(m);
    }
    kd::vec::FlatContours flat;
    ASSERT_TRUE(kd::vec::Flatten(kd::vec::DataOf(path), kd::vec::FlattenOptions{}, &flat));
    double pieces = 0, length = 0;
    size_t start = 0;
    for (size_t c = 0; c < flat.ends.size(); ++c) {
      const size_t n = flat.ends[c] - start;
      pieces += double(flat.closed[c] ? n : n - 1);
      for (size_t i = 0; i < n; ++i) {
        if (i + 1 == n && !flat.closed[c]) break;
        const kd::vec::PointD a = flat.points[start + i], b = flat.points[start + (i + 1) % n];
        length += std::hypot(b.x - a.x, b.y - a.y);
      }
      start = flat.ends[c];
    }
    const KdPathCost cost = KdMeasurePath(path);
    EXPECT_LE(pieces, cost.pieces) << "trial " << trial;
    EXPECT_LE(length, cost.travel * (1 + 1e-12)) << "trial " << trial;
  }
}

// One quarter of a circle squashed and sheared hard, where a bound on the curve's stretch
// alone would ask for more pieces than its bend: each arc alone is bounded too.
TEST(MeasurePath, BoundsEachSquashedArc) {
  for (const double shear : {0.0, 70.0, 85.0, 89.0}) {
    for (const double squash : {1.0, 0.1, 0.02}) {
      for (const bool sweep : {false, true}) {
        PPath path;
        path.MoveTo(100, 0);
        path.ArcTo(100, 100, 0, false, sweep, 0, sweep ? 100 : -100);
        KdMatrix m;
        m.Scale(1, squash).Skew(shear, 0);
        path.Transform(m);
        kd::vec::FlatContours flat;
        ASSERT_TRUE(kd::vec::Flatten(kd::vec::DataOf(path), kd::vec::FlattenOptions{}, &flat));
        EXPECT_LE(double(flat.points.size() - 1), KdMeasurePath(path).pieces)
            << shear << " " << squash << " " << sweep;
      }
    }
  }
}

TEST(MeasurePath, LinesCountThemselves) {
  PPath path;
  EXPECT_EQ(KdMeasurePath(path).pieces, 0);
  path.AddRect(0, 0, 3, 4);
  const KdPathCost cost = KdMeasurePath(path);
  EXPECT_EQ(cost.pieces, 4);  // three lines and the closing one
  EXPECT_EQ(cost.travel, 14);
}

}  // namespace
