// The line kernels: the scalar arithmetic checked over its whole input range, the formulas
// against hand-computed values, and every SIMD level against the portable reference byte for
// byte, over lengths around the vector widths, unaligned starts and sentinels behind the end.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/kernels/pixel_math_p.h"
#include "kernels/level_test_support.h"

namespace {

using kd::KernelLevel;
using kd::KernelTable;
using kdtest::BiasedBytes;
using kdtest::kMaxLength;
using kdtest::kSentinel;
using kdtest::kSentinels;
using kdtest::kSimdLevels;
using kdtest::LevelGuard;

TEST(LineKernelArithmetic, Div255IsExactOverSixteenBits) {
  for (uint32_t x = 0; x <= 0xFFFF; ++x) ASSERT_EQ(kd::Div255(x), x / 255) << x;
}

TEST(LineKernelArithmetic, MixIsTheRoundedFormulaForEveryInput) {
  // Also the wrapping 16-bit form the vector paths compute.
  for (uint32_t m = 0; m < 256; ++m)
    for (uint32_t c = 0; c < 256; ++c)
      for (uint32_t t = 0; t < 256; ++t) {
        const uint32_t want = (c * (255 - m) + t * m + 127) / 255;
        const uint16_t wrapped = uint16_t(c * 255 + uint16_t(t - c) * m + 127);
        ASSERT_EQ(kd::MixChannel8(c, t, m), want);
        ASSERT_EQ(kd::Div255(wrapped), want) << c << " " << t << " " << m;
      }
}

TEST(LineKernelArithmetic, HandComputedValues) {
  struct Mix { uint32_t c, t, m, out; } mixes[] = {
      {200, 100, 0, 200}, {200, 100, 255, 100}, {200, 100, 128, 150}, {0, 255, 1, 1},
      {255, 0, 254, 1},   {10, 0, 100, 6},      {0, 255, 127, 127},   {0, 255, 128, 128},
  };
  for (const Mix& k : mixes)
    EXPECT_EQ(kd::MixChannel8(k.c, k.t, k.m), k.out) << k.c << " " << k.t << " " << k.m;
  EXPECT_EQ(kd::MixChannel16(0xFFFF, 0, 128), 0x7F7Fu);
  EXPECT_EQ(kd::MixChannel16(0x1234, 0x1234, 77), 0x1234u);

  // Coverage through a grey: truncated, white lets paint through, black blocks it.
  struct Combine { uint32_t cov, g, out; } combines[] = {
      {200, 100, 234}, {200, 255, 200}, {200, 0, 255}, {0, 255, 0},
      {0, 128, 127},   {0, 1, 254},     {254, 254, 255}, {100, 200, 134},
  };
  for (const Combine& k : combines)
    EXPECT_EQ(kd::CombineCoverage(k.cov, k.g), k.out) << k.cov << " " << k.g;
  EXPECT_EQ(kd::FilterCoverage(10, 200), 200u);
  EXPECT_EQ(kd::FilterCoverage(200, 10), 200u);
}

// ---- the portable formats without vector paths, on hand-computed pixels -----------------------

TEST(LineKernels, SixteenBitFieldsAndWidePixels) {
  const KernelTable& k = kd::Kernels();
  const BYTE cov[3] = {128, 64, 255};
  {  // 5-6-5: red 31 over blue 31 at 128 gives red 15, blue 16; 255 leaves dst.
    const BYTE colour[6] = {0x00, 0xF8, 0xE0, 0x07, 0x00, 0xF8};
    const BYTE target[6] = {0x1F, 0x00, 0x00, 0x00, 0x1F, 0x00};
    BYTE dst[6] = {0, 0, 0, 0, 0xAA, 0xBB};
    k.mixLine565(dst, colour, target, cov, 3);
    // green 63 over 0 at 64: (63 * 191 + 127) / 255 = 47.
    const BYTE want[6] = {0x10, 0x78, 0xE0, 0x05, 0xAA, 0xBB};
    EXPECT_EQ(std::vector<BYTE>(dst, dst + 6), std::vector<BYTE>(want, want + 6));
  }
  {  // 5-5-5: bit 15 comes from the colour below 128, from the target above.
    const BYTE colour[4] = {0x00, 0xFC, 0x00, 0xFC};
    const BYTE target[4] = {0x1F, 0x00, 0x1F, 0x00};
    BYTE dst[4] = {};
    const BYTE cov2[2] = {128, 64};
    k.mixLine555(dst, colour, target, cov2, 2);
    // red (31 * 127 + 127) / 255 = 15, blue (31 * 128 + 127) / 255 = 16: 0x3C10;
    // red (31 * 191 + 127) / 255 = 23, blue (31 * 64 + 127) / 255 = 8, bit 15: 0xDC08.
    const BYTE want[4] = {0x10, 0x3C, 0x08, 0xDC};
    EXPECT_EQ(std::vector<BYTE>(dst, dst + 4), std::vector<BYTE>(want, want + 4));
  }
  {  // 48 bits: every 16-bit channel mixes on its own.
    const BYTE colour[6] = {0xFF, 0xFF, 0x34, 0x12, 0x00, 0x00};
    const BYTE target[6] = {0x00, 0x00, 0x34, 0x12, 0xFF, 0xFF};
    BYTE dst[6] = {};
    k.mixLine48(dst, colour, target, cov, 1);
    const BYTE want[6] = {0x7F, 0x7F, 0x34, 0x12, 0x80, 0x80};
    EXPECT_EQ(std::vector<BYTE>(dst, dst + 6), std::vector<BYTE>(want, want + 6));
  }
}

TEST(LineKernels, PalettePixelsPickAtHalfCoverage) {
  const KernelTable& k = kd::Kernels();
  // Coverage 0 and 127 pick the colour, 128 and 254 the target, 255 leaves dst.
  const BYTE cov[10] = {0, 127, 128, 254, 255, 255, 0, 128, 127, 255};
  {
    const BYTE colour[5] = {1, 2, 3, 4, 5}, target[5] = {11, 12, 13, 14, 15};
    BYTE dst[6] = {21, 22, 23, 24, 25, 99};
    k.pickLine8(dst, colour, target, cov, 5);
    const BYTE want[6] = {1, 2, 13, 14, 25, 99};
    EXPECT_EQ(std::vector<BYTE>(dst, dst + 6), std::vector<BYTE>(want, want + 6));
  }
  {  // Nibbles, high first; the low nibble of the last byte lies behind the line.
    const BYTE colour[3] = {0x12, 0x34, 0x56}, target[3] = {0xAB, 0xCD, 0xEF};
    BYTE dst[3] = {0x77, 0x77, 0x77};
    k.pickLine4(dst, colour, target, cov, 5);
    const BYTE want[3] = {0x12, 0xCD, 0x77};
    EXPECT_EQ(std::vector<BYTE>(dst, dst + 3), std::vector<BYTE>(want, want + 3));
  }
  {  // Bits, most significant first; bits 10-15 lie behind the line.
    const BYTE colour[2] = {0xFF, 0xFF}, target[2] = {0x00, 0x00};
    BYTE dst[2] = {0x0F, 0x55};
    k.pickLine1(dst, colour, target, cov, 10);
    // colour colour target target dst dst colour target | colour dst
    const BYTE want[2] = {0xCE, 0xD5};
    EXPECT_EQ(std::vector<BYTE>(dst, dst + 2), std::vector<BYTE>(want, want + 2));
  }
}

TEST(LineKernels, GreyOfColourPixels) {
  // Pure red, green, blue, white, a mid grey; 24-bit pixels and the same with an extra byte.
  const BYTE bgr[15] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 100, 100, 100};
  BYTE bgrx[20];
  for (int i = 0; i < 5; ++i) {
    for (int k = 0; k < 3; ++k) bgrx[4 * i + k] = bgr[3 * i + k];
    bgrx[4 * i + 3] = 0xEE;  // the extra byte does not count
  }
  const BYTE want[5] = {76, 149, 28, 255, 100};
  BYTE grey[5];
  kd::Kernels().greyLine24(grey, bgr, 5);
  EXPECT_EQ(std::vector<BYTE>(grey, grey + 5), std::vector<BYTE>(want, want + 5));
  kd::Kernels().greyLine32(grey, bgrx, 5);
  EXPECT_EQ(std::vector<BYTE>(grey, grey + 5), std::vector<BYTE>(want, want + 5));
}

