// Paths: named outlines of lines, curves and arcs in fractional coordinates, built command by
// command or from SVG path data, transformed, and filled or stroked anti-aliased with the
// brush, or in a gradient's colours (a closing "gradient NAME", which needs no brush). Their
// names are apart from those of contexts, objects and fonts.
//
// A path's points are charged as they are added, and bounded in all (Limits::maxPathPoints).
// A fill or stroke is charged for the pieces its curves and lines become (KdMeasurePath), for
// each crossing of a piece with a row of its window, and for the window's pixels and rows:
// the path's bounds, grown by the stroke's reach, within the image (on a repeating image,
// one period of it, which is all the library paints).
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "command_table.h"
#include "interpreter.h"
#include "keldraw/paint/gradient.h"
#include "keldraw/vector/path.h"
#include "paint_args.h"
#include "script_host.h"
#include "work_costs.h"

namespace kdhost {
namespace {

Interpreter::NamedPath& PathArg(Interpreter& in, const Args& a) {
  auto& paths = in.paths();
  const auto found = paths.find(a.text(0));
  if (found == paths.end()) {
    in.Fail(a, "there is no path named '" + a.text(0).substr(0, 64) + "' (make one with path)");
  }
  return found->second;
}

// Charges up to `points` more points for the path, within the run's limit of them.
void ChargePoints(Interpreter& in, const Args& a, Interpreter::NamedPath& named, double points) {
  const int64_t limit = in.limits().maxPathPoints;
  if (points > static_cast<double>(limit - in.pathPoints())) {
    in.Fail(a, "the paths of this run would hold more than " + std::to_string(limit) + " points");
  }
  in.ChargeWork(a, points * cost::kPathPoint);
  in.pathPoints() += static_cast<int64_t>(points);
  named.points += static_cast<int64_t>(points);
}

// Adds to the path named by argument 0 what build() adds, `points` points at most.
template <class Build>
void Extend(Interpreter& in, const Args& a, double points, Build build) {
  Interpreter::NamedPath& named = PathArg(in, a);
  ChargePoints(in, a, named, points);
  if (build(*named.path) == 0) in.Fail(a, ReasonText(Reason::kOutOfMemory));
}

void MakePath(Interpreter& in, const Args& a) {
  in.CheckName(a, a.text(0));
  auto& paths = in.paths();
  const auto found = paths.find(a.text(0));
  if (found != paths.end()) {
    in.pathPoints() -= found->second.points;
    found->second = Interpreter::NamedPath{std::make_shared<PPath>(), 0};
    return;
  }
  if (paths.size() >= static_cast<size_t>(in.limits().maxObjects)) {
    in.Fail(a,
            "too many paths (the host's limit is " + std::to_string(in.limits().maxObjects) + ")");
  }
  paths[a.text(0)] = Interpreter::NamedPath{std::make_shared<PPath>(), 0};
}

void PathMove(Interpreter& in, const Args& a) {
  Extend(in, a, 1, [&](PPath& p) { return p.MoveTo(a.real(1), a.real(2)); });
}
void PathLine(Interpreter& in, const Args& a) {
  Extend(in, a, 2, [&](PPath& p) { return p.LineTo(a.real(1), a.real(2)); });
}
void PathQuad(Interpreter& in, const Args& a) {
  Extend(in, a, 3, [&](PPath& p) { return p.QuadTo(a.real(1), a.real(2), a.real(3), a.real(4)); });
}
void PathCubic(Interpreter& in, const Args& a) {
  Extend(in, a, 4, [&](PPath& p) {
    return p.CubicTo(a.real(1), a.real(2), a.real(3), a.real(4), a.real(5), a.real(6));
  });
}
void PathArc(Interpreter& in, const Args& a) {
  // Up to four conics of two points each, after a move.
  Extend(in, a, 9, [&](PPath& p) {
    return p.ArcTo(a.real(1), a.real(2), a.real(3), a.i64(4) != 0, a.i64(5) != 0, a.real(6),
                   a.real(7));
  });
}
void PathClose(Interpreter& in, const Args& a) {
  Extend(in, a, 0, [](PPath& p) { return p.Close(); });
}
void PathRect(Interpreter& in, const Args& a) {
  Extend(in, a, 4, [&](PPath& p) { return p.AddRect(a.real(1), a.real(2), a.real(3), a.real(4)); });
}
void PathRoundRect(Interpreter& in, const Args& a) {
  Extend(in, a, 13, [&](PPath& p) {
    return p.AddRoundRect(a.real(1), a.real(2), a.real(3), a.real(4), a.real(5), a.real(6));
  });
}
void PathEllipse(Interpreter& in, const Args& a) {
  Extend(in, a, 9,
         [&](PPath& p) { return p.AddEllipse(a.real(1), a.real(2), a.real(3), a.real(4)); });
}

void PathData(Interpreter& in, const Args& a) {
  const std::string& data = a.text(1);
  Interpreter::NamedPath& named = PathArg(in, a);
  // Path data holds fewer points than bytes (an arc, the densest, takes eleven for eight).
  in.ChargeWork(a, static_cast<double>(data.size()) * cost::kPathDataByte);
  ChargePoints(in, a, named, static_cast<double>(data.size()));
  size_t offset = 0;
  const char* reason = nullptr;
  if (KdParsePathData(data.c_str(), named.path.get(), &offset, &reason) == 0) {
    std::string near = data.substr(offset, 12);
    if (offset + 12 < data.size()) near += "...";
    in.Fail(a, std::string(ReasonText(Reason::kBadPathData)) + ", byte " + std::to_string(offset) +
                   ": " + reason + (near.empty() ? "" : " at '" + near + "'"));
  }
}

void Map(Interpreter& in, const Args& a, const KdMatrix& m) {
  Interpreter::NamedPath& named = PathArg(in, a);
  in.ChargeWork(a, static_cast<double>(named.points) * cost::kPathPoint);
  named.path->Transform(m);
}
void PathTransform(Interpreter& in, const Args& a) {
  KdMatrix m;
  m.a = a.real(1);
  m.b = a.real(2);
  m.c = a.real(3);
  m.d = a.real(4);
  m.e = a.real(5);
  m.f = a.real(6);
  Map(in, a, m);
}
void PathTranslate(Interpreter& in, const Args& a) {
  Map(in, a, KdMatrix().Translate(a.real(1), a.real(2)));
}
void PathScale(Interpreter& in, const Args& a) {
  Map(in, a, KdMatrix().Scale(a.real(1), a.has(2) ? a.real(2) : a.real(1)));
}
void PathRotate(Interpreter& in, const Args& a) {
  // About (cx, cy), the origin when left out.
  if (a.has(2) && !a.has(3)) in.Fail(a, "give both cx and cy, or neither");
  const double cx = a.has(2) ? a.real(2) : 0, cy = a.has(3) ? a.real(3) : 0;
  Map(in, a, KdMatrix().Translate(-cx, -cy).Rotate(a.real(1)).Translate(cx, cy));
}

// The work of filling an outline of `pieces` straight pieces of length `travel` in all,
// within the path's bounds grown by `reach`.
void ChargeOutline(Interpreter& in, const Args& a, const PPath& path, double pieces, double travel,
                   double reach) {
  double left, top, right, bottom;
  if (!path.GetBounds(&left, &top, &right, &bottom)) return;
  PKelDraw& dc = in.Current();
  const double w = dc.GetImageWidth(), h = dc.GetImageHeight();
  const auto extent = [&](double lo, double hi, double size) {
    const double span = std::ceil(hi + reach) - std::floor(lo - reach);
    if (dc.IsEnableRepeat()) return std::min(span, size);
    return std::max(0.0, std::min(hi + reach, size) - std::max(lo - reach, 0.0) + 1);
  };
  const double columns = extent(left, right, w), rows = extent(top, bottom, h);
  if (!(columns > 0 && rows > 0)) return in.ChargeWork(a, pieces * cost::kPathPiece);
  const double crossings = std::min(travel + pieces, pieces * rows);
  in.ChargeWork(a, pieces * cost::kPathPiece + crossings * cost::kPathCrossing +
                       columns * rows * cost::kPathPixel + rows * cost::kShapeRow);
}

// One of `names` (their index), or the error `unknown` naming the word and what was expected.
int32_t Keyword(Interpreter& in, const Args& a, const std::string& word, Reason unknown,
                const std::vector<const char*>& names) {
  std::string expected;
  for (size_t i = 0; i < names.size(); ++i) {
    if (word == names[i]) return static_cast<int32_t>(i);
    expected += std::string(i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  }
  in.Fail(a, std::string(ReasonText(unknown)) + " '" + word.substr(0, 40) + "' (" + expected + ")");
}

// A transform may carry a path's points beyond the doubles' range.
void RequireFinite(Interpreter& in, const Args& a, const PPath& path) {
  double l = 0, t = 0, r = 0, b = 0;
  path.GetBounds(&l, &t, &r, &b);
  if (!(std::isfinite(l) && std::isfinite(t) && std::isfinite(r) && std::isfinite(b))) {
    in.Fail(a, std::string(ReasonText(Reason::kNotFinite)) + " (after a transform)");
  }
}

// The gradient of the closing clause, argument i, or null (the brush, which must be selected).
const PGradient* PaintArg(Interpreter& in, const Args& a, size_t i) {
  if (!a.has(i)) {
    in.SelectedBrush(a);
    return nullptr;
  }
  return &PaintingGradientArg(in, a, i);
}

void FillPath(Interpreter& in, const Args& a) {
  PKelDraw& dc = in.Current();
  const PGradient* paint = PaintArg(in, a, 3);
  const PPath& path = *PathArg(in, a).path;
  int32_t rule = KD_FILL_NONZERO;
  if (a.has(1)) rule = Keyword(in, a, a.text(1), Reason::kUnknownFillRule, {"nonzero", "evenodd"});
  RequireFinite(in, a, path);
  const KdPathCost cost = KdMeasurePath(path);
  ChargeOutline(in, a, path, cost.pieces, cost.travel, 1);
  if (KdFillPath(&dc, path, rule, OpacityArg(a, 2), paint) == 0) {
    in.Fail(a, ReasonText(Reason::kOutOfMemory));
  }
}

double RealWord(Interpreter& in, const Args& a, const std::string& word, const char* what) {
  double value = 0;
  if (!ParseReal(word, &value) || std::fabs(value) > in.limits().maxCoordinate) {
    in.Fail(a, std::string(what) + " '" + word.substr(0, 40) +
                   "' is not a number within the "
                   "coordinate limit");
  }
  return value;
}

// The words after the width: [JOIN [CAP [MITERLIMIT]]] [dash A B ... [offset OFFSET]].
KdStroke StrokeArgs(Interpreter& in, const Args& a) {
  KdStroke stroke;
  stroke.width = a.real(1);
  if (stroke.width < 0) in.Fail(a, ReasonText(Reason::kStrokeWidth));
  const std::vector<std::string>& words = a.words(2);
  size_t i = 0;
  for (; i < words.size() && i < 3 && words[i] != "dash"; ++i) {
    if (i == 0)
      stroke.join = Keyword(in, a, words[i], Reason::kUnknownJoin, {"miter", "round", "bevel"});
    if (i == 1)
      stroke.cap = Keyword(in, a, words[i], Reason::kUnknownCap, {"butt", "round", "square"});
    if (i == 2) stroke.miterLimit = RealWord(in, a, words[i], "the miter limit");
  }
  if (i == words.size()) return stroke;
  if (words[i] != "dash")
    in.Fail(a, "expected 'dash' after the miter limit, not '" + words[i].substr(0, 40) + "'");
  double total = 0;
  for (++i; i < words.size() && words[i] != "offset"; ++i) {
    const double length = RealWord(in, a, words[i], "the dash length");
    if (length < 0) in.Fail(a, ReasonText(Reason::kDashLengths));
    stroke.dashes.push_back(length);
    total += length;
  }
  if (stroke.dashes.empty() || !(total > 0)) in.Fail(a, ReasonText(Reason::kDashLengths));
  if (i < words.size()) {
    if (i + 2 != words.size()) in.Fail(a, "offset takes one number, at the end");
    stroke.dashOffset = RealWord(in, a, words[i + 1], "the dash offset");
  }
  return stroke;
}

// What a dash costs besides its caps, in outline pieces: its four sides, and the walk and
// the contour of its own, which cost as much again.
constexpr double kDashPieces = 10;

void StrokePath(Interpreter& in, const Args& a) {
  PKelDraw& dc = in.Current();
  const PGradient* paint = PaintArg(in, a, 3);
  const PPath& path = *PathArg(in, a).path;
  const KdStroke stroke = StrokeArgs(in, a);
  RequireFinite(in, a, path);
  // The outline has two sides a piece and a join a vertex (round ones with up to a half
  // circle of chords, as many as the width asks), and each dash two caps; its length is the
  // path's twice and the width for each of them.
  const KdPathCost cost = KdMeasurePath(path);
  const double half = std::max(stroke.width, 1.0) / 2;
  const double arc = std::min(512.0, 6 * std::sqrt(half));
  double dashes = 0;
  if (!stroke.dashes.empty()) {
    double period = 0;
    for (const double d : stroke.dashes) period += d;
    dashes =
        std::min(cost.travel / period * static_cast<double>(stroke.dashes.size()) + 1, 4194304.0);
  }
  const double ends = (dashes + cost.pieces) * (stroke.cap == KD_CAP_ROUND ? arc : 2);
  const double joins = cost.pieces * (stroke.join == KD_JOIN_ROUND ? arc : 3);
  const double pieces = 2 * cost.pieces + joins + ends + kDashPieces * dashes;
  const double reach =
      half * std::max(stroke.join == KD_JOIN_MITER ? stroke.miterLimit : 1.0, 1.5) + 1;
  ChargeOutline(in, a, path, pieces, 2 * cost.travel + (joins + ends) * 2 * reach, reach);
  if (KdStrokePath(&dc, path, stroke, 255, paint) == 0)
    in.Fail(a, ReasonText(Reason::kStrokeOutline));
}

}  // namespace

const Command kPathCommands[] = {
    {"path", "name:name", MakePath, "makes an empty path (or empties the path of that name)"},
    {"pathmove", "name:name x:real y:real", PathMove, "starts a sub-path at (x, y)"},
    {"pathline", "name:name x:real y:real", PathLine, "adds a line to (x, y)"},
    {"pathquad", "name:name cx:real cy:real x:real y:real", PathQuad,
     "adds a quadratic curve through the control point to (x, y)"},
    {"pathcubic", "name:name c1x:real c1y:real c2x:real c2y:real x:real y:real", PathCubic,
     "adds a cubic curve through the two control points to (x, y)"},
    {"patharc", "name:name rx:real ry:real rotation:real large:0..1 sweep:0..1 x:real y:real",
     PathArc, "adds an elliptical arc to (x, y), as SVG's arc command"},
    {"pathclose", "name:name", PathClose, "closes the sub-path back to its start"},
    {"pathdata", "name:name data:name", PathData, "adds the sub-paths of SVG path data"},
    {"pathrect", "name:name left:real top:real right:real bottom:real", PathRect,
     "adds a rectangle as a closed sub-path"},
    {"pathroundrect", "name:name left:real top:real right:real bottom:real rx:real ry:real",
     PathRoundRect, "adds a rectangle with corners rounded by rx and ry"},
    {"pathellipse", "name:name cx:real cy:real rx:real ry:real", PathEllipse,
     "adds the ellipse of centre (cx, cy) and radii rx, ry"},
    {"pathtransform", "name:name a:real b:real c:real d:real e:real f:real", PathTransform,
     "maps every point: x' = a x + c y + e, y' = b x + d y + f"},
    {"pathtranslate", "name:name tx:real ty:real", PathTranslate, "moves every point by (tx, ty)"},
    {"pathscale", "name:name sx:real [sy:real]", PathScale,
     "scales every point from the origin (by sx both ways when sy is left out)"},
    {"pathrotate", "name:name degrees:real [cx:real] [cy:real]", PathRotate,
     "turns every point clockwise on the screen about (cx, cy) or the origin"},
    {"fillpath", "name:name [rule:name] [opacity:0..255] [gradient:clause]", FillPath,
     "fills the path anti-aliased with the brush, or in the colours of gradient NAME, by the "
     "nonzero (default) or evenodd rule"},
    {"strokepath", "name:name width:real [options:rest] [gradient:clause]", StrokePath,
     "strokes the path anti-aliased with the brush, or in the colours of gradient NAME: "
     "strokepath NAME WIDTH [JOIN [CAP [MITERLIMIT]]] [dash A B ... [offset O]] [gradient G]; "
     "width 0 is a hairline"},
};
const size_t kPathCommandCount = sizeof kPathCommands / sizeof kPathCommands[0];

}  // namespace kdhost
