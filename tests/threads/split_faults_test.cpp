// Out of memory in an operation split into bands: all its scratch, the bands' included, is
// had on the caller's thread before any band starts, so whichever allocation fails, the call
// ends as it ends on one thread under some failing allocation (or none): the same result,
// the same pixels and changed area, and nothing leaked.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "keldraw/image/rgba.h"
#include "keldraw/paint/composite.h"
#include "keldraw/paint/gradient.h"
#include "keldraw/platform/fault_injection_p.h"
#include "keldraw/threads/bands_p.h"
#include "keldraw/vector/path.h"
#include "threads/split_scene.h"

namespace {

using kdtest::Outcome;
using kdtest::RunSplit;
using kdtest::Scene;
using kdtest::SceneSetup;

// What one thread gives with each of its allocations failing in turn, and with none failing.
std::vector<Outcome> OneThreadOutcomes(const SceneSetup& setup, const kdtest::Operation& op) {
  std::vector<Outcome> outcomes{RunSplit(setup, op, 1, 0)};
  bool failed = true;
  for (int64_t n = 1; failed; ++n) outcomes.push_back(RunSplit(setup, op, 1, 0, n, &failed));
  return outcomes;
}

bool Among(const Outcome& out, const std::vector<Outcome>& outcomes) {
  for (const Outcome& o : outcomes)
    if (o == out) return true;
  return false;
}

const kdtest::NamedOperation kOperations[] = {
    {"FillRect", [](Scene& s) { return s.dc.FillRect(nullptr); }},
    {"FillEllipse",
     [](Scene& s) {
       RECT r{-5, 3, 60, 70};
       return s.dc.FillEllipse(&r);
     }},
    {"FillPolygon",
     [](Scene& s) {
       POINT p[] = {{3, 1}, {60, 30}, {10, 66}, {40, 2}, {55, 64}};
       s.dc.FillPolygon(p, 5);
       return int64_t{1};
     }},
    {"BitBlt", [](Scene& s) { return s.dc.BitBlt(-2, 1, 70, 70, &s.source, 0, 0); }},
    {"DrawLine", [](Scene& s) { return s.dc.DrawLine(-3, 2, 66, 63); }},
    {"FrameRect (lines along rows and columns)",
     [](Scene& s) {
       RECT r{-2, 3, 60, 61};
       s.dc.FrameRect(&r);
       return int64_t{1};
     }},
    {"image FillCircle",
     [](Scene& s) {
       RECT r{1, -20, 500, 510};
       return s.dc.FillCircle(&r, 0x445566);
     }},
    {"ConvertImage", [](Scene& s) { return s.dc.ConvertImage(&s.sourceMask); }},
    {"KdFillPath",
     [](Scene& s) {
       PPath path;
       for (int i = 0; i < 6; ++i) path.AddEllipse(8.5 + 9 * i, 10.25 + 9 * i, 14, 9);
       return KdFillPath(&s.dc, path, KD_FILL_NONZERO);
     }},
    {"KdComposite",
     [](Scene& s) { return KdComposite(&s.dc, 1, -2, &s.source, nullptr, KD_OP_SCREEN, 200); }},
    {"KdFillRectGradient",
     [](Scene& s) {
       PGradient g;
       g.CreateRadial(30, 30, 3, 32, 34, 40);
       g.AddStop(0, KdRGBA(250, 200, 10, 255));
       g.AddStop(1, KdRGBA(10, 20, 200, 100));
       return KdFillRectGradient(&s.dc, nullptr, &g);
     }},
    {"KdStrokePath",
     [](Scene& s) {
       PPath path;
       path.MoveTo(2, 3);
       path.LineTo(60, 20);
       path.LineTo(7, 62);
       KdStroke stroke;
       stroke.width = 6;
       stroke.join = KD_JOIN_ROUND;
       return KdStrokePath(&s.dc, path, stroke);
     }},
};

TEST(SplitFaults, EveryFailedAllocationEndsAsOnOneThread) {
  SceneSetup setup;
  setup.width = 64;
  setup.height = 67;
  setup.penSize = 9;
  setup.penFeather = 120;
  // A palette type too, whose bands share one palette search's palette.
  for (const auto& [type, coverage] : {std::pair{KD_TYPE_RGB24, kdtest::Coverage::kNone},
                                      std::pair{KD_TYPE_RGB24, kdtest::Coverage::kAll},
                                      std::pair{KD_TYPE_PAL8, kdtest::Coverage::kShield}}) {
    setup.type = type;
    setup.coverage = coverage;
    for (const kdtest::NamedOperation& op : kOperations) {
      const std::vector<Outcome> alone = OneThreadOutcomes(setup, op.draw);
      const int64_t bands = kd::test::BandsRun();
      EXPECT_EQ(RunSplit(setup, op.draw, 4, 1), alone[0]) << op.name;
      EXPECT_GT(kd::test::BandsRun(), bands) << op.name << " did not split";
      bool failed = true;
      for (int64_t n = 1; failed; ++n) {
        const int64_t live = kd::test::LiveAllocations();
        const Outcome split = RunSplit(setup, op.draw, 4, 1, n, &failed);
        EXPECT_EQ(kd::test::LiveAllocations(), live) << op.name << ", allocation " << n;
        EXPECT_TRUE(Among(split, alone))
            << op.name << " with allocation " << n << " failing gives " << split;
      }
    }
  }
}

}  // namespace
