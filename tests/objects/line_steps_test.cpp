// Closed-form stepping of lines: the distance after many additions of the spacing, the step
// count and the dash phase agree with stepping one addition at a time; long lines off a small
// image skip what cannot reach it and end in the same state as stepping every stamp.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "keldraw/context/own_primitives.h"
#include "keldraw/objects/line_steps_p.h"
#include "raster/pen_fixture.h"

namespace {

TEST(LineSteps, AdvanceMatchesOneAdditionAtATime) {
  // Spacings of pens in whole and eighth pixels, spacings whose last bit makes the rounding
  // tie in some power-of-two range (1 + 2^-52, 16 + 2^-29, 0.1), and one in ranges whose
  // unit is below the normal doubles.
  const double spacings[] = {0.05, 0.45, 1.55, 0.05 * 7, 12.75, 1.0 + std::ldexp(1.0, -52),
                             16.0 + std::ldexp(1.0, -29), 0.1, 1e-300};
  const double starts[] = {0.0, 2.2e-16, 0.3, 12345.678};
  for (double d : spacings) {
    for (double t0 : starts) {
      double t = t0;
      const uint64_t total = d > 10 ? 3000000 : 400000;
      for (uint64_t k = 1, next = 1; k <= total; ++k) {
        t += d;
        if (k == next || k == total) {
          ASSERT_EQ(kd::AdvanceSteps(t0, d, k), t) << "d " << d << " t0 " << t0 << " k " << k;
          next = next * 3 / 2 + 7;
        }
      }
    }
  }
}

TEST(LineSteps, DistancesMatchOneAdditionAtATime) {
  const double spacings[] = {0.05, 0.45, 1.55, 0.05 * 7, 12.75, 1.0 + std::ldexp(1.0, -52),
                             16.0 + std::ldexp(1.0, -29), 0.1, 1e-300};
  const double starts[] = {0.0, 2.2e-16, 0.3, 12345.678, std::ldexp(1.0, 53) - 3};
  for (double d : spacings) {
    for (double t0 : starts) {
      for (const size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{300000}}) {
        std::vector<double> got(n);
        kd::StepDistances(t0, d, n, got.data());
        double t = t0;
        for (size_t k = 0; k < n; ++k, t += d)
          ASSERT_EQ(got[k], t) << "d " << d << " t0 " << t0 << " k " << k;
      }
    }
  }
}

TEST(LineSteps, CountAndPhaseMatchTheLoop) {
  struct Case {
    double t0, d, limit;
  };
  const Case cases[] = {{0.0, 0.05, 1.0},   {0.0, 0.05, 0.0},  {0.2, 0.05, 0.1},
                        {0.01, 0.45, 4000}, {0.0, 1.55, 5657}, {2.2e-16, 0.05, 99999.5}};
  for (const Case& c : cases) {
    uint64_t n = 0;
    int32_t phase = 100;
    for (double t = c.t0; t <= c.limit; t += c.d) {
      ++n;
      phase = (phase + 12) % 4096;
    }
    EXPECT_EQ(kd::CountSteps(c.t0, c.d, c.limit), n) << c.limit;
    EXPECT_EQ(kd::PhaseAfter(100, 12, n, 4096), phase) << c.limit;
  }
}

// A line drawn by the context's own stamp against the same line on a context that stamps
// every point through the same primitive: the same pixels, changed area and line state.
struct LinePair {
  LinePair(int32_t type, LONG w, LONG h, int32_t size, int32_t style, bool eighths)
      : all(type, w, h) {
    const int32_t flags = eighths ? 1 : 0;
    EXPECT_EQ(own.CreateImage(type, w, h, flags, nullptr, 0, 0, 15, 0, 0), 1);
    if (eighths) {
      EXPECT_EQ(all.CreateImage(type, w, h, flags, nullptr, 0, 0, 15, 0, 0), 1);
    }
    all.stamp = true;
    // Soft edges: each stamp mixes again, so a stamp missed or added shows in the pixels.
    EXPECT_EQ(ownPen.CreatePen(size, KD_PEN_CIRCLE, 0x00A0B0C0, 255), 1);
    EXPECT_EQ(allPen.CreatePen(size, KD_PEN_CIRCLE, 0x00A0B0C0, 255), 1);
    own.SelectPen(&ownPen);
    all.SelectPen(&allPen);
    own.SetLineStyle(style);
    all.SetLineStyle(style);
  }
  ~LinePair() {
    own.SelectPen(nullptr);
    all.SelectPen(nullptr);
  }
  void ExpectSame(const char* what) {
    const auto mark = [](uint64_t v) { return char('a' + v % 26); };
    EXPECT_EQ(kdtest::Picture(own, mark), kdtest::Picture(all, mark)) << what;
    CRect a, b;
    EXPECT_EQ(own.GetInvalidateRect(&a), all.GetInvalidateRect(&b)) << what;
    EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom)
        << what;
    EXPECT_EQ(ownPen.GetDistance(), allPen.GetDistance()) << what;
    EXPECT_EQ(ownPen.GetStylePhase(), allPen.GetStylePhase()) << what;
  }
  PKelDraw own;
  kdtest::StampRecorder all;
  PPen ownPen, allPen;
};

