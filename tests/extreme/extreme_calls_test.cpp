// Every drawing call of the context, its image's own value fills included, with extreme
// coordinates (INT32_MIN, INT32_MAX, the whole range, inverted and empty rectangles) on a
// tiny image of every type, repeat off and on,
// with and without sub-pixel coordinates, with only a pen and a brush or with a texture, a
// shield and a repeating mask selected as well.
// Each case runs in a child process under an alarm, so a crash, a sanitizer report or a call
// that runs past the bound fails that case alone. On a repeating image a call walks every
// row and column its coordinates span, so the cases there keep far-off coordinates within a
// few pixels of each other; callers bound the extent themselves. An ellipse outline is stepped
// segment by segment on any image, so its rectangle stays within the size the docs call
// quick.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "extreme/stamp_counter.h"
#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"
#include "keldraw/objects/pen.h"
#include "keldraw/objects/shield.h"
#include "keldraw/objects/texture.h"
#include "keldraw/support/point_array.h"

namespace {

// The bound of one child: one call with one set of coordinates in one mode on all ten
// image types. The calls take well under a millisecond each in a release build; the bound
// leaves room for the sanitizers and a loaded machine.
constexpr unsigned kCaseSeconds = 10;
constexpr LONG kWidth = 13;
constexpr LONG kHeight = 7;
// The largest ellipse outline docs/limits.md calls quick, in pixels across.
constexpr int64_t kQuickOutlineSide = 4096;

struct Coords {
  const char* name;
  LONG x0, y0, x1, y1;
  bool wide;  // spans far more than the image: repeat off only
};

const Coords kCoords[] = {
    {"empty", 3, 3, 3, 3, false},
    {"inverted", 10, 5, 2, 1, false},
    {"edges", -1, -1, kWidth, kHeight, false},
    {"allMin", INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, false},
    {"allMax", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, false},
    {"nearMin", INT32_MIN, INT32_MIN, INT32_MIN + 2, INT32_MIN + 2, false},
    {"nearMax", INT32_MAX - 2, INT32_MAX - 2, INT32_MAX, INT32_MAX, false},
    {"minToMax", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, true},
    {"maxToMin", INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, true},
    {"acrossRows", INT32_MIN, 3, INT32_MAX, 4, true},
    {"acrossColumns", 5, INT32_MIN, 6, INT32_MAX, true},
};

// A 64-bit difference clamped to 32 bits, for widths and heights.
LONG Extent(LONG from, LONG to) {
  return static_cast<LONG>(std::clamp<int64_t>(int64_t{to} - from, INT32_MIN, INT32_MAX));
}

// From `from` toward `to`, at most `most` away.
LONG Toward(LONG from, LONG to, int64_t most) {
  return static_cast<LONG>(from + std::clamp<int64_t>(int64_t{to} - from, -most, most));
}

struct Fixture {
  PKelDraw dc;
  PKelDraw source;
  PKel mask;
  PPen pen;
  PBrush brush;
  PTexture texture;
  PShield shield;
};

// A small grey image with varied levels, for the texture and the mask.
PKel* GreyTile(LONG width, LONG height) {
  auto* tile = new PKel;
  if (!tile->CreateImage(KD_TYPE_GRAY8, width, height, 0)) _exit(3);
  for (LONG y = 0; y < height; ++y) {
    for (LONG x = 0; x < width; ++x) tile->SetPixel(x, y, static_cast<uint64_t>((x * 97 + y * 59) & 255));
  }
  return tile;
}

using Call = void (*)(Fixture& f, const Coords& c);

const struct {
  const char* name;
  Call call;
} kCalls[] = {
    {"DrawPixel", [](Fixture& f, const Coords& c) {
       f.dc.DrawPixel(c.x0, c.y0);
       f.dc.DrawPixel(c.x1, c.y1);
     }},
    {"MoveToLineTo", [](Fixture& f, const Coords& c) {
       POINT from{c.x0, c.y0}, to{c.x1, c.y1};
       f.dc.MoveTo(&from);
       f.dc.LineTo(&to);
     }},
    {"DrawLine", [](Fixture& f, const Coords& c) { f.dc.DrawLine(c.x0, c.y0, c.x1, c.y1); }},
    {"DrawPolyLine", [](Fixture& f, const Coords& c) {
       POINT points[] = {{c.x0, c.y0}, {c.x1, c.y0}, {c.x1, c.y1}, {c.x0, c.y1}};
       f.dc.DrawPolyLine(points, 4);
     }},
    {"FrameRect", [](Fixture& f, const Coords& c) {
       RECT r{c.x0, c.y0, c.x1, c.y1};
       f.dc.FrameRect(&r);
     }},
    {"DoStroke", [](Fixture& f, const Coords& c) {
       PPointArray points;
       points.Add(c.x0, c.y0);
       points.Add(c.x1, c.y1);
       f.dc.DoStroke(&points, &f.pen);
     }},
    {"FillBrushHorLine", [](Fixture& f, const Coords& c) {
       f.dc.FillBrushHorLine(c.x0, c.x1, c.y0);
       f.dc.FillBrushHorLine(c.x0, c.x1, c.y1);
     }},
    {"FillRect", [](Fixture& f, const Coords& c) {
       RECT r{c.x0, c.y0, c.x1, c.y1};
       f.dc.FillRect(&r);
     }},
    {"BitBlt", [](Fixture& f, const Coords& c) {
       const LONG w = Extent(c.x0, c.x1), h = Extent(c.y0, c.y1);
       f.dc.BitBlt(c.x0, c.y0, w, h, &f.source, c.x1, c.y1);
       f.dc.BitBlt(0, 0, w, h, &f.source, c.x0, c.y0);
     }},
    {"FillEllipse", [](Fixture& f, const Coords& c) {
       RECT r{c.x0, c.y0, c.x1, c.y1};
       f.dc.FillEllipse(&r);
     }},
    {"FrameEllipse", [](Fixture& f, const Coords& c) {
       RECT r{c.x0, c.y0, Toward(c.x0, c.x1, kQuickOutlineSide),
              Toward(c.y0, c.y1, kQuickOutlineSide)};
       f.dc.FrameEllipse(&r);
     }},
    {"FillTriangle", [](Fixture& f, const Coords& c) {
       f.dc.FillTriangle(CPoint(c.x0, c.y0), CPoint(c.x1, c.y1), CPoint(c.x0, c.y1));
     }},
    {"FillPolygon", [](Fixture& f, const Coords& c) {
       POINT points[] = {{c.x0, c.y0}, {c.x1, c.y0}, {c.x0, c.y1}, {c.x1, c.y1}};
       f.dc.FillPolygon(points, 4);
     }},
    {"FloodFill", [](Fixture& f, const Coords& c) {
       f.dc.FloodFill(CPoint(c.x0, c.y0), 32767);
       f.dc.FloodFill(CPoint(c.x1, c.y1), 0, &f.source);
     }},
    {"FillRectValue", [](Fixture& f, const Coords& c) {
       RECT r{c.x0, c.y0, c.x1, c.y1};
       f.dc.PKel::FillRect(&r, 1);
     }},
    {"FillCircle", [](Fixture& f, const Coords& c) {
       RECT r{c.x0, c.y0, c.x1, c.y1};
       f.dc.FillCircle(&r, 1);
     }},
    {"FillEllipseTurned", [](Fixture& f, const Coords& c) {
       const LONG a = Extent(c.x0, c.x1), b = Extent(c.y0, c.y1);
       for (const double degrees : {0.0, 30.0, 90.0, -135.0}) {
         f.dc.PKel::FillEllipse(POINT{c.x0, c.y0}, a, b, degrees, 1);
         f.dc.PKel::FillEllipse(POINT{c.x1, c.y1}, b, a, degrees, 1);
       }
     }},
    {"SetPixel", [](Fixture& f, const Coords& c) {
       f.dc.SetPixel(c.x0, c.y0, 1);
       f.dc.SetPixel(c.x1, c.y1, 1);
     }},
    {"CopyRect", [](Fixture& f, const Coords& c) {
       const POINT at{c.x0, c.y0};
       const RECT part{c.x0, c.y0, c.x1, c.y1};
       f.dc.CopyRect(&f.source, &at, &part);
     }},
};

// One call with one set of coordinates: a test, whose modes each run in a child process.
struct Case {
  size_t call;
  size_t coords;
};

struct Mode {
  bool repeat;
  bool subPixel;  // pen coordinates in eighths of a pixel
  bool objects;   // a texture, a shield and a repeating mask selected too
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return std::string(kCalls[info.param.call].name) + "_" + kCoords[info.param.coords].name;
}

std::string ModeName(const Mode& m) {
  return std::string(m.repeat ? "repeat" : "clipped") + (m.subPixel ? ", sub-pixel" : "") +
         (m.objects ? ", texture, shield and mask" : "");
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (size_t call = 0; call < sizeof kCalls / sizeof kCalls[0]; ++call) {
    for (size_t coords = 0; coords < sizeof kCoords / sizeof kCoords[0]; ++coords) {
      cases.push_back({call, coords});
    }
  }
  return cases;
}

std::vector<Mode> Modes(const Coords& coords) {
  std::vector<Mode> modes;
  for (const bool repeat : {false, true}) {
    if (repeat && coords.wide) continue;
    for (const bool subPixel : {false, true}) {
      for (const bool objects : {false, true}) modes.push_back({repeat, subPixel, objects});
    }
  }
  return modes;
}

// Runs one call on every image type with a pen and a brush selected; in a child process.
void RunAllTypes(const Case& c, const Mode& m) {
  for (int32_t type = 0; type < KD_TYPE_COUNT; ++type) {
    Fixture f;
    if (!f.dc.CreateImage(type, kWidth, kHeight, 0) ||
        !f.source.CreateImage(type, kWidth, kHeight, 0)) {
      _exit(3);
    }
    f.dc.EnableRepeat(m.repeat);
    f.source.EnableRepeat(m.repeat);
    f.dc.EnableAntiAlias(m.subPixel);
    f.pen.CreatePen(3, 0, f.dc.GetColorRef(0x3366CC), 0);
    f.brush.CreateSolidBrush(f.dc.GetColorRef(0xCC6633));
    f.dc.SelectPen(&f.pen);
    f.dc.SelectBrush(&f.brush);
    if (m.objects) {
      std::unique_ptr<PKel> tile(GreyTile(4, 4));
      if (!f.mask.CopyImage(tile.get())) _exit(3);
      f.mask.EnableRepeat(1);
      f.texture.CreateTexture(GreyTile(5, 3));
      tagShieldCondition condition{};
      condition.sType = KD_SHIELD_TOLERANCE;
      condition.llValue = 0x808080;
      condition.sTolerance = 60;
      f.shield.AddCondition(&condition);
      f.dc.SelectTexture(&f.texture);
      f.dc.SelectShield(&f.shield);
      f.dc.SelectMask(&f.mask);
      if (f.dc.GetTexture() != &f.texture || f.dc.GetShield() != &f.shield ||
          f.dc.GetMask() != &f.mask) {
        _exit(5);
      }
    }
    kCalls[c.call].call(f, kCoords[c.coords]);
    f.dc.SelectMask(nullptr);
    f.dc.SelectShield(nullptr);
    f.dc.SelectTexture(nullptr);
    f.dc.SelectPen(nullptr);
    f.dc.SelectBrush(nullptr);
  }
}

class ExtremeCalls : public ::testing::TestWithParam<Case> {};

TEST_P(ExtremeCalls, FinishWithinTheBoundWithoutFault) {
  const Case& c = GetParam();
  for (const Mode& mode : Modes(kCoords[c.coords])) {
    SCOPED_TRACE(ModeName(mode));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(kCaseSeconds);
      RunAllTypes(c, mode);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status)) {
      ADD_FAILURE() << (WTERMSIG(status) == SIGALRM ? "ran past the bound of " : "crashed (signal ")
                    << (WTERMSIG(status) == SIGALRM ? kCaseSeconds : WTERMSIG(status))
                    << (WTERMSIG(status) == SIGALRM ? " s" : ")");
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "a sanitizer report, or a failed set-up (3: an image, 5: a selection)";
  }
}

