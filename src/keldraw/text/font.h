// Fonts and text. A PFont is one face of a font file at one pixel size, shaped by HarfBuzz
// (kerning, ligatures, right-to-left scripts) and rendered by FreeType into anti-aliased
// glyph coverage (256 levels), which KdDrawText paints through the context's row pipeline:
// the selected brush gives the colour, and the shield, the texture and the mask apply to
// text as to every other span.
//
// Origin and baseline: a text position (x, y) is the top-left corner of the text's line in
// the context's coordinates (y grows downwards, as everywhere): x is where the pen starts,
// y is the line's top (the font's ascender line), and the baseline is the row
// y + GetAscent(). Glyphs sit on whole pixels; the pen advances in 1/64 pixels.
//
// Bounds: pixel sizes kKdMinFontPixels..kKdMaxFontPixels; a text of at most kKdMaxTextBytes
// bytes. Invalid UTF-8 draws U+FFFD for each bad sequence (a lone byte, or the longest
// start of a sequence that could have been valid); a character the font lacks draws the
// font's missing-glyph box. Combining marks (with format characters) more than 64 in a row
// draw U+FFFD each from the 65th on: the shaper's time grows with the square of such a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "keldraw/config.h"
#include "keldraw/module/export.h"
#include "keldraw/platform/types.h"

class PGradient;
class PKelDraw;

constexpr int32_t kKdMinFontPixels = 1;              // the smallest pixel size
constexpr int32_t kKdMaxFontPixels = 1024;           // the largest pixel size
constexpr size_t kKdMaxTextBytes = size_t{1} << 16;  // the longest text, in bytes

// What a text covers, relative to its position (x, y) as KdDrawText takes it.
struct KdTextExtent {
  int32_t advance = 0;       // where the pen ends, in whole pixels from x (rounded)
  RECT ink = {0, 0, 0, 0};   // the box of the pixels the text paints (coverage above 0):
                             // left and top inclusive, right and bottom exclusive; all
                             // zero when nothing is inked
};

// One face of a font at one pixel size (see above).
class KD_API PFont {
 public:
  PFont();
  ~PFont();
  PFont(const PFont&) = delete;
  PFont& operator=(const PFont&) = delete;

  // Each makes the font anew (a font held before is destroyed first): 1, or 0 with the font
  // empty when the file cannot be read, is no font FreeType reads, or the size is out of
  // bounds. A font file may hold several faces; faceIndex picks one.
  int32_t CreateFromFile(const char* path, int32_t pixelSize, int32_t faceIndex = 0);
  // The bytes are copied: the caller's buffer may go once this returns.
  int32_t CreateFromMemory(const void* data, size_t size, int32_t pixelSize,
                           int32_t faceIndex = 0);
  // The font fontconfig finds for the family name ("DejaVu Sans", "serif:bold"). When
  // fontconfig finds nothing at all, the default font.
  int32_t CreateFromFamily(const char* family, int32_t pixelSize);
  // DejaVu Sans: found by fontconfig, else at the path Debian installs it to.
  int32_t CreateDefault(int32_t pixelSize);
  // Destroys the font; the object is empty afterwards.
  void DestroyFont();
  // TRUE when no font is made.
  BOOL IsEmpty() const;

  int32_t GetPixelSize() const;   // 0 when empty
  int32_t GetAscent() const;      // pixels from the line's top to the baseline
  int32_t GetDescent() const;     // pixels from the baseline down to the line's bottom
  int32_t GetLineHeight() const;  // distance of two lines' baselines
  // The file the font was made from; empty for a font made from memory.
  const char* GetFileName() const;

  // Lays out the UTF-8 text without drawing it: 1, or 0 (empty font, null extent, a text
  // longer than kKdMaxTextBytes or null with a non-zero length, no memory).
  int32_t MeasureText(const char* text, size_t bytes, KdTextExtent* extent);

  struct Face;  // FreeType and HarfBuzz state and the glyph cache (text/font_face_p.h)
  Face* GetFace() const { return m_pFace.get(); }

 protected:
  std::unique_ptr<Face> m_pFace;  // null when empty
};

// Paints the UTF-8 text with the context's selected brush, the line's top-left corner at
// (x, y) (see above). Clipped to the image unless it repeats, wrapped when it does; the
// painted pixels count as changed. 1, or 0 with nothing painted: no context, image, font or
// brush, a text as MeasureText refuses it, or no memory. A text that lands wholly outside
// the image, or inks nothing, gives 1.
KD_API int32_t KdDrawText(PKelDraw* dc, LONG x, LONG y, const char* text, size_t bytes,
                          PFont* font);
// The same at an opacity (0..255) that scales the text's coverage, in the colour of the
// selected brush or, given a gradient (paint/gradient.h), in the gradient's colours, which
// go over the pixels as a gradient fill's do; the gradient needs no brush. Also 0 for an
// opacity outside 0..255 or a gradient without stops.
KD_API int32_t KdDrawText(PKelDraw* dc, LONG x, LONG y, const char* text, size_t bytes,
                          PFont* font, int32_t opacity, const PGradient* paint = nullptr);
