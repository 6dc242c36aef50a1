// The rows of the anti-aliased rasteriser painted through the context's row pipeline, the
// ink as its last coverage step (after the shield, texture and mask), as text's coverage is.
// All vector painting goes through this one class.
#pragma once

#include <cstddef>
#include <cstdint>

#include "keldraw/raster/row_pipeline_p.h"
#include "keldraw/support/mem.h"
#include "keldraw/vector/ink_rows_p.h"

namespace kd::vec {

class InkPainter final : public InkRows {
 public:
  InkPainter(PKelDraw& dc, const PixelWindow& window);
  // One for a band of rows of a fill split into bands, beside the fill's own.
  InkPainter(PKelDraw& dc, const InkPainter& first) : InkPainter(dc, first.m_window) {}

  // The context's row plan, on which the painter's route rests.
  const RowPlan& Plan() const { return m_store.Plan(); }
  // The fill's opacity scaled by the alpha of the brush's colour: the ink's opacity.
  uint32_t InkOpacity(int32_t opacity) const { return Plan().InkOpacity(PaintAlpha::kBrush, opacity); }
  // Makes the lines for spans as wide as the window; false when the brush is bound to
  // another bit depth than the image or memory runs out.
  bool Prepare();
  // The bytes of those lines, and the lines laid out in that many bytes from base, made
  // elsewhere (a band's on another thread); false as Prepare.
  int64_t LineBytes() const;
  bool Lay(BYTE* base);
  // Asks for the window's first stored rows ahead of the rasteriser, where the row plan
  // says rows take hints: they arrive while the edges are summed, before any hint of the
  // rasteriser could ask for them.
  void HintFirstRows();
  void Row(int32_t row, const InkSpan* spans, size_t count) override;
  // Rows of one colour on the direct route are mixed straight from the cells, where the row
  // plan has a cell kernel for the image's pixels.
  bool TakesCells() const override { return m_cells.nonZero != nullptr; }
  void Cells(int32_t row, const RowCells& cells) override;
  // Asks for the stored pixels where the row's runs of marked chunks begin and end, which the
  // processor would not foresee.
  void Ahead(int32_t row, const uint64_t* bits, size_t words) override;

 private:
  // n pixels of one colour mixed into the stored pixels by their ink.
  void PaintStoredInk(BYTE* stored, const BYTE* ink, size_t n, size_t bytesPerPixel);
  // The colour line of plane columns x0 .. x1 of row y.
  const BYTE* Colour(LONG x0, LONG x1, LONG y);

  PKelDraw& m_dc;
  PixelWindow m_window;
  RowStore m_store;
  PMem m_block;
  RowLines m_lines{};
  BYTE* m_pInk = nullptr;  // a line of one level, for spans without their own ink
  bool m_bSolid = false;   // one colour everywhere, its line kept: it serves every span
  RowPlan::CellKernels m_cells;  // the cell kernels under each rule, or none
  CellPaint m_paint{};     // their colour
  BYTE* m_pOrigin = nullptr;  // with them, the stored pixel of the window's top left
  int64_t m_lPitch = 0;       // and from a row's pixels to the next row's
};

}  // namespace kd::vec
