// Rows of premultiplied colour painted into a context by a compositing operator, through the
// context's shield, texture and mask at an opacity: what KdComposite and the gradient fills
// share (composite.h gives the rules).
//
//   kd::PaintRows rows(dc, KD_OP_SRC_OVER, opacity);
//   if (!rows.Reserve(width)) return 0;                   // once per operation
//   ... for each span: n premultiplied pixels into rows.SourceLine(), then
//   rows.Paint(x0, x1, y, rows.SourceLine());
//
// Spans lie inside the image, or anywhere on an image that repeats. Type 10 and type 8 rows
// are composited in place; every other type goes through blue, green, red and back through
// the type's colour conversion, and only the pixels the coverage reaches are stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "keldraw/context/kel_draw.h"
#include "keldraw/image/rgb_store_p.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/raster/row_pipeline_p.h"
#include "keldraw/support/mem.h"

namespace kd {

class PaintRows {
 public:
  PaintRows(PKelDraw& dc, int32_t op, BYTE opacity);
  PaintRows(const PaintRows&) = delete;
  PaintRows& operator=(const PaintRows&) = delete;

  // Buffers for spans of up to n pixels; false when the memory cannot be had.
  bool Reserve(int64_t n);
  // n pixels of premultiplied blue, green, red, alpha for the caller to fill.
  BYTE* SourceLine() const { return m_source; }
  // 3 bytes a pixel of scratch, free between calls of Paint.
  BYTE* ColourScratch() const { return m_bgr; }
  // True when nothing scales the coverage: every pixel takes the operator's result whole.
  bool Unfiltered() const { return !m_steps.Any(); }
  // The stored pixels of x0..x1 of row y of a type-10 context that nothing filters, for a
  // source-over of opaque colour that may be written over them as it is; else null. The
  // caller then records the change with Changed.
  BYTE* OpaqueStore(LONG x0, LONG x1, LONG y) const;
  void Changed(LONG x0, LONG x1, LONG y) { m_store.Changed(x0, x1, y); }
  // Paints x0..x1 of row y with n = x1 - x0 + 1 pixels of source, the coverage also scaled
  // by an ink line of n bytes where one is given (as text's glyph coverage).
  void Paint(LONG x0, LONG x1, LONG y, const BYTE* source, const BYTE* ink = nullptr);

 private:
  void PaintConverted(LONG x0, LONG x1, LONG y, const BYTE* source, const BYTE* cov, size_t n);

  PKelDraw& m_dc;
  RowStore m_store;
  CoverageSteps m_steps;
  int32_t m_type;
  CompositeLineFn m_kernel;  // onto this context's pixels (type 10) or opaque ones
  PMem m_block;
  BYTE* m_source = nullptr;  // 4 bytes a pixel
  BYTE* m_work = nullptr;    // 4 bytes a pixel: a row being composited
  BYTE* m_cov = nullptr;     // the coverage line
  BYTE* m_pick = nullptr;    // which pixels a converted row stores (0) or leaves (255)
  BYTE* m_bgr = nullptr;     // 3 bytes a pixel
  BYTE* m_target = nullptr;  // a row in the context's own format
  BYTE* m_colour = nullptr;  // the composited row in the context's own format
  std::optional<NearestEntry> m_nearest;  // palette types
};

}  // namespace kd
