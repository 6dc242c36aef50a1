// Anti-aliased paths: outlines in double coordinates, filled and stroked through the context's
// brush, shield, texture and mask.
//
// Coordinates are in pixels, y down; pixel (x, y) is the unit square [x, x+1) x [y, y+1), so a
// rectangle on whole numbers covers whole pixels with no soft edge. A pixel's coverage is the
// area of its square inside the shape, and enters the row pipeline after the shield, texture
// and mask, as text's coverage does. The rows are painted directly: a class that replaces
// PKelDraw::FillBrushHorLine does not see them, since a span cannot carry coverage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "keldraw/module/export.h"

class PGradient;
class PKelDraw;
class PPointArray;

namespace kd::vec {
struct PathData;    // what a path stores (keldraw/vector/path_data_p.h)
struct PathAccess;  // the drawing code's reading of it
}  // namespace kd::vec

// Which points a set of outlines encloses: those around which the outlines wind a non-zero
// number of times, or an odd number of times.
constexpr int32_t KD_FILL_NONZERO = 0;
constexpr int32_t KD_FILL_EVENODD = 1;  // inside where the outlines wind an odd number of times

// How a stroke turns at a corner: the outer edges meet in a point (cut to a bevel beyond the
// miter limit), ...
constexpr int32_t KD_JOIN_MITER = 0;
constexpr int32_t KD_JOIN_ROUND = 1;  // ... an arc about the corner joins them, ...
constexpr int32_t KD_JOIN_BEVEL = 2;  // ... or a straight line across the corner does.
// How a stroke ends at an open end: at the end itself, ...
constexpr int32_t KD_CAP_BUTT = 0;
constexpr int32_t KD_CAP_ROUND = 1;   // ... in a half disc about it, ...
constexpr int32_t KD_CAP_SQUARE = 2;  // ... or half the width beyond it, squared off.

// An affine map: x' = a x + c y + e, y' = b x + d y + f. Each of Translate, Scale, Rotate and
// Skew appends a step applied after the matrix's existing ones, and returns the matrix.
struct KD_API KdMatrix {
  double a = 1;  // x' from x
  double b = 0;  // y' from x
  double c = 0;  // x' from y
  double d = 1;  // y' from y
  double e = 0;  // x' offset
  double f = 0;  // y' offset

  KdMatrix& Translate(double tx, double ty);  // moves by (tx, ty)
  KdMatrix& Scale(double sx, double sy);      // scales about the origin
  KdMatrix& Rotate(double degrees);                  // clockwise on the screen (y down)
  KdMatrix& Skew(double degreesX, double degreesY);  // x += tan(degreesX) y, y += tan(degreesY) x
  // This matrix followed by then.
  KdMatrix Then(const KdMatrix& then) const;
  // The inverse; false (and the matrix unchanged) when it has none.
  bool Invert();
  void Apply(double* x, double* y) const;  // maps the point (*x, *y) in place
};

// Sub-paths of straight lines, quadratic and cubic Bezier curves and elliptical arcs. Building
// calls return 1, or 0 when memory ran out or an argument is not finite (the path is then
// unchanged). A drawing call before any MoveTo starts at (0, 0); a call after Close starts a
// new sub-path at the closed one's start.
class KD_API PPath {
 public:
  PPath();
  ~PPath();
  PPath(const PPath& other);             // a copy (empty when memory ran out)
  PPath& operator=(const PPath& other);  // copies (unchanged when memory ran out)
  PPath(PPath&& other) noexcept;             // takes other's sub-paths, leaving it empty
  PPath& operator=(PPath&& other) noexcept;  // takes other's sub-paths, giving it these

  int32_t MoveTo(double x, double y);  // starts a new sub-path at (x, y)
  int32_t LineTo(double x, double y);  // a straight line to (x, y)
  // A quadratic Bezier curve pulled towards (cx, cy), ending at (x, y).
  int32_t QuadTo(double cx, double cy, double x, double y);
  // A cubic Bezier curve with the control points (c1x, c1y) and (c2x, c2y), ending at (x, y).
  int32_t CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
  // SVG's elliptical arc from the current point to (x, y).
  int32_t ArcTo(double rx, double ry, double rotationDegrees, bool largeArc, bool sweep, double x,
                double y);
  int32_t Close();  // a line back to the sub-path's start; strokes join there instead of capping

