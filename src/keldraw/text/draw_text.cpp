// KdDrawText: a laid-out text painted row by row. The glyphs of each row are merged into one
// coverage row first (where glyphs overlap, the stronger ink wins), so a pixel two glyphs
// touch is mixed once, and the row's inked runs then go through the context's row pipeline
// with that coverage as its ink line, the step after the mask.
#include <algorithm>
#include <cstring>

#include "keldraw/context/kel_draw.h"
#include "keldraw/kernels/pixel_math_p.h"
#include "keldraw/objects/brush.h"
#include "keldraw/paint/composite.h"
#include "keldraw/paint/gradient_p.h"
#include "keldraw/paint/paint_rows_p.h"
#include "keldraw/platform/global_memory_p.h"
#include "keldraw/raster/row_pipeline_p.h"
#include "keldraw/support/mem.h"
#include "keldraw/text/glyph_rows_p.h"
#include "keldraw/text/text_layout_p.h"

namespace {

// Columns of the text painted at a time: the coverage row and the pipeline's lines are
// this wide, whatever the text's length.
constexpr int64_t kBandPixels = 2048;
// Glyphs this many columns apart or more are painted as separate spans of a row; closer
// ones share a span (the columns between them have no ink, which leaves their pixels).
constexpr int64_t kGapPixels = 16;

struct Box {
  int64_t left, top, right, bottom;  // left and top inclusive
};

// The text's ink box placed at (x, y), clipped to the image unless it repeats (then to the
// coordinates a span can carry).
Box PlacedInk(const PKelDraw& dc, LONG x, LONG y, const RECT& ink) {
  Box box{int64_t{x} + ink.left, int64_t{y} + ink.top, int64_t{x} + ink.right,
          int64_t{y} + ink.bottom};
  const Box bounds = dc.IsEnableRepeat()
                         ? Box{INT32_MIN, INT32_MIN, int64_t{INT32_MAX} + 1, int64_t{INT32_MAX} + 1}
                         : Box{0, 0, dc.GetImageWidth(), dc.GetImageHeight()};
  box.left = std::max(box.left, bounds.left);
  box.top = std::max(box.top, bounds.top);
  box.right = std::min(box.right, bounds.right);
  box.bottom = std::min(box.bottom, bounds.bottom);
  return box;
}

// The context's row pipeline over spans of up to a band, the glyph coverage as its ink line.
class BrushPainter {
 public:
  BrushPainter(PKelDraw& dc, BYTE opacity)
      : m_oStore(dc, kd::RowPlan(dc).AlphaOf(kd::PaintAlpha::kBrush)), m_nOpacity(opacity) {}

  bool Prepare(PKelDraw& dc, int64_t pixels) {
    const PBrush* brush = dc.GetBrush();
    const PKel* pattern = brush->GetPattern();
    if ((pattern != nullptr ? pattern->GetBitCount() : brush->GetBitCount()) != dc.GetBitCount())
      return false;
    const size_t stride = static_cast<size_t>(((pixels * dc.GetBitCount() + 32) / 32) * 4);
    BYTE* base = m_oBlock.Alloc(GMEM_MOVEABLE, 2 * stride + static_cast<size_t>(pixels));
    if (base == nullptr) return false;
    m_oLines = kd::RowLines{base, base + stride, base + 2 * stride};
    // A solid brush paints the same pixel everywhere, in whole bytes even at 1 and 4 bits:
    // one line of it serves every span.
    m_bSolid = brush->GetStyle() == KD_BRUSH_SOLID && pattern == nullptr;
    if (m_bSolid) dc.GetBrush()->GetHorLine(0, static_cast<LONG>(pixels - 1), 0, m_oLines.colour);
    return true;
  }

  void Paint(PKelDraw& dc, LONG x0, LONG x1, LONG y, const BYTE* ink) {
    kd::CoverageSteps steps = m_oStore.Plan().Steps();
    steps.ink = ink;
    steps.opacity = static_cast<BYTE>(kd::Div255(uint32_t{steps.opacity} * m_nOpacity + 127));
    kd::PaintRow(m_oStore, steps, x0, x1, y, static_cast<size_t>(int64_t{x1} - x0 + 1), m_oLines,
                 kd::ColourReadsTarget::kNo, [&](BYTE*) {
                   if (!m_bSolid) dc.GetBrush()->GetHorLine(x0, x1, y, m_oLines.colour);
                   return m_oLines.colour;
                 });
  }

