// Glyphs drawn through the context against FreeType's own rendering of them, pixel for pixel.
#include <ft2build.h>
#include FT_FREETYPE_H

#include "text_fixture.h"

namespace {

using kdtest::TextCanvas;

struct FreeTypeGlyph {
  int32_t left = 0, top = 0, width = 0, rows = 0;
  std::vector<uint8_t> grey;
};

// The glyph of the character as FreeType renders it, with the load flags text uses.
FreeTypeGlyph Reference(const char* file, int32_t size, uint32_t ch) {
  FreeTypeGlyph out;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  EXPECT_EQ(FT_New_Face(library, file, 0, &face), 0);
  EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)), 0);
  EXPECT_EQ(FT_Load_Char(face, ch, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP), 0);
  EXPECT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
  const FT_Bitmap& b = face->glyph->bitmap;
  out.left = face->glyph->bitmap_left;
  out.top = face->glyph->bitmap_top;
  out.width = static_cast<int32_t>(b.width);
  out.rows = static_cast<int32_t>(b.rows);
  for (int32_t r = 0; r < out.rows; ++r)
    for (int32_t c = 0; c < out.width; ++c) out.grey.push_back(b.buffer[r * b.pitch + c]);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return out;
}

TEST(GlyphCoverage, BlackOnWhiteIsFreeTypesBitmapExactly) {
  for (const int32_t size : {9, 16, 33}) {
    KD_DEFAULT_FONT(font, size);
    for (const char ch : {'a', 'g', 'W', '@', '&'}) {
      const FreeTypeGlyph ref = Reference(font.GetFileName(), size, static_cast<uint32_t>(ch));
      ASSERT_GT(ref.width * ref.rows, 0);
      // Black on white in 8-bit grey: a pixel of ink g mixes to 255 - g, exactly.
      TextCanvas canvas(KD_TYPE_GRAY8, 3 * size, 2 * size, 255, 0);
      const LONG x = size / 2, y = size / 3;
      ASSERT_EQ(kdtest::Draw(canvas.dc, x, y, std::string(1, ch), font), 1);
      const LONG left = x + ref.left, top = y + font.GetAscent() - ref.top;
      for (LONG py = 0; py < canvas.dc.GetImageHeight(); ++py) {
        for (LONG px = 0; px < canvas.dc.GetImageWidth(); ++px) {
          const LONG c = px - left, r = py - top;
          const int ink = c >= 0 && c < ref.width && r >= 0 && r < ref.rows
                              ? ref.grey[static_cast<size_t>(r * ref.width + c)]
                              : 0;
          ASSERT_EQ(canvas.dc.GetPixel(px, py), uint64_t(255 - ink))
              << "'" << ch << "' at size " << size << ", pixel " << px << "," << py;
        }
      }
    }
  }
}

}  // namespace
