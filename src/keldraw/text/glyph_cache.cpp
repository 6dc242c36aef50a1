// Rendering glyphs into coverage rows, and keeping them.
#include <ft2build.h>
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdlib>
#include <new>

#include "keldraw/text/font_face_p.h"

namespace kdtext {
namespace {

// No glyph of a sound font at this size reaches this far; a malformed one may claim any
// box, and rendering it would allocate whatever it claims.
int64_t MaxGlyphSide(int32_t pixelSize) { return int64_t{8} * pixelSize + 64; }

// The rendered bitmap of the slot as coverage rows; false for a pixel mode we do not read.
bool CopyBitmap(const FT_Bitmap& bitmap, Glyph* glyph) {
  const int32_t width = static_cast<int32_t>(bitmap.width);
  const int32_t rows = static_cast<int32_t>(bitmap.rows);
  glyph->width = width;
  glyph->rows = rows;
  const size_t stride = static_cast<size_t>(GlyphStride(width));
  glyph->coverage.assign(stride * static_cast<size_t>(rows), 0);
  if (width == 0 || rows == 0) return true;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
    return false;
  }
  // A negative pitch means the rows are stored bottom-up from the buffer's start.
  const int64_t pitch = bitmap.pitch;
  const unsigned char* first =
      pitch >= 0 ? bitmap.buffer : bitmap.buffer + (-pitch) * (static_cast<int64_t>(rows) - 1);
  const int32_t greys = bitmap.num_grays > 1 ? bitmap.num_grays : 256;
  RECT ink{width, rows, 0, 0};
  for (int32_t r = 0; r < rows; ++r) {
    const unsigned char* src = first + pitch * r;
    uint8_t* dst = glyph->coverage.data() + static_cast<size_t>(r) * stride;
    for (int32_t c = 0; c < width; ++c) {
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        dst[c] = (src[c >> 3] & (0x80 >> (c & 7))) != 0 ? 255 : 0;
      } else {
        dst[c] = greys == 256 ? src[c] : static_cast<uint8_t>(src[c] * 255 / (greys - 1));
      }
      if (dst[c] != 0) {
        ink = RECT{std::min(ink.left, c), std::min(ink.top, r), std::max(ink.right, c + 1),
                   r + 1};
      }
    }
  }
  if (ink.right > 0) glyph->ink = ink;
  return true;
}

std::unique_ptr<Glyph> Render(FT_Face face, uint32_t index, int32_t pixelSize) {
  if (FT_Load_Glyph(face, index, kGlyphLoadFlags) != 0) return nullptr;
  FT_GlyphSlot slot = face->glyph;
  auto glyph = std::make_unique<Glyph>();
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    const int64_t limit = MaxGlyphSide(pixelSize) * 64;
    if (static_cast<int64_t>(box.xMax) - box.xMin > limit ||
        static_cast<int64_t>(box.yMax) - box.yMin > limit) {
      return glyph;  // drawn as nothing; the pen still advances
    }
  }
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
    return nullptr;
  }
  // Nor does a sound glyph sit further than that from its origin.
  const int64_t side = MaxGlyphSide(pixelSize);
  if (static_cast<int64_t>(slot->bitmap.width) > side ||
      static_cast<int64_t>(slot->bitmap.rows) > side || std::llabs(slot->bitmap_left) > side ||
      std::llabs(slot->bitmap_top) > side) {
    return glyph;
  }
  glyph->left = slot->bitmap_left;
  glyph->top = slot->bitmap_top;
  if (!CopyBitmap(slot->bitmap, glyph.get())) return nullptr;
  return glyph;
}

}  // namespace

const Glyph* GlyphCache::Find(FT_Face face, uint32_t index, int32_t pixelSize, bool* full) {
  if (index < m_aGlyphs.size() && m_aGlyphs[index] != nullptr) return m_aGlyphs[index].get();
  // Glyph indices are 16-bit in every font format FreeType reads.
  if (index >= static_cast<uint32_t>(face->num_glyphs) || index > 0xFFFF) return nullptr;
  try {
    std::unique_ptr<Glyph> glyph = Render(face, index, pixelSize);
    if (glyph == nullptr) return nullptr;
    if (m_nBytes + glyph->coverage.size() + sizeof(Glyph) > kMaxTextGlyphBytes) {
      *full = true;
      return nullptr;
    }
    if (index >= m_aGlyphs.size()) m_aGlyphs.resize(static_cast<size_t>(face->num_glyphs));
    m_nBytes += glyph->coverage.size() + sizeof(Glyph);
    m_aGlyphs[index] = std::move(glyph);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return m_aGlyphs[index].get();
}

void GlyphCache::Trim() {
  if (m_nBytes <= kMaxCacheBytes) return;
  m_aGlyphs.clear();
  m_nBytes = 0;
}

}  // namespace kdtext
