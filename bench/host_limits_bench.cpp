// The host's worst cases: each benchmark times the last command of a script, as costly as
// the host's default limits let it be (a fill over every row the coordinates allow on a
// repeating image, a pen line of the most stamps, a polygon of the most edges...). The
// counters give the work the host charged and the nanoseconds each unit of it took: the
// charge holds when that stays near or below one, so that the run's limit of 2^32 units is
// seconds of work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <string>

#include "keldraw/interpreter.h"

namespace {

const char* const kRepeating =
    "createimage 1 64 64\ncreatesolidbrush b #ff0000\nselectbrush b\nenablerepeat 1\n";
// Cleared first, so that the first writes to a new image's memory are not timed.
const char* const kLarge =
    "createimage 1 4096 4096\nclear #ffffff\ncreatesolidbrush b #ff0000\nselectbrush b\n";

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

// Seconds and work of one run of the script; false when the host refused it.
bool TimeScript(const std::string& script, double* seconds, int64_t* work, std::string* errors) {
  kdhost::HostOptions options;
  options.fileAccess = false;
  options.outputOverride = "unused.bmp";
  kdhost::Interpreter interpreter(options);
  std::ostringstream err;
  const auto start = std::chrono::steady_clock::now();
  const int status = interpreter.Run("worst.kds", script, err);
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *work = interpreter.workDone();
  *errors = err.str();
  return status == 0;
}

// The time and work of the script less those of the part before the command measured.
void RunWorstCase(benchmark::State& state, const std::string& script, const std::string& setup) {
  double seconds = 0;
  int64_t work = 0;
  for (auto _ : state) {
    double whole = 0, before = 0;
    int64_t wholeWork = 0, beforeWork = 0;
    std::string errors;
    if (!TimeScript(script, &whole, &wholeWork, &errors) ||
        !TimeScript(setup, &before, &beforeWork, &errors)) {
      state.SkipWithError(("refused: " + errors).c_str());
      return;
    }
    state.SetIterationTime(std::max(whole - before, 0.0));
    seconds += std::max(whole - before, 0.0);
    work += wholeWork - beforeWork;
  }
  state.counters["work"] = static_cast<double>(work) / static_cast<double>(state.iterations());
  state.counters["ns_per_unit"] = seconds * 1e9 / static_cast<double>(work);
}

// The command measured is the script's last line, run once more at its end: the time and
// work of that second run, with the images made and their memory touched already. With
// setup given, the script's time less that of setup instead.
void Register(const char* name, const std::string& script, const std::string* setup = nullptr) {
  const size_t cut = script.rfind('\n', script.size() - 2);
  const std::string last = cut == std::string::npos ? script : script.substr(cut + 1);
  const std::string whole = setup != nullptr ? script : script + last;
  const std::string before = setup != nullptr ? *setup : script;
  benchmark::RegisterBenchmark(name,
                               [whole, before](benchmark::State& s) { RunWorstCase(s, whole, before); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->UseManualTime();
}

const int kRegistered = [] {
  const std::string repeat = kRepeating;
  const std::string pen1 = "createpen p 1 0 #000000 0\nselectpen p\n";
  const std::string pen512 = "createpen p 512 0 #000000 0\nselectpen p\n";
  Register("fillrect/tall_repeat", repeat + "fillrect 0 -31500000 1 31500000\n");
  Register("fillrect/wide_repeat", repeat + "fillrect -32768 0 32768 16000\n");
  Register("fillbrushhorline/repeat", repeat + "fillbrushhorline -32768 32767 5\n");
  Register("filltriangle/tall_repeat",
           repeat + "filltriangle 0 -7500000 1 7500000 0 7500000\n");
  Register("fillellipse/tall_repeat", repeat + "fillellipse 0 -8000000 2 8000000\n");
  const std::string clipped = "createimage 1 64 64\ncreatesolidbrush b #ff0000\nselectbrush b\n";
  Register("filltriangle/tall_clipped",
           clipped + "filltriangle 0 -67108864 1 67108864 0 67108864\n");
  Register("fillellipse/tall_clipped", clipped + "fillellipse 0 -67108864 2 67108864\n");
  Register("fillpolygon/tall_repeat",
           repeat + "fillpolygon" + Zigzag(8, -3000000, 3000000, 8) + "\n");
  Register("fillpolygon/many_edges", std::string(kLarge) + "fillpolygon" +
                                         Zigzag(15000, 0, 4095, 4096) + "\n");
  Register("fillrect/largest", std::string(kLarge) + "fillrect\n");
  Register("fillpolygon/largest_square", std::string(kLarge) + "fillpolygon 0 0 4095 0 4095 4095 0 4095\n");
  Register("fillpolygon/many_edges_few_crossings",
           std::string(kLarge) + "fillpolygon" + Staircase(60000, 4095, 4096) + "\n");
  Register("bitblt/tall_repeat_source",
           repeat + "context s\ncreateimage 1 64 64\nenablerepeat 1\ncontext main\n"
                    "bitblt 0 -13000000 1 26000000 s 0 0\n");
  Register("bitblt/tall_repeat",
           repeat + "context s\ncreateimage 1 64 64\ncontext main\n"
                    "bitblt 0 -67108864 1 67108864 s 0 0\n");
  Register("floodfill/largest", "createimage 1 5792 5792\nclear #ffffff\ncreatesolidbrush b #ff0000\n"
                                "selectbrush b\nfloodfill 1 1 0\n");
  Register("drawline/most_stamps_repeat", repeat + pen1 + "drawline 0 0 1090000 0\n");
  Register("drawline/largest_pen", repeat + pen512 + "drawline 0 0 100000 0\n");
  Register("frameellipse/repeat", repeat + pen1 + "frameellipse 0 0 290000 290000\n");
  Register("drawpolyline/many_points", repeat + pen1 + "drawpolyline" + Points(90000, 64) + "\n");
  Register("dostroke/many_points", repeat + pen1 + "dostroke p" + Points(90000, 64) + "\n");
  const std::string largest = "createimage 1 5792 5792\nclear #ffffff\n";
  Register("clear/largest", largest + "clear #ff0000\n");
  Register("rebuildshield/largest",
           largest + "addcondition s color #000000 10\nselectshield s\nrebuildshield s 1\n");
  Register("rescaleimage/largest", largest + "context s\ncreateimage 1 2896 2896\nrescaleimage main\n");
  Register("rescaleimage/largest_from_tiny",
           "context s\ncreateimage 1 3 3\ncontext main\n" + largest + "rescaleimage s\n");
  Register("convertimage/largest", largest + "context s\ncreateimage 3 5792 5792\nconvertimage main\n");
  // The run writes its image at the end either way: timed against a run that saves nothing.
  const std::string nothing = "createimage 1 8 8\n";
  Register("savedibimage/largest_png", largest + "savedibimage x.png\n", &nothing);
  std::string small = std::string(kLarge), blits = repeat + "context s\ncreateimage 1 64 64\ncontext main\n";
  const std::string smallSetup = small, blitSetup = blits;
  for (int i = 0; i < 100000; ++i) {
    small += "fillrect 0 0 2 2\n";
    blits += "bitblt 0 0 2 2 s 0 0\nenablerepeat 1\n";
  }
  Register("lines/small_fillrects", small, &smallSetup);
  Register("lines/small_bitblts", blits, &blitSetup);
  Register("copyrect/repeat_source", repeat + "context s\ncreateimage 1 64 64\nenablerepeat 1\n"
                                     "context main\ncopyrect s 0 0 0 -67108864 1 67108864\n");
  Register("createpen/largest_feathered", nothing + "createpen p 512 1 #000000 255\n", &nothing);
  // Paths: a star of many edges across the image, the largest ellipse, a huge shape on a
  // repeating image, wide round joins, fine dashes along a long line, the longest path data.
  const auto star = [](int points) {
    std::string text = "path s\npathdata s \"M";
    for (int i = 0; i < points; ++i) {
      const double a = i * 2.39996, r = i % 2 ? 2000 : 1200;
      text += " " + std::to_string(int(2048 + r * std::cos(a))) + " " +
              std::to_string(int(2048 + r * std::sin(a)));
    }
    return text + "\"\n";
  };
  std::string curves = "path c\npathdata c \"M 0 0";
  for (int i = 0; i < 2000; ++i) curves += " c 400 -900 -300 900 " + std::to_string(i % 2 ? 40 : -40) + " 0";
  curves += "\"\n";
  const std::string large = kLarge;
  Register("fillpath/star_24000", large + star(24000) + "fillpath s\n");
  Register("fillpath/largest_ellipse", large + "path e\npathellipse e 2048 2048 2048 2048\nfillpath e\n");
  Register("fillpath/huge_repeat", repeat + "path e\npathellipse e 0 0 30000000 30000000\nfillpath e\n");
  Register("strokepath/star_wide_round", large + star(4000) + "strokepath s 40 round round\n");
  Register("strokepath/curves", large + curves + "pathtranslate c 2048 2048\nstrokepath c 3\n");
  Register("strokepath/fine_dashes", large + "path l\npathmove l 0 0\npathline l 4095 4095\n"
                                             "strokepath l 2 dash 0.01 0.01\n");
  Register("pathdata/star_60000", large + "path s\n" + star(60000).substr(7));
  return 0;
}();

}  // namespace
