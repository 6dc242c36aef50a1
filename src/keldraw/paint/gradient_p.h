// The stored form of a gradient, and how a fill walks it: the table of sampled colours and,
// for each row, where the row's pixel centres lie in the gradient's space.
#pragma once

#include <cstdint>
#include <vector>

#include "keldraw/kernels/gradient_line_p.h"
#include "keldraw/paint/gradient.h"

struct PGradient::Data {
  struct Stop {
    double offset;   // 0..1
    int64_t colour;  // a colour value, alpha as KdRGBA stores it
  };
  int32_t kind = KD_GRADIENT_LINEAR;
  // Linear x0 y0 x1 y1; radial cx0 cy0 r0 cx1 cy1 r1; conic cx cy angle (degrees).
  double geometry[6] = {0, 0, 1, 0, 0, 0};
  int32_t extend = KD_EXTEND_PAD;
  double matrix[6] = {1, 0, 0, 1, 0, 0};  // a, b, c, d, e, f
  std::vector<Stop> stops;  // by offset, stops of one offset in the order added

  // The colours sampled at t = k / (size - 1), premultiplied blue, green, red, alpha in a
  // little-endian word, the last repeated after them (the kernels read the padding, never use
  // it); made on the first fill after a change of the stops.
  mutable uint32_t table[kd::kGradientTableSize + kd::kGradientTablePadding];
  mutable bool tableMade = false;
  mutable bool opaque = false;  // every sample has alpha 255

  void MakeTable() const;
};

namespace kd {

// The stored form of a gradient with stops (every caller tests GetStopCount() first, which
// is 0 for a gradient whose storage could not be made).
struct GradientAccess {
  static const PGradient::Data& Of(const PGradient& gradient) { return *gradient.m_pData; }
};

// A gradient set up for one fill.
class GradientRows {
 public:
  explicit GradientRows(const PGradient::Data& gradient);

  // False when the gradient paints nothing (a degenerate geometry or matrix).
  bool Paints() const { return m_paints; }
  // True when every pixel takes an opaque colour: a row may be stored as it is.
  bool CoversOpaque() const { return m_paints && m_total && m_gradient.opaque; }
  // Pixels x0 .. x0 + n - 1 of row y as premultiplied colours.
  void Row(LONG x0, LONG y, uint32_t* out, size_t n) const;

 private:
  const PGradient::Data& m_gradient;
  GradientLineFn m_kernel = nullptr;
  GradientRow m_row{};
  bool m_paints = false;
  bool m_total = true;  // every pixel is on a circle (radial gradients)
  // Image pixel centres to gradient space: q = (ia x + ic y + ie, ib x + id y + if).
  double m_inverse[6] = {};
  // Linear: t = tx qx + ty qy + t0. Radial and conic: q is taken relative to (ox, oy).
  double m_tx = 0, m_ty = 0, m_t0 = 0, m_ox = 0, m_oy = 0;
};

}  // namespace kd