TEST(LineKernels, FilterWithBitsSetsCoverageToFull) {
  BYTE cov[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const BYTE bits[2] = {0xA0, 0xC0};  // pixels 0, 2, 8, 9
  kd::Kernels().filterLineBits(cov, bits, 10);
  const BYTE want[11] = {255, 2, 255, 4, 5, 6, 7, 8, 255, 255, 11};
  EXPECT_EQ(std::vector<BYTE>(cov, cov + 11), std::vector<BYTE>(want, want + 11));
}

// ---- every level against the portable reference ----------------------------------------------


struct MixEntry {
  const char* name;
  kd::MixLineFn KernelTable::*fn;
  size_t bytes;
};

TEST(LineKernels, MixLevelsMatchPortableByteForByte) {
  const MixEntry entries[] = {
      {"mix8", &KernelTable::mixLine8, 1},   {"mix24", &KernelTable::mixLine24, 3},
      {"mix32", &KernelTable::mixLine32, 4}, {"mix48", &KernelTable::mixLine48, 6},
      {"mix555", &KernelTable::mixLine555, 2}, {"mix565", &KernelTable::mixLine565, 2},
      {"pick8", &KernelTable::pickLine8, 1},
  };
  LevelGuard guard;
  std::mt19937 rng(1234);
  for (KernelLevel level : kSimdLevels) {
    if (!kd::test::ForceKernelLevel(level)) continue;
    const KernelTable simd = kd::Kernels();
    kd::test::ForceKernelLevel(KernelLevel::kPortable);
    const KernelTable ref = kd::Kernels();
    for (const MixEntry& e : entries) {
      for (size_t n = 0; n <= kMaxLength; ++n) {
        for (size_t offset = 0; offset < 4; ++offset) {
          const size_t bytes = n * e.bytes;
          const std::vector<BYTE> colour = BiasedBytes(rng, offset + bytes);
          const std::vector<BYTE> target = BiasedBytes(rng, offset + bytes);
          const std::vector<BYTE> cov = BiasedBytes(rng, offset + n);
          std::vector<BYTE> want = BiasedBytes(rng, offset + bytes);
          want.resize(want.size() + kSentinels, kSentinel);
          std::vector<BYTE> got = want;
          (ref.*e.fn)(want.data() + offset, colour.data() + offset, target.data() + offset,
                      cov.data() + offset, n);
          (simd.*e.fn)(got.data() + offset, colour.data() + offset, target.data() + offset,
                       cov.data() + offset, n);
          ASSERT_EQ(got, want) << e.name << " level " << int(level) << " n=" << n
                               << " offset=" << offset;
          for (size_t s = 0; s < kSentinels; ++s) ASSERT_EQ(got[offset + bytes + s], kSentinel);
        }
      }
    }
  }
}

TEST(LineKernels, MixIntoTheTargetLineItself) {
  // dst may be the target: the result is that of a separate dst holding the target. Short
  // rows and the tail of a long one, where the kernels read the target as dst.
  LevelGuard guard;
  std::mt19937 rng(99);
  const KernelLevel levels[] = {KernelLevel::kPortable, KernelLevel::kSse2, KernelLevel::kAvx2};
  const MixEntry entries[] = {{"mix8", &KernelTable::mixLine8, 1},
                              {"mix24", &KernelTable::mixLine24, 3},
                              {"mix32", &KernelTable::mixLine32, 4}};
  const size_t lengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 27, 77};
  for (KernelLevel level : levels) {
    if (!kd::test::ForceKernelLevel(level)) continue;
    for (const MixEntry& e : entries) {
      for (size_t n : lengths) {
        const std::vector<BYTE> colour = BiasedBytes(rng, e.bytes * n), cov = BiasedBytes(rng, n);
        std::vector<BYTE> inPlace = BiasedBytes(rng, e.bytes * n);
        std::vector<BYTE> separate = inPlace;
        const std::vector<BYTE> target = inPlace;
        (kd::Kernels().*e.fn)(inPlace.data(), colour.data(), inPlace.data(), cov.data(), n);
        (kd::Kernels().*e.fn)(separate.data(), colour.data(), target.data(), cov.data(), n);
        EXPECT_EQ(inPlace, separate) << e.name << " level " << int(level) << " n=" << n;
      }
    }
  }
}

