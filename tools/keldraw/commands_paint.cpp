// Paints: named gradients and their stops, gradient fills, and compositing another context.
//   gradient NAME linear X0 Y0 X1 Y1 [EXTEND]
//   gradient NAME radial CX0 CY0 R0 CX1 CY1 R1 [EXTEND]
//   gradient NAME conic CX CY ANGLE               EXTEND: pad (the default), repeat, reflect
//   stop NAME OFFSET COLOUR                       OFFSET 0..1, COLOUR #rrggbb or #rrggbbaa
//   gradientmatrix NAME A B C D E F               x' = A x + C y + E, y' = B x + D y + F
//   fillgradient NAME [LEFT TOP RIGHT BOTTOM] [OPACITY]
//   composite SOURCE X Y [OPERATOR] [OPACITY] [LEFT TOP RIGHT BOTTOM]
// Numbers other than coordinates of the image may have fractions; an opacity is 0..255.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "keldraw/paint/composite.h"
#include "keldraw/paint/gradient.h"
#include "command_table.h"
#include "interpreter.h"
#include "paint_args.h"
#include "work_costs.h"

namespace kdhost {
namespace {

// A number with an optional fraction and exponent within lo..hi.
double Real(Interpreter& in, const Args& a, size_t i, const char* what, double lo, double hi) {
  // The word must be a number from end to end. Fail does not return, so callers get a finite value
  // within lo..hi, both ends included.
  const std::string& word = a.text(i);
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  // The empty word needs its own test: strtod stops at its start, which is also its end, and
  // yields 0. "12px" fails because the parse stops at the p, and "inf" and "nan", which strtod
  // accepts, fail on isfinite.
  if (word.empty() || end != word.c_str() + word.size() || !std::isfinite(v) || v < lo || v > hi) {
    char range[64];
    std::snprintf(range, sizeof range, "%g..%g", lo, hi);
    in.Fail(a, std::string(what) + ": '" + word.substr(0, 40) + "' is not a number in " + range);
  }
  return v;
}

}  // namespace

// Outside the unnamed namespace because the path commands call it too. The 0..255 range comes from
// the command tables; left out, the opacity is 255.
int32_t OpacityArg(const Args& a, size_t i) { return a.has(i) ? a.i32(i) : 255; }

// The reference is good for the current command. A later gradient command on the same name puts
// another object in its place.
PGradient& GradientArg(Interpreter& in, const Args& a, size_t i) {
  const auto found = in.gradients().find(a.text(i));
  if (found == in.gradients().end()) in.Fail(a, "there is no gradient '" + a.text(i).substr(0, 64) + "'");
  return *found->second;
}

// For commands that paint. Stop and GradientMatrix use GradientArg instead, as they must work on a
// gradient that has no stops yet.
const PGradient& PaintingGradientArg(Interpreter& in, const Args& a, size_t i) {
  const PGradient& gradient = GradientArg(in, a, i);
  if (gradient.GetStopCount() == 0) in.Fail(a, "the gradient has no stops");
  return gradient;
}

namespace {

// Gradient geometry: any finite number within the coordinate limit.
double Geometry(Interpreter& in, const Args& a, size_t i) {
  // The same limit holds for radii, a conic's angle and the factors of a matrix, not just for
  // positions.
  const double limit = static_cast<double>(in.limits().maxCoordinate);
  return Real(in, a, i, "a gradient's number", -limit, limit);
}

void Gradient(Interpreter& in, const Args& a) {
  in.CheckName(a, a.text(0));
  auto& gradients = in.gradients();
  // The limit applies to new names alone, so an existing gradient can still be given new geometry
  // when the table is full.
  if (gradients.find(a.text(0)) == gradients.end() &&
      gradients.size() >= static_cast<size_t>(in.limits().maxObjects)) {
    in.Fail(a, "too many gradients (the host's limit is " + std::to_string(in.limits().maxObjects) +
                   ")");
  }
  const std::string& kind = a.text(1);
  // Zero marks an unknown kind. The other counts also tell where the extend word must stand.
  const size_t numbers = kind == "linear" ? 4 : kind == "radial" ? 6 : kind == "conic" ? 3 : 0;
  if (numbers == 0)
    in.Fail(a, "argument kind: '" + kind.substr(0, 40) + "' is not linear, radial or conic");
  // Counts the words after the kind, up to seven: radial's six numbers and a mode. "linear 0 0 100
  // 0 repeat" gives 5, one more than its 4 numbers, so the last word is taken as the mode. A
  // linear with 6 words fits neither count and fails.
  size_t given = 0;
  while (given < 7 && a.has(2 + given)) ++given;
  const bool extendGiven = given == numbers + 1;
  if (given != numbers && !extendGiven) {
    in.Fail(a, "a " + kind + " gradient takes " + std::to_string(numbers) +
                   " numbers and an extend mode (pad, repeat, reflect)");
  }
  double p[6] = {};
  for (size_t k = 0; k < numbers; ++k) p[k] = Geometry(in, a, 2 + k);
  // SetExtend is called below in either case, so repeating the command without a mode puts an
  // existing gradient back to pad.
  int32_t extend = KD_EXTEND_PAD;
  if (extendGiven) {
    // The mode follows the numbers directly: for a conic these are arguments 2 to 4 and the mode
    // is argument 5.
    const std::string& mode = a.text(2 + numbers);
    extend = mode == "pad"       ? KD_EXTEND_PAD
             : mode == "repeat"  ? KD_EXTEND_REPEAT
             : mode == "reflect" ? KD_EXTEND_REFLECT
                                 : -1;
    if (extend < 0) in.Fail(a, "'" + mode.substr(0, 40) + "' is not pad, repeat or reflect");
  }
  // Made aside and kept only when the library takes the geometry.
  const auto found = gradients.find(a.text(0));
  // An existing gradient is copied rather than begun empty, so what the geometry calls do not
  // reset carries over. On failure the one in the map is unchanged.
  auto gradient = found != gradients.end() ? std::make_unique<PGradient>(*found->second)
                                           : std::make_unique<PGradient>();
  const int32_t made = kind == "linear" ? gradient->CreateLinear(p[0], p[1], p[2], p[3])
                       : kind == "radial"
                           ? gradient->CreateRadial(p[0], p[1], p[2], p[3], p[4], p[5])
                           : gradient->CreateConic(p[0], p[1], p[2]);
  // SetExtend is skipped when the geometry was refused.
  if (!made || !gradient->SetExtend(extend))
    in.Fail(a, "the library refused the gradient (a negative radius, or out of memory?)");
  // Adds the name or replaces its gradient; from here on, references to the previous object are
  // invalid.
  gradients[a.text(0)] = std::move(gradient);
}

void Stop(Interpreter& in, const Args& a) {
  PGradient& gradient = GradientArg(in, a, 0);
  // The host's object limit is applied to each gradient's stops separately. With a limit of 100,
  // the stop that finds 99 goes in and the one that finds 100 is refused.
  if (gradient.GetStopCount() >= in.limits().maxObjects)
    in.Fail(a,
            "too many stops (the host's limit is " + std::to_string(in.limits().maxObjects) + ")");
  if (!gradient.AddStop(Real(in, a, 1, "the offset", 0, 1), a.value(2).number))
    in.Fail(a, "the library could not add the stop (out of memory?)");
}

void GradientMatrix(Interpreter& in, const Args& a) {
  PGradient& gradient = GradientArg(in, a, 0);
  double m[6];
  // All six are checked before SetMatrix, so a bad last number leaves the old matrix in place. For
  // example, 1 0 0 1 10 20 shifts by (10, 20).
  for (size_t k = 0; k < 6; ++k) m[k] = Geometry(in, a, 1 + k);
  gradient.SetMatrix(m[0], m[1], m[2], m[3], m[4], m[5]);
}

// Arguments first..first + 3 as a rectangle, or the whole image when the first is left out.
RECT RectOrImage(Interpreter& in, const Args& a, size_t first) {
  const PKelDraw& dc = in.Current();
  // Without a rectangle the size is that of the current context, the one being painted.
  if (!a.has(first)) return RECT{0, 0, dc.GetImageWidth(), dc.GetImageHeight()};
  // Testing the fourth is enough, since arguments are filled from the left. It also means that in
  // fillgradient a lone number after the name is read as left, not as the opacity, and fails here.
  if (!a.has(first + 3)) in.Fail(a, "give all of left top right bottom, or none");
  return RECT{a.i32(first), a.i32(first + 1), a.i32(first + 2), a.i32(first + 3)};
}

void FillGradient(Interpreter& in, const Args& a) {
  const PGradient& gradient = PaintingGradientArg(in, a, 0);
  const RECT r = RectOrImage(in, a, 1);
  // Charged before the fill, by area and with a cost for each row.
  in.ChargeArea(a, r, cost::kSpanRow);
  if (!KdFillRectGradient(&in.Current(), &r, &gradient, OpacityArg(a, 5)))
    in.Fail(a, "the library could not fill the rectangle (out of memory?)");
}

// The index is passed to KdComposite as the operator, so the order must follow the KD_OP_ numbers.
// A list shorter than KD_OP_COUNT would leave null pointers, which the string comparison in
// Composite cannot take.
const char* const kOperators[KD_OP_COUNT] = {
    "over",        "source",     "dest-over",  "in",         "out",        "dest-in",  "dest-out",
    "xor",         "plus",       "multiply",   "screen",     "overlay",    "darken",   "lighten",
    "color-dodge", "color-burn", "hard-light", "soft-light", "difference", "exclusion"};

void Composite(Interpreter& in, const Args& a) {
  const PKelDraw& source = in.ContextArg(a, 0);
  int32_t op = KD_OP_SRC_OVER;
  if (a.has(3)) {
    // Tells an unmatched word from a valid index, which may be 0.
    op = -1;
    for (int32_t k = 0; k < KD_OP_COUNT; ++k)
      if (a.text(3) == kOperators[k]) op = k;
    if (op < 0)
      in.Fail(a, "'" + a.text(3).substr(0, 40) + "' is not an operator (keldraw --help composite)");
  }
  const RECT whole{0, 0, source.GetImageWidth(), source.GetImageHeight()};
  RECT part = whole;
  // The rectangle comes after the operator and the opacity, so a script that gives one must give
  // both of those first.
  if (a.has(5)) {
    if (!a.has(8)) in.Fail(a, "give all of left top right bottom, or none");
    part = RECT{a.i32(5), a.i32(6), a.i32(7), a.i32(8)};
  }
  // Subtracting as doubles keeps far-apart coordinates from overflowing. The source's size caps
  // the charge: from a source 100 wide, -50..200 spans 250 but counts as 100.
  const double w = std::min<double>(source.GetImageWidth(), double(part.right) - part.left);
  const double h = std::min<double>(source.GetImageHeight(), double(part.bottom) - part.top);
  // An empty or inverted rectangle costs nothing yet is still passed on. A part of 100 by 50 pays
  // for 5000 pixels and 50 rows.
  if (w > 0 && h > 0) in.ChargeWork(a, w * h * cost::kImagePixel + h * cost::kBlitRow);
  if (!KdComposite(&in.Current(), a.i32(1), a.i32(2), &source, &part, op, OpacityArg(a, 4)))
    in.Fail(a, "the library could not composite (out of memory?)");
}

}  // namespace

// Gradient numbers are declared as name so that they arrive as text and Real can accept fractions.
// Their range checks are therefore in the handlers, while coord and 0..255 arguments are read
// directly as integers.
const Command kPaintCommands[] = {
    {"gradient",
     "name:name kind:name [a:name] [b:name] [c:name] [d:name] [e:name] [f:name] [g:name]", Gradient,
     "makes a gradient, or gives one new geometry: linear X0 Y0 X1 Y1, radial CX0 CY0 R0 CX1 CY1 "
     "R1 or conic CX CY ANGLE, then pad (the default), repeat or reflect"},
    {"stop", "name:name offset:name colour:colour", Stop,
     "adds a colour stop to a gradient at an offset 0..1; #rrggbbaa gives the colour alpha"},
    {"gradientmatrix", "name:name a:name b:name c:name d:name e:name f:name", GradientMatrix,
     "maps the gradient onto the image: x' = a x + c y + e, y' = b x + d y + f"},
    {"fillgradient",
     "name:name [left:coord] [top:coord] [right:coord] [bottom:coord] [opacity:0..255]",
     FillGradient,
     "fills the rectangle (all of the image when left out) with the gradient, through the "
     "shield, texture and mask, at an opacity 0..255"},
    {"composite",
     "source:name x:coord y:coord [operator:name] [opacity:0..255] [left:coord] [top:coord] "
     "[right:coord] [bottom:coord]",
     Composite,
     "draws another context's image (or a rectangle of it) at (x, y) by an operator: over (the "
     "default), source, dest-over, in, out, dest-in, dest-out, xor, plus, multiply, screen, "
     "overlay, darken, lighten, color-dodge, color-burn, hard-light, soft-light, difference, "
     "exclusion; at an opacity 0..255"},
};
const size_t kPaintCommandCount = sizeof kPaintCommands / sizeof kPaintCommands[0];

}  // namespace kdhost
