// The shaping of texts drawn lately, kept per font: labels, legends and captions are drawn
// again and again, and shaping costs more than painting a short text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kdtext {

// One glyph as the shaper places it: positions in 1/64 pixels, y upwards.
struct ShapedGlyph {
  uint32_t index;
  int32_t xAdvance;
  int32_t yAdvance;
  int32_t xOffset;
  int32_t yOffset;
};

class ShapeCache {
 public:
  static constexpr size_t kEntries = 32;        // texts kept, the oldest replaced first
  static constexpr size_t kMaxTextBytes = 256;  // longer texts are shaped every time

  // The glyphs kept for exactly these bytes, or null. Valid until the next Keep.
  const std::vector<ShapedGlyph>* Find(const char* text, size_t bytes) const;
  // Keeps the glyphs of the text (not one longer than kMaxTextBytes). Throws std::bad_alloc.
  void Keep(const char* text, size_t bytes, const std::vector<ShapedGlyph>& glyphs);

 private:
  struct Entry {
    std::string text;
    std::vector<ShapedGlyph> glyphs;
  };
  std::vector<Entry> m_aEntries;
  size_t m_nNext = 0;  // the entry Keep replaces once all are used
};

}  // namespace kdtext
