// Shapes: ellipses (filled with the brush, or outlined with the pen), triangles, polygons
// and flood fills, painted span by span with the brush.
// On a repeating image the library walks every row between a shape's top and bottom; on a
// non-repeating one it steps over the rows outside the image. A polygon's edges are sorted
// into an edge table once; then a walked row costs its active edges, each edge crossing it
// a place in the row's sorted crossings and half a span.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "keldraw/context/own_primitives.h"
#include "keldraw/objects/pen.h"
#include "command_table.h"
#include "interpreter.h"
#include "script_host.h"
#include "work_costs.h"

namespace kdhost {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Rows from first to last (64-bit values in doubles) that a fill walks: all of them on a
// repeating image or with a span primitive that is not the context's own, those of the image
// otherwise; the rows outside it are stepped over.
struct WalkedRows {
  double first;
  double last;
  double count() const { return std::max(last - first + 1, 0.0); }
};

WalkedRows Walked(PKelDraw& dc, double top, double bottom, double* skipped) {
  WalkedRows rows{top, bottom};
  if (!dc.IsEnableRepeat() && kd::OwnSpanPrimitive(dc)) {
    rows.first = std::max(top, 0.0);
    rows.last = std::min(bottom, static_cast<double>(dc.GetImageHeight()) - 1);
  }
  *skipped = (std::max(bottom - top + 1, 0.0) - rows.count()) * cost::kSkippedRow;
  return rows;
}

// A triangle or polygon: its edge table, its walked rows, every crossing of an edge with a
// walked row, and the area of its bounding box.
void ChargeShape(Interpreter& in, const Args& a, const std::vector<POINT>& points) {
  LONG left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
  for (const POINT& p : points) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  PKelDraw& dc = in.Current();
  double skipped = 0;
  const WalkedRows rows = Walked(dc, top, bottom, &skipped);
  double crossings = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const POINT& p = points[i];
    const POINT& q = points[(i + 1) % points.size()];
    const double from = std::max<double>(std::min(p.y, q.y), rows.first);
    const double to = std::min<double>(std::max(p.y, q.y), rows.last);
    crossings += std::max(to - from + 1, 0.0);
  }
  const double edges = static_cast<double>(points.size());
  in.ChargeWork(a, skipped + edges * (cost::kEdge + std::log2(edges + 1) * cost::kEdgeSort) +
                       rows.count() * cost::kShapeRow + crossings * cost::kCrossing +
                       in.AreaWork(a, RECT{left, top, right + 1, bottom + 1}));
}

RECT OptionalRect(Interpreter& in, const Args& a) {
  if (a.has(0) && !a.has(3)) in.Fail(a, "give all of left top right bottom, or none");
  PKelDraw& dc = in.Current();
  return a.has(0) ? RECT{a.i32(0), a.i32(1), a.i32(2), a.i32(3)}
                  : RECT{0, 0, dc.GetImageWidth(), dc.GetImageHeight()};
}

void FillEllipse(Interpreter& in, const Args& a) {
  PKelDraw& dc = in.Current();
  in.SelectedBrush(a);
  RECT r = OptionalRect(in, a);
  // The rows of the rectangle are walked as a polygon's are; the spans reach column right.
  double skipped = 0;
  const WalkedRows rows = Walked(dc, std::min(r.top, r.bottom), std::max(r.top, r.bottom), &skipped);
  in.ChargeWork(a, skipped + rows.count() * cost::kEllipseRow +
                       in.AreaWork(a, RECT{std::min(r.left, r.right), r.top,
                                           std::max(r.left, r.right) + 1, r.bottom}));
  dc.FillEllipse(a.has(0) ? &r : nullptr, in.BeginProgress("fillellipse"), 0, 100);
  in.EndProgress();
}