// One colour at one coverage gives, at every level, what the 32-bit mix gives with that
// colour line and a line of that coverage.
TEST(LineKernels, UniformMixIsTheMixOfALineOfOneCoverage) {
  LevelGuard guard;
  std::mt19937 rng(31);
  const KernelLevel levels[] = {KernelLevel::kPortable, KernelLevel::kSse2, KernelLevel::kAvx2};
  for (KernelLevel level : levels) {
    if (!kd::test::ForceKernelLevel(level)) continue;
    for (uint32_t m : {0u, 1u, 127u, 128u, 254u, 255u}) {
      for (size_t n = 0; n <= kMaxLength; n += 1 + n / 5) {
        const uint32_t pixel = rng();
        std::vector<BYTE> colour(4 * n);
        for (size_t i = 0; i < n; ++i) std::memcpy(&colour[4 * i], &pixel, 4);
        const std::vector<BYTE> cov(n, BYTE(m));
        std::vector<BYTE> want = BiasedBytes(rng, 4 * n);
        want.resize(want.size() + kSentinels, kSentinel);
        std::vector<BYTE> got = want;
        kd::Kernels().mixLine32(want.data(), colour.data(), want.data(), cov.data(), n);
        kd::Kernels().mixUniform32(got.data(), pixel, m, n);
        ASSERT_EQ(got, want) << "level " << int(level) << " m=" << m << " n=" << n;
      }
    }
  }
}

