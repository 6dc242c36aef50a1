/*
 * A linear search compares length, then bytes; Keep fills the list first and afterwards overwrites
 * it as a ring.
 */
#include "keldraw/text/shape_cache_p.h"

#include <cstring>

namespace kdtext {

const std::vector<ShapedGlyph>* ShapeCache::Find(const char* text, size_t bytes) const {
  if (bytes > kMaxTextBytes) return nullptr;
  for (const Entry& e : m_aEntries) {
    if (e.text.size() == bytes && (bytes == 0 || std::memcmp(e.text.data(), text, bytes) == 0))
      return &e.glyphs;
  }
  return nullptr;
}

void ShapeCache::Keep(const char* text, size_t bytes, const std::vector<ShapedGlyph>& glyphs) {
  if (bytes > kMaxTextBytes) return;
  Entry entry{std::string(text, bytes), glyphs};
  if (m_aEntries.size() < kEntries) {
    m_aEntries.push_back(std::move(entry));
    return;
  }
  // m_nNext is still 0 when the list fills, so the 33rd text kept replaces the first.
  m_aEntries[m_nNext] = std::move(entry);
  m_nNext = (m_nNext + 1) % kEntries;
}

}  // namespace kdtext