 private:
  kd::RowStore m_oStore;
  PMem m_oBlock;
  kd::RowLines m_oLines{};
  BYTE m_nOpacity;
  bool m_bSolid = false;
};

// A gradient's colours at the spans' own coordinates, composited over the pixels.
class GradientPainter {
 public:
  GradientPainter(PKelDraw& dc, BYTE opacity, const PGradient& paint)
      : m_oGradient(kd::GradientAccess::Of(paint)), m_oRows(dc, KD_OP_SRC_OVER, opacity) {}

  bool Paints() const { return m_oGradient.Paints(); }
  bool Prepare(PKelDraw&, int64_t pixels) { return m_oRows.Reserve(pixels); }

  void Paint(PKelDraw&, LONG x0, LONG x1, LONG y, const BYTE* ink) {
    const size_t n = static_cast<size_t>(int64_t{x1} - x0 + 1);
    m_oGradient.Row(x0, y, reinterpret_cast<uint32_t*>(m_oRows.SourceLine()), n);
    m_oRows.Paint(x0, x1, y, m_oRows.SourceLine(), ink);
  }

 private:
  kd::GradientRows m_oGradient;
  kd::PaintRows m_oRows;
};

// Paints the laid-out text band by band, each inked run of a row through the painter.
template <class Painter>
int32_t PaintText(PKelDraw& dc, LONG x, LONG y, kdtext::TextLayout& layout, const Box& box,
                  Painter& painter) {
  kdtext::GlyphRows rows(layout, x, y);
  PMem coverageBlock;
  BYTE* const coverage =
      coverageBlock.Alloc(GMEM_MOVEABLE, static_cast<size_t>(kdtext::GlyphRows::OutBytes(kBandPixels)));
  if (coverage == nullptr || !painter.Prepare(dc, std::min(kBandPixels, box.right - box.left))) return 0;
  for (int64_t bandLeft = box.left; bandLeft < box.right; bandLeft += kBandPixels) {
    const int64_t bandRight = std::min(box.right, bandLeft + kBandPixels);
    rows.StartBand(bandLeft, bandRight);
    for (int64_t row = box.top; row < box.bottom; ++row) {
      rows.ForEachRun(row, coverage, kGapPixels, [&](int64_t first, int64_t last, const BYTE* ink) {
        painter.Paint(dc, static_cast<LONG>(bandLeft + first), static_cast<LONG>(bandLeft + last),
                      static_cast<LONG>(row), ink);
      });
    }
  }
  return 1;
}

}  // namespace

int32_t KdDrawText(PKelDraw* dc, LONG x, LONG y, const char* text, size_t bytes, PFont* font,
                   int32_t opacity, const PGradient* paint) {
  if (dc == nullptr || dc->IsEmpty() || font == nullptr || font->IsEmpty() || opacity < 0 ||
      opacity > 255 || (paint == nullptr ? dc->GetBrush() == nullptr : paint->GetStopCount() == 0)) {
    return 0;
  }
  kdtext::TextLayout layout;
  if (!kdtext::LayOut(font->GetFace(), text, bytes, &layout)) return 0;
  const Box box = PlacedInk(*dc, x, y, layout.ink);
  if (layout.glyphs.empty() || box.left >= box.right || box.top >= box.bottom) return 1;
  const BYTE strength = static_cast<BYTE>(opacity);
  if (paint == nullptr) {
    BrushPainter painter(*dc, strength);
    return PaintText(*dc, x, y, layout, box, painter);
  }
  GradientPainter painter(*dc, strength, *paint);
  if (!painter.Paints()) return 1;
  return PaintText(*dc, x, y, layout, box, painter);
}

int32_t KdDrawText(PKelDraw* dc, LONG x, LONG y, const char* text, size_t bytes, PFont* font) {
  return KdDrawText(dc, x, y, text, bytes, font, 255);
}