struct MergeEntry {
  const char* name;
  kd::MergeLineFn KernelTable::*fn;
  size_t bytes;
};

// The masked merges: out is the source line, merged in place over the background.
TEST(LineKernels, MergeLevelsMatchPortableByteForByte) {
  const MergeEntry entries[] = {
      {"merge8", &KernelTable::mergeEight8, 1},  {"merge24", &KernelTable::mergeEight24, 3},
      {"merge32", &KernelTable::mergeLine32, 4}, {"merge16", &KernelTable::mergeLine16, 2},
      {"merge48", &KernelTable::mergeLine48, 6},
      {"over8", &KernelTable::mergeOverEight8, 1},  {"over24", &KernelTable::mergeOverEight24, 3},
      {"over32", &KernelTable::mergeOverLine32, 4}, {"over16", &KernelTable::mergeOverLine16, 2},
      {"over48", &KernelTable::mergeOverLine48, 6},
      {"mergeRgba", &KernelTable::mergeLineRgba, 4}, {"overRgba", &KernelTable::mergeOverLineRgba, 4},
  };
  LevelGuard guard;
  std::mt19937 rng(2468);
  for (KernelLevel level : kSimdLevels) {
    if (!kd::test::ForceKernelLevel(level)) continue;
    const KernelTable simd = kd::Kernels();
    kd::test::ForceKernelLevel(KernelLevel::kPortable);
    const KernelTable ref = kd::Kernels();
    for (const MergeEntry& e : entries) {
      for (size_t n = 0; n <= kMaxLength; ++n) {
        for (size_t offset = 0; offset < 4; ++offset) {
          const size_t bytes = n * e.bytes;
          const std::vector<BYTE> background = BiasedBytes(rng, offset + bytes);
          const std::vector<BYTE> mask = BiasedBytes(rng, offset + n);
          std::vector<BYTE> want = BiasedBytes(rng, offset + bytes);
          want.resize(want.size() + kSentinels, kSentinel);
          std::vector<BYTE> got = want;
          (ref.*e.fn)(want.data() + offset, background.data() + offset, mask.data() + offset, n);
          (simd.*e.fn)(got.data() + offset, background.data() + offset, mask.data() + offset, n);
          ASSERT_EQ(got, want) << e.name << " level " << int(level) << " n=" << n
                               << " offset=" << offset;
          for (size_t s = 0; s < kSentinels; ++s) ASSERT_EQ(got[offset + bytes + s], kSentinel);
        }
      }
    }
  }
}

