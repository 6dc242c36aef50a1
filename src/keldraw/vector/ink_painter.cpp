// Spans of ink into the row pipeline. Without a shield, texture or mask the pipeline's
// coverage is the ink's complement, 255 - g, which is what the ink step makes of an all-zero
// coverage line; so the mix is fed that directly, and a wholly covered span stores the
// colour line as it is.
#include "keldraw/vector/ink_painter_p.h"

#include <cstring>

#include "keldraw/objects/brush.h"
#include "keldraw/platform/global_memory_p.h"

namespace kd::vec {

InkPainter::InkPainter(PKelDraw& dc, const PixelWindow& window)
    : m_dc(dc), m_window(window), m_store(dc) {}

bool InkPainter::Prepare() {
  PBrush* brush = m_dc.GetBrush();
  const PKel* pattern = brush->GetPattern();
  if ((pattern != nullptr ? pattern->GetBitCount() : brush->GetBitCount()) != m_dc.GetBitCount())
    return false;
  const int64_t pixels = m_window.width;
  const size_t stride = size_t(((pixels * m_dc.GetBitCount() + 32) / 32) * 4);
  BYTE* base = m_block.Alloc(GMEM_MOVEABLE, 2 * stride + 2 * size_t(pixels));
  if (base == nullptr) return false;
  m_lines = RowLines{base, base + stride, base + 2 * stride};
  m_pInk = base + 2 * stride + size_t(pixels);
  m_bSolid = brush->GetStyle() == KD_BRUSH_SOLID && pattern == nullptr;
  if (m_bSolid) brush->GetHorLine(0, LONG(pixels - 1), 0, m_lines.colour);
  return true;
}

const BYTE* InkPainter::Colour(LONG x0, LONG x1, LONG y) {
  if (!m_bSolid) m_dc.GetBrush()->GetHorLine(x0, x1, y, m_lines.colour);
  return m_lines.colour;
}

void InkPainter::Row(int32_t row, const InkSpan* spans, size_t count) {
  const LONG y = LONG(m_window.top + row);
  CoverageSteps steps = CoverageSteps::Of(m_dc);
  const bool direct = !steps.Any();
  for (size_t i = 0; i < count; ++i) {
    const InkSpan& s = spans[i];
    const LONG x0 = LONG(m_window.left + s.x0), x1 = LONG(m_window.left + s.x1 - 1);
    const size_t n = size_t(s.x1 - s.x0);
    const bool whole = s.ink == nullptr && s.level == 255;
    if (direct && whole) {
      m_store.Store(x0, x1, y, Colour(x0, x1, y));
    } else if (direct) {
      BYTE* cov = m_lines.coverage;
      if (s.ink == nullptr) {
        std::memset(cov, 255 - s.level, n);
      } else {
        for (size_t k = 0; k < n; ++k) cov[k] = BYTE(255 - s.ink[k]);
      }
      BYTE* target = m_store.Target(x0, x1, y, m_lines.target);
      m_store.Mix(x0, x1, y, Colour(x0, x1, y), target, cov);
    } else {
      steps.ink = nullptr;
      if (!whole) {
        if (s.ink == nullptr) std::memset(m_pInk, s.level, n);
        steps.ink = s.ink != nullptr ? s.ink : m_pInk;
      }
      PaintRow(m_store, steps, x0, x1, y, n, m_lines, ColourReadsTarget::kNo,
               [&](BYTE*) { return Colour(x0, x1, y); });
    }
  }
}

}  // namespace kd::vec
