// The coverage rows of a placed text: for one image row and a band of columns, the glyphs'
// coverage merged into one row (the stronger ink wins where glyphs overlap).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "keldraw/platform/types.h"
#include "keldraw/text/text_layout_p.h"

namespace kdtext {

class GlyphRows {
 public:
  // The layout placed at (x, y); its glyphs are put in order of their left edges.
  GlyphRows(TextLayout& layout, LONG x, LONG y);

  // The columns left..right - 1 that Merge fills from now on.
  void StartBand(int64_t left, int64_t right);
  // Merges the band's coverage of image row `row` into `out` (one byte a column of the band)
  // and calls paint(first, last, coverage) for each run of columns glyphs reach, runs apart
  // by at least `gap` columns painted separately: columns first..last of the band, their
  // coverage from out + first (0 where no glyph inks). What lies outside the runs is left.
  template <typename Paint>
  void ForEachRun(int64_t row, BYTE* out, int64_t gap, Paint&& paint) const {
    int64_t start = 0, end = -1;  // the run being merged, columns start..end - 1; none yet
    for (size_t i = m_nFirst; i < m_nEnd; ++i) {
      const PlacedGlyph& placed = m_oLayout.glyphs[i];
      const int64_t top = m_llY + placed.top;
      if (row < top || row >= top + placed.rows) continue;
      const int64_t left = m_llX + placed.left - m_llBandLeft;
      const int64_t c0 = std::max<int64_t>(left, 0);
      const int64_t c1 = std::min<int64_t>(left + placed.width, m_llBandRight - m_llBandLeft);
      if (c0 >= c1) continue;
      if (end < 0 || c0 - end >= gap) {
        if (end >= 0) paint(start, end - 1, out + start);
        start = end = c0;
      }
      const uint8_t* src = placed.coverage + (row - top) * placed.width;
      // Where the glyph overlaps the run the stronger ink wins; beyond, it is copied.
      const int64_t overlap = std::min(c1, end);
      if (c0 < overlap) MaxInto(out + c0, src + (c0 - left), overlap - c0);
      if (c1 > end) {
        const int64_t from = std::max(c0, end);
        std::memset(out + end, 0, static_cast<size_t>(from - end));
        std::memcpy(out + from, src + (from - left), static_cast<size_t>(c1 - from));
        end = c1;
      }
    }
    if (end >= 0) paint(start, end - 1, out + start);
  }

 private:
  // dst = max(dst, src), n bytes.
  static void MaxInto(BYTE* __restrict dst, const uint8_t* __restrict src, int64_t n) {
    for (int64_t c = 0; c < n; ++c) dst[c] = dst[c] > src[c] ? dst[c] : src[c];
  }

  const TextLayout& m_oLayout;
  int64_t m_llX;
  int64_t m_llY;
  int64_t m_llMaxWidth = 0;  // of any glyph, so a band finds the glyphs reaching into it
  int64_t m_llBandLeft = 0;
  int64_t m_llBandRight = 0;
  size_t m_nFirst = 0;  // the glyphs that may reach into the band
  size_t m_nEnd = 0;
};

}  // namespace kdtext
