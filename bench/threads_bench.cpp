// The library's threads on 4096 x 4096 work: each case timed with 1, 2, 4 and 8 threads in
// the same run (the median of 5 repetitions each), then printed as the ratio of the
// one-thread time to each, with the processors the process may use. A second table sweeps a
// rectangle fill's size around the split threshold (kMinSplitWork), solid and mixed, with
// 2 threads: where splitting starts to pay.
//
//   build/release/keldraw_threads_bench              (--benchmark_filter=REGEX to pick)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_noise.h"
#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"
#include "keldraw/objects/pen.h"
#include "keldraw/objects/texture.h"
#include "keldraw/raster/row_plan_p.h"
#include "keldraw/threads/bands_p.h"
#include "keldraw/threads/threads.h"
#include "keldraw/vector/path.h"

namespace {

// Times library drawing calls at several thread counts over one shared scene and prints how much
// faster they ran than with one thread. Timed sets the thread count from the benchmark's first
// argument, repeats the drawing and then returns to one thread. MedianReporter files the medians
// under name strings, and main rebuilds the same strings to look them up for its two tables, so
// registered names and arguments must match the lookups. The scene's selections are shared by the
// cases, so a case that changes one puts it back.
constexpr LONG kSide = 4096;
// The columns of the first table. A count listed here must also be among the arguments main
// registers, because results are looked up by name.
const int kThreads[] = {1, 2, 4, 8};

// A 24-bit canvas of noise with a solid brush, a source with an 8-bit mask to transfer, and
// the paths and points of the cases.
struct Scene {
  PKelDraw dc, source;
  PKel sourceMask;
  PBrush brush;
  PTexture texture;
  PPen pen;
  PPath star, ellipse, ellipses;
  std::vector<POINT> polygon;

