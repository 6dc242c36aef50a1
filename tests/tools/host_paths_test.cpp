// The path commands: each one makes the library call it names, with its arguments in order
// (a script against the same calls made directly), their errors point at the line and the
// argument, and their charges grow with the pieces and the window and stop huge work.
#include <cmath>
#include <functional>
#include <string>

#include "host_test_util.h"
#include "keldraw/objects/brush.h"
#include "keldraw/paint/gradient.h"
#include "keldraw/script_error.h"
#include "keldraw/vector/path.h"
#include "keldraw/work_costs.h"

namespace kdhost::test {
namespace {

// Must equal the 48 written out in kGrey's createimage line, since ScriptPixels and DirectPixels
// both read a kSide by kSide square.
constexpr LONG kSide = 48;

// The pixels the script leaves in context main.
std::vector<uint64_t> ScriptPixels(const std::string& script) {
  HostOptions options;
  options.fileAccess = false;
  Interpreter interpreter(options);
  std::ostringstream err;
  EXPECT_EQ(interpreter.Run("t.kds", script + "savedibimage x.bmp\n", err), 0) << err.str();
  std::vector<uint64_t> pixels;
  // Without a context main the loop reads nothing and the vector stays empty, so the caller's
  // comparison fails instead of a null pointer being followed. Pixels go row by row, in the same
  // order as in DirectPixels.
  const PKelDraw* dc = interpreter.FindContext("main");
  for (LONG y = 0; dc != nullptr && y < kSide; ++y)
    for (LONG x = 0; x < kSide; ++x) pixels.push_back(dc->GetPixel(x, y));
  return pixels;
}

// The pixels of the same drawing made by direct calls on a grey image, white on black.
template <class Draw>
std::vector<uint64_t> DirectPixels(Draw draw) {
  // This setup is the counterpart of kGrey: the same size and type, and a solid brush of value
  // 255. A change to one needs the same change to the other, or every comparison fails.
  PKelDraw dc;
  dc.CreateImage(KD_TYPE_GRAY8, kSide, kSide, 0, nullptr, 0, 0, 15, 0, 0);
  PBrush white;
  white.CreateSolidBrush(255);
  dc.SelectBrush(&white);
  draw(dc);
  // The brush is declared after dc and so destroyed before it; deselecting it first means dc has
  // no brush selected when white goes away.
  dc.SelectBrush(nullptr);
  std::vector<uint64_t> pixels;
  for (LONG y = 0; y < kSide; ++y)
    for (LONG x = 0; x < kSide; ++x) pixels.push_back(dc.GetPixel(x, y));
  return pixels;
}

// The stroke of "strokepath p 2.5 bevel square 2 dash 6 2 .5 offset 1.25".
KdStroke DashedStroke() {
  KdStroke stroke;
  stroke.width = 2.5;
  stroke.join = KD_JOIN_BEVEL;
  stroke.cap = KD_CAP_SQUARE;
  stroke.miterLimit = 2;
  // The script writes the last length as ".5", so the comparison also covers a number without a
  // leading digit.
  stroke.dashes = {6, 2, 0.5};
  stroke.dashOffset = 1.25;
  return stroke;
}

const char* const kGrey = "createimage 5 48 48\ncreatesolidbrush w 255\nselectbrush w\n";

TEST(HostPaths, CommandsMakeTheCallsTheyName) {
  // The arguments within a command mostly differ from one another, so two of them passed in the
  // wrong order would move the outline and change the pixels.
  const std::string built =
      std::string(kGrey) +
      "path p\npathmove p 4.5 6.25\npathline p 40 8\npathquad p 44 20 30 24.5\n"
      "pathcubic p 20 40 10 10 6 30\npatharc p 6 4 30 1 0 12 40\npathclose p\n"
      "pathrect p 30 30 44.5 44.5\npathroundrect p 2 34 20 46 3 2\npathellipse p 24 24 5 3.5\n"
      "pathdata p \"m 10 2 h 5 v 3 z\"\npathrotate p 10 24 24\npathscale p 0.9 1.05\n"
      "pathtranslate p 1.5 -0.5\npathtransform p 1 0.05 -0.1 1 2 1\n";
  // The calls follow the script line by line. The order matters for the transforms at the end,
  // which act on the whole path built so far and give another result when exchanged.
  const auto path = [] {
    PPath p;
    p.MoveTo(4.5, 6.25);
    p.LineTo(40, 8);
    p.QuadTo(44, 20, 30, 24.5);
    p.CubicTo(20, 40, 10, 10, 6, 30);
    p.ArcTo(6, 4, 30, true, false, 12, 40);
    p.Close();
    p.AddRect(30, 30, 44.5, 44.5);
    p.AddRoundRect(2, 34, 20, 46, 3, 2);
    p.AddEllipse(24, 24, 5, 3.5);
    KdParsePathData("m 10 2 h 5 v 3 z", &p);
    // Rotation about a centre, read from left to right: move (24, 24) to the origin, turn by 10,
    // move back. The centre itself stays where it was.
    p.Transform(KdMatrix().Translate(-24, -24).Rotate(10).Translate(24, 24));
    p.Transform(KdMatrix().Scale(0.9, 1.05));
    p.Transform(KdMatrix().Translate(1.5, -0.5));
    // The script's six numbers are a to f in order. Its first and fourth are 1, the values a and d
    // already have in a new matrix, so only the other four are set.
    KdMatrix m;
    m.b = 0.05;
    m.c = -0.1;
    m.e = 2;
    m.f = 1;
    p.Transform(m);
    return p;
  }();
  EXPECT_EQ(ScriptPixels(built + "fillpath p evenodd 200\n"),
            DirectPixels([&](PKelDraw& dc) { KdFillPath(&dc, path, KD_FILL_EVENODD, 200); }));
  // With no further arguments the command must fall back to the nonzero rule and to the opacity
  // that KdFillPath uses by default.
  EXPECT_EQ(ScriptPixels(built + "fillpath p\n"),
            DirectPixels([&](PKelDraw& dc) { KdFillPath(&dc, path, KD_FILL_NONZERO); }));
  const KdStroke stroke = DashedStroke();
  EXPECT_EQ(ScriptPixels(built + "strokepath p 2.5 bevel square 2 dash 6 2 .5 offset 1.25\n"),
            DirectPixels([&](PKelDraw& dc) { KdStrokePath(&dc, path, stroke); }));
  // Only width and join are given, so cap, miter limit and dashes keep KdStroke's own defaults,
  // and the command has to leave them alone too.
  KdStroke plain;
  plain.width = 3;
  plain.join = KD_JOIN_ROUND;
  EXPECT_EQ(ScriptPixels(built + "strokepath p 3 round\n"),
            DirectPixels([&](PKelDraw& dc) { KdStrokePath(&dc, path, plain); }));
  // Here "dash" follows the width directly, skipping join, cap and miter limit. A width of 0 is
  // accepted, and 1e-1 checks exponent notation.
  KdStroke dashed;
  dashed.width = 0;
  dashed.dashes = {3, 1e-1};
  EXPECT_EQ(ScriptPixels(built + "strokepath p 0 dash 3 1e-1\n"),
            DirectPixels([&](PKelDraw& dc) { KdStrokePath(&dc, path, dashed); }));
}

// A closing "gradient NAME" paints in the gradient's colours as the library's calls with that
// paint do, after any of the other arguments or none, with no brush selected, and is charged
// as the plain form; a path may still be named "gradient".
TEST(HostPaths, GradientClausePaintsAsTheCallsWithThatPaint) {
  const std::string built = std::string(kGrey) +
                            "gradient g radial 20 20 2 24 24 30 reflect\nstop g 0 #ffffff\n"
                            "stop g 0.6 #40404080\nstop g 1 #000000\n"
                            "path p\npathellipse p 24 24 20 14\npathrect p 8 4 30 40\n";
  // A second path with the same shapes as p, so the direct drawing of p serves for both. In
  // "fillpath gradient gradient g" the first word is the path's name and the second begins the
  // clause.
  const std::string named = "path gradient\npathellipse gradient 24 24 20 14\n"
                            "pathrect gradient 8 4 30 40\n";
  const KdStroke dashed = DashedStroke();
  KdStroke plain;
  plain.width = 3;
  using Draw = std::function<void(PKelDraw&, const PPath&, const PGradient&)>;
  const struct {
    std::string lines;
    Draw draw;
  } cases[] = {
      {"fillpath p gradient g\n",
       [](PKelDraw& dc, const PPath& p, const PGradient& g) {
         KdFillPath(&dc, p, KD_FILL_NONZERO, 255, &g);
       }},
      {"fillpath p evenodd gradient g\n",
       [](PKelDraw& dc, const PPath& p, const PGradient& g) {
         KdFillPath(&dc, p, KD_FILL_EVENODD, 255, &g);
       }},
      {"selectbrush none\nfillpath p evenodd 200 gradient g\n",
       [](PKelDraw& dc, const PPath& p, const PGradient& g) {
         // The script has deselected its brush, while DirectPixels keeps the white one selected.
         // Equal pixels show that the gradient replaces the brush entirely. The opacity of 200
         // still applies.
         KdFillPath(&dc, p, KD_FILL_EVENODD, 200, &g);
       }},
      {"strokepath p 2.5 bevel square 2 dash 6 2 .5 offset 1.25 gradient g\n",
       [&](PKelDraw& dc, const PPath& p, const PGradient& g) {
         KdStrokePath(&dc, p, dashed, 255, &g);
       }},
      {"selectbrush none\nstrokepath p 3 gradient g\n",
       [&](PKelDraw& dc, const PPath& p, const PGradient& g) {
         KdStrokePath(&dc, p, plain, 255, &g);
       }},
      {named + "fillpath gradient evenodd\n",
       [](PKelDraw& dc, const PPath& p, const PGradient&) { KdFillPath(&dc, p, KD_FILL_EVENODD); }},
      {named + "fillpath gradient gradient g\n",
       [](PKelDraw& dc, const PPath& p, const PGradient& g) {
         KdFillPath(&dc, p, KD_FILL_NONZERO, 255, &g);
       }},
  };
  for (const auto& c : cases) {
    // The gradient and path are rebuilt for each case on a fresh image, in step with the text in
    // built: "#40404080" is 64, 64, 64 with alpha 128, and "reflect" becomes SetExtend.
    const std::vector<uint64_t> direct = DirectPixels([&](PKelDraw& dc) {
      PGradient g;
      g.CreateRadial(20, 20, 2, 24, 24, 30);
      g.SetExtend(KD_EXTEND_REFLECT);
      g.AddStop(0, RGB(255, 255, 255));
      g.AddStop(0.6, KdRGBA(64, 64, 64, 128));
      g.AddStop(1, RGB(0, 0, 0));
      PPath p;
      p.AddEllipse(24, 24, 20, 14);
      p.AddRect(8, 4, 30, 40);
      c.draw(dc, p, g);
    });
    EXPECT_EQ(ScriptPixels(built + c.lines), direct) << c.lines;
  }
  // Both lines run after the same setup, so equal charges mean that the gradient clause adds
  // nothing to the cost of the plain command.
  EXPECT_EQ(ChargeOfLastLine(built, "fillpath p evenodd 200 gradient g"),
            ChargeOfLastLine(built, "fillpath p evenodd 200"));
  EXPECT_EQ(ChargeOfLastLine(built, "strokepath p 2 round round dash 3 1 gradient g"),
            ChargeOfLastLine(built, "strokepath p 2 round round dash 3 1"));
}

TEST(HostPaths, ErrorsNameTheLineAndTheFault) {
  const std::string image = std::string(kGrey) + "path p\npathmove p 1 1\n";
  std::string scaledPast;  // beyond the doubles' range, 10^7 at a time
  // The point (1, 1) grows to 10^(7 * 45) = 10^315, past the largest double of about 1.8 * 10^308;
  // 44 steps would reach only 10^308. The scalings themselves pass, and fillpath is the one to
  // report the fault.
  for (int i = 0; i < 45; ++i) scaledPast += "pathscale p 1e7\n";
  // Ordinals count the path's name as the first argument, so y of pathline is the third. Byte
  // positions count from 0: in "M 1 1 X 2" the X is byte 6, and in "M 1 1 L 2" the missing number
  // is noticed at byte 9, the end of the text.
  const struct {
    std::string script;
    // May be just a part of the message, since it is searched for within the error output; the
    // longer ones also pin the script's name and line.
    const char* message;
  } cases[] = {
      {image + "pathline q 1 2\n",
       "t.kds:6: pathline: there is no path named 'q' (make one with path)"},
      {image + "pathline p 1 2.5.5\n", "pathline: argument y (third): '2.5.5' is not a number"},
      {image + "pathline p 1 1e9\n", "pathline: argument y (third): '1e9' is out of range"},
      {image + "pathline p nan 1\n", "'nan' is not a number"},
      {image + "patharc p 1 1 0 2 0 5 5\n",
       "patharc: argument large (fifth): '2' is out of range 0..1"},
      {image + "pathdata p \"M 1 1 L 2\"\n",
       "t.kds:6: pathdata: bad path data, byte 9: expected a number"},
      {image + "pathdata p \"M 1 1 X 2\"\n",
       "pathdata: bad path data, byte 6: unknown command at 'X 2'"},
      {image + "pathrotate p 10 5\n", "pathrotate: give both cx and cy, or neither"},
      {image + "fillpath p winding\n",
       "fillpath: unknown fill rule 'winding' (nonzero or evenodd)"},
      {image + "fillpath p nonzero 256\n",
       "argument opacity (third): '256' is out of range 0..255"},
      {image + "strokepath p -1\n", "strokepath: the width must be finite and not negative"},
      {image + "strokepath p 1 sharp\n", "unknown join 'sharp' (miter, round or bevel)"},
      {image + "strokepath p 1 round flat\n", "unknown cap 'flat' (butt, round or square)"},
      {image + "strokepath p 1 round round x\n", "the miter limit 'x' is not a number"},
      {image + "strokepath p 1 round round 4 5\n",
       "expected 'dash' after the miter limit, not '5'"},
      {image + "strokepath p 1 dash\n",
       "dash lengths must be finite, not negative and not all zero"},
      {image + "strokepath p 1 dash 0 0\n", "dash lengths must be"},
      {image + "strokepath p 1 dash 2 -1\n", "dash lengths must be"},
      {image + scaledPast + "fillpath p\n",
       "fillpath: a coordinate is not finite (after a transform)"},
      {image + "strokepath p 1 dash 2 1 offset\n", "offset takes one number, at the end"},
      {image + "strokepath p 1 dash 2 1 offset 1 2\n", "offset takes one number, at the end"},
      {"createimage 5 8 8\npath p\nfillpath p\n", "fillpath: no brush is selected"},
      {image + "fillpath p evenodd gradient sky\n", "t.kds:6: fillpath: there is no gradient 'sky'"},
      {image + "strokepath p 1 dash 2 1 gradient sky\n",
       "t.kds:6: strokepath: there is no gradient 'sky'"},
      {image + "gradient g linear 0 0 1 0\nstrokepath p 1 gradient g\n",
       "t.kds:7: strokepath: the gradient has no stops"},
      {image + "fillpath p 20 gradient\n",
       "fillpath: 'gradient' takes a name after it, at the end of the line"},
      {image + "strokepath p 1 round gradient\n", "'gradient' takes a name after it"},
      {image + "gradient g linear 0 0 1 0\nstop g 0 #000000\nstrokepath p 1 gradient g round\n",
       "unknown join 'gradient'"},
      {image + "path 9p\n", "'9p' is not a usable name"},
  };
  // The last cases fix where the gradient clause may stand: it is the final two words of the line.
  // With "round" after it, "gradient" is read as a join and refused as unknown.
  for (const auto& c : cases) {
    HostOptions options;
    options.fileAccess = false;
    // A new interpreter for each case, so no path, brush or gradient defined by one script can
    // hide an error in the next.
    Interpreter interpreter(options);
    std::ostringstream err;
    EXPECT_EQ(interpreter.Run("t.kds", c.script, err), kExitScript) << c.script;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
}

TEST(HostPaths, ChargesGrowWithPiecesAndWindow) {
  const std::string image = "createimage 5 400 400\ncreatesolidbrush w 255\nselectbrush w\n";
  // A radius of 5 against 150 makes the covered area 900 times smaller, so the factor of 20 asked
  // for below leaves ample room for costs that don't depend on area.
  const std::string small = image + "path p\npathellipse p 20 20 5 5\n";
  const std::string large = image + "path p\npathellipse p 200 200 150 150\n";
  // The same ellipse as in large, but spanning x from -5150 to -4850, wholly left of the image.
  // Its charge must drop below a tenth, because only work inside the window counts in full.
  const std::string outside = image + "path p\npathellipse p -5000 200 150 150\n";
  EXPECT_GT(ChargeOfLastLine(large, "fillpath p"), 20 * ChargeOfLastLine(small, "fillpath p"));
  EXPECT_LT(ChargeOfLastLine(outside, "fillpath p"), ChargeOfLastLine(large, "fillpath p") / 10);
  EXPECT_GT(ChargeOfLastLine(large, "strokepath p 9"), ChargeOfLastLine(large, "strokepath p 1"));
  // The outline is about 2 * 3.14 * 150 = 942 long, so dashes and gaps of 1 cut it into some 471
  // pieces, each of which has to be charged.
  EXPECT_GT(ChargeOfLastLine(large, "strokepath p 2 dash 1 1"),
            2 * ChargeOfLastLine(large, "strokepath p 2"));
  // Each point added and each point mapped is charged.
  EXPECT_EQ(ChargeOfLastLine(image + "path p\n", "pathline p 1 1"), 2 * int64_t(cost::kPathPoint));
}

TEST(HostPaths, LimitsStopHugeWork) {
  HostOptions options;
  options.fileAccess = false;
  options.limits.maxWork = 1 << 22;
  options.limits.maxPathPoints = 64;
  const std::string image = "createimage 5 2000 2000\ncreatesolidbrush w 255\nselectbrush w\n";
  // The dashed line is about 1414 long with a period of 0.002, which would make some 700,000
  // dashes from one short command. The 70 blanks hold no point at all yet are refused, so that
  // limit goes by the length of the text and not by the points parsed.
  const struct {
    std::string script;
    const char* message;
  } cases[] = {
      {image + "path p\npathellipse p 1000 1000 990 990\nfillpath p\n",
       "t.kds:6: fillpath: would do about"},
      {image + "path p\npathmove p 0 0\npathline p 1000 1000\nstrokepath p 1 dash 0.001 0.001\n",
       "strokepath: would do about"},
      {image + "path p\npathdata p \"" + std::string(70, ' ') + "\"\n",
       "would hold more than 64 points"},
  };
  for (const auto& c : cases) {
    Interpreter interpreter(options);
    std::ostringstream err;
    // The run has to end as an ordinary script error, with the message giving the estimate or the
    // limit, and not by finishing the work.
    EXPECT_EQ(interpreter.Run("t.kds", c.script, err), kExitScript) << c.script;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
}

}  // namespace
}  // namespace kdhost::test
