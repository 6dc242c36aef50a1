// The host's charge for a pen command against the stamps the library really makes: a class
// derived from PKelDraw is handed every stamp of a line, so it counts what the stepping does.
// A charge below that count would let a script run longer than its limits promise; one far
// above it refuses scripts that would run quickly.
#include <cmath>
#include <functional>
#include <string>

#include "extreme/stamp_counter.h"
#include "host_test_util.h"
#include "keldraw/objects/pen.h"
#include "keldraw/work_costs.h"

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

}  // namespace
}  // namespace kdhost::test
