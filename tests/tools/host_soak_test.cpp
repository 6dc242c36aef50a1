// One process runs a few thousand varied scripts through the host's library entry
// (kdhost::RunScriptText, as the Python module runs them): images of every type, every kind
// of object, text from a font file and by family, files opened and saved, and scripts that
// fail part way. After a warm-up the process's resident memory must not grow, and after
// every script the library holds no block of its.
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "host_test_util.h"
#include "keldraw/config.h"
#include "keldraw/platform/fault_injection_p.h"
#include "keldraw/script_error.h"
#include "keldraw/script_host.h"
#include "support/resident_memory.h"
#if KD_HAVE_TEXT
#include "keldraw/text/font.h"
#endif

namespace kdhost::test {
namespace {

constexpr int kScripts = 2000;
constexpr int kWarmUp = 500;
// What scripts that keep nothing may still add to the resident memory after the warm-up, as
// the allocator's pages shift between sizes (none measured: 18 MB resident after the
// warm-up, the same after 1,500 more scripts).
constexpr int64_t kMaxGrowth = int64_t{1} << 20;

// A script of a random image and a dozen random drawing lines, some of which open and save
// files in `dir`; every twentieth one ends in an error.
std::string RandomScript(std::mt19937& rng, const ScratchDir& dir, const std::string& fontFile) {
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const auto number = [&](int lo, int hi) { return std::to_string(lo + pick(hi - lo + 1)); };
  const auto point = [&] { return number(-4, 28) + " " + number(-4, 28); };
  const auto colour = [&] {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rng() & 0xFFFFFF));
    return std::string(text);
  };
  const std::string files[] = {dir / "a.bmp", dir / "b.png", dir / "c.jpg"};
  const std::string type = number(0, 9);
  std::string s = "createimage " + type + " " + number(1, 24) + " " + number(1, 24) + "\n";
  s += "context other\ncreateimage " + type + " 8 8\nclear " + colour() + "\ncontext main\n";
  s += "createsolidbrush solid " + colour() + "\ncreatehatchbrush hatch " + number(0, 5) + " " +
       colour() + " " + colour() + "\nselectbrush solid\n";
  for (int line = 0; line < 12; ++line) {
    switch (pick(16)) {
      case 0: s += "fillrect " + point() + " " + point() + "\n"; break;
      case 1: s += "fillellipse " + point() + " " + point() + "\n"; break;
      case 2: s += "filltriangle " + point() + " " + point() + " " + point() + "\n"; break;
      case 3: s += "fillpolygon " + point() + " " + point() + " " + point() + " " + point() + "\n"; break;
      case 4:
        s += "createpen p " + number(1, 6) + " " + number(0, 5) + " " + colour() + " " +
             number(0, 200) + "\nselectpen p\ndrawline " + point() + " " + point() + "\n";
        break;
      case 5: s += "floodfill " + number(0, 0) + " 0 " + number(0, 255) + "\n"; break;
      case 6: s += "bitblt " + point() + " 8 8 other 0 0\n"; break;
      case 7: s += "selectbrush " + std::string(pick(2) ? "hatch" : "solid") + "\n"; break;
      case 8: s += "createtexture grain other\nselecttexture grain\n"; break;
      case 9:
        s += "addcondition keep color " + colour() + "\nselectshield keep\nfillrect\n"
             "selectshield none\n";
        break;
      case 10: s += "selecttexture none\nrescaleimage other\n"; break;
      case 11:
        if (!fontFile.empty()) {
          s += "font f" + number(0, 2) + " \"" + fontFile + "\" " + number(6, 20) + "\ntext " +
               point() + " \"Kel " + number(0, 999) + "\"\n";
        }
        break;
      case 12:
        if (!fontFile.empty()) s += "font g \"DejaVu Sans\" " + number(6, 14) + "\nmeasuretext \"xy\" g\n";
        break;
      case 13: s += "context loaded\nopendibimage " + files[pick(3)] + "\ncontext main\n"; break;
      case 14: s += "savedibimage " + dir / ("out" + number(0, 5)) + (pick(2) ? ".png\n" : ".bmp\n"); break;
      default: s += "enablerepeat " + number(0, 1) + "\nsetpixel " + point() + " " + colour() + "\n";
    }
  }
  if (pick(20) == 0) s += "fillrect 0 0 2\n";  // an error: the run ends here
  return s + "savedibimage " + dir / "last.png\n";
}

TEST(HostSoak, ThousandsOfScriptsKeepNothing) {
  ScratchDir dir;
  PKel seed;
  ASSERT_TRUE(seed.CreateImage(KD_TYPE_RGB24, 12, 9));
  for (const char* name : {"a.bmp", "b.png", "c.jpg"}) {
    ASSERT_EQ(KdSaveImage(&seed, (dir / name).c_str()), 1) << name;
  }
  std::string fontFile;
#if KD_HAVE_TEXT
  PFont probe;
  if (probe.CreateDefault(12)) fontFile = probe.GetFileName();
#endif
  std::mt19937 rng(2024);
  const int64_t blocks = kd::test::LiveAllocations();
  int64_t warm = 0;
  int failed = 0;
  for (int i = 0; i < kScripts; ++i) {
    if (i == kWarmUp) warm = kdtest::ProcessStatusBytes("VmRSS:");
    const std::string script = RandomScript(rng, dir, fontFile);
    const ScriptRun run = RunScriptText("soak.kds", script);
    failed += run.status != kExitOk;
    ASSERT_EQ(kd::test::LiveAllocations(), blocks) << "script " << i << ":\n" << script << run.errors;
  }
  EXPECT_GT(failed, kScripts / 40) << "some scripts end in errors";
  EXPECT_LT(failed, kScripts / 8) << "most scripts run to their end";
  const int64_t growth = kdtest::ProcessStatusBytes("VmRSS:") - warm;
  std::printf("resident %lld bytes after the warm-up, %lld bytes more after %d scripts\n",
              static_cast<long long>(warm), static_cast<long long>(growth), kScripts - kWarmUp);
  if (kdtest::kResidentMemoryCounts) {
    EXPECT_LT(growth, kMaxGrowth);
  }
}

}  // namespace
}  // namespace kdhost::test
