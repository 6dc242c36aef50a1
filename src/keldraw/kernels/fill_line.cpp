// Colour-line fills. They store whole 32-bit words where the pixel size allows (two 16-bit
// pixels a word, four 24-bit pixels as three words, two 48-bit pixels as three words) and
// finish the tail byte by byte; the bytes are those of writing the pixels one by one. The
// word loops are plain enough for the compiler to vectorise.
#include "keldraw/kernels/fill_line_p.h"

#include <cstring>

namespace kd {
namespace {

inline void Store32(BYTE* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Writes `count` groups of three words w0, w1, w2 (12 bytes a group).
inline void StoreTriples(BYTE* dst, uint32_t w0, uint32_t w1, uint32_t w2, size_t count) {
  for (size_t i = 0; i < count; ++i, dst += 12) {
    Store32(dst, w0);
    Store32(dst + 4, w1);
    Store32(dst + 8, w2);
  }
}

// The word that holds bytes k .. k+3 of a pattern.
inline uint32_t PatternWord(const BYTE* pattern, size_t k) {
  uint32_t w;
  std::memcpy(&w, pattern + k, 4);
  return w;
}

}  // namespace

void FillLine16(BYTE* dst, uint16_t value, size_t n) {
  const uint32_t word = uint32_t{value} | (uint32_t{value} << 16);
  size_t i = 0;
  for (; i + 2 <= n; i += 2) Store32(dst + 2 * i, word);
  if (i < n) {
    dst[2 * i] = static_cast<BYTE>(value);
    dst[2 * i + 1] = static_cast<BYTE>(value >> 8);
  }
}

void FillLine24(BYTE* dst, uint32_t value, size_t n) {
  // Four pixels b g r b | g r b g | r b g r: three words.
  BYTE pattern[12];
  for (size_t k = 0; k < 12; ++k) pattern[k] = static_cast<BYTE>(value >> (8 * (k % 3)));
  StoreTriples(dst, PatternWord(pattern, 0), PatternWord(pattern, 4), PatternWord(pattern, 8),
               n / 4);
  const size_t done = (n / 4) * 12;
  std::memcpy(dst + done, pattern, (n % 4) * 3);
}

void FillLine32(BYTE* dst, uint32_t value, size_t n) {
  for (size_t i = 0; i < n; ++i) Store32(dst + 4 * i, value);
}

void FillLine48(BYTE* dst, uint64_t value, size_t n) {
  // Two pixels are three words.
  BYTE pattern[12];
  for (size_t k = 0; k < 12; ++k) pattern[k] = static_cast<BYTE>(value >> (8 * (k % 6)));
  StoreTriples(dst, PatternWord(pattern, 0), PatternWord(pattern, 4), PatternWord(pattern, 8),
               n / 2);
  if (n % 2) std::memcpy(dst + (n / 2) * 12, pattern, 6);
}

}  // namespace kd
