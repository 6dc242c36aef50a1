// The line state of a pen: where stamps fall along lines, how their spacing and the dash
// pattern carry on, and when a line cannot be drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "raster/pen_fixture.h"

namespace {

using kdtest::StampRecorder;

// A square pen of the given size selected into a recording context.
struct Stepper {
  explicit Stepper(int32_t size = 1) {
    EXPECT_EQ(pen.CreatePen(size, KD_PEN_SQUARE, 0, 0), 1);
    dc.SelectPen(&pen);
  }
  ~Stepper() { dc.SelectPen(nullptr); }
  PPen pen;
  StampRecorder dc;
};

// Runs of stamped (true) and skipped steps along a line of size-20 stamps one pixel apart:
// step k stamps at x = k exactly.
std::vector<std::pair<bool, int>> StepRuns(const std::vector<POINT>& points, int steps) {
  std::vector<bool> stamped(steps, false);
  for (const POINT& p : points)
    if (p.x >= 0 && p.x < steps) stamped[p.x] = true;
  std::vector<std::pair<bool, int>> runs;
  for (int k = 0; k < steps; ++k) {
    if (runs.empty() || runs.back().first != stamped[k]) runs.push_back({stamped[k], 0});
    ++runs.back().second;
  }
  return runs;
}

TEST(PenLine, UnitLineMakesTwentyStamps) {
  Stepper s;
  POINT start{0, 0}, end{1, 0};
  s.dc.MoveTo(&start);
  EXPECT_EQ(s.dc.LineTo(&end), 1);
  ASSERT_EQ(s.dc.points.size(), 20u);
  for (size_t i = 0; i < 20; ++i) {
    EXPECT_EQ(s.dc.points[i].x, i < 10 ? 0 : 1) << "stamp " << i;
    EXPECT_EQ(s.dc.points[i].y, 0);
  }
  EXPECT_GT(s.pen.GetDistance(), 0.0);
  EXPECT_LT(s.pen.GetDistance(), 1e-15);
  EXPECT_TRUE(kdtest::SamePoint(s.pen.GetCurrentPoint(), end));
}

TEST(PenLine, StampPointsRoundHalfAwayFromZero) {
  struct Case {
    int32_t size;
    LONG x1, y1;
    std::vector<LONG> xs;  // stamp x of each stamp, y stays 0
  };
  const Case cases[] = {
      {10, 1, 0, {0, 1, 1}},      // spacing 0.5: 0, 0.5 -> 1, 1
      {10, -1, 0, {0, -1, -1}},   // 0, -0.5 -> -1, -1
      {1, -1, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {20, 3, 0, {0, 1, 2, 3}},   // spacing 1.0, exact
  };
  for (const Case& c : cases) {
    Stepper s(c.size);
    EXPECT_EQ(s.dc.DrawLine(0, 0, c.x1, c.y1), 1);
    std::vector<LONG> xs;
    for (const POINT& p : s.dc.points) {
      xs.push_back(p.x);
      EXPECT_EQ(p.y, 0);
    }
    EXPECT_EQ(xs, c.xs) << "size " << c.size << " to " << c.x1;
  }
}

TEST(PenLine, ZeroLengthLineStampsOnceOnlyAfterMoveTo) {
  Stepper s;
  POINT p{3, 4};
  s.dc.MoveTo(&p);
  EXPECT_EQ(s.dc.LineTo(&p), 1);
  ASSERT_EQ(s.dc.points.size(), 1u);
  EXPECT_TRUE(kdtest::SamePoint(s.dc.points[0], p));
  EXPECT_DOUBLE_EQ(s.pen.GetDistance(), 0.05);
  // The spacing now lies past the point: another zero-length line stamps nothing.
  EXPECT_EQ(s.dc.LineTo(&p), 1);
  EXPECT_EQ(s.dc.points.size(), 1u);
  EXPECT_DOUBLE_EQ(s.pen.GetDistance(), 0.05);
}

TEST(PenLine, DashStylesStampInRunsOfSteps) {
  struct Case {
    int32_t style;
    std::vector<std::pair<bool, int>> runs;  // over the first 342 steps, one whole pattern
  };
  const Case cases[] = {
      {0, {{true, 342}}},
      {1, {{true, 86}, {false, 170}, {true, 86}}},
      {2, {{true, 43}, {false, 43}, {true, 42}, {false, 43}, {true, 43}, {false, 42},
           {true, 43}, {false, 43}}},
      {3, {{true, 171}, {false, 64}, {true, 43}, {false, 64}}},
      {4, {{true, 171}, {false, 43}, {true, 21}, {false, 43}, {true, 21}, {false, 43}}},
  };
  for (const Case& c : cases) {
    Stepper s(20);  // spacing 1.0: step k falls on x = k
    s.dc.SetLineStyle(c.style);
    s.dc.DrawLine(0, 0, 341, 0);
    EXPECT_EQ(StepRuns(s.dc.points, 342), c.runs) << "style " << c.style;
  }
}

TEST(PenLine, DashPhaseCarriesOverJoinsAndMoveTo) {
  // One dotted line against the same line in two pieces, and against two pieces with a
  // MoveTo between: the phase runs on in both; the spacing only across the plain join.
  Stepper whole(20), pieces(20), moved(20);  // spacing 1.0
  for (Stepper* s : {&whole, &pieces, &moved}) s->dc.SetLineStyle(2);
  whole.dc.DrawLine(0, 0, 201, 0);
  POINT mid{100, 0}, end{201, 0}, movedEnd{200, 0};
  pieces.dc.DrawLine(0, 0, 100, 0);
  pieces.dc.LineTo(&end);
  moved.dc.DrawLine(0, 0, 100, 0);
  moved.dc.MoveTo(&mid);
  moved.dc.LineTo(&movedEnd);

  std::vector<bool> stamped(202, false);  // step k of the whole line stamps at x = k
  for (const POINT& p : whole.dc.points) stamped[p.x] = true;
  std::vector<LONG> a, b, c, expected;
  for (const POINT& p : whole.dc.points) a.push_back(p.x);
  for (const POINT& p : pieces.dc.points) b.push_back(p.x);
  for (const POINT& p : moved.dc.points) c.push_back(p.x);
  EXPECT_EQ(a, b);
  // After the MoveTo, step k (k > 100) falls on x = k - 1: the start point is stamped again.
  for (LONG k = 0; k <= 100; ++k)
    if (stamped[k]) expected.push_back(k);
  for (LONG k = 101; k <= 201; ++k)
    if (stamped[k]) expected.push_back(k - 1);
  EXPECT_EQ(c, expected);
  EXPECT_NE(std::count(stamped.begin(), stamped.end(), false), 0);
}

TEST(PenLine, PolyLineFollowsItsPoints) {
  Stepper line(4), poly(4), single;
  line.dc.DrawLine(1, 2, 9, 5);
  POINT ab[2] = {{1, 2}, {9, 5}};
  EXPECT_EQ(poly.dc.DrawPolyLine(ab, 2), 1);
  ASSERT_EQ(poly.dc.points.size(), line.dc.points.size());
  for (size_t i = 0; i < line.dc.points.size(); ++i)
    EXPECT_TRUE(kdtest::SamePoint(poly.dc.points[i], line.dc.points[i])) << i;

  POINT one{7, 7};
  EXPECT_EQ(single.dc.DrawPolyLine(&one, 1), 1);
  ASSERT_EQ(single.dc.points.size(), 1u);
  EXPECT_TRUE(kdtest::SamePoint(single.dc.points[0], one));
}

TEST(PenLine, StateResets) {
  Stepper s;
  EXPECT_EQ(s.pen.SetLineStyle(4), 0);
  EXPECT_EQ(s.pen.SetLineStyle(7), 4);
  EXPECT_EQ(s.pen.GetLineStyle(), 0);
  EXPECT_EQ(s.pen.SetLineStyle(0), 0);
  EXPECT_EQ(s.pen.SetLineStyle(-3), 0);
  EXPECT_EQ(s.pen.GetLineStyle(), 0);

  s.dc.SetLineStyle(2);
  s.dc.DrawLine(0, 0, 3, 1);
  EXPECT_NE(s.pen.GetStylePhase(), 0);
  EXPECT_EQ(s.pen.SetPenSize(10), 1);
  EXPECT_EQ(s.pen.GetStylePhase(), 0);
  EXPECT_EQ(s.pen.GetDistance(), 0.0);
  EXPECT_DOUBLE_EQ(s.pen.GetPenSize() * s.pen.GetStep(), 0.5);

  // Selection puts the pen at (0, 0) with the spacing restarted.
  s.dc.DrawLine(0, 0, 5, 5);
  s.dc.SelectPen(nullptr);
  s.dc.SelectPen(&s.pen);
  EXPECT_TRUE(kdtest::SamePoint(s.pen.GetCurrentPoint(), POINT{0, 0}));
  EXPECT_EQ(s.pen.GetDistance(), 0.0);
}

TEST(PenLine, LinesThatCannotBeDrawn) {
  // No owner context: nothing is stamped and the current point stays.
  PPen loose;
  ASSERT_EQ(loose.CreatePen(3, KD_PEN_SQUARE, 0, 0), 1);
  EXPECT_EQ(loose.LineTo(5, 5, nullptr), 0);
  EXPECT_TRUE(kdtest::SamePoint(loose.GetCurrentPoint(), POINT{0, 0}));
  POINT pts[2] = {{1, 1}, {2, 2}};
  EXPECT_EQ(loose.DrawPolyLine(pts, 2), 0);

  // A size of 0 or less.
  Stepper s;
  s.pen.SetPenSize(0);
  POINT to{4, 4};
  EXPECT_EQ(s.dc.LineTo(&to), 0);
  EXPECT_TRUE(s.dc.points.empty());
  EXPECT_TRUE(kdtest::SamePoint(s.pen.GetCurrentPoint(), POINT{0, 0}));

  // No pen in the context.
  StampRecorder bare;
  bare.stamp = true;  // the context's own stamp
  EXPECT_EQ(bare.MoveTo(&to), 0);
  EXPECT_EQ(bare.LineTo(&to), 0);
  EXPECT_EQ(bare.DrawLine(0, 0, 3, 3), 0);
  EXPECT_EQ(bare.DrawPolyLine(pts, 2), 0);
  EXPECT_EQ(bare.DrawPixel(1, 1), 0);
  EXPECT_EQ(bare.points.size(), 1u);  // only DrawPixel reaches the stamp, which refuses
}

TEST(PenLine, LinesNearTheCoordinateLimits) {
  // Short lines at the ends of the 32-bit range: differences and stamp points neither
  // overflow nor leave the range.
  Stepper s(20);
  EXPECT_EQ(s.dc.DrawLine(INT_MAX - 3, INT_MIN, INT_MAX, INT_MIN + 4), 1);
  ASSERT_EQ(s.dc.points.size(), 6u);  // length 5, spacing 1
  EXPECT_EQ(s.dc.points.front().x, INT_MAX - 3);
  EXPECT_EQ(s.dc.points.front().y, INT_MIN);
  for (const POINT& p : s.dc.points) {
    EXPECT_GE(p.x, INT_MAX - 3);
    EXPECT_LE(p.y, INT_MIN + 4);
  }
  EXPECT_EQ(s.dc.points.back().x, INT_MAX);
}

}  // namespace