void FrameEllipse(Interpreter& in, const Args& a) {
  PKelDraw& dc = in.Current();
  const PPen& pen = in.SelectedPen(a);
  RECT r = OptionalRect(in, a);
  // The outline's length, and one segment per step of about half the pen size of arc. The
  // outline runs through the rectangle inset by the pen, as the library draws it, so a pen
  // larger than the rectangle makes it larger.
  const double inset = (pen.GetPenSize() + 1) / 2;
  const double outset = pen.GetPenSize() / 2;
  const double w = std::fabs(static_cast<double>(r.right) - outset - r.left - inset) / 2;
  const double h = std::fabs(static_cast<double>(r.bottom) - outset - r.top - inset) / 2;
  const double perimeter = kPi * (3 * (w + h) - std::sqrt((3 * w + h) * (w + 3 * h)));
  const double step = std::max(1.0, inset);
  in.ChargePenPath(a, pen, perimeter * 1.1 + 8,
                   static_cast<size_t>(2 * kPi * std::max(w, h) / step) + 2);
  if (!dc.FrameEllipse(a.has(0) ? &r : nullptr)) {
    in.Fail(a, "the library could not draw the outline");
  }
}

void FillTriangle(Interpreter& in, const Args& a) {
  PKelDraw& dc = in.Current();
  in.SelectedBrush(a);
  const std::vector<POINT> points{{a.i32(0), a.i32(1)}, {a.i32(2), a.i32(3)}, {a.i32(4), a.i32(5)}};
  ChargeShape(in, a, points);
  dc.FillTriangle(CPoint(points[0].x, points[0].y), CPoint(points[1].x, points[1].y),
                  CPoint(points[2].x, points[2].y), in.BeginProgress("filltriangle"), 0, 100);
  in.EndProgress();
}

void FillPolygon(Interpreter& in, const Args& a) {
  PKelDraw& dc = in.Current();
  in.SelectedBrush(a);
  std::vector<POINT> points = a.points();
  ChargeShape(in, a, points);
  // The fill also stamps the selected pen, if any, at every vertex.
  if (const PPen* pen = dc.GetPen()) in.ChargePenPath(a, *pen, 0, points.size());
  dc.FillPolygon(points.data(), static_cast<int32_t>(points.size()),
                 in.BeginProgress("fillpolygon"), 0, 100);
  in.EndProgress();
}

void FloodFill(Interpreter& in, const Args& a) {
  PKelDraw& dc = in.Current();
  in.SelectedBrush(a);
  PKel* source = a.has(3) ? in.ContextOrNone(a, 3) : nullptr;
  if (source != nullptr && (source->GetImageWidth() != dc.GetImageWidth() ||
                            source->GetImageHeight() != dc.GetImageHeight())) {
    in.Fail(a, ReasonText(Reason::kOtherSize));
  }
  if (a.i32(0) < 0 || a.i32(0) >= dc.GetImageWidth() || a.i32(1) < 0 ||
      a.i32(1) >= dc.GetImageHeight()) {
    in.Fail(a, "the seed (" + std::to_string(a.i32(0)) + ", " + std::to_string(a.i32(1)) +
                   ") is outside the image");
  }
  // Each pixel is read, tested and marked a few times.
  in.ChargeWork(a, cost::kFloodPixel * dc.GetImageWidth() * dc.GetImageHeight());
  const CPoint seed(a.i32(0), a.i32(1));
  if (!dc.FloodFill(seed, static_cast<int16_t>(a.i32(2)), source)) {
    in.Fail(a, "the library could not make its work image (out of memory)");
  }
}

}  // namespace

const Command kShapeCommands[] = {
    {"fillellipse", "[left:coord] [top:coord] [right:coord] [bottom:coord]", FillEllipse,
     "fills the ellipse inscribed in the rectangle (or the image) with the brush"},
    {"frameellipse", "[left:coord] [top:coord] [right:coord] [bottom:coord]", FrameEllipse,
     "draws the outline of the ellipse inscribed in the rectangle with the pen"},
    {"filltriangle", "x0:coord y0:coord x1:coord y1:coord x2:coord y2:coord", FillTriangle,
     "fills the triangle with the brush"},
    {"fillpolygon", "points:points", FillPolygon,
     "fills the polygon (closed back to its first point) by the even-odd rule"},
    {"floodfill", "x:coord y:coord tolerance:0..32767 [source:name]", FloodFill,
     "fills the 4-connected region around (x, y) whose colours lie within the tolerance"},
};
const size_t kShapeCommandCount = sizeof kShapeCommands / sizeof kShapeCommands[0];

}  // namespace kdhost
