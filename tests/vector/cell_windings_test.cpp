// Which contours the rasteriser sums under the rule without its sweep for windings: those
// that go once round the centre of their box with every segment turning the same way. A
// table of outlines that do and outlines that cross, touch, turn back or go round twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "keldraw/vector/cell_windings_p.h"

namespace {

using kd::vec::PointD;

std::vector<PointD> Star(int n, double inner, int step = 1) {
  std::vector<PointD> c;
  for (int i = 0; i < n; ++i) {
    const double r = i % 2 == 0 ? 20.0 : inner, a = 2 * M_PI * (i * step % n) / n;
    c.push_back({32 + r * std::cos(a), 32 + r * std::sin(a)});
  }
  return c;
}

TEST(CellWindings, ContoursThatGoOnceRoundTheirCentre) {
  struct Case {
    const char* what;
    std::vector<PointD> points;
    bool once;
  };
  std::vector<PointD> twice = Star(12, 20);
  const std::vector<PointD> again = twice;
  twice.insert(twice.end(), again.begin(), again.end());
  std::vector<PointD> backwards = Star(40, 12);
  std::reverse(backwards.begin(), backwards.end());
  const Case cases[] = {
      {"a spiky star", Star(40, 12), true},
      {"the star the other way round", backwards, true},
      {"a square", {{10, 10}, {50, 10}, {50, 50}, {10, 50}}, true},
      {"a square with a repeated corner", {{10, 10}, {50, 10}, {50, 10}, {50, 50}, {10, 50}}, true},
      {"a star crossing itself", Star(7, 20, 3), false},
      {"a polygon round twice", twice, false},
      {"a bow tie", {{10, 10}, {50, 50}, {50, 10}, {10, 50}}, false},
      {"a corner turning back on itself", {{10, 10}, {50, 10}, {30, 10}, {30, 50}}, false},
      {"a side through the centre", {{10, 10}, {50, 50}, {10, 50}}, false},
      {"a hook that misses the centre", {{10, 10}, {50, 10}, {50, 20}, {20, 20}, {20, 50}, {10, 50}}, false},
      {"two points", {{10, 10}, {50, 50}}, false},
  };
  const kd::vec::PixelWindow window{0, 0, 64, 64};
  for (const Case& c : cases)
    EXPECT_EQ(kd::vec::WindsOnceRound(c.points.data(), c.points.size(), window), c.once) << c.what;
}

}  // namespace
