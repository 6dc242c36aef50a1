// The compositing and gradient kernels: every operator against a direct floating-point
// evaluation of its formula, and every SIMD level against the portable reference byte for
// byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "keldraw/kernels/gradient_line_p.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "kernels/composite_reference.h"
#include "kernels/level_test_support.h"

namespace {

using kd::KernelLevel;
using kd::KernelTable;
using kdtest::BiasedBytes;
using kdtest::Reference;

// n valid premultiplied pixels: random alpha, each colour at most its alpha.
std::vector<BYTE> Premultiplied(std::mt19937& rng, size_t n) {
  std::vector<BYTE> px = BiasedBytes(rng, 4 * n);
  for (size_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) px[4 * i + k] = std::min(px[4 * i + k], px[4 * i + 3]);
  return px;
}

TEST(CompositeKernels, EveryOperatorIsItsFormulaWithinOneLevel) {
  kdtest::LevelGuard guard;
  std::mt19937 rng(2024);
  constexpr size_t kPixels = 4000;
  const std::vector<BYTE> src = Premultiplied(rng, kPixels);
  const std::vector<BYTE> dst = Premultiplied(rng, kPixels);
  const std::vector<BYTE> cov = BiasedBytes(rng, kPixels);
  for (KernelLevel level : {KernelLevel::kPortable, KernelLevel::kAvx2}) {
    if (!kd::test::ForceKernelLevel(level)) continue;
    for (int op = 0; op < kd::kCompositeOps; ++op) {
      for (int opaque = 0; opaque < 2; ++opaque) {
        for (bool covered : {false, true}) {
          std::vector<BYTE> out = dst;
          kd::Kernels().composite[op][opaque](out.data(), src.data(), covered ? cov.data() : nullptr,
                                              kPixels);
          double worst = 0;
          for (size_t i = 0; i < kPixels; ++i) {
            const BYTE* s = &src[4 * i];
            const BYTE* d = &dst[4 * i];
            const double c = covered ? (255 - cov[i]) / 255.0 : 1;
            const double sa = s[3] / 255.0, da = opaque ? 1 : d[3] / 255.0;
            for (int k = 0; k < (opaque ? 3 : 4); ++k) {
              const double dk = k == 3 ? da : d[k] / 255.0;
              const double r = Reference(op, k == 3 ? sa : s[k] / 255.0, dk, sa, da, k == 3);
              worst = std::max(worst, std::fabs((dk + c * (r - dk)) * 255 - out[4 * i + k]));
            }
            if (opaque) {
              ASSERT_EQ(out[4 * i + 3], d[3]) << "an opaque target keeps its fourth byte";
            }
          }
          EXPECT_LE(worst, 1.0) << "operator " << op << (opaque ? " opaque" : " alpha")
                                << (covered ? " covered" : "") << " level " << int(level);
        }
      }
    }
  }
}

TEST(CompositeKernels, CoverageOf255LeavesEvenInvalidPixels) {
  const BYTE src[8] = {9, 9, 9, 9, 200, 10, 10, 100};
  const BYTE cov[2] = {255, 0};
  kdtest::LevelGuard guard;
  for (KernelLevel level : {KernelLevel::kPortable, KernelLevel::kAvx2}) {
    if (!kd::test::ForceKernelLevel(level)) continue;
    for (int op = 0; op < kd::kCompositeOps; ++op) {
      BYTE out[8] = {250, 0, 0, 10, 0, 0, 0, 0};  // colour above alpha: left as it is
      kd::Kernels().composite[op][0](out, src, cov, 2);
      EXPECT_EQ(std::vector<BYTE>(out, out + 4), (std::vector<BYTE>{250, 0, 0, 10})) << op;
      // Source-over takes the bytes as they are, stopping at 255.
      if (op == kd::kOpSrcOver) {
        EXPECT_EQ(out[4], 200);
      }
    }
  }
}

template <typename Run>
void ForEachLevelAgainstPortable(Run run) {
  kdtest::LevelGuard guard;
  for (KernelLevel level : kdtest::kSimdLevels) {
    if (!kd::test::ForceKernelLevel(level)) continue;
    const KernelTable simd = kd::Kernels();
    kd::test::ForceKernelLevel(KernelLevel::kPortable);
    run(simd, kd::Kernels(), int(level));
  }
}

TEST(CompositeKernels, EveryLevelMatchesPortableByteForByte) {
  std::mt19937 rng(97);
  ForEachLevelAgainstPortable([&](const KernelTable& simd, const KernelTable& ref, int level) {
    for (int op = 0; op < kd::kCompositeOps; ++op) {
      for (int opaque = 0; opaque < 2; ++opaque) {
        for (size_t n = 0; n <= kdtest::kMaxLength; n += 1 + n / 8) {
          // Random bytes, valid or not, and a null coverage line now and then; targets whose
          // alphas are 255 but in one pixel of every third block of eight (the kernels may
          // take blocks of opaque pixels their own way).
          for (bool opaqueBlocks : {false, true}) {
            const std::vector<BYTE> src = BiasedBytes(rng, 4 * n + 4);
            const std::vector<BYTE> cov = BiasedBytes(rng, n + 1);
            const BYTE* c = n % 3 == 0 ? nullptr : cov.data() + 1;
            std::vector<BYTE> want = BiasedBytes(rng, 4 * n);
            for (size_t i = 0; opaqueBlocks && i < n; ++i)
              if (i / 8 % 3 != 0 || i % 8 != 5) want[4 * i + 3] = 255;
            want.resize(want.size() + kdtest::kSentinels, kdtest::kSentinel);
            std::vector<BYTE> got = want;
            ref.composite[op][opaque](want.data(), src.data() + 4, c, n);
            simd.composite[op][opaque](got.data(), src.data() + 4, c, n);
            ASSERT_EQ(got, want) << "operator " << op << " opaque " << opaque << " n=" << n
                                 << " opaque blocks " << opaqueBlocks << " level " << level;
          }
        }
      }
    }
  });
}

// Rows of every gradient kind and extend mode, from row set-ups that reach far outside 0..1,
// hit the sharp edges of radial gradients (a = 0, no circle, negative radii) and NaN.
TEST(GradientKernels, EveryLevelMatchesPortableByteForByte) {
  std::vector<uint32_t> storage(kd::kGradientTableSize + kd::kGradientTablePadding);
  for (size_t i = 0; i < storage.size(); ++i) storage[i] = uint32_t(i * 2654435761u);
  const uint32_t* table = storage.data();
  std::mt19937 rng(55);
  std::uniform_real_distribution<float> coord(-300, 300);
  ForEachLevelAgainstPortable([&](const KernelTable& simd, const KernelTable& ref, int level) {
    for (int kind = 0; kind < kd::kGradientKinds; ++kind) {
      for (int trial = 0; trial < 72; ++trial) {
        kd::GradientRow g{};
        g.table = table;
        g.extend = trial % 3;
        g.x = coord(rng);
        g.y = coord(rng);
        g.dx = coord(rng) / 97;
        g.dy = trial % 6 == 0 ? 0 : coord(rng) / 131;
        g.cdx = trial % 5 == 0 ? 0 : coord(rng);
        g.cdy = coord(rng) / 3;
        g.r0 = trial % 4 == 0 ? 0 : std::fabs(coord(rng));
        g.dr = coord(rng);
        if (trial % 8 == 1) g.dx = 1 / 8192.0f;  // neighbouring pixels' t a table entry apart
        if (trial % 9 == 2) g.cdx = g.cdy = g.r0 = 0;  // circles about one centre from radius 0
        g.a = g.cdx * g.cdx + g.cdy * g.cdy - g.dr * g.dr;
        g.inverseA = 1 / g.a;
        g.linearRadial = trial % 7 == 0;
        g.total = !g.linearRadial && g.a < 0;
        g.angle = coord(rng) / 100;
        if (trial == 71) g.x = std::nanf("");
        const size_t n = trial % 40 + (trial % 3 == 0 ? 4096 : 0);
        std::vector<uint32_t> want(n + 4, 0xA5A5A5A5u), got = want;
        ref.gradientLine[kind](want.data(), g, n);
        simd.gradientLine[kind](got.data(), g, n);
        ASSERT_EQ(got, want) << "kind " << kind << " trial " << trial << " level " << level;
      }
    }
  });
}

}  // namespace
