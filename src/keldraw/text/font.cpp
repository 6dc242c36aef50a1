// PFont: making a face at a pixel size from a file, from memory or by family name.
#include <hb-ft.h>

#include <new>
#include <string>

#include "keldraw/text/font_face_p.h"
#include "keldraw/text/font_match_p.h"
#include "keldraw/text/text_layout_p.h"

namespace {

// A creating method drops the font it holds, checks its arguments, builds a new Face in a local
// pointer and moves it into m_pFace only after the last step that can fail, so a failed call
// leaves the font empty. Creation by family name turns the name into a path and face index through
// MatchFontFile and ends in CreateFromFile. File and memory fonts both pass through Prepare, which
// stores the metrics the getters return and sets up the shaper and buffer kept with the face.
constexpr const char* kDefaultFamily = "DejaVu Sans";
// Where Debian's fonts-dejavu-core puts it, for a machine without a fontconfig setup.
constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// 26.6 fixed point to whole pixels, rounding up (ascent, descent) or to nearest.
int32_t CeilPixels(FT_Pos v) { return static_cast<int32_t>((static_cast<int64_t>(v) + 63) >> 6); }
// Adding half a pixel (32/64) before the shift rounds to nearest: 95 gives 1, 96 gives 2.
int32_t RoundPixels(FT_Pos v) { return static_cast<int32_t>((static_cast<int64_t>(v) + 32) >> 6); }

// Sizes the face and sets up its shaper; false when the face is no scalable font or cannot
// take the size.
bool Prepare(PFont::Face* f, int32_t pixelSize) {
  if (!FT_IS_SCALABLE(f->face)) return false;
  // The size must be set before the metrics are read and before the shaper is created, since both
  // take their scale from the sized face.
  if (FT_Set_Pixel_Sizes(f->face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
  const FT_Size_Metrics& m = f->face->size->metrics;
  f->pixelSize = pixelSize;
  f->ascent = CeilPixels(m.ascender);
  // FreeType gives the descender as negative below the baseline; negated, it becomes a distance
  // downwards.
  f->descent = CeilPixels(-m.descender);
  f->lineHeight = RoundPixels(m.height);
  if (f->ascent < 0 || f->descent < 0 || f->ascent > 4 * pixelSize ||
      f->descent > 4 * pixelSize) {
    // A malformed header: place the baseline by the size alone.
    f->ascent = pixelSize - pixelSize / 5;
    // The two parts add up to pixelSize: size 20 gives 16 and 4, and sizes below 5 give a descent
    // of 0.
    f->descent = pixelSize / 5;
  }
  // A line is at least as high as ascent plus descent, so neighbouring lines do not overlap: 15 +
  // 4 with a height of 17 becomes 19.
  if (f->lineHeight < f->ascent + f->descent || f->lineHeight > 8 * pixelSize) {
    f->lineHeight = f->ascent + f->descent;
  }
  f->shaper = hb_ft_font_create_referenced(f->face);
  if (f->shaper == nullptr) return false;
  // Shaping has to use the flags the glyphs are rendered with, or hinted advances would not fit
  // the drawn shapes.
  hb_ft_font_set_load_flags(f->shaper, kdtext::kGlyphLoadFlags);
  f->shapeBuffer = hb_buffer_create();
  // hb_buffer_create returns an inert buffer rather than null when memory runs out, so success has
  // to be asked for.
  return hb_buffer_allocation_successful(f->shapeBuffer) != 0;
}

bool SizeInBounds(int32_t pixelSize) {
  return pixelSize >= kKdMinFontPixels && pixelSize <= kKdMaxFontPixels;
}

}  // namespace

// Users go before what they use: shaper, face, then library. The null checks let a half-built Face
// be destroyed, and `bytes` is freed only after this body, so a memory face never outlives its
// data.
PFont::Face::~Face() {
  if (shapeBuffer != nullptr) hb_buffer_destroy(shapeBuffer);
  if (shaper != nullptr) hb_font_destroy(shaper);  // drops its reference to the face
  if (face != nullptr) FT_Done_Face(face);
  if (library != nullptr) FT_Done_FreeType(library);
}

PFont::PFont() = default;
PFont::~PFont() = default;

void PFont::DestroyFont() { m_pFace.reset(); }
BOOL PFont::IsEmpty() const { return m_pFace == nullptr ? TRUE : FALSE; }
int32_t PFont::GetPixelSize() const { return m_pFace ? m_pFace->pixelSize : 0; }
int32_t PFont::GetAscent() const { return m_pFace ? m_pFace->ascent : 0; }
int32_t PFont::GetDescent() const { return m_pFace ? m_pFace->descent : 0; }
int32_t PFont::GetLineHeight() const { return m_pFace ? m_pFace->lineHeight : 0; }
const char* PFont::GetFileName() const { return m_pFace ? m_pFace->fileName.c_str() : ""; }

int32_t PFont::CreateFromFile(const char* path, int32_t pixelSize, int32_t faceIndex) {
  DestroyFont();
  if (path == nullptr || !SizeInBounds(pixelSize) || faceIndex < 0) return 0;
  std::unique_ptr<Face> f(new (std::nothrow) Face);
  if (f == nullptr || FT_Init_FreeType(&f->library) != 0) return 0;
  if (FT_New_Face(f->library, path, faceIndex, &f->face) != 0) {
    f->face = nullptr;
    return 0;
  }
  if (!Prepare(f.get(), pixelSize)) return 0;
  try {
    f->fileName = path;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  m_pFace = std::move(f);
  return 1;
}

int32_t PFont::CreateFromMemory(const void* data, size_t size, int32_t pixelSize,
                                int32_t faceIndex) {
  DestroyFont();
  if (data == nullptr || size == 0 || !SizeInBounds(pixelSize) || faceIndex < 0) return 0;
  if (size > static_cast<size_t>(INT32_MAX)) return 0;  // FreeType counts bytes in FT_Long
  std::unique_ptr<Face> f(new (std::nothrow) Face);
  if (f == nullptr) return 0;
  try {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // FreeType reads from the buffer for as long as the face lives, so the copy is made before the
    // face is opened.
    f->bytes.assign(bytes, bytes + size);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (FT_Init_FreeType(&f->library) != 0) return 0;
  if (FT_New_Memory_Face(f->library, f->bytes.data(), static_cast<FT_Long>(size), faceIndex,
                         &f->face) != 0) {
    f->face = nullptr;
    return 0;
  }
  if (!Prepare(f.get(), pixelSize)) return 0;
  // Only the pointer moves; the Face stays where it is, and so does the data FreeType points to.
  m_pFace = std::move(f);
  return 1;
}

int32_t PFont::CreateFromFamily(const char* family, int32_t pixelSize) {
  DestroyFont();
  if (family == nullptr || !SizeInBounds(pixelSize)) return 0;
  std::string file;
  int32_t index = 0;
  // The default font is tried only when nothing matches; a matched file that fails to load gives
  // 0.
  if (kdtext::MatchFontFile(family, &file, &index)) {
    return CreateFromFile(file.c_str(), pixelSize, index);
  }
  return CreateDefault(pixelSize);
}

int32_t PFont::CreateDefault(int32_t pixelSize) {
  DestroyFont();
  if (!SizeInBounds(pixelSize)) return 0;
  std::string file;
  int32_t index = 0;
  // Passing the family a second time rejects a substitute, so the fixed path is tried before any
  // other font is accepted.
  if (kdtext::MatchFontFile(kDefaultFamily, &file, &index, kDefaultFamily) &&
      CreateFromFile(file.c_str(), pixelSize, index)) {
    return 1;
  }
  if (CreateFromFile(kDefaultFontPath, pixelSize)) return 1;
  // No DejaVu Sans anywhere: whatever fontconfig prefers for it.
  return kdtext::MatchFontFile(kDefaultFamily, &file, &index)
             ? CreateFromFile(file.c_str(), pixelSize, index)
             : 0;
}

int32_t PFont::MeasureText(const char* text, size_t bytes, KdTextExtent* extent) {
  if (m_pFace == nullptr || extent == nullptr) return 0;
  kdtext::TextLayout layout;
  if (!kdtext::LayOut(m_pFace.get(), text, bytes, &layout)) return 0;
  extent->advance = static_cast<int32_t>(layout.advance);
  extent->ink = layout.ink;
  return 1;
}
