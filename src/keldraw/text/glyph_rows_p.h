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

  // The columns left..right - 1 that ForEachRun covers from now on.
  void StartBand(int64_t left, int64_t right);
  // The bytes `out` must hold for a band of that many columns: merging runs whole blocks.
  static int64_t OutBytes(int64_t columns) { return columns + kGlyphBlock; }

  // Merges the band's coverage of image row `row` into `out` (OutBytes of the band) and calls
  // paint(first, last, coverage) for each run of columns glyphs reach, runs apart by at least
  // `gap` columns painted separately: columns first..last of the band, their coverage from
  // out + first (0 where no glyph inks).
  template <typename Paint>
  void ForEachRun(int64_t row, BYTE* out, int64_t gap, Paint&& paint) const {
    int64_t start = 0, end = -1;  // the run being merged, columns start..end - 1; none yet
    const int64_t rowInText = row - m_llY;
    const int64_t bandWidth = m_llBandRight - m_llBandLeft;
    for (size_t i = m_nFirst; i < m_nEnd; ++i) {
      const PlacedGlyph& placed = m_oLayout.glyphs[i];
      const int64_t r = rowInText - placed.top;
      if (static_cast<uint64_t>(r) >= static_cast<uint64_t>(placed.rows)) continue;
      const int64_t left = m_llX + placed.left - m_llBandLeft;
      const int64_t c0 = std::max<int64_t>(left, 0);
      const int64_t c1 = std::min<int64_t>(left + placed.width, bandWidth);
      if (c0 >= c1) continue;
      if (end < 0 || c0 - end >= gap) {
        if (end >= 0) paint(start, end - 1, out + start);
        start = end = c0;
      }
      const uint8_t* src = placed.coverage + r * placed.stride + (c0 - left);
      if (c0 >= end) {
        // Past the run's end nothing is held yet: zero up to the glyph, copy the glyph.
        for (int64_t c = end; c < c0; c += kGlyphBlock) std::memset(out + c, 0, kGlyphBlock);
        for (int64_t c = 0; c < c1 - c0; c += kGlyphBlock)
          std::memcpy(out + c0 + c, src + c, kGlyphBlock);
      } else {
        for (int64_t c = end; c < c1; c += kGlyphBlock) std::memset(out + c, 0, kGlyphBlock);
        MaxBlocks(out + c0, src, c1 - c0);
      }
      end = std::max(end, c1);
    }
    if (end >= 0) paint(start, end - 1, out + start);
  }

 private:
  // dst = max(dst, src) over n bytes rounded up to whole blocks: src has zeros, and dst
  // room, for the rest of the last block.
  static void MaxBlocks(BYTE* __restrict dst, const uint8_t* __restrict src, int64_t n) {
    for (int64_t c = 0; c < n; c += kGlyphBlock)
      for (int k = 0; k < kGlyphBlock; ++k)
        dst[c + k] = dst[c + k] > src[c + k] ? dst[c + k] : src[c + k];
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
