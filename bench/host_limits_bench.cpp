// The host's worst cases: each benchmark runs one script whose last command is as costly as
// the host's default limits let it be (a fill over every row the coordinates allow on a
// repeating image, a pen line of the most stamps, a polygon of the most edges...). The
// counters give the work the host charged and the nanoseconds each unit of it took: the
// charge holds when that stays near or below one, so that the run's limit of 2^32 units is
// seconds of work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>

#include "keldraw/interpreter.h"

namespace {

const char* const kRepeating =
    "createimage 1 64 64\ncreatesolidbrush b #ff0000\nselectbrush b\nenablerepeat 1\n";
const char* const kLarge = "createimage 1 4096 4096\ncreatesolidbrush b #ff0000\nselectbrush b\n";

std::string Zigzag(int points, int top, int bottom, int width) {
  std::string text;
  for (int i = 0; i < points; ++i) {
    text += " " + std::to_string(i * width / points) + " " + std::to_string(i % 2 ? bottom : top);
  }
  return text;
}

// Points walking down the rows, each edge spanning at most a row: many edges, few crossings.
std::string Staircase(int points, int bottom, int width) {
  std::string text;
  for (int i = 0; i < points; ++i) {
    text += " " + std::to_string(i % 2 ? width - 1 : 0) + " " +
            std::to_string(static_cast<int64_t>(i) * bottom / points);
  }
  return text;
}

std::string Points(int count, int spread) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += " " + std::to_string(i % spread) + " " + std::to_string(i / spread % spread);
  }
  return text;
}

void RunWorstCase(benchmark::State& state, const std::string& script) {
  kdhost::HostOptions options;
  options.fileAccess = false;
  options.outputOverride = "unused.bmp";
  int64_t work = 0;
  double seconds = 0;
  for (auto _ : state) {
    kdhost::Interpreter interpreter(options);
    std::ostringstream err;
    const auto start = std::chrono::steady_clock::now();
    const int status = interpreter.Run("worst.kds", script, err);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) {
      state.SkipWithError(("refused: " + err.str()).c_str());
      return;
    }
    work += interpreter.workDone();
  }
  state.counters["work"] = static_cast<double>(work) / static_cast<double>(state.iterations());
  state.counters["ns_per_unit"] = seconds * 1e9 / static_cast<double>(work);
}

void Register(const char* name, const std::string& script) {
  benchmark::RegisterBenchmark(name, [script](benchmark::State& s) { RunWorstCase(s, script); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->UseRealTime();
}

const int kRegistered = [] {
  const std::string repeat = kRepeating;
  const std::string pen1 = "createpen p 1 0 #000000 0\nselectpen p\n";
  const std::string pen512 = "createpen p 512 0 #000000 0\nselectpen p\n";
  Register("fillrect/tall_repeat", repeat + "fillrect 0 -31500000 1 31500000\n");
  Register("fillrect/wide_repeat", repeat + "fillrect -32768 0 32768 16000\n");
  Register("fillbrushhorline/repeat", repeat + "fillbrushhorline -32768 32767 5\n");
  Register("filltriangle/tall_repeat",
           repeat + "filltriangle 0 -3200000 1 3200000 0 3200000\n");
  Register("fillellipse/tall_repeat", repeat + "fillellipse 0 -8000000 2 8000000\n");
  const std::string clipped = "createimage 1 64 64\ncreatesolidbrush b #ff0000\nselectbrush b\n";
  Register("filltriangle/tall_clipped",
           clipped + "filltriangle 0 -67108864 1 67108864 0 67108864\n");
  Register("fillellipse/tall_clipped", clipped + "fillellipse 0 -67108864 2 67108864\n");
  Register("fillpolygon/tall_repeat",
           repeat + "fillpolygon" + Zigzag(8, -900000, 900000, 8) + "\n");
  Register("fillpolygon/many_edges", std::string(kLarge) + "fillpolygon" +
                                         Zigzag(3900, 0, 4095, 4096) + "\n");
  Register("fillpolygon/many_edges_few_crossings",
           std::string(kLarge) + "fillpolygon" + Staircase(60000, 4095, 4096) + "\n");
  Register("bitblt/tall_repeat_source",
           repeat + "context s\ncreateimage 1 64 64\nenablerepeat 1\ncontext main\n"
                    "bitblt 0 -16000000 1 32000000 s 0 0\n");
  Register("bitblt/tall_repeat",
           repeat + "context s\ncreateimage 1 64 64\ncontext main\n"
                    "bitblt 0 -67108864 1 67108864 s 0 0\n");
  Register("floodfill/largest", "createimage 1 5792 5792\ncreatesolidbrush b #ff0000\n"
                                "selectbrush b\nfloodfill 1 1 0\n");
  Register("drawline/most_stamps_repeat", repeat + pen1 + "drawline 0 0 1090000 0\n");
  Register("drawline/largest_pen", repeat + pen512 + "drawline 0 0 100000 0\n");
  Register("frameellipse/repeat", repeat + pen1 + "frameellipse 0 0 290000 290000\n");
  Register("drawpolyline/many_points", repeat + pen1 + "drawpolyline" + Points(90000, 64) + "\n");
  Register("dostroke/many_points", repeat + pen1 + "dostroke p" + Points(90000, 64) + "\n");
  const std::string largest = "createimage 1 5792 5792\n";
  Register("clear/largest", largest + "clear #ff0000\n");
  Register("selectshield/largest", largest + "addcondition s color #000000 10\nselectshield s\n"
                                             "rebuildshield s 1\nupdate\n");
  Register("rescaleimage/largest", largest + "context s\ncreateimage 1 2896 2896\nrescaleimage main\n");
  Register("convertimage/largest", largest + "context s\ncreateimage 3 5792 5792\nconvertimage main\n");
  Register("savedibimage/largest_png", largest + "savedibimage x.png\n");
  Register("copyrect/repeat_source", repeat + "context s\ncreateimage 1 64 64\nenablerepeat 1\n"
                                     "context main\ncopyrect s 0 0 0 -67108864 1 67108864\n");
  Register("createpen/largest_feathered", "createimage 1 8 8\ncreatepen p 512 1 #000000 255\n");
  return 0;
}();

}  // namespace