  // Closed shapes, each a sub-path of its own, clockwise on the screen.
  int32_t AddRect(double left, double top, double right, double bottom);
  // The rectangle with its corners rounded by elliptical quarters of radii rx and ry (at
  // most half the sides).
  int32_t AddRoundRect(double left, double top, double right, double bottom, double rx,
                       double ry);
  int32_t AddEllipse(double cx, double cy, double rx, double ry);  // radii, not axes
  int32_t AddPolygon(const double* xy, size_t points);             // x0, y0, x1, y1, ...
  int32_t AddPolygon(PPointArray& points);                         // reads it from the start

  // Maps every point of the path.
  void Transform(const KdMatrix& m);
  // The smallest rectangle holding every point and control point; false for an empty path.
  bool GetBounds(double* left, double* top, double* right, double* bottom) const;
  bool IsEmpty() const;  // no sub-path
  void Clear();          // removes every sub-path

 private:
  friend struct kd::vec::PathAccess;

  // The stored sub-paths, made on the first call that adds to them; null when memory ran out.
  kd::vec::PathData* Writable();

  kd::vec::PathData* m_pData;  // null while the path is empty and has never held anything
};

// Reads SVG path data ("M10 10 h 80 a 20 20 0 0 1 ...": every command, absolute and relative,
// implicit repeats, smooth curves, arcs, numbers in every form the grammar allows) and appends
// its sub-paths to path. On bad data returns 0, leaves path as it was and, where asked, gives
// the byte offset of the fault and a reason in words.
KD_API int32_t KdParsePathData(const char* data, PPath* path, size_t* errorOffset = nullptr,
                               const char** errorReason = nullptr);

// What drawing a path costs, for a host that bounds its work before it draws: at most how
// many straight pieces its lines and curves become (a line one, a curve as many as its bend
// asks at the drawing tolerance, at most 65,536 a curve), and the length of its control
// polygons (closing lines included), which the pieces' lengths, and so the rows they cross,
// never exceed in all. Both 0 for an empty path.
struct KdPathCost {
  double pieces = 0;  // straight pieces, at most
  double travel = 0;  // length of the control polygons
};
// The cost of drawing the path, as KdPathCost says.
KD_API KdPathCost KdMeasurePath(const PPath& path);

// Fills the path under rule (KD_FILL_NONZERO or KD_FILL_EVENODD) with the selected brush, its
// coverage scaled by opacity (0..255) and by the alpha of the brush's colour (image/rgba.h).
// 1 when done (also when nothing lies inside the image); 0 for an empty context, no brush, an
// unknown rule, a non-finite point or a failed allocation.
KD_API int32_t KdFillPath(PKelDraw* dc, const PPath& path, int32_t rule, int32_t opacity = 255);
// The same in the colours of a gradient (keldraw/paint/gradient.h; null: the brush), which go
// over the pixels as a gradient fill's do; a gradient needs no brush, and one without stops
// gives 0. (paint has no default: it would make the form above ambiguous.)
KD_API int32_t KdFillPath(PKelDraw* dc, const PPath& path, int32_t rule, int32_t opacity,
                          const PGradient* paint);

// How a path is stroked. width 0 is a hairline: one pixel wide, anti-aliased. dashes holds the
// lengths of dashes and gaps in turn (empty: solid); dashOffset is how far into the pattern
// the stroke starts.
struct KdStroke {
  double width = 1.0;            // in pixels; 0 draws a hairline
  int32_t join = KD_JOIN_MITER;  // KD_JOIN_...
  int32_t cap = KD_CAP_BUTT;     // KD_CAP_...
  double miterLimit = 4.0;       // in half-widths: a longer miter is cut to a bevel
  std::vector<double> dashes;    // dash, gap, dash, ... lengths in pixels; empty: solid
  double dashOffset = 0.0;       // how far into the dash pattern the stroke starts
};

// Fills the stroke's outline with the non-zero rule, so overlapping parts of one stroke paint
// once; results as KdFillPath's (0 also for a negative or non-finite width, an unknown join or
// cap, a miter limit that is not a number (one below 1 counts as 1), a dash pattern with a
// negative or non-finite length or a zero total or a non-finite offset, dashes cutting the
// path into more than 2^22 pieces, or an outline of more than 2^24 points).
KD_API int32_t KdStrokePath(PKelDraw* dc, const PPath& path, const KdStroke& stroke,
                            int32_t opacity = 255);
// The same in the colours of a gradient, as KdFillPath's.
KD_API int32_t KdStrokePath(PKelDraw* dc, const PPath& path, const KdStroke& stroke,
                            int32_t opacity, const PGradient* paint);
