#include "keldraw/text/glyph_rows_p.h"

#include <algorithm>
#include <cstring>

namespace kdtext {

GlyphRows::GlyphRows(TextLayout& layout, LONG x, LONG y) : m_oLayout(layout), m_llX(x), m_llY(y) {
  std::sort(layout.glyphs.begin(), layout.glyphs.end(),
            [](const PlacedGlyph& a, const PlacedGlyph& b) { return a.left < b.left; });
  for (const PlacedGlyph& g : layout.glyphs) m_llMaxWidth = std::max<int64_t>(m_llMaxWidth, g.glyph->width);
}

void GlyphRows::StartBand(int64_t left, int64_t right) {
  m_llBandLeft = left;
  m_llBandRight = right;
  const auto& glyphs = m_oLayout.glyphs;
  const auto firstAt = [&](int64_t column) {
    return static_cast<size_t>(
        std::lower_bound(glyphs.begin(), glyphs.end(), column,
                         [&](const PlacedGlyph& g, int64_t c) { return m_llX + g.left < c; }) -
        glyphs.begin());
  };
  m_nFirst = firstAt(left - m_llMaxWidth + 1);
  m_nEnd = firstAt(right);
}

bool GlyphRows::Merge(int64_t row, BYTE* out) const {
  bool touched = false;
  for (size_t i = m_nFirst; i < m_nEnd; ++i) {
    const PlacedGlyph& placed = m_oLayout.glyphs[i];
    const Glyph& glyph = *placed.glyph;
    const int64_t top = m_llY + placed.top;
    if (row < top || row >= top + glyph.rows) continue;
    const int64_t left = m_llX + placed.left;
    const int64_t c0 = std::max(left, m_llBandLeft);
    const int64_t c1 = std::min(left + glyph.width, m_llBandRight);
    if (c0 >= c1) continue;
    if (!touched) {
      std::memset(out, 0, static_cast<size_t>(m_llBandRight - m_llBandLeft));
      touched = true;
    }
    const uint8_t* src = glyph.coverage.data() + (row - top) * glyph.width + (c0 - left);
    BYTE* dst = out + (c0 - m_llBandLeft);
    for (int64_t c = 0; c < c1 - c0; ++c) dst[c] = std::max<BYTE>(dst[c], src[c]);
  }
  return touched;
}

}  // namespace kdtext
