#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "keldraw/kernels/stream_copy_p.h"

namespace {

TEST(StreamCopy, CopiesExactlyTheBytesAtEveryAlignment) {
  std::vector<BYTE> src(128);
  for (size_t i = 0; i < src.size(); ++i) src[i] = BYTE(i * 7 + 1);
  alignas(16) BYTE dst[160];
  for (size_t offset = 0; offset < 16; ++offset) {
    for (size_t n = 0; n <= 70; ++n) {
      std::fill(std::begin(dst), std::end(dst), BYTE(0xEE));
      kd::StreamCopy(dst + offset, src.data() + 3, n);
      kd::StreamFence();
      for (size_t i = 0; i < sizeof(dst); ++i) {
        const bool inside = i >= offset && i < offset + n;
        ASSERT_EQ(dst[i], inside ? src[3 + i - offset] : 0xEE) << offset << " " << n << " " << i;
      }
    }
  }
}

}  // namespace
