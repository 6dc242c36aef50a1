// The inside of a PFont: the FreeType face at its pixel size, the HarfBuzz font over it, and
// the cache of rendered glyphs. Each font has its own FreeType library instance, so fonts
// share no unlocked state.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "keldraw/text/font.h"
#include "keldraw/text/shape_cache_p.h"

namespace kdtext {

// The load flags of every glyph, for shaping advances and rendering alike: the font's own
// hinting, outlines only (embedded bitmap strikes would mix one-bit glyphs into the text).
constexpr int32_t kGlyphLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP;

// Glyph rows are stored kGlyphBlock bytes at a time, and each row has at least a block of
// zeros behind its pixels, so a row is merged in whole blocks: what a block reads past the
// row's end is zero ink.
constexpr int32_t kGlyphBlock = 16;
inline int32_t GlyphStride(int32_t width) {
  return (width + kGlyphBlock - 1) / kGlyphBlock * kGlyphBlock + kGlyphBlock;
}

// A rendered glyph: coverage rows (0 no ink, 255 full ink) and where they sit relative to
// the glyph's origin on the baseline (left is rightwards, top upwards, as FreeType has it).
struct Glyph {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t rows = 0;
  std::vector<uint8_t> coverage;  // rows of GlyphStride(width) bytes, top first
  // The columns and rows whose coverage holds ink, within the glyph's box (left and top
  // inclusive, right and bottom exclusive): a rendered box may have empty edges. All zero
  // without ink.
  RECT ink = {0, 0, 0, 0};
};

// Glyphs by index, rendered once and kept until the cache holds kMaxCacheBytes of coverage;
// then it starts afresh, but only between texts (Trim), so the glyphs a text is laid out
// with stay put while it is drawn.
class GlyphCache {
 public:
  static constexpr size_t kMaxCacheBytes = size_t{8} << 20;
  // What the glyphs of one text may hold at most, the cache included: a long text of many
  // large glyphs is refused rather than rendered into any amount of memory.
  static constexpr size_t kMaxTextGlyphBytes = size_t{64} << 20;

  // The glyph, rendered when it is not cached; null when FreeType cannot render it (the
  // text then skips it). An outline too large for the pixel size renders as nothing.
  // Sets *full, with null returned, when rendering it would pass kMaxTextGlyphBytes.
  const Glyph* Find(FT_Face face, uint32_t index, int32_t pixelSize, bool* full);
  // Empties the cache when it holds more than kMaxCacheBytes.
  void Trim();

 private:
  std::vector<std::unique_ptr<Glyph>> m_aGlyphs;  // by glyph index
  size_t m_nBytes = 0;
};

}  // namespace kdtext

struct PFont::Face {
  ~Face();

  FT_Library library = nullptr;
  FT_Face face = nullptr;
  hb_font_t* shaper = nullptr;
  hb_buffer_t* shapeBuffer = nullptr;  // kept from text to text, so it keeps its memory
  std::vector<uint8_t> bytes;  // a font made from memory keeps its own copy
  std::string fileName;
  int32_t pixelSize = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t lineHeight = 0;
  kdtext::GlyphCache cache;
  kdtext::ShapeCache shapes;
};
