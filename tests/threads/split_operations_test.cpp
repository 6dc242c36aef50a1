// Every operation that splits its rows into bands draws with 2, 3, 4 and 7 threads, in bands
// of one row and up, exactly what it draws on one thread: the result, every pixel byte and
// the changed area, over scenes of every pixel type, row order, repeat, coverage step and
// brush kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "keldraw/threads/bands_p.h"
#include "threads/split_scene.h"

namespace {

using kdtest::Operation;
using kdtest::Outcome;
using kdtest::RunSplit;
using kdtest::Scene;
using kdtest::SceneSpec;

struct NamedOperation {
  const char* name;
  Operation draw;
};

// Every split with the thread counts and band heights that move band edges around; true when
// the operation did split.
bool ExpectSplitsDrawAlike(const SceneSpec& spec, const NamedOperation& op) {
  const Outcome alone = RunSplit(spec, op.draw, 1, 0);
  const int64_t bandsBefore = kd::test::BandsRun();
  for (int32_t threads : {1, 2, 3, 4, 7}) {
    for (int64_t rows : {1, 2, 5}) {
      const Outcome split = RunSplit(spec, op.draw, threads, rows);
      EXPECT_EQ(split, alone) << op.name << " with " << threads << " threads, bands of "
                              << rows << " rows, " << spec;
      if (split != alone) return false;
    }
  }
  return kd::test::BandsRun() > bandsBefore;
}

// Over every scene kind; the operation must split in most of them, or the comparison would
// prove nothing.
void ExpectEverySceneKind(const SceneSpec& base, const NamedOperation& op) {
  const std::vector<SceneSpec> specs = kdtest::EverySceneKind(base);
  size_t split = 0;
  for (const SceneSpec& spec : specs) {
    split += ExpectSplitsDrawAlike(spec, op) ? 1 : 0;
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(split, specs.size() / 2) << op.name << " split in " << split << " scenes";
}

// A star of `points` tips around (cx, cy), radii r and r / 3.
std::vector<POINT> Star(int points, LONG cx, LONG cy, LONG r) {
  std::vector<POINT> star;
  for (int i = 0; i < 2 * points; ++i) {
    const double a = 3.14159265358979 * i / points;
    const double radius = i % 2 == 0 ? r : r / 3.0;
    star.push_back(POINT{static_cast<LONG>(cx + radius * std::cos(a)),
                         static_cast<LONG>(cy + radius * std::sin(a))});
  }
  return star;
}

const NamedOperation kBrushFills[] = {
    {"FillRect whole", [](Scene& s) { return s.dc.FillRect(nullptr); }},
    {"FillRect part",
     [](Scene& s) {
       RECT r{-6, 3, 40, 60};
       return s.dc.FillRect(&r);
     }},
    {"FillEllipse",
     [](Scene& s) {
       RECT r{-4, 2, 41, 40};
       return s.dc.FillEllipse(&r);
     }},
    {"FillTriangle",
     [](Scene& s) { return s.dc.FillTriangle(CPoint(3, -2), CPoint(44, 17), CPoint(10, 39)); }},
    {"FillPolygon",
     [](Scene& s) {
       std::vector<POINT> star = Star(9, 22, 18, 25);
       s.dc.FillPolygon(star.data(), static_cast<int32_t>(star.size()));
       return int64_t{1};
     }},
};

const NamedOperation kTransfers[] = {
    {"BitBlt under an 8-bit mask",
     [](Scene& s) { return s.dc.BitBlt(-3, 2, 44, 40, &s.source, 1, -1); }},
    {"BitBlt under a one-bit mask",
     [](Scene& s) {
       PKel bits;
       bits.CreateImage(KD_TYPE_MONO, s.source.GetImageWidth(), s.source.GetImageHeight());
       bits.ConvertImage(&s.sourceMask);
       s.source.SelectMask(&bits);
       const int64_t r = s.dc.BitBlt(2, -1, 40, 44, &s.source, -2, 0);
       s.source.SelectMask(&s.sourceMask);
       return r;
     }},
    {"BitBlt without a mask",
     [](Scene& s) {
       s.source.SelectMask(nullptr);
       return s.dc.BitBlt(0, 0, 45, 37, &s.source, 0, 0);
     }},
};

TEST(SplitOperations, TransfersDrawAsOneThread) {
  for (const NamedOperation& op : kTransfers) {
    ExpectEverySceneKind(SceneSpec{}, op);
    if (HasFatalFailure()) return;
  }
}

const NamedOperation kPenLines[] = {
    {"DrawLine down and right", [](Scene& s) { return s.dc.DrawLine(-3, 1, 47, 35); }},
    {"DrawLine up, steep", [](Scene& s) { return s.dc.DrawLine(30, 40, 22, -4); }},
    {"DrawLine flat", [](Scene& s) { return s.dc.DrawLine(44, 20, 1, 17); }},
    {"DrawPolyLine",
     [](Scene& s) {
       POINT points[] = {{2, 2}, {40, 9}, {11, 33}, {43, 35}, {20, 1}};
       return s.dc.DrawPolyLine(points, 5);
     }},
    {"FrameRect",
     [](Scene& s) {
       RECT r{-2, 3, 39, 35};
       s.dc.FrameRect(&r);
       return int64_t{1};
     }},
    {"FrameEllipse",
     [](Scene& s) {
       RECT r{1, -3, 44, 36};
       return s.dc.FrameEllipse(&r);
     }},
};

// In sub-pixel mode the lines' points are eighths.
int64_t Eighths(Scene& s, int64_t v) { return s.dc.IsEnableAntiAlias() ? 8 * v + 3 : v; }

const NamedOperation kSubPixelLines[] = {
    {"DrawLine in eighths",
     [](Scene& s) {
       return s.dc.DrawLine(static_cast<LONG>(Eighths(s, -2)), static_cast<LONG>(Eighths(s, 4)),
                            static_cast<LONG>(Eighths(s, 44)), static_cast<LONG>(Eighths(s, 31)));
     }},
};

TEST(SplitOperations, PenLinesDrawAsOneThread) {
  SceneSpec hard;
  hard.penSize = 7;
  SceneSpec soft;
  soft.penSize = 9;
  soft.penFeather = 200;
  SceneSpec fine;
  fine.penSize = 1;
  for (const SceneSpec& base : {hard, soft, fine}) {
    for (const NamedOperation& op : kPenLines) {
      ExpectEverySceneKind(base, op);
      if (HasFatalFailure()) return;
    }
  }
  SceneSpec subPixel = soft;
  subPixel.subPixel = true;
  ExpectEverySceneKind(subPixel, kSubPixelLines[0]);
}

TEST(SplitOperations, BrushFillsDrawAsOneThread) {
  for (const NamedOperation& op : kBrushFills) {
    ExpectEverySceneKind(SceneSpec{}, op);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