TEST(LineSteps, LinesLeavingTheImageEndAsSteppingEndsThem) {
  struct Case {
    POINT a, b;
    int32_t size, style;
    bool eighths;
  };
  const Case cases[] = {
      {{-30000, -20000}, {30000, 20008}, 3, 0, false},    // crosses the image
      {{40000, 7}, {-40000, 9}, 5, 2, false},             // right to left, dotted
      {{9, -50000}, {5, 50000}, 1, 3, false},             // nearly vertical
      {{-90000, 80}, {90000, 80}, 4, 0, false},           // passes below the image
      {{-200000, -100000}, {200000, 100080}, 2, 4, true},  // eighths of a pixel
      {{20, 10}, {9000, 10}, 3, 1, false},                // starts inside, leaves
  };
  for (const Case& c : cases) {
    LinePair pair(KD_TYPE_GRAY8, 24, 16, c.size, c.style, c.eighths);
    for (PKelDraw* dc : {&pair.own, static_cast<PKelDraw*>(&pair.all)}) {
      dc->DrawLine(c.a.x, c.a.y, c.b.x, c.b.y);
      POINT next{c.a.x, c.b.y};
      dc->LineTo(&next);  // the state carries on into a second line
    }
    pair.ExpectSame("line");
  }
}

// Classes derived from PKelDraw that keep its stamp, as a host's own context class does,
// registered as such.
class KeepsStamp : public PKelDraw {
 public:
  int32_t FillBrushHorLine(LONG, LONG, LONG) override { return 0; }
};
struct OtherBase {
  virtual ~OtherBase() = default;
  int payload = 0;
};
class SecondBaseKeepsStamp : public OtherBase, public PKelDraw {};

TEST(LineSteps, ExtremeLineTakesOnlyTheStampsThatReachTheImage) {
  // 6 x 10^10 steps from corner to corner of the 32-bit plane; every whole point of the
  // diagonal through the image gets a stamp 3 pixels wide: a band 5 pixels across. A derived
  // class that keeps the context's stamp is stepped over the same way (stamped one at a
  // time, the line would take hours).
  kd::KeepsOwnPrimitives<KeepsStamp>();
  kd::KeepsOwnPrimitives<SecondBaseKeepsStamp>();
  PKelDraw plain;
  KeepsStamp keeps;
  SecondBaseKeepsStamp second;
  for (PKelDraw* dc : {&plain, static_cast<PKelDraw*>(&keeps), static_cast<PKelDraw*>(&second)}) {
    ASSERT_TRUE(kd::OwnStampPrimitive(*dc));
    ASSERT_EQ(dc->CreateImage(KD_TYPE_GRAY8, 16, 16, 0, nullptr, 0, 255, 15, 0, 0), 1);
    PPen pen;
    ASSERT_EQ(pen.CreatePen(3, KD_PEN_SQUARE, 0, 0), 1);
    dc->SelectPen(&pen);
    ASSERT_EQ(dc->DrawLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX), 1);
    for (LONG y = 0; y < 16; ++y)
      for (LONG x = 0; x < 16; ++x)
        ASSERT_EQ(dc->GetPixel(x, y), std::abs(x - y) <= 2 ? 0u : 255u) << x << "," << y;
    EXPECT_GE(pen.GetDistance(), 0.0);
    EXPECT_LT(pen.GetDistance(), 3 * 0.05 + 1e-6);
    dc->SelectPen(nullptr);
  }
}

TEST(LineSteps, DerivedStampSeesEveryStampOfALongLine) {
  kdtest::StampRecorder dc(KD_TYPE_GRAY8, 8, 8);
  PPen pen;
  ASSERT_EQ(pen.CreatePen(20, KD_PEN_SQUARE, 0, 0), 1);
  dc.SelectPen(&pen);
  dc.DrawLine(-60000, 3, 60000, 3);
  uint64_t n = 0;
  for (double t = 0.0; t <= 120000.0; t += 1.0) ++n;
  EXPECT_EQ(dc.points.size(), n);
}

}  // namespace
