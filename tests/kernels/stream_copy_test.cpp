/*
 * Copies short runs to 16 destination alignments at each kernel level that can be forced, fences,
 * and checks the whole destination, including the filler around the run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "keldraw/kernels/kernel_table_p.h"

namespace {

TEST(StreamCopy, CopiesExactlyTheBytesAtEveryAlignmentAndLevel) {
  std::vector<BYTE> src(128);
  // The first 73 bytes, as far as the copies read, do not contain the filler 0xEE, so an uncopied
  // byte shows up.
  for (size_t i = 0; i < src.size(); ++i) src[i] = BYTE(i * 7 + 1);
  alignas(16) BYTE dst[160];
  for (kd::KernelLevel level : {kd::KernelLevel::kPortable, kd::KernelLevel::kSse2}) {
    if (!kd::test::ForceKernelLevel(level)) continue;
    const kd::KernelTable& k = kd::Kernels();
    for (size_t offset = 0; offset < 16; ++offset) {
      for (size_t n = 0; n <= 70; ++n) {
        std::fill(std::begin(dst), std::end(dst), BYTE(0xEE));
        k.streamCopy(dst + offset, src.data() + 3, n);
        k.streamFence();
        for (size_t i = 0; i < sizeof(dst); ++i) {
          const bool inside = i >= offset && i < offset + n;
          ASSERT_EQ(dst[i], inside ? src[3 + i - offset] : 0xEE)
              << int(level) << " " << offset << " " << n << " " << i;
        }
      }
    }
  }
  kd::test::ResetKernelLevel();
}

}  // namespace