// Merging S over B in place gives the bytes of merging into a copy of S, at every level.
TEST(LineKernels, MergeOverTheBackgroundEqualsMergeIntoTheSource) {
  struct Pair {
    kd::MergeLineFn KernelTable::*under;
    kd::MergeOverLineFn KernelTable::*over;
    size_t bytes;
  };
  const Pair pairs[] = {
      {&KernelTable::mergeEight8, &KernelTable::mergeOverEight8, 1},
      {&KernelTable::mergeEight24, &KernelTable::mergeOverEight24, 3},
      {&KernelTable::mergeLine32, &KernelTable::mergeOverLine32, 4},
      {&KernelTable::mergeLine16, &KernelTable::mergeOverLine16, 2},
      {&KernelTable::mergeLine48, &KernelTable::mergeOverLine48, 6},
      {&KernelTable::mergeLineRgba, &KernelTable::mergeOverLineRgba, 4},
  };
  LevelGuard guard;
  std::mt19937 rng(1357);
  for (KernelLevel level : {KernelLevel::kPortable, KernelLevel::kSse2, KernelLevel::kAvx2}) {
    if (!kd::test::ForceKernelLevel(level)) continue;
    const KernelTable& k = kd::Kernels();
    for (const Pair& p : pairs) {
      for (size_t n = 0; n <= kMaxLength; n += 7) {
        const std::vector<BYTE> source = BiasedBytes(rng, n * p.bytes);
        const std::vector<BYTE> mask = BiasedBytes(rng, n);
        std::vector<BYTE> under = source, over = BiasedBytes(rng, n * p.bytes);
        const std::vector<BYTE> background = over;
        (k.*p.under)(under.data(), background.data(), mask.data(), n);
        (k.*p.over)(over.data(), source.data(), mask.data(), n);
        ASSERT_EQ(over, under) << p.bytes << " bytes, level " << int(level) << " n=" << n;
      }
    }
  }
}

