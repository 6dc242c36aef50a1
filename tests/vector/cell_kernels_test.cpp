// The cell kernels of the anti-aliased rasteriser: every level gives the portable kernel's
// ink, running sum and zeroed cells, byte for byte, on random cells biased to the values that
// matter (none, a whole pixel's area either way, sums that wrap), for every length up to six
// chunks, any carry and opacity; nothing past the n cells and n bytes is touched. The
// portable kernel is the formula of cell_coverage_p.h.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "keldraw/kernels/cell_coverage_p.h"
#include "keldraw/kernels/kernel_table_p.h"

namespace {

struct Result {
  std::vector<int32_t> cells;
  std::vector<BYTE> ink;
  int32_t sum;
};

Result Sum(kd::CellsToInkFn kernel, std::vector<int32_t> cells, size_t n, int32_t carry,
           uint32_t opacity) {
  std::vector<BYTE> ink(n + 16, 0xA5);
  const int32_t sum = kernel(cells.data(), ink.data(), n, carry, opacity);
  return Result{cells, ink, sum};
}

TEST(CellKernels, EveryLevelMatchesTheFormula) {
  std::mt19937 random(3);
  const int32_t full = kd::kCellFull;
  const int32_t picks[] = {0, full, -full, full / 2, -full / 3, 1, -1, INT32_MAX, INT32_MIN, 3 * full};
  for (size_t n = 16; n <= 96; n += 16) {
    for (int trial = 0; trial < 60; ++trial) {
      std::vector<int32_t> cells(n + 16, 0x5A5A5A5A);  // the last 16 must stay
      for (size_t i = 0; i < n; ++i)
        cells[i] = random() % 3 == 0 ? picks[random() % 10] : int32_t(random() % (4 * full)) - 2 * full;
      const int32_t carry = trial % 4 == 0 ? 0 : picks[random() % 10];
      const uint32_t opacity = trial % 3 == 0 ? 255 : random() % 256;
      for (const bool evenOdd : {false, true}) {
        kd::test::ResetKernelLevel();
        kd::test::ForceKernelLevel(kd::KernelLevel::kPortable);
        const kd::CellsToInkFn portable = evenOdd ? kd::Kernels().cellsEvenOdd : kd::Kernels().cellsNonZero;
        const Result want = Sum(portable, cells, n, carry, opacity);
        uint32_t s = uint32_t(carry);
        for (size_t i = 0; i < n; ++i) {
          s += uint32_t(cells[i]);
          const uint32_t area = evenOdd ? kd::AreaEvenOdd(int32_t(s)) : kd::AreaNonZero(int32_t(s));
          ASSERT_EQ(want.ink[i], kd::InkOfArea(area, opacity));
          ASSERT_EQ(want.cells[i], 0);
        }
        ASSERT_EQ(want.sum, int32_t(s));
        for (size_t i = n; i < n + 16; ++i) ASSERT_EQ(want.cells[i], 0x5A5A5A5A);
        for (size_t i = n; i < n + 16; ++i) ASSERT_EQ(want.ink[i], 0xA5);
        for (kd::KernelLevel level : {kd::KernelLevel::kSse2, kd::KernelLevel::kAvx2}) {
          if (!kd::test::ForceKernelLevel(level)) continue;
          const kd::CellsToInkFn kernel = evenOdd ? kd::Kernels().cellsEvenOdd : kd::Kernels().cellsNonZero;
          const Result got = Sum(kernel, cells, n, carry, opacity);
          ASSERT_EQ(got.ink, want.ink) << "level " << int(level) << " n " << n;
          ASSERT_EQ(got.cells, want.cells) << "level " << int(level) << " n " << n;
          ASSERT_EQ(got.sum, want.sum) << "level " << int(level) << " n " << n;
        }
      }
    }
  }
  kd::test::ResetKernelLevel();
}

// A whole pixel inks opacity exactly, half a pixel half of it, nothing none; the even-odd
// rule takes a double covering as none.
TEST(CellKernels, AreasBecomeInk) {
  const int32_t full = kd::kCellFull;
  EXPECT_EQ(kd::InkOfArea(kd::AreaNonZero(full), 255), 255u);
  EXPECT_EQ(kd::InkOfArea(kd::AreaNonZero(-2 * full), 200), 200u);
  EXPECT_EQ(kd::InkOfArea(kd::AreaNonZero(full / 2), 255), 128u);
  EXPECT_EQ(kd::InkOfArea(kd::AreaNonZero(0), 255), 0u);
  EXPECT_EQ(kd::InkOfArea(kd::AreaEvenOdd(2 * full), 255), 0u);
  EXPECT_EQ(kd::InkOfArea(kd::AreaEvenOdd(-3 * full), 255), 255u);
  EXPECT_EQ(kd::InkOfArea(kd::AreaEvenOdd(full + full / 4), 255), 191u);
}

}  // namespace