  Scene() {
    dc.CreateImage(KD_TYPE_RGB24, kSide, kSide);
    FillWithNoise(dc, 3);
    source.CreateImage(KD_TYPE_RGB24, kSide, kSide);
    FillWithNoise(source, 4);
    sourceMask.CreateImage(KD_TYPE_GRAY8, kSide, kSide);
    FillWithNoise(sourceMask, 5);
    source.SelectMask(&sourceMask);
    brush.CreateSolidBrush(RGB(200, 120, 40));
    dc.SelectBrush(&brush);
    auto* grain = new PKel;
    grain->CreateImage(KD_TYPE_GRAY8, 64, 64);
    FillWithNoise(*grain, 6);
    // Created but not selected, so fills stay solid until SweepMixed selects it.
    texture.CreateTexture(grain);
    pen.CreatePen(31, KD_PEN_CIRCLE, RGB(20, 60, 160), 128);
    dc.SelectPen(&pen);
    Star(&star, 500, 2040, kSide / 2.0 - 8);
    ellipse.AddEllipse(kSide / 2.0, kSide / 2.0, 1900, 1500);
    // A fixed seed gives the same ellipses on each run. Centres fall in 8 .. 4087 and radii in 4
    // .. 15, so a few ellipses reach past the image's edge.
    std::mt19937 rng(7);
    for (int i = 0; i < 10000; ++i)
      ellipses.AddEllipse(8 + rng() % (kSide - 16), 8 + rng() % (kSide - 16), 4 + rng() % 12,
                          4 + rng() % 12);
    // The angle pi * i / 5000 makes one full turn in 10,000 steps. Vertex 0 lies at (4088, 2048)
    // and vertex 5000 near (8, 2048), inside the image.
    for (int i = 0; i < 10000; ++i) {
      const double a = 3.14159265358979 * i / 5000, r = i % 2 == 0 ? 2040 : 900;
      polygon.push_back(POINT{LONG(kSide / 2 + r * std::cos(a)), LONG(kSide / 2 + r * std::sin(a))});
    }
  }
  // Selections are undone while the selected objects still exist: members are destroyed after this
  // body in reverse order, so the pen, texture and brush go before dc.
  ~Scene() {
    source.SelectMask(nullptr);
    dc.SelectPen(nullptr);
    dc.SelectBrush(nullptr);
    dc.SelectTexture(nullptr);
  }
  // Places 2 * tips vertices pi / tips apart, even ones at outer and odd ones at inner; 500 tips
  // give 1,000 vertices. Close supplies the edge from the last vertex back to the first.
  static void Star(PPath* path, int tips, double outer, double inner) {
    for (int i = 0; i < 2 * tips; ++i) {
      const double a = 3.14159265358979 * i / tips, r = i % 2 == 0 ? outer : inner;
      const double x = kSide / 2.0 + r * std::cos(a), y = kSide / 2.0 + r * std::sin(a);
      i == 0 ? path->MoveTo(x, y) : path->LineTo(x, y);
    }
    path->Close();
  }
};

// Built on the first call and then shared, so a case draws over whatever earlier ones left in the
// image.
Scene& TheScene() {
  static Scene scene;
  return scene;
}

// Runs draw once an iteration with the benchmark's thread count.
template <typename Draw>
void Timed(benchmark::State& state, Draw draw) {
  // Fetched ahead of the loop so that building the scene is not timed.
  Scene& s = TheScene();
  // The thread count has to be the first argument of any benchmark run through here; the sweeps
  // keep their side in the second.
  KdSetThreadCount(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    draw(s);
    // Makes the compiler treat the pixels as read, so the writes count as needed.
    benchmark::ClobberMemory();
  }
  KdSetThreadCount(1);
}

void AaStar(benchmark::State& st) {
  Timed(st, [](Scene& s) { KdFillPath(&s.dc, s.star, KD_FILL_NONZERO); });
}
void AaEllipse(benchmark::State& st) {
  Timed(st, [](Scene& s) { KdFillPath(&s.dc, s.ellipse, KD_FILL_NONZERO); });
}
void AaSmallEllipses(benchmark::State& st) {
  Timed(st, [](Scene& s) { KdFillPath(&s.dc, s.ellipses, KD_FILL_NONZERO); });
}
void FeatheredLines(benchmark::State& st) {
  Timed(st, [](Scene& s) {
    for (int i = 0; i < 8; ++i)
      s.dc.DrawLine(40 + 500 * i, 40, 40 + 500 * (7 - i) + 30, 4040);  // about 4000 px each
  });
}
// The spans of the walk alone: no pen stamped at the vertices.
void PolygonStar(benchmark::State& st) {
  // Changed outside the timed loop, and restored afterwards because FeatheredLines draws with the
  // scene's pen.
  TheScene().dc.SelectPen(nullptr);
  Timed(st, [](Scene& s) { s.dc.FillPolygon(s.polygon.data(), int32_t(s.polygon.size())); });
  TheScene().dc.SelectPen(&TheScene().pen);
}
void SolidFillRect(benchmark::State& st) {
  Timed(st, [](Scene& s) { s.dc.FillRect(nullptr); });
}
void MaskedBitBlt(benchmark::State& st) {
  // The call names no mask; the transfer is masked because Scene selected sourceMask into source.
  Timed(st, [](Scene& s) { s.dc.BitBlt(0, 0, kSide, kSide, &s.source, 0, 0); });
}
void AliasedFillEllipse(benchmark::State& st) {
  Timed(st, [](Scene& s) { s.dc.FillEllipse(nullptr); });
}
void SmallFillRects(benchmark::State& st) {
  Timed(st, [](Scene& s) {
    for (int i = 0; i < 100000; ++i) {
      // Left and top stay in 0 .. 3999, so right and bottom reach at most 4007 and no square is
      // cut by the edge. Square 1 starts at (37, 91).
      RECT r{LONG(i * 37 % 4000), LONG(i * 91 % 4000), 0, 0};
      r.right = r.left + 8;
      r.bottom = r.top + 8;
      s.dc.FillRect(&r);
    }
  });
}

// The sweep: an n x n fill, solid or mixed through a texture.
void SweepSolid(benchmark::State& st) {
  const LONG n = LONG(st.range(1));
  Timed(st, [n](Scene& s) {
    RECT r{0, 0, n, n};
    s.dc.FillRect(&r);
  });
}
void SweepMixed(benchmark::State& st) {
  const LONG n = LONG(st.range(1));
  // Selected before the timing starts and removed after it, or the solid cases that follow would
  // mix as well.
  TheScene().dc.SelectTexture(&TheScene().texture);
  Timed(st, [n](Scene& s) {
    RECT r{0, 0, n, n};
    s.dc.FillRect(&r);
  });
  TheScene().dc.SelectTexture(nullptr);
}

// The name registers the benchmark and finds its medians; the label is only printed in the table.
struct Case {
  const char* name;
  const char* label;
  void (*fn)(benchmark::State&);
};
const Case kCases[] = {
    {"AaStar", "anti-aliased star of 1,000 vertices", AaStar},
    {"AaEllipse", "AA ellipse radii 1900 x 1500", AaEllipse},
    {"AaSmallEllipses", "10,000 small AA ellipses (one path)", AaSmallEllipses},
    {"FeatheredLines", "feathered pen lines, size 31, feather 128, 8 x 4000 px", FeatheredLines},
    {"PolygonStar", "FillPolygon star of 10,000 vertices", PolygonStar},
    {"SolidFillRect", "solid FillRect", SolidFillRect},
    {"MaskedBitBlt", "masked BitBlt", MaskedBitBlt},
    {"AliasedFillEllipse", "aliased FillEllipse", AliasedFillEllipse},
    {"SmallFillRects", "8 x 8 FillRect, 100,000 calls", SmallFillRects},
};
// From 512 on, a step multiplies the side by about the square root of 2 and so doubles the work:
// 512 x 512 is 262,144 pixels, 724 x 724 is 524,176.
const int64_t kSweepSides[] = {128, 256, 512, 724, 1024, 1448, 2048};

// Passes every report to the console and keeps the medians, by benchmark name.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  // Keys join the function name and the arguments, as in AaStar/threads:2, leaving out the
  // suffixes for repetitions and real time. Times are in the benchmark's own unit, milliseconds
  // for the cases and microseconds for the sweeps, which cancels out in a ratio.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
  }
  std::map<std::string, double> medians;
};

