#include "keldraw/text/text_layout_p.h"

#include <algorithm>
#include <new>

#include "keldraw/text/direction_runs_p.h"
#include "keldraw/text/utf8_decode_p.h"

namespace kdtext {
namespace {

// 26.6 to the nearest whole pixel (halves upwards).
int64_t RoundPixels(int64_t v) { return (v + 32) >> 6; }

// A malformed font may claim any advance or offset; no glyph of a sound one moves the pen
// further than this, and the bound keeps the sums of the longest text within 32 bits.
int64_t Clamp26(int64_t v, int32_t pixelSize) {
  const int64_t limit = (int64_t{8} * pixelSize + 64) * 64;
  return std::clamp(v, -limit, limit);
}

void AddToInk(RECT* ink, bool* any, const RECT& box) {
  if (!*any) {
    *ink = box;
    *any = true;
    return;
  }
  ink->left = std::min(ink->left, box.left);
  ink->top = std::min(ink->top, box.top);
  ink->right = std::max(ink->right, box.right);
  ink->bottom = std::max(ink->bottom, box.bottom);
}

// The shaper places each mark of a cluster against the marks before it, so a long run of
// them costs time quadratic in its length: the marks (and format characters, which the
// shaper passes over) beyond this many in a row are drawn as U+FFFD.
constexpr size_t kMaxMarksInARow = 64;

void BoundMarkRuns(std::vector<uint32_t>* points) {
  hb_unicode_funcs_t* const unicode = hb_unicode_funcs_get_default();
  size_t run = 0;
  for (uint32_t& point : *points) {
    switch (hb_unicode_general_category(unicode, point)) {
      case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
      case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
      case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
        if (++run > kMaxMarksInARow) point = kReplacementCharacter;
        break;
      default:
        run = 0;
    }
  }
}

// The text's glyphs as HarfBuzz shapes it, run by run in the order they are shown. Each
// run is shaped with the whole text as its context, so joining and marks across a run's
// ends come out as they would in one piece.
bool Shape(PFont::Face* face, const char* text, size_t bytes, std::vector<ShapedGlyph>* out) {
  std::vector<uint32_t> points;
  points.reserve(bytes);
  DecodeUtf8(text, bytes, &points);
  BoundMarkRuns(&points);
  out->clear();
  hb_buffer_t* const shape = face->shapeBuffer;
  for (const DirectionRun& run : VisualRuns(points)) {
    hb_buffer_clear_contents(shape);
    hb_buffer_add_utf32(shape, points.data(), static_cast<int>(points.size()),
                        static_cast<unsigned int>(run.start), static_cast<int>(run.length));
    hb_buffer_set_direction(shape, run.rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(shape);
    hb_shape(face->shaper, shape, nullptr, 0);
    if (!hb_buffer_allocation_successful(shape)) return false;
    unsigned int count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(shape, &count);
    const hb_glyph_position_t* at = hb_buffer_get_glyph_positions(shape, &count);
    for (unsigned int i = 0; i < count; ++i) {
      out->push_back(ShapedGlyph{infos[i].codepoint, at[i].x_advance, at[i].y_advance,
                                 at[i].x_offset, at[i].y_offset});
    }
  }
  return true;
}

}  // namespace

bool LayOut(PFont::Face* face, const char* text, size_t bytes, TextLayout* layout) {
  if ((text == nullptr && bytes != 0) || bytes > kKdMaxTextBytes) return false;
  face->cache.Trim();
  try {
    std::vector<ShapedGlyph> shaped;
    const std::vector<ShapedGlyph>* glyphs = face->shapes.Find(text, bytes);
    if (glyphs == nullptr) {
      if (!Shape(face, text, bytes, &shaped)) return false;
      face->shapes.Keep(text, bytes, shaped);
      glyphs = &shaped;
    }
    layout->glyphs.clear();
    layout->glyphs.reserve(glyphs->size());
    bool inked = false;
    int64_t penX = 0;  // 26.6, rightwards
    int64_t penY = 0;  // 26.6, upwards
    const int32_t size = face->pixelSize;
    for (const ShapedGlyph& at : *glyphs) {
      const int64_t originX = RoundPixels(penX + Clamp26(at.xOffset, size));
      const int64_t originY = RoundPixels(penY + Clamp26(at.yOffset, size));
      penX += Clamp26(at.xAdvance, size);
      penY += Clamp26(at.yAdvance, size);
      bool full = false;
      const Glyph* glyph = face->cache.Find(face->face, at.index, size, &full);
      if (full) return false;
      if (glyph == nullptr || glyph->width == 0 || glyph->rows == 0) continue;
      const auto left = static_cast<int32_t>(originX + glyph->left);
      const auto top = static_cast<int32_t>(face->ascent - originY - glyph->top);
      if (glyph->ink.right > glyph->ink.left) {
        AddToInk(&layout->ink, &inked,
                 RECT{left + glyph->ink.left, top + glyph->ink.top, left + glyph->ink.right,
                      top + glyph->ink.bottom});
      }
      layout->glyphs.push_back(PlacedGlyph{left, top, glyph->width, glyph->rows,
                                           GlyphStride(glyph->width), glyph->coverage.data()});
    }
    if (!inked) layout->ink = RECT{0, 0, 0, 0};
    layout->advance = RoundPixels(penX);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace kdtext
