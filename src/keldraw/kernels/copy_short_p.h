// Copies of short runs of bytes, inline: the rows of small fills and pen stamps and the tails
// of the vector loops are a few dozen bytes, where a call to memcpy costs more than the copy.
// A run is copied in pieces that lie wholly inside it and may overlap: pieces of kPiece bytes
// from its start, the last one ending at its end; a run shorter than kPiece as one piece of
// 16, 8 or 4 bytes at each end; under four bytes byte by byte. Source and destination do not
// overlap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "keldraw/platform/types.h"

namespace kd {

namespace copy_short {
// The first and the last kPiece bytes of a run of kPiece to 2 kPiece bytes.
template <size_t kPiece>
inline void Ends(BYTE* dst, const BYTE* src, size_t bytes) {
  std::memcpy(dst, src, kPiece);
  std::memcpy(dst + bytes - kPiece, src + bytes - kPiece, kPiece);
}
}  // namespace copy_short

// kPiece is 16, or 32 in the AVX2 kernels (where a 32-byte copy is one vector).
template <size_t kPiece = 16>
inline void CopyShort(BYTE* dst, const BYTE* src, size_t bytes) {
  static_assert(kPiece == 16 || kPiece == 32, "pieces of 16 or 32 bytes");
  if (bytes >= kPiece) {
    size_t i = 0;
    for (; i + kPiece <= bytes; i += kPiece) std::memcpy(dst + i, src + i, kPiece);
    if (i < bytes) std::memcpy(dst + bytes - kPiece, src + bytes - kPiece, kPiece);
  } else if (kPiece > 16 && bytes >= 16) {
    copy_short::Ends<16>(dst, src, bytes);
  } else if (bytes >= 8) {
    copy_short::Ends<8>(dst, src, bytes);
  } else if (bytes >= 4) {
    copy_short::Ends<4>(dst, src, bytes);
  } else {
    for (size_t i = 0; i < bytes; ++i) dst[i] = src[i];
  }
}

// A row of any length: memcpy beyond 64 bytes, else CopyShort.
inline void CopyRow(BYTE* dst, const BYTE* src, size_t bytes) {
  if (bytes > 64) {
    std::memcpy(dst, src, bytes);
  } else {
    CopyShort(dst, src, bytes);
  }
}

// One line of `bytes` bytes into h rows `pitch` bytes apart. A line of 8 to 32 bytes is read
// once, as its two end pieces, and every row takes both: no call and no length test a row.
inline void CopyRowToRows(BYTE* row, int64_t pitch, int64_t h, const BYTE* line, size_t bytes) {
  const auto ends = [&](auto piece) {
    constexpr size_t kPiece = decltype(piece)::value;
    BYTE head[kPiece], tail[kPiece];
    std::memcpy(head, line, kPiece);
    std::memcpy(tail, line + bytes - kPiece, kPiece);
    for (; h > 0; --h, row += pitch) {
      std::memcpy(row, head, kPiece);
      std::memcpy(row + bytes - kPiece, tail, kPiece);
    }
  };
  if (bytes >= 16 && bytes <= 32) {
    ends(std::integral_constant<size_t, 16>{});
  } else if (bytes >= 8 && bytes < 16) {
    ends(std::integral_constant<size_t, 8>{});
  } else {
    for (; h > 0; --h, row += pitch) CopyRow(row, line, bytes);
  }
}

}  // namespace kd
