// The short copies: every length up to a few pieces, at every start within a vector, copies
// exactly its bytes and touches nothing beside them; the row form fills each row alike.
#include <gtest/gtest.h>

#include <vector>

#include "keldraw/kernels/copy_short_p.h"

namespace {

constexpr BYTE kSentinel = 0xA5;

template <size_t kPiece>
void ExpectExactCopies() {
  for (size_t bytes = 0; bytes <= 4 * kPiece + 3; ++bytes) {
    for (size_t offset = 0; offset < 4; ++offset) {
      std::vector<BYTE> src(offset + bytes);
      for (size_t i = 0; i < src.size(); ++i) src[i] = BYTE(i * 37 + bytes);
      std::vector<BYTE> dst(offset + bytes + 16, kSentinel);
      kd::CopyShort<kPiece>(dst.data() + offset, src.data() + offset, bytes);
      for (size_t i = 0; i < dst.size(); ++i) {
        const bool inside = i >= offset && i < offset + bytes;
        ASSERT_EQ(dst[i], inside ? src[i] : kSentinel)
            << "piece " << kPiece << " bytes " << bytes << " offset " << offset << " at " << i;
      }
    }
  }
}

TEST(CopyShort, EveryLengthExactlyItsBytes) {
  ExpectExactCopies<16>();
  ExpectExactCopies<32>();
}

TEST(CopyShort, RowsEachTakeTheLine) {
  for (size_t bytes = 0; bytes <= 80; ++bytes) {
    const int64_t pitch = int64_t(bytes) + 5, rows = 3;
    std::vector<BYTE> line(bytes), store(size_t(pitch * rows), kSentinel);
    for (size_t i = 0; i < bytes; ++i) line[i] = BYTE(200 - i);
    kd::CopyRowToRows(store.data(), pitch, rows, line.data(), bytes);
    for (int64_t r = 0; r < rows; ++r) {
      for (int64_t i = 0; i < pitch; ++i) {
        const BYTE want = size_t(i) < bytes ? line[size_t(i)] : kSentinel;
        ASSERT_EQ(store[size_t(r * pitch + i)], want) << bytes << " row " << r << " at " << i;
      }
    }
  }
}

}  // namespace
