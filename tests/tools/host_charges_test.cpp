// The host's charge for a pen command against the stamps the library really makes: a class
// derived from PKelDraw is handed every stamp of a line, so it counts what the stepping does.
// A charge below that count would let a script run longer than its limits promise; one far
// above it refuses scripts that would run quickly.
#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include "extreme/stamp_counter.h"
#include "host_test_util.h"
#include "keldraw/config.h"
#include "keldraw/objects/pen.h"
#include "keldraw/script_error.h"
#include "keldraw/work_costs.h"
#if KD_HAVE_TEXT
#include "keldraw/text/font.h"
#endif

namespace kdhost::test {
namespace {

constexpr LONG kSide = 64;

std::string PenScript(int32_t penSize, bool subPixel) {
  return "createimage 1 64 64\ncreatepen p " + std::to_string(penSize) +
         " 0 #000000 0\nselectpen p\n" + (subPixel ? "enableantialias 1\n" : "");
}

TEST(HostCharges, PenCommandsAreChargedForEveryStampTheyMake) {
  const struct {
    const char* line;
    std::function<void(PKelDraw&)> call;
  } commands[] = {
      {"drawline -40 5 900 77", [](PKelDraw& dc) { dc.DrawLine(-40, 5, 900, 77); }},
      {"drawpolyline 0 0 50 3 -20 60 700 700",
       [](PKelDraw& dc) {
         POINT points[] = {{0, 0}, {50, 3}, {-20, 60}, {700, 700}};
         dc.DrawPolyLine(points, 4);
       }},
      {"framerect -5 -5 300 40",
       [](PKelDraw& dc) {
         RECT r{-5, -5, 300, 40};
         dc.FrameRect(&r);
       }},
      {"frameellipse 0 0 400 400",
       [](PKelDraw& dc) {
         RECT r{0, 0, 400, 400};
         dc.FrameEllipse(&r);
       }},
      {"frameellipse -300 10 900 13",
       [](PKelDraw& dc) {
         RECT r{-300, 10, 900, 13};
         dc.FrameEllipse(&r);
       }},
      {"frameellipse 20 -500 27 2000",
       [](PKelDraw& dc) {
         RECT r{20, -500, 27, 2000};
         dc.FrameEllipse(&r);
       }},
      {"frameellipse 3 3 9 9",
       [](PKelDraw& dc) {
         RECT r{3, 3, 9, 9};
         dc.FrameEllipse(&r);
       }},
  };
  for (const int32_t size : {1, 2, 3, 16, 100}) {
    for (const bool subPixel : {false, true}) {
      for (const auto& c : commands) {
        SCOPED_TRACE(std::string(c.line) + ", pen " + std::to_string(size) +
                     (subPixel ? ", sub-pixel" : ""));
        StampCounter dc;
        PPen pen;
        ASSERT_TRUE(dc.CreateImage(KD_TYPE_RGB24, kSide, kSide, 0));
        ASSERT_TRUE(pen.CreatePen(size, 0, 0, 0));
        dc.EnableAntiAlias(subPixel);
        dc.SelectPen(&pen);
        c.call(dc);
        dc.SelectPen(nullptr);
        const double charged = static_cast<double>(ChargeOfLastLine(PenScript(size, subPixel), c.line)) /
                               (static_cast<double>(size) * size + cost::kStamp);
        EXPECT_GE(charged, static_cast<double>(dc.stamps));
        // Within half as much again, and a few dozen stamps for the fixed part of a charge.
        EXPECT_LE(charged, 1.5 * static_cast<double>(dc.stamps) + 64) << "far above the real cost";
      }
    }
  }
}

// The work a run of the script does, with every save going to `output`.
int64_t WorkOf(const std::string& script, const std::string& output) {
  HostOptions options;
  options.outputOverride = output;
  Interpreter interpreter(options);
  std::ostringstream err;
  EXPECT_EQ(interpreter.Run("t.kds", script, err), 0) << err.str();
  return interpreter.workDone();
}

// A file read is charged by its bytes before it is decoded or opened (a font file's twice:
// it is also kept and opened), and an opened image by its pixels.
TEST(HostCharges, FilesAreChargedByTheirBytes) {
  ScratchDir dir;
  PKel image;
  ASSERT_TRUE(image.CreateImage(KD_TYPE_RGB24, 64, 64));
  ASSERT_TRUE(image.SaveDIBImage((dir / "a.bmp").c_str()));
  const std::string base = "createimage 1 8 8\n";
  const int64_t none = WorkOf(base, dir / "out.bmp");
  const double bytes = 54 + 64 * 64 * 3;
  EXPECT_GE(WorkOf(base + "opendibimage " + dir / "a.bmp\n", dir / "out.bmp") - none,
            bytes * cost::kReadByte + 64 * 64 * cost::kDecodePixel);
#if KD_HAVE_TEXT
  PFont probe;
  if (!probe.CreateDefault(12) || probe.GetFileName()[0] == '\0') GTEST_SKIP() << "no font file";
  const std::string font = probe.GetFileName();
  std::ifstream in(font, std::ios::binary);
  const double fontBytes = static_cast<double>(in.seekg(0, std::ios::end).tellg());
  EXPECT_GE(WorkOf(base + "font f \"" + font + "\" 12\n", dir / "out.bmp") - none,
            fontBytes * cost::kFontByte);
#endif
}

// What fonts and opened images keep of files shares one limit a run.
TEST(HostCharges, FontsAndOpenedImagesKeepLimitedMemory) {
  ScratchDir dir;
  PKel image;
  ASSERT_TRUE(image.CreateImage(KD_TYPE_RGB24, 64, 64));
  ASSERT_TRUE(image.SaveDIBImage((dir / "a.bmp").c_str()));
  HostOptions options;
  options.limits.maxFileMemory = 3 * 64 * 64 * 3;  // three opened images
  std::string script = "createimage 1 8 8\n";
  for (int i = 0; i < 4; ++i) script += "opendibimage " + dir / "a.bmp\n";
  const RunResult run = RunText(script, dir / "out.bmp", options);
  EXPECT_EQ(run.status, kExitScript);
  EXPECT_NE(run.errors.find("test.kds:5: opendibimage: the fonts and opened images of this run "
                            "would keep more than the host's limit of 36864 bytes"),
            std::string::npos)
      << run.errors;
}

}  // namespace
}  // namespace kdhost::test
