// The coverage rows of a placed text: for one image row and a band of columns, the glyphs'
// coverage merged into one row (the stronger ink wins where glyphs overlap).
#pragma once

#include <cstdint>

#include "keldraw/platform/types.h"
#include "keldraw/text/text_layout_p.h"

namespace kdtext {

class GlyphRows {
 public:
  // The layout placed at (x, y); its glyphs are put in order of their left edges.
  GlyphRows(TextLayout& layout, LONG x, LONG y);

  // The columns left..right - 1 that Merge fills from now on.
  void StartBand(int64_t left, int64_t right);
  // Writes the band's coverage of image row `row` into out (one byte a column of the band;
  // 0 where no glyph inks); false, with out untouched, when no glyph reaches the row there.
  bool Merge(int64_t row, BYTE* out) const;

 private:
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
