// An anti-aliased fill split into bands keeps its sweeps' scratch in the context from call to
// call: repeated at one size it allocates what the same fill allocates on one thread, and the
// cells each sweep leaves behind are zero, so that the next fill, split into any number of
// sweeps, paints what one thread paints.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"
#include "keldraw/platform/fault_injection_p.h"
#include "keldraw/threads/bands_p.h"
#include "keldraw/threads/threads.h"
#include "keldraw/vector/path.h"

namespace {

struct Canvas {
  PKelDraw dc;
  PBrush brush;
  Canvas() {
    dc.CreateImage(KD_TYPE_RGB24, 190, 150);
    brush.CreateSolidBrush(RGB(200, 120, 40));
    dc.SelectBrush(&brush);
  }
  ~Canvas() { dc.SelectBrush(nullptr); }
  std::vector<BYTE> Pixels() const {
    std::vector<BYTE> pixels;
    for (LONG y = 0; y < dc.GetImageHeight(); ++y) {
      const BYTE* row = dc.GetRowBits(y);
      pixels.insert(pixels.end(), row, row + dc.GetImageWidth() * 3);
    }
    return pixels;
  }
};

// The allocations of one fill on `threads` threads, split into bands of one rasteriser band.
int64_t AllocationsOfFill(Canvas& canvas, const PPath& path, int32_t rule, int32_t threads) {
  KdSetThreadCount(threads);
  kd::test::SplitEvery(1);
  const int64_t before = kd::test::AllocationCount();
  EXPECT_EQ(KdFillPath(&canvas.dc, path, rule), 1);
  const int64_t made = kd::test::AllocationCount() - before;
  kd::test::SplitEvery(0);
  KdSetThreadCount(1);
  return made;
}

TEST(SplitFillScratch, RepeatedSplitFillAllocatesAsOneThreadAndPaintsAsOne) {
  PPath circle, star;
  circle.AddEllipse(95.3, 74.6, 80.2, 66.7);
  // Points that cross each other: the exact path's parts.
  for (int i = 0; i < 7; ++i) {
    const double a = 6.283185307179586 * 3 * i / 7;
    i == 0 ? star.MoveTo(95 + 90 * std::cos(a), 75 + 70 * std::sin(a))
           : star.LineTo(95 + 90 * std::cos(a), 75 + 70 * std::sin(a));
  }
  star.Close();
  const struct {
    const char* name;
    const PPath& path;
    int32_t rule;
  } shapes[] = {{"circle", circle, KD_FILL_NONZERO},
                {"crossing star", star, KD_FILL_NONZERO},
                {"crossing star, even-odd", star, KD_FILL_EVENODD}};
  // Each fill's thread count, and whether the kept blocks may grow for it.
  const struct {
    int32_t threads;
    bool grows;
  } calls[] = {{4, true}, {4, false}, {7, true}, {7, false}, {2, false}, {3, false}};
  for (const auto& shape : shapes) {
    Canvas alone, split;
    int64_t oneThread = 0;
    for (const auto& call : calls) {
      oneThread = AllocationsOfFill(alone, shape.path, shape.rule, 1);
      const int64_t bands = kd::test::BandsRun();
      const int64_t made = AllocationsOfFill(split, shape.path, shape.rule, call.threads);
      EXPECT_GT(kd::test::BandsRun(), bands) << shape.name << " did not split";
      if (!call.grows) {
        EXPECT_EQ(made, oneThread) << shape.name << " on " << call.threads << " threads";
      }
      ASSERT_EQ(split.Pixels(), alone.Pixels()) << shape.name << " on " << call.threads << " threads";
    }
  }
}

}  // namespace