INSTANTIATE_TEST_SUITE_P(Context, ExtremeCalls, ::testing::ValuesIn(AllCases()), CaseName);

// The cost the docs give callers for bounding an outline: about 22 pi M / s stamps plus
// pi M / ceil(s / 2) segments, one stamp or more each, with M the larger side of the
// rectangle inset by the pen. A class derived from the context is handed every stamp; round
// outlines come near the count, flat ones (2 M long rather than pi M) to a little over half.
TEST(ExtremeBounds, EllipseOutlineStampsFollowTheDocumentedCount) {
  const RECT rects[] = {{0, 0, 64, 64},    {-500, -20, 500, 980}, {-2048, 3, 2048, 5},
                        {5, -4000, 8, 96}, {0, 0, 4096, 4096},
                        {INT32_MIN, INT32_MIN, INT32_MIN + 3000, INT32_MIN + 2000}};
  for (const int32_t size : {1, 3, 32, 512}) {
    for (const RECT& r : rects) {
      SCOPED_TRACE(::testing::Message() << "pen " << size << ", " << r.left << " " << r.top
                                        << " " << r.right << " " << r.bottom);
      const double inset = (size + 1) / 2, outset = size / 2;
      const double m = std::max(std::fabs(static_cast<double>(r.right) - outset - r.left - inset),
                                std::fabs(static_cast<double>(r.bottom) - outset - r.top - inset));
      if (m < 4 * size) continue;  // a pen as large as its outline: a handful of stamps
      const double pi = 3.14159265358979323846;
      const double documented = 22 * pi * m / size + pi * m / inset;
      StampCounter dc;
      PPen pen;
      ASSERT_TRUE(dc.CreateImage(KD_TYPE_GRAY8, kWidth, kHeight, 0));
      ASSERT_TRUE(pen.CreatePen(size, 0, 0, 0));
      dc.SelectPen(&pen);
      RECT copy = r;
      ASSERT_TRUE(dc.FrameEllipse(&copy));
      dc.SelectPen(nullptr);
      EXPECT_LE(static_cast<double>(dc.stamps), documented);
      EXPECT_GE(static_cast<double>(dc.stamps), 0.5 * documented);
    }
  }
}

}  // namespace
