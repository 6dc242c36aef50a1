// What the tests of every kernel level share: biased random lines, the levels to compare
// with the portable reference, line lengths and sentinels.
#pragma once

#include <random>
#include <vector>

#include "keldraw/kernels/kernel_table_p.h"

namespace kdtest {

using kd::KernelLevel;

// Bytes biased to 0x00 and 0xFF, in runs so that whole vector blocks of 0 and 255 occur.
inline std::vector<BYTE> BiasedBytes(std::mt19937& rng, size_t n) {
  std::vector<BYTE> out;
  while (out.size() < n) {
    const size_t run = 1 + rng() % 40;
    const uint32_t kind = rng() % 4;
    for (size_t i = 0; i < run && out.size() < n; ++i) {
      static const BYTE kEdges[] = {0x00, 0xFF, 0x01, 0xFE, 0x7F, 0x80};
      const uint32_t r = rng();
      out.push_back(kind == 0 ? 0x00 : kind == 1 ? 0xFF : kind == 2 ? BYTE(r) : kEdges[r % 6]);
    }
  }
  return out;
}

// Restores the best level when a test ends.
struct LevelGuard {
  ~LevelGuard() { kd::test::ResetKernelLevel(); }
};

inline constexpr KernelLevel kSimdLevels[] = {KernelLevel::kSse2, KernelLevel::kAvx2};
inline constexpr size_t kMaxLength = 3 * 32 + 3;  // three AVX2 blocks of coverage plus three
inline constexpr size_t kSentinels = 16;
inline constexpr BYTE kSentinel = 0xA5;

}  // namespace kdtest
