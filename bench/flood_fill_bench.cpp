// Flood fills of a 1024 x 1024 24-bit image: an open image (one span a row), a maze of
// one-pixel corridors and a comb of one-pixel teeth (one span a pixel), each painted and, through
// a context whose span primitive paints nothing, searched alone; FillRect of the whole image is
// the baseline of the painting. Items are the region's pixels. The fills from (0, 0) with
// tolerance 16 of a one-colour 4096 x 4096 image and of mazes of corridors 1 and 8 pixels
// wide are the cases timed beside other libraries, each image reset untimed before a fill.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"
#include "maze_cells.h"
#include "shape_cases.h"

namespace {

constexpr LONG kSide = 1024;
constexpr uint64_t kWall = 0xFFFFFF;

// Leaves the spans unpainted: what remains is the search, marking and seed handling.
class SearchOnly : public PKelDraw {
 public:
  int32_t FillBrushHorLine(LONG, LONG, LONG) override { return 0; }
};

enum Layout { kOpen, kMaze, kComb };

// Walls in kWall on black; the region around (1, 1) is what the fill takes.
int64_t DrawLayout(PKelDraw& dc, Layout layout) {
  dc.CreateImage(KD_TYPE_RGB24, kSide, kSide, 0, nullptr, 0, 0, 15, 0, 0);
  if (layout == kComb) {
    for (LONG y = 1; y < kSide; ++y) {
      for (LONG x = 0; x < kSide; x += 2) dc.SetPixel(x, y, kWall);
    }
  } else if (layout == kMaze) {
    // Cells of one pixel on a pitch of 2 inside a wall a pixel wide.
    dc.Clear(kWall);
    std::mt19937 rng(11);
    ModuloRandom<std::mt19937> random{rng};
    const std::vector<uint8_t> open = CarveMaze(kSide, (kSide - 1) / 2, 1, 1, random);
    for (LONG y = 0; y < kSide; ++y) {
      for (LONG x = 0; x < kSide; ++x) {
        if (open[size_t(y) * kSide + size_t(x)] != 0) dc.SetPixel(x, y, 0);
      }
    }
  }
  int64_t region = 0;
  for (LONG y = 0; y < kSide; ++y) {
    for (LONG x = 0; x < kSide; ++x) region += dc.GetPixel(x, y) != kWall;
  }
  return region;
}

template <typename Context>
void Fill(benchmark::State& state, Layout layout) {
  Context dc;
  const int64_t region = DrawLayout(dc, layout);
  PBrush brush;
  brush.CreateSolidBrush(RGB(0x0C, 0x0B, 0x0A));
  dc.SelectBrush(&brush);
  // The walls are the only other colour, so every later fill takes the painted region again.
  for (auto _ : state) benchmark::DoNotOptimize(dc.FloodFill(CPoint(1, 1), 0));
  dc.SelectBrush(nullptr);
  state.SetItemsProcessed(int64_t(state.iterations()) * region);
}

void FloodFillOpen(benchmark::State& state) { Fill<PKelDraw>(state, kOpen); }
void FloodFillMaze(benchmark::State& state) { Fill<PKelDraw>(state, kMaze); }
void FloodFillComb(benchmark::State& state) { Fill<PKelDraw>(state, kComb); }
void FloodSearchOpen(benchmark::State& state) { Fill<SearchOnly>(state, kOpen); }
void FloodSearchMaze(benchmark::State& state) { Fill<SearchOnly>(state, kMaze); }
void FloodSearchComb(benchmark::State& state) { Fill<SearchOnly>(state, kComb); }

void FillRectWhole(benchmark::State& state) {
  PKelDraw dc;
  dc.CreateImage(KD_TYPE_RGB24, kSide, kSide, 0, nullptr, 0, 0, 15, 0, 0);
  PBrush brush;
  brush.CreateSolidBrush(RGB(0x0C, 0x0B, 0x0A));
  dc.SelectBrush(&brush);
  for (auto _ : state) benchmark::DoNotOptimize(dc.FillRect(nullptr));
  dc.SelectBrush(nullptr);
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

void FloodFillCase(benchmark::State& state) {
  using shape_cases::kSide;
  PKel original;
  original.CreateImage(KD_TYPE_RGB24, kSide, kSide, 0, nullptr, 0, 0, 15, 0, 0);
  shape_cases::DrawMaze(original, static_cast<int32_t>(state.range(0)));
  PKelDraw dc;
  dc.CreateImage(KD_TYPE_RGB24, kSide, kSide, 0, nullptr, 0, 0, 15, 0, 0);
  PBrush brush;
  brush.CreateSolidBrush(RGB(250, 10, 250));
  dc.SelectBrush(&brush);
  const size_t rowBytes = static_cast<size_t>(kSide) * 3;
  for (auto _ : state) {
    state.PauseTiming();
    for (LONG y = 0; y < kSide; ++y) std::memcpy(dc.GetRowBits(y), original.GetRowBits(y), rowBytes);
    state.ResumeTiming();
    benchmark::DoNotOptimize(dc.FloodFill(CPoint(0, 0), 16, nullptr));
  }
  dc.SelectBrush(nullptr);
}
// Corridor width; 0 is the one-colour image.
BENCHMARK(FloodFillCase)->Arg(0)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

BENCHMARK(FloodFillOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(FloodFillMaze)->Unit(benchmark::kMillisecond);
BENCHMARK(FloodFillComb)->Unit(benchmark::kMillisecond);
BENCHMARK(FloodSearchOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(FloodSearchMaze)->Unit(benchmark::kMillisecond);
BENCHMARK(FloodSearchComb)->Unit(benchmark::kMillisecond);
BENCHMARK(FillRectWhole)->Unit(benchmark::kMillisecond);

}  // namespace