// 48-bit merges and mixes divide sums up to 65535 * 255 + 127, beyond the 16-bit quotient:
// every level gives the formula's quotient for channels across the whole 16-bit range under
// every mask and coverage value.
TEST(LineKernels, Lines48AreTheirFormulaOverTheWholeRange) {
  constexpr size_t kPixels = 65536 / 3 / 3;  // channels 0, 9, 18, ... up to 65535
  std::vector<BYTE> first(6 * kPixels), second(6 * kPixels), third(6 * kPixels);
  for (size_t c = 0; c < 3 * kPixels; ++c) {
    const uint32_t s = uint32_t(c * 9 < 65536 ? c * 9 : 65535), r = uint32_t(c * 7919 % 65536);
    first[2 * c] = BYTE(s), first[2 * c + 1] = BYTE(s >> 8);
    second[2 * c] = BYTE(~s), second[2 * c + 1] = BYTE(~s >> 8);
    third[2 * c] = BYTE(r), third[2 * c + 1] = BYTE(r >> 8);
  }
  const auto channel = [](const std::vector<BYTE>& v, size_t c) {
    return uint32_t(v[2 * c] | v[2 * c + 1] << 8);
  };
  LevelGuard guard;
  for (KernelLevel level : {KernelLevel::kPortable, KernelLevel::kSse2, KernelLevel::kAvx2}) {
    if (!kd::test::ForceKernelLevel(level)) continue;
    for (uint32_t m = 0; m < 256; ++m) {
      const std::vector<BYTE> mask(kPixels, BYTE(m));
      // The merge: first is S in place, second B.
      std::vector<BYTE> merged = first;
      kd::Kernels().mergeLine48(merged.data(), second.data(), mask.data(), kPixels);
      // The mix: third is dst, first the colour, second the target.
      std::vector<BYTE> mixed = third;
      kd::Kernels().mixLine48(mixed.data(), first.data(), second.data(), mask.data(), kPixels);
      for (size_t c = 0; c < 3 * kPixels; ++c) {
        const uint32_t s = channel(first, c), b = channel(second, c);
        ASSERT_EQ(channel(merged, c), (s * m + b * (255 - m)) / 255)
            << "merge, level " << int(level) << " m " << m;
        const uint32_t mix = m == 255 ? channel(third, c) : (s * (255 - m) + b * m + 127) / 255;
        ASSERT_EQ(channel(mixed, c), mix) << "mix, level " << int(level) << " m " << m;
      }
    }
  }
}

struct CoverageEntry {
  const char* name;
  kd::CoverageLineFn KernelTable::*fn;
};

TEST(LineKernels, CoverageLevelsMatchPortableByteForByte) {
  const CoverageEntry entries[] = {{"combine", &KernelTable::combineLine},
                                   {"filter", &KernelTable::filterLine}};
  LevelGuard guard;
  std::mt19937 rng(4321);
  for (KernelLevel level : kSimdLevels) {
    if (!kd::test::ForceKernelLevel(level)) continue;
    const KernelTable simd = kd::Kernels();
    kd::test::ForceKernelLevel(KernelLevel::kPortable);
    const KernelTable ref = kd::Kernels();
    for (const CoverageEntry& e : entries) {
      for (size_t n = 0; n <= kMaxLength; ++n) {
        for (size_t offset = 0; offset < 4; ++offset) {
          const std::vector<BYTE> grey = BiasedBytes(rng, offset + n);
          std::vector<BYTE> want = BiasedBytes(rng, offset + n);
          want.resize(want.size() + kSentinels, kSentinel);
          std::vector<BYTE> got = want;
          (ref.*e.fn)(want.data() + offset, grey.data() + offset, n);
          (simd.*e.fn)(got.data() + offset, grey.data() + offset, n);
          ASSERT_EQ(got, want) << e.name << " level " << int(level) << " n=" << n
                               << " offset=" << offset;
          for (size_t s = 0; s < kSentinels; ++s) ASSERT_EQ(got[offset + n + s], kSentinel);
        }
      }
    }
  }
}

