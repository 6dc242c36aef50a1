/*
 * Decodes UTF-8 in one pass: the lead byte gives the length and the second byte's range, then
 * continuation bytes are taken while they fit. Each round consumes at least one byte, so the loop
 * ends on any input.
 */
#include "keldraw/text/utf8_decode_p.h"

namespace kdtext {
namespace {

// The bounds of a sequence's second byte, which rule out overlong forms, surrogates and
// values above U+10FFFF; later bytes are always 0x80..0xBF.
struct Lead {
  int length;  // 0: the byte starts no sequence
  uint8_t lo;
  uint8_t hi;
};

Lead LeadOf(uint8_t b) {
  if (b < 0x80) return {1, 0, 0};
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

void DecodeUtf8(const char* text, size_t bytes, std::vector<uint32_t>* out) {
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  size_t i = 0;
  while (i < bytes) {
    const uint8_t b = p[i];
    const Lead lead = LeadOf(b);
    if (lead.length == 1) {
      out->push_back(b);
      ++i;
      continue;
    }
    if (lead.length == 0) {
      out->push_back(kReplacementCharacter);
      ++i;
      continue;
    }
    // Keeps the lead's payload bits. For length 3 the mask is 0x0F, so E2 82 AC builds 0x2, 0x82,
    // then 0x20AC.
    uint32_t value = b & (0xFF >> (lead.length + 1));
    size_t taken = 1;
    bool whole = true;
    for (int k = 1; k < lead.length; ++k) {
      if (i + taken >= bytes) {
        whole = false;
        break;
      }
      const uint8_t c = p[i + taken];
      const uint8_t lo = k == 1 ? lead.lo : 0x80;
      const uint8_t hi = k == 1 ? lead.hi : 0xBF;
      if (c < lo || c > hi) {
        whole = false;
        break;
      }
      value = (value << 6) | (c & 0x3F);
      ++taken;
    }
    out->push_back(whole ? value : kReplacementCharacter);
    // A byte that did not fit is not in taken and is read again as a lead: E2 82 41 gives U+FFFD,
    // then 0x41.
    i += taken;
  }
}

}  // namespace kdtext