std::string Key(const char* name, int threads) {
  return std::string(name) + "/threads:" + std::to_string(threads);
}

}  // namespace

int main(int argc, char** argv) {
  // Real time is needed because the default CPU time covers the calling thread alone and would
  // miss work done on others. The repetitions are what produce the median that the reporter keeps.
  for (const Case& c : kCases)
    benchmark::RegisterBenchmark(c.name, c.fn)
        ->ArgName("threads")
        ->Arg(1)->Arg(2)->Arg(4)->Arg(8)
        ->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  for (auto* sweep : {&SweepSolid, &SweepMixed}) {
    auto* b = benchmark::RegisterBenchmark(sweep == &SweepSolid ? "SweepSolid" : "SweepMixed", *sweep)
                  ->ArgNames({"threads", "side"});
    // Gives names such as SweepSolid/threads:2/side:512, the form the ratio lookup below puts
    // together.
    for (int64_t side : kSweepSides) b->Args({1, side})->Args({2, side});
    b->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // With 0 the library picks the count itself; it is read back as the number of processors, then
  // set to one again.
  KdSetThreadCount(0);
  const int processors = KdGetThreadCount();
  KdSetThreadCount(1);
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("\n%d processors for the process, load average %.1f at the end; ratios of the "
              "one-thread time (median of 5) to each\n",
              processors, load[0]);
  std::printf("| case | 1 thread, ms | 2 threads | 4 threads | 8 threads |\n|---|--:|--:|--:|--:|\n");
  for (const Case& c : kCases) {
    const auto one = reporter.medians.find(Key(c.name, 1));
    // A case without a one-thread median, for instance one left out by the filter, gets no row.
    if (one == reporter.medians.end()) continue;
    std::printf("| %s | %.2f |", c.label, one->second);
    for (int t : kThreads) {
      if (t == 1) continue;
      const auto it = reporter.medians.find(Key(c.name, t));
      std::printf(it != reporter.medians.end() ? " %.2f |" : " |", one->second / it->second);
    }
    std::printf("\n");
  }
  std::printf("\nA fill of n x n 24-bit pixels, 2 threads against 1 (split from %lld bytes of work, "
              "a mix counting %lld):\n| n | solid, bytes | solid | mixed |\n|--:|--:|--:|--:|\n",
              static_cast<long long>(kd::kMinSplitWork),
              static_cast<long long>(kd::RowPlan::kMixWork));
  for (int64_t side : kSweepSides) {
    const std::string n = "/side:" + std::to_string(side);
    // One-thread time over two-thread time: 10 against 5 gives 2.00, and below 1 splitting costs
    // more than it gains. A missing median gives 0.00.
    const auto ratio = [&](const char* name) {
      const auto one = reporter.medians.find(std::string(name) + "/threads:1" + n);
      const auto two = reporter.medians.find(std::string(name) + "/threads:2" + n);
      return one != reporter.medians.end() && two != reporter.medians.end()
                 ? one->second / two->second : 0.0;
    };
    std::printf("| %lld | %lld | %.2f | %.2f |\n", static_cast<long long>(side),
                static_cast<long long>(side * side * 3), ratio("SweepSolid"), ratio("SweepMixed"));
  }
  benchmark::Shutdown();
  return 0;
}
