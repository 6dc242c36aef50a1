// A text shaped into glyphs placed on whole pixels, relative to the text's position (the
// top-left corner of its line; font.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "keldraw/platform/types.h"
#include "keldraw/text/font_face_p.h"

namespace kdtext {

// A glyph's coverage where the text puts it; what drawing reads of it sits here, so that
// walking the glyphs of a row touches one array.
struct PlacedGlyph {
  int32_t left;  // the glyph's first column and top row, relative to the position
  int32_t top;
  int32_t width;
  int32_t rows;
  int32_t stride;           // bytes from one coverage row to the next (GlyphStride)
  const uint8_t* coverage;  // owned by the face's glyph cache
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;  // in visual order, left to right
  int64_t advance = 0;              // pixels from the position to where the pen ends
  RECT ink = {0, 0, 0, 0};          // the box of the pixels glyphs ink; all zero without
};

// Shapes the UTF-8 text with the face's font (in runs of one direction and script, shown
// in the order of the bidirectional algorithm; direction_runs_p.h) and renders its glyphs through the face's cache, whose glyphs then stay
// until the next layout with the face. False when the text is null with a length, longer
// than kKdMaxTextBytes, needs more glyph memory than GlyphCache::kMaxTextGlyphBytes, or
// memory runs out.
bool LayOut(PFont::Face* face, const char* text, size_t bytes, TextLayout* layout);

}  // namespace kdtext
