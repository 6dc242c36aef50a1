// Gradients: linear, radial (between two circles) and conic, with colour stops that may carry
// alpha, painted through a context's shield, texture and mask in place of its brush.
//
// A gradient lives in its own space, which its matrix maps onto the image (x' = a x + c y + e,
// y' = b x + d y + f; the identity at first). Each pixel takes the colour at its centre
// (x + 0.5, y + 0.5), mapped back into that space, at the gradient's parameter t there:
//   linear  t is the position along (x0, y0) -> (x1, y1): 0 at the first point, 1 at the
//           second, constant across;
//   radial  the circles centred (cx0, cy0) of radius r0 at t = 0 and (cx1, cy1) of radius r1
//           at t = 1, and those between and beyond them, move and grow with t; a point takes
//           the largest t whose circle passes through it with a radius of 0 or more, and a
//           point on no such circle is not painted (the W3C canvas rule);
//   conic   t is the angle around (cx, cy), clockwise on the screen, from `angle` degrees
//           (0 points right), a whole turn from 0 to 1; it always repeats.
// Outside 0..1 t is extended: pad (the end colours go on), repeat, or reflect.
//
// Stops give the colour at offsets 0..1 (an offset outside is moved to the nearer end); they
// are kept in the order of their offsets, stops of one offset in the order they were added,
// making a sharp step. Before the first stop and after the last the end stops' colours go on;
// between two stops the premultiplied colours are interpolated. Colours are colour values
// (red in bits 0-7) with alpha as KdRGBA makes it; a colour without alpha is opaque. The
// colours are sampled at 1024 even steps of t.
//
// Painted, a gradient's colour goes over the pixel (source-over) through the shield, texture
// and mask, at an opacity, as KdComposite draws an image (composite.h: onto targets without
// alpha, palette and grey targets through their colour conversion, the nearest entry).
//
// Degenerate gradients paint nothing (and the fill returns 1): a linear gradient of one point,
// a radial gradient of two equal circles, a matrix without an inverse.
#pragma once

#include <cstdint>

#include "keldraw/module/export.h"
#include "keldraw/platform/types.h"

class PKelDraw;
namespace kd {
struct GradientAccess;
}

// The kinds of gradient.
constexpr int32_t KD_GRADIENT_LINEAR = 0;  // along a line
constexpr int32_t KD_GRADIENT_RADIAL = 1;  // between two circles
constexpr int32_t KD_GRADIENT_CONIC = 2;   // around a centre

// What lies beyond the offsets 0 and 1.
constexpr int32_t KD_EXTEND_PAD = 0;      // the end colours go on
constexpr int32_t KD_EXTEND_REPEAT = 1;   // the colours start again
constexpr int32_t KD_EXTEND_REFLECT = 2;  // the colours run back and forth

// A gradient: its kind and geometry, colour stops, extend mode and matrix.
class KD_API PGradient {
 public:
  // A linear gradient from (0, 0) to (1, 0), no stops, pad, the identity matrix.
  PGradient();
  ~PGradient();
  // A copy of other's kind, geometry, stops, extend mode and matrix.
  PGradient(const PGradient& other);
  // Takes other's kind, geometry, stops, extend mode and matrix.
  PGradient& operator=(const PGradient& other);

  // Each sets the kind and geometry and keeps the stops, the extend mode and the matrix; 0,
  // with nothing changed, for an argument that is not finite or a negative radius.
  int32_t CreateLinear(double x0, double y0, double x1, double y1);
  // From the circle (cx0, cy0) of radius r0 at offset 0 to (cx1, cy1) of radius r1 at 1.
  int32_t CreateRadial(double cx0, double cy0, double r0, double cx1, double cy1, double r1);
  // Around (cx, cy) from `angle` degrees, clockwise on the screen.
  int32_t CreateConic(double cx, double cy, double angle);

  // 0, with nothing added, for an offset that is NaN or when memory runs out.
  int32_t AddStop(double offset, int64_t colour);
  // Removes every stop.
  void ClearStops();
  // The number of stops.
  int32_t GetStopCount() const;
  // KD_EXTEND_PAD, _REPEAT or _REFLECT; 0 for another value.
  int32_t SetExtend(int32_t extend);
  // The extend mode, KD_EXTEND_PAD at first.
  int32_t GetExtend() const;
  // The matrix x' = a x + c y + e, y' = b x + d y + f; 0, with the matrix unchanged, for a
  // coefficient that is not finite.
  int32_t SetMatrix(double a, double b, double c, double d, double e, double f);
  // The matrix's a, b, c, d, e, f into m[0..5].
  void GetMatrix(double m[6]) const;
  // KD_GRADIENT_LINEAR, _RADIAL or _CONIC.
  int32_t GetKind() const;

  // The library's own view of the stored gradient (keldraw/paint/gradient_p.h).
  friend struct kd::GradientAccess;
  struct Data;

 private:
  Data* m_pData;  // null when the gradient could not be made: it then has no stops
};

// Fills the rectangle (null: the whole image; clipped to the image, left and top inclusive)
// with the gradient, its coverage scaled by opacity (0..255). 1 when done, also when nothing
// is painted; 0 for an empty context, a null gradient, one without stops, an opacity outside
// 0..255, or when memory runs out.
KD_API int32_t KdFillRectGradient(PKelDraw* dc, const RECT* rect, const PGradient* gradient,
                                  int32_t opacity = 255);
