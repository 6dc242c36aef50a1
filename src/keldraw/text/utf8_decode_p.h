// UTF-8 into code points, for text from any source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kdtext {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

// Appends the code points of the bytes to *out. Each ill-formed sequence becomes one U+FFFD:
// a byte that cannot start a sequence, or the longest start of a well-formed sequence that
// is cut short (by a wrong byte, which then starts the next sequence, or by the end). So
// overlong forms, surrogates and values above U+10FFFF give one U+FFFD per byte, and nothing
// past text + bytes is read. Throws std::bad_alloc as the vector does.
void DecodeUtf8(const char* text, size_t bytes, std::vector<uint32_t>* out);

}  // namespace kdtext
