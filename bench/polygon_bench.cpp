// Scan-line fills on a 1024 x 1024 24-bit image with a solid brush: a triangle, and star
// polygons of a growing number of edges. FillRect over the same rows is the floor the span
// painting alone costs. The spiky stars of 10 to 100,000 vertices on 4096 x 4096 are the
// cases timed beside other libraries; their growth shows the cost per edge.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"
#include "shape_cases.h"

namespace {

constexpr LONG kSide = 1024;

struct Canvas {
  PKelDraw dc;
  PBrush brush;
  Canvas() {
    dc.CreateImage(KD_TYPE_RGB24, kSide, kSide, 0, nullptr, 0, 0, 15, 0, 0);
    brush.CreateSolidBrush(RGB(200, 40, 10));
    dc.SelectBrush(&brush);
  }
  ~Canvas() { dc.SelectBrush(nullptr); }
};

Canvas& SharedCanvas() {
  static Canvas canvas;
  return canvas;
}

// A star of `tips` points between radii 500 and 200 about the image's centre.
std::vector<POINT> Star(int tips) {
  std::vector<POINT> points;
  for (int i = 0; i < 2 * tips; ++i) {
    const double r = i % 2 == 0 ? 500.0 : 200.0;
    const double a = M_PI * i / tips;
    points.push_back(POINT{static_cast<LONG>(512 + r * std::cos(a)),
                           static_cast<LONG>(512 + r * std::sin(a))});
  }
  return points;
}

void FillRectRows(benchmark::State& state) {
  Canvas& canvas = SharedCanvas();
  RECT area = {12, 12, 1012, 1012};
  for (auto _ : state) benchmark::DoNotOptimize(canvas.dc.FillRect(&area));
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(FillRectRows);

void FillTriangleRows(benchmark::State& state) {
  Canvas& canvas = SharedCanvas();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        canvas.dc.FillTriangle(CPoint(12, 12), CPoint(1012, 300), CPoint(400, 1012)));
  }
  state.SetItemsProcessed(state.iterations() * 1001);
}
BENCHMARK(FillTriangleRows);

void FillPolygonStar(benchmark::State& state) {
  Canvas& canvas = SharedCanvas();
  std::vector<POINT> star = Star(static_cast<int>(state.range(0)));
  for (auto _ : state) canvas.dc.FillPolygon(star.data(), static_cast<int32_t>(star.size()));
  state.SetItemsProcessed(state.iterations() * 1000);
  state.counters["edges"] = static_cast<double>(star.size());
}
BENCHMARK(FillPolygonStar)->Arg(4)->Arg(32)->Arg(256);

void FillPolygonSpikyStar(benchmark::State& state) {
  PKelDraw dc;
  dc.CreateImage(KD_TYPE_RGB24, shape_cases::kSide, shape_cases::kSide, 0, nullptr, 0, 0, 15, 0, 0);
  PBrush brush;
  brush.CreateSolidBrush(RGB(200, 40, 10));
  dc.SelectBrush(&brush);
  std::vector<POINT> star = shape_cases::SpikyStar(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) dc.FillPolygon(star.data(), static_cast<int32_t>(star.size()));
  dc.SelectBrush(nullptr);
}
BENCHMARK(FillPolygonSpikyStar)->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Rows far outside the image: stepped over, with and without progress.
int32_t Quiet(int32_t, int32_t, int32_t) { return 0; }

void FillTriangleTallOutside(benchmark::State& state) {
  Canvas& canvas = SharedCanvas();
  const KdProgressProc progress = state.range(0) != 0 ? Quiet : nullptr;
  for (auto _ : state) {
    benchmark::DoNotOptimize(canvas.dc.FillTriangle(CPoint(0, -2000000000), CPoint(1000, 2000000000),
                                                    CPoint(0, 2000000000), progress));
  }
}
BENCHMARK(FillTriangleTallOutside)->Arg(0)->Arg(1);

}  // namespace
