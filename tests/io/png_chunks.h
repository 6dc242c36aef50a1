// PNG files made by hand in tests: a chunk with its length and checksum.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

#include "keldraw/platform/types.h"

namespace kdtest {

inline void PutBigEndian(std::vector<BYTE>* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<BYTE>(v >> shift));
}

inline void PutChunk(std::vector<BYTE>* out, const char* kind, const std::vector<BYTE>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  std::vector<BYTE> body(kind, kind + 4);
  body.insert(body.end(), data.begin(), data.end());
  out->insert(out->end(), body.begin(), body.end());
  PutBigEndian(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

}  // namespace kdtest
