/*
 * Turns each span of ink into a row of gradient colours and composites it with the ink as
 * coverage. The line buffers must be in place before Row, which writes into both.
 */
#include "keldraw/paint/gradient_ink_p.h"

#include <cstring>

#include "keldraw/paint/composite.h"
#include "keldraw/platform/global_memory_p.h"

namespace kd {

GradientInk::GradientInk(PKelDraw& dc, const PGradient& paint, const vec::PixelWindow& window)
    : m_gradient(GradientAccess::Of(paint)),
      m_rows(dc, KD_OP_SRC_OVER, 255),
      m_window(window) {}

bool GradientInk::Prepare() {
  m_level = m_block.Alloc(GMEM_MOVEABLE, static_cast<size_t>(m_window.width));
  return m_level != nullptr && m_rows.Reserve(m_window.width);
}

void GradientInk::Row(int32_t row, const vec::InkSpan* spans, size_t count) {
  const LONG y = static_cast<LONG>(m_window.top + row);
  for (size_t i = 0; i < count; ++i) {
    const vec::InkSpan& s = spans[i];
    const LONG x0 = static_cast<LONG>(m_window.left + s.x0);
    // Span ends are exclusive while Paint takes an inclusive last column.
    const LONG x1 = static_cast<LONG>(m_window.left + s.x1 - 1);
    const size_t n = static_cast<size_t>(s.x1 - s.x0);
    const BYTE* ink = s.ink;
    // One level for the whole span is spread into a line; full ink stays null.
    if (ink == nullptr && s.level != 255) {
      std::memset(m_level, s.level, n);
      ink = m_level;
    }
    m_gradient.Row(x0, y, reinterpret_cast<uint32_t*>(m_rows.SourceLine()), n);
    m_rows.Paint(x0, x1, y, m_rows.SourceLine(), ink);
  }
}

}  // namespace kd
