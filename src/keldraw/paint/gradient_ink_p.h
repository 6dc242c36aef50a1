// A vector fill's rows of ink painted in a gradient's colours: each span's colours composited
// source-over through the context's shield, texture and mask, the ink (already scaled by the
// fill's opacity) as the last coverage step. The colours are taken at the spans' own
// coordinates, before a repeating image wraps them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "keldraw/paint/gradient_p.h"
#include "keldraw/paint/paint_rows_p.h"
#include "keldraw/vector/ink_rows_p.h"

namespace kd {

class GradientInk final : public vec::InkRows {
 public:
  GradientInk(PKelDraw& dc, const PGradient& paint, const vec::PixelWindow& window);
  // One for a band of rows of a fill split into bands, beside the fill's own (whose palette
  // search it shares).
  GradientInk(PKelDraw& dc, const GradientInk& first);

  // False when the gradient paints nothing (then nothing needs to be rasterised).
  bool Paints() const { return m_gradient.Paints(); }
  // The lines for spans as wide as the window; false when memory runs out.
  bool Prepare();
  // The bytes of those lines, and the lines laid out in as many bytes from base, made
  // elsewhere (a band's); false where Prepare would fail but for the memory.
  int64_t LineBytes() const;
  bool Lay(BYTE* base);
  void Row(int32_t row, const vec::InkSpan* spans, size_t count) override;

 private:
  GradientRows m_gradient;
  PaintRows m_rows;
  vec::PixelWindow m_window;
  PMem m_block;
  BYTE* m_level = nullptr;  // a line of one ink level, for spans without their own ink
};

}  // namespace kd
