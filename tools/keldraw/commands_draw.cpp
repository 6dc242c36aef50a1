// The drawing commands. Each estimates its work before it runs and is refused when that
// passes the host's limits: pen lines cost a stamp every twentieth of the pen size along
// their length (in eighths of a pixel on a sub-pixel context), each stamp its overhead and
// pen size squared pixels; fills cost their area and their rows.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "keldraw/objects/pen.h"
#include "keldraw/support/point_array.h"
#include "command_table.h"
#include "interpreter.h"
#include "work_costs.h"

namespace kdhost {
namespace {

// Carries out the commands listed in kDrawCommands, which is how the functions here are reached. A
// handler takes the current context and its selected pen or brush from the Interpreter, charges
// the estimated work where there is any to charge, and then calls the library, so the charge must
// stay ahead of the drawing. Arguments are fetched by their position in the row's argument text,
// so a row and its handler must change together.
double Distance(const POINT& p, const POINT& q) {
  // The first operand is widened before the subtraction, so far-apart coordinates cannot overflow
  // LONG.
  return std::hypot(static_cast<double>(q.x) - p.x, static_cast<double>(q.y) - p.y);
}

void ChargeStamps(Interpreter& in, const Args& a, const PPen& pen, double stamps,
                  double overhead = cost::kStamp) {
  const double size = pen.GetPenSize();
  // With a pen of size 10, three stamps cost 3 * (100 + overhead). The stamp count is also passed
  // on by itself.
  in.ChargeWork(a, stamps * (size * size + overhead), stamps);
}

void DrawPixel(Interpreter& in, const Args& a) {
  ChargeStamps(in, a, in.SelectedPen(a), 1);
  in.Current().DrawPixel(a.i32(0), a.i32(1));
}

void MoveTo(Interpreter& in, const Args& a) {
  in.SelectedPen(a);
  POINT p{a.i32(0), a.i32(1)};
  in.Current().MoveTo(&p);
}

void LineTo(Interpreter& in, const Args& a) {
  PPen& pen = in.SelectedPen(a);
  POINT p{a.i32(0), a.i32(1)};
  // The command gives just the end point, so the length is measured from the pen's current point,
  // and this has to happen before the line is drawn.
  in.ChargePenPath(a, pen, Distance(pen.GetCurrentPoint(), p), 1);
  if (!in.Current().LineTo(&p)) in.Fail(a, "the library could not draw the line");
}

void DrawLine(Interpreter& in, const Args& a) {
  PPen& pen = in.SelectedPen(a);
  in.ChargePenPath(a, pen, Distance(POINT{a.i32(0), a.i32(1)}, POINT{a.i32(2), a.i32(3)}), 1);
  if (!in.Current().DrawLine(a.i32(0), a.i32(1), a.i32(2), a.i32(3))) {
    in.Fail(a, "the library could not draw the line");
  }
}

void DrawPolyLine(Interpreter& in, const Args& a) {
  PPen& pen = in.SelectedPen(a);
  // A copy, because Args hands out its points as const while the library is given a plain POINT
  // pointer.
  std::vector<POINT> points = a.points();
  double length = 0;
  // Points (0,0), (3,4), (3,10) give 5 + 6 = 11. A single point gives length 0.
  for (size_t i = 1; i < points.size(); ++i) length += Distance(points[i - 1], points[i]);
  in.ChargePenPath(a, pen, length, points.size());
  if (!in.Current().DrawPolyLine(points.data(), static_cast<int32_t>(points.size()))) {
    in.Fail(a, "the library could not draw the polyline");
  }
}

// Reads four values in a row from index first. Arguments left out would read as 0, so callers with
// optional ones check them beforehand.
RECT RectArgs(const Args& a, size_t first) {
  return RECT{a.i32(first), a.i32(first + 1), a.i32(first + 2), a.i32(first + 3)};
}

void FrameRect(Interpreter& in, const Args& a) {
  PPen& pen = in.SelectedPen(a);
  RECT r = RectArgs(a, 0);
  // The absolute value keeps a rectangle with swapped corners from giving a negative length, and
  // so a charge that is too low.
  const double w = std::fabs(static_cast<double>(r.right) - r.left);
  const double h = std::fabs(static_cast<double>(r.bottom) - r.top);
  in.ChargePenPath(a, pen, 2 * (w + h), 4);
  in.Current().FrameRect(&r);
}

void DoStroke(Interpreter& in, const Args& a) {
  // The cast relies on asking ObjectArg for the pen kind.
  auto* pen = static_cast<PPen*>(in.ObjectArg(a, 0, ObjectKind::kPen, false));
  PKelDraw& dc = in.Current();
  // The stroke selects the pen for its duration; a pen bound to another bit depth would be
  // refused and draw nothing.
  const PKel* colours = pen->GetColorImage();
  // Two ways to mismatch: the pen is already selected somewhere at another depth, or it carries a
  // colour image of another depth. A pen that is neither selected nor has a colour image passes.
  if ((pen->GetSelectCount() > 0 && pen->GetBitCount() != dc.GetBitCount()) ||
      (colours != nullptr && colours->GetBitCount() != dc.GetBitCount())) {
    in.Fail(a, "the library refuses pen " + a.text(0) + " here (another bit depth)");
  }
  // Uses the per-point overhead of a stroke in place of the default stamp overhead.
  ChargeStamps(in, a, *pen, static_cast<double>(a.points().size()), cost::kStrokePoint);
  PPointArray points;
  for (const POINT& p : a.points()) {
    if (!points.Add(p.x, p.y)) in.Fail(a, "out of memory for the points");
  }
  dc.DoStroke(&points, pen);
}

void FillRect(Interpreter& in, const Args& a) {
  PKelDraw& dc = in.Current();
  in.SelectedBrush(a);
  // Arguments can be left out only from the end, so having the first without the fourth means one
  // to three were given.
  if (a.has(0) && !a.has(3)) in.Fail(a, "give all of left top right bottom, or none");
  RECT whole{0, 0, dc.GetImageWidth(), dc.GetImageHeight()};
  RECT r = a.has(0) ? RectArgs(a, 0) : whole;
  in.ChargeArea(a, r);
  // The whole image is passed to the library as nullptr; the rectangle built for that case serves
  // only the charge.
  dc.FillRect(a.has(0) ? &r : nullptr, in.BeginProgress("fillrect"), 0, 100);
  in.EndProgress();
}

void FillBrushHorLine(Interpreter& in, const Args& a) {
  in.SelectedBrush(a);
  // The command includes x1 but a RECT excludes its right and bottom edges, hence the + 1: x0 2,
  // x1 5, y 7 becomes (2, 7, 6, 8), one row of four pixels.
  in.ChargeArea(a, RECT{a.i32(0), a.i32(2), a.i32(1) + 1, a.i32(2) + 1});
  in.Current().FillBrushHorLine(a.i32(0), a.i32(1), a.i32(2));
}

void BitBlt(Interpreter& in, const Args& a) {
  PKelDraw& source = in.ContextArg(a, 4);
  PKelDraw& dc = in.Current();
  if (source.GetImageType() != dc.GetImageType()) {
    in.Fail(a, "the source's pixel format (type " + std::to_string(source.GetImageType()) +
                   ") differs from this context's (type " + std::to_string(dc.GetImageType()) +
                   ")");
  }
  if (const PKel* mask = source.GetMask()) {
    if (mask->GetBitCount() != 8 && mask->GetBitCount() != 1) {
      in.Fail(a, "the source's mask must have 8 bits or 1 bit a pixel");
    }
  }
  // A source that does not repeat bounds the rows and columns copied.
  const bool bounded = !source.IsEnableRepeat();
  // Clamped for the charge alone: asking for 100 columns from a source 40 wide is charged as 40,
  // while BitBlt below still gets the full 100. A repeating source can fill the whole width, so it
  // is charged in full.
  const LONG w = bounded ? std::min(a.i32(2), source.GetImageWidth()) : a.i32(2);
  const LONG h = bounded ? std::min(a.i32(3), source.GetImageHeight()) : a.i32(3);
  in.ChargeArea(a, RECT{a.i32(0), a.i32(1), a.i32(0) + w, a.i32(1) + h}, cost::kBlitRow);
  dc.BitBlt(a.i32(0), a.i32(1), a.i32(2), a.i32(3), &source, a.i32(5), a.i32(6),
            in.BeginProgress("bitblt"), 0, 100);
  in.EndProgress();
}

}  // namespace

const Command kDrawCommands[] = {
    {"drawpixel", "x:coord y:coord", DrawPixel, "stamps the selected pen once"},
    {"moveto", "x:coord y:coord", MoveTo, "moves the pen's current point"},
    {"lineto", "x:coord y:coord", LineTo, "draws from the current point to the point"},
    {"drawline", "x0:coord y0:coord x1:coord y1:coord", DrawLine, "draws a line"},
    {"drawpolyline", "points:points", DrawPolyLine, "draws a path through the points"},
    {"framerect", "left:coord top:coord right:coord bottom:coord", FrameRect,
     "draws a rectangle's outline inside it with the selected pen"},
    {"dostroke", "pen:name points:points", DoStroke, "stamps the pen once at every point"},
    {"fillrect", "[left:coord] [top:coord] [right:coord] [bottom:coord]", FillRect,
     "fills a rectangle (right and bottom excluded), or the whole image, with the brush"},
    {"fillbrushhorline", "x0:coord x1:coord y:coord", FillBrushHorLine,
     "fills pixels x0..x1 of row y with the brush"},
    {"bitblt", "x:coord y:coord width:coord height:coord source:name sx:coord sy:coord", BitBlt,
     "copies a rectangle of a context of the same format, under the source's mask"},
};
// Taken from the array itself, so a new row needs no count changed.
const size_t kDrawCommandCount = sizeof kDrawCommands / sizeof kDrawCommands[0];

}  // namespace kdhost
