// The cell kernels of the anti-aliased rasteriser: every level gives the portable kernel's
// ink, running sum and zeroed cells, byte for byte, on random cells biased to the values that
// matter (none, a whole pixel's area either way, sums that wrap), for every length up to six
// chunks, any carry and opacity; nothing past the n cells and n bytes is touched. The
// portable kernel is the formula of cell_coverage_p.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "keldraw/kernels/cell_coverage_p.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/kernels/pixel_math_p.h"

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


// The cell kernels that mix one colour into a row of stored pixels: on random rows of marked
// chunks (their cells, and the first cell after each run, biased to the values that matter)
// each of the row's pixels with ink takes MixChannel8(colour, pixel, 255 - g) on every byte,
// g the ink of the running sum of every cell up to it, the others keep theirs, every cell and
// bit ends zero and the pixels from the first to the last with ink are named; every level gives
// the portable kernel's bytes, for each pixel kind, rows of one to six chunks and widths up to
// twenty pixels short of them, on buffers of exactly the pixels, cells and bits.
TEST(CellKernels, EveryLevelMixesARowOfCellsIntoPixelsByTheFormula) {
  struct Mixed {
    std::vector<int32_t> cells;
    std::vector<uint64_t> bits;
    std::vector<BYTE> pixels;
    kd::InkedPixels inked;
  };
  const auto run = [](kd::CellRowFn kernel, Mixed m, const kd::CellPaint& paint, size_t width) {
    m.inked = kernel(m.cells.data(), m.cells.size(), m.bits.data(), m.bits.size(), m.pixels.data(),
                     width, paint);
    return m;
  };
  std::mt19937 random(11);
  const int32_t full = kd::kCellFull;
  const int32_t picks[] = {0, full, -full, full / 2, -full / 3, 1, INT32_MAX, 3 * full};
  const size_t bytesOf[] = {1, 3, 4};
  for (int kind = 0; kind < kd::kCellPixelKinds; ++kind) {
    const size_t bytes = bytesOf[kind];
    for (size_t count = 16; count <= 96; count += 16) {
      for (size_t width = count > 20 ? count - 20 : 0; width <= count; ++width) {
        Mixed row{std::vector<int32_t>(count, 0), std::vector<uint64_t>(1, 0),
                  std::vector<BYTE>(width * bytes), {0, 0}};
        for (size_t k = 0; k < count / 16; ++k) {
          if (random() % 2 == 0) continue;
          row.bits[0] |= uint64_t{1} << k;
          for (size_t i = 16 * k; i < 16 * k + 16; ++i)
            row.cells[i] = random() % 2 == 0 ? picks[random() % 8] : int32_t(random() % (4 * full)) - 2 * full;
        }
        for (size_t k = 1; k < count / 16; ++k)  // the cell after a run
          if ((row.bits[0] >> (k - 1) & 1) != 0 && (row.bits[0] >> k & 1) == 0) row.cells[16 * k] = picks[random() % 8];
        if (width % 4 == 1) {  // wholly inked from the first chunk on: a long stretch of one ink
          std::fill(row.cells.begin(), row.cells.end(), 0);
          row.bits[0] = 1;
          row.cells[0] = full;
          row.cells[3] = width % 8 == 1 ? 0 : full;  // windings 1 or 2
        }
        for (BYTE& p : row.pixels) p = random() % 3 == 0 ? BYTE(random() % 2 * 255) : BYTE(random());
        kd::CellPaint paint{};
        for (size_t i = 0; i < bytes; ++i) paint.colour[i] = BYTE(random());
        for (size_t i = bytes; i < sizeof(paint.colour); ++i) paint.colour[i] = paint.colour[i % bytes];
        paint.opacity = width % 3 == 0 ? 255 : random() % 256;
        std::vector<BYTE> line(width * bytes);
        for (size_t i = 0; i < line.size(); ++i) line[i] = paint.colour[i % bytes];
        paint.line = line.data();
        for (const bool evenOdd : {false, true}) {
          const std::string label = "kind " + std::to_string(kind) + " count " + std::to_string(count) +
                                    " width " + std::to_string(width) + (evenOdd ? " even-odd" : "");
          kd::test::ForceKernelLevel(kd::KernelLevel::kPortable);
          const auto kernelOf = [&] {
            return (evenOdd ? kd::Kernels().cellRowEvenOdd : kd::Kernels().cellRowNonZero)[kind];
          };
          const Mixed want = run(kernelOf(), row, paint, width);
          uint32_t s = 0;
          size_t first = width, end = 0;
          for (size_t i = 0; i < width; ++i) {
            s += uint32_t(row.cells[i]);
            const uint32_t g = kd::InkOfSum(int32_t(s), evenOdd, paint.opacity);
            if (g != 0 && end == 0) first = i;
            if (g != 0) end = i + 1;
            for (size_t k = 0; k < bytes; ++k) {
              const BYTE was = row.pixels[i * bytes + k];
              ASSERT_EQ(want.pixels[i * bytes + k], g == 0 ? was : kd::MixChannel8(paint.colour[k], was, 255 - g))
                  << label << " pixel " << i;
            }
          }
          ASSERT_EQ(want.cells, std::vector<int32_t>(count, 0)) << label;
          ASSERT_EQ(want.bits[0], 0u) << label;
          ASSERT_EQ(want.inked.end, end) << label;
          if (end > 0) {
            ASSERT_EQ(want.inked.first, first) << label;
          }
          for (kd::KernelLevel level : {kd::KernelLevel::kSse2, kd::KernelLevel::kAvx2}) {
            if (!kd::test::ForceKernelLevel(level)) continue;
            const Mixed got = run(kernelOf(), row, paint, width);
            ASSERT_EQ(got.pixels, want.pixels) << label << " level " << int(level);
            ASSERT_EQ(got.cells, want.cells) << label << " level " << int(level);
            ASSERT_EQ(got.bits, want.bits) << label << " level " << int(level);
            ASSERT_EQ(got.inked.end, want.inked.end) << label << " level " << int(level);
            if (end > 0) {
              ASSERT_EQ(got.inked.first, want.inked.first) << label << " level " << int(level);
            }
          }
        }
      }
    }
  }
  kd::test::ResetKernelLevel();
}

}  // namespace
