/*
 * Fixes a laid-out text at its image position and picks the glyphs a band of columns may touch.
 * The constructor sorts them by left edge, which StartBand's binary search depends on.
 */
#include "keldraw/text/glyph_rows_p.h"

#include <algorithm>
#include <cstring>

namespace kdtext {

GlyphRows::GlyphRows(TextLayout& layout, LONG x, LONG y) : m_oLayout(layout), m_llX(x), m_llY(y) {
  std::sort(layout.glyphs.begin(), layout.glyphs.end(),
            [](const PlacedGlyph& a, const PlacedGlyph& b) { return a.left < b.left; });
  for (const PlacedGlyph& g : layout.glyphs) m_llMaxWidth = std::max<int64_t>(m_llMaxWidth, g.width);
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
  // With a band from column 100 and a widest glyph of 12, the search starts at 89: that glyph's
  // last column is 100.
  m_nFirst = firstAt(left - m_llMaxWidth + 1);
  m_nEnd = firstAt(right);
}

}  // namespace kdtext