TEST(LineKernels, GreyLevelsMatchPortableByteForByte) {
  struct Entry {
    const char* name;
    kd::ConvertLineFn KernelTable::*fn;
    size_t bytes;
  } entries[] = {{"grey24", &KernelTable::greyLine24, 3}, {"grey32", &KernelTable::greyLine32, 4}};
  LevelGuard guard;
  std::mt19937 rng(555);
  for (KernelLevel level : kSimdLevels) {
    if (!kd::test::ForceKernelLevel(level)) continue;
    const KernelTable simd = kd::Kernels();
    kd::test::ForceKernelLevel(KernelLevel::kPortable);
    const KernelTable ref = kd::Kernels();
    for (const Entry& e : entries) {
      for (size_t n = 0; n <= kMaxLength; ++n) {
        for (size_t offset = 0; offset < 4; ++offset) {
          // Exactly the pixels, nothing behind them, so a read too far trips the sanitizer.
          const std::vector<BYTE> pixels = BiasedBytes(rng, offset + n * e.bytes);
          std::vector<BYTE> want(offset + n + kSentinels, kSentinel);
          std::vector<BYTE> got = want;
          (ref.*e.fn)(want.data() + offset, pixels.data() + offset, n);
          (simd.*e.fn)(got.data() + offset, pixels.data() + offset, n);
          ASSERT_EQ(got, want) << e.name << " level " << int(level) << " n=" << n
                               << " offset=" << offset;
          for (size_t s = 0; s < kSentinels; ++s) ASSERT_EQ(got[offset + n + s], kSentinel);
        }
      }
    }
  }
}

// The flood fill's colour test at every level, the portable one included, against its rule:
// pixel i matches when each of its three bytes v has (v - low) mod 256 <= width. Exactly the
// pixels are allocated, so a read beyond them trips the sanitizer, and nothing is written
// beyond the words of the n pixels.
TEST(LineKernels, MatchRangeAtEveryLevelIsItsRule) {
  LevelGuard guard;
  std::mt19937 rng(808);
  for (KernelLevel level : {KernelLevel::kPortable, KernelLevel::kSse2, KernelLevel::kAvx2}) {
    if (!kd::test::ForceKernelLevel(level)) continue;
    const kd::MatchRangeFn match = kd::Kernels().matchRange;
    for (int trial = 0; trial < 40; ++trial) {
      BYTE low[3], width[3];
      for (int k = 0; k < 3; ++k) {
        low[k] = BYTE(rng() % 4 == 0 ? 0 : rng());
        width[k] = BYTE(rng() % 5 == 0 ? 255 : rng() % 40);
      }
      kd::ColourRanges ranges{};
      for (int j = 0; j < 48; ++j) {
        ranges.low[j] = low[j % 3];
        ranges.width[j] = width[j % 3];
      }
      for (size_t n = 0; n <= 3 * 64 + 3; ++n) {
        // Bytes near the ranges' ends, so both sides of each bound occur.
        std::vector<BYTE> pixels(3 * n);
        for (size_t j = 0; j < pixels.size(); ++j) {
          const int k = int(j % 3);
          pixels[j] = rng() % 3 == 0 ? BYTE(rng()) : BYTE(low[k] + width[k] + int(rng() % 5) - 2);
        }
        // One word beyond the n pixels' words, which must stay as it was.
        const size_t words = (n + 63) / 64;
        std::vector<uint64_t> want(words + 1, 0), got(words + 1, ~uint64_t{0});
        want[words] = ~uint64_t{0};
        for (size_t i = 0; i < n; ++i) {
          bool in = true;
          for (int k = 0; k < 3; ++k) in = in && BYTE(pixels[3 * i + k] - low[k]) <= width[k];
          want[i / 64] |= uint64_t{in} << (i % 64);
        }
        match(pixels.data(), n, ranges, got.data());
        ASSERT_EQ(got, want) << "level " << int(level) << " n=" << n;
      }
    }
  }
}

TEST(LineKernels, ForcingALevelTheProcessorLacksChangesNothing) {
  LevelGuard guard;
  const KernelLevel best = kd::BestKernelLevel();
  const kd::MixLineFn before = kd::Kernels().mixLine8;
  if (best < KernelLevel::kAvx2) {
    EXPECT_FALSE(kd::test::ForceKernelLevel(KernelLevel::kAvx2));
    EXPECT_EQ(kd::Kernels().mixLine8, before);
  }
  EXPECT_TRUE(kd::test::ForceKernelLevel(KernelLevel::kPortable));
  EXPECT_TRUE(kd::test::ForceKernelLevel(best));
  EXPECT_EQ(kd::Kernels().mixLine8, before);
}

}  // namespace
