/*
 * Checks the merge of a source line, in place, with a background line under a mask of one byte or
 * one bit per pixel. The blend formula is swept first, then random lines go through the byte merge
 * with the packed-integer flag off and on, and both results must agree with each other and with
 * the formula. Tables of small worked cases then pin how the pixel types differ. The flag is
 * shared by the whole process, so tests that force it keep the earlier value and put it back at
 * the end.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "keldraw/image/kel.h"
#include "keldraw/image/merge_kernel_p.h"
#include "keldraw/kernels/masked_merge_p.h"
#include "keldraw/kernels/processor_probe_p.h"

namespace {

TEST(MaskedMerge, BlendChannelIsTheTruncatedQuotient) {
  int wrong = 0;
  for (uint32_t m = 0; m < 256; ++m) {
    for (uint32_t s = 0; s < 256; ++s) {
      // A step of 3 shortens the sweep yet still reaches both ends, as 255 is 85 * 3.
      for (uint32_t b = 0; b < 256; b += 3) {
        wrong += kd::BlendChannel(s, b, m) != (s * m + b * (255 - m)) / 255;
      }
    }
  }
  // Mismatches are counted and checked once, which keeps over five million assertions out of the
  // loop.
  EXPECT_EQ(wrong, 0);
}

// Bytes biased to the values the kernels treat specially.
BYTE Biased(std::mt19937& rng) {
  // The low two bits pick the kind: a quarter zeros, a quarter 255s, and half a byte from bits 8
  // to 15, which the choice doesn't touch.
  const uint32_t r = rng();
  return (r & 3) == 0 ? 0 : (r & 3) == 1 ? 255 : BYTE(r >> 8);
}

TEST(MaskedMerge, EightPixelPathMatchesThePixelPath) {
  std::mt19937 rng(11);
  for (const int32_t type : {1, 5}) {
    const size_t bytes = type == 1 ? 3 : 1;
    // Up to 27 pixels gives lines shorter than eight, exact multiples of eight, and three eights
    // with three pixels left over.
    for (size_t n = 0; n <= 27; ++n) {
      for (size_t offset = 0; offset < 4; ++offset) {
        // Eight spare bytes follow each line, so a write past the end lands inside the buffer and
        // shows up in the comparison below.
        std::vector<BYTE> s(bytes * n + 8 + offset), b(bytes * n + 8 + offset), m(n + 8 + offset);
        for (BYTE& v : s) v = Biased(rng);
        for (BYTE& v : b) v = Biased(rng);
        for (BYTE& v : m) v = Biased(rng);
        // The merge overwrites its source, so each path gets its own copy and s keeps the input
        // for the checks.
        std::vector<BYTE> one = s, eight = s;
        const BYTE* bs = b.data() + offset;
        const BYTE* ms = m.data() + offset;
        const int32_t packed = kd::test::ForcePackedIntegers(0);
        ASSERT_TRUE(kd::MergeUnderByteMask(type, one.data() + offset, bs, ms, n));
        kd::test::ForcePackedIntegers(1);
        ASSERT_TRUE(kd::MergeUnderByteMask(type, eight.data() + offset, bs, ms, n));
        kd::test::ForcePackedIntegers(packed);
        EXPECT_EQ(one, eight) << "type " << type << " n " << n << " offset " << offset;
        for (size_t i = 0; i < offset; ++i) EXPECT_EQ(eight[i], s[i]);  // before the start
        // Behind the last pixel nothing may change; since one equals eight, this covers both
        // paths.
        for (size_t i = offset + bytes * n; i < s.size(); ++i) EXPECT_EQ(eight[i], s[i]);
        for (size_t i = 0; i < n; ++i) {
          for (size_t k = 0; k < bytes; ++k) {
            const size_t j = offset + bytes * i + k;
            // One mask byte weighs all the channels of its pixel, hence ms[i] and not ms[j].
            EXPECT_EQ(one[j], (s[j] * ms[i] + b[j] * (255u - ms[i])) / 255);
          }
        }
      }
    }
  }
}

struct ByteMaskCase {
  const char* name;
  int32_t type;
  std::vector<BYTE> source, background, mask, expected;
};

TEST(MaskedMerge, ByteMaskRulesByType) {
  // Types 3, 2 and 0 can't blend, so they choose: 128 still gives the background, 129 the source.
  // In "32 blend" the colours become 100 * 100 / 255 = 39 and the fourth byte 0, while masks 0 and
  // 255 copy all four bytes.
  const ByteMaskCase cases[] = {
      {"24 half", 1, {110, 120, 130}, {10, 20, 30}, {128}, {60, 70, 80}},
      {"24 ends", 1, {1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {0, 255}, {7, 8, 9, 4, 5, 6}},
      {"grey", 5, {200, 200, 200}, {100, 100, 100}, {0, 51, 255}, {100, 120, 200}},
      {"32 blend", 8, {100, 100, 100, 77}, {0, 0, 0, 99}, {100}, {39, 39, 39, 0}},
      {"32 clear", 8, {1, 2, 3, 4}, {5, 6, 7, 8}, {0}, {5, 6, 7, 8}},
      {"32 opaque", 8, {1, 2, 3, 4}, {5, 6, 7, 8}, {255}, {1, 2, 3, 4}},
      // Type 10 blends its alpha as its colour: (100 * 100 + 200 * 155) / 255 = 160.
      {"rgba blend", 10, {100, 100, 100, 100}, {0, 0, 200, 200}, {100}, {39, 39, 160, 160}},
      // 0xFFFF over 0x0000 at 128: fields 31, 63, 31 become 15, 31, 15.
      {"16 fields", 7, {0xFF, 0xFF}, {0x00, 0x00}, {128}, {0xEF, 0x7B}},
      {"48", 9, {0xE8, 0x03, 0, 0, 0xFF, 0xFF}, {0, 0, 0, 0, 0, 0}, {51},
       {200, 0, 0, 0, 0x33, 0x33}},
      {"palette", 3, {9, 9}, {4, 4}, {128, 129}, {4, 9}},
      {"nibbles", 2, {0xAB, 0xCD}, {0x12, 0x34}, {200, 0, 129, 128}, {0xA2, 0xC4}},
      {"bits", 0, {0xFF}, {0x00}, {255, 0, 255, 0, 129, 128, 0, 200}, {0xA9}},
  };
  const int32_t packed = kd::test::ForcePackedIntegers(0);
  for (const ByteMaskCase& c : cases) {
    // The expected bytes hold for either setting of the flag.
    for (const int32_t eight : {0, 1}) {
      kd::test::ForcePackedIntegers(eight);
      std::vector<BYTE> out = c.source;
      ASSERT_TRUE(kd::MergeUnderByteMask(c.type, out.data(), c.background.data(), c.mask.data(),
                                         c.mask.size()));
      EXPECT_EQ(out, c.expected) << c.name;
    }
  }
  kd::test::ForcePackedIntegers(packed);
  BYTE out[4] = {1, 2, 3, 4};
  const BYTE other[4] = {}, mask[1] = {0};
  // A type out of range is refused before anything is written: under mask 0, taking the zero
  // background would have cleared out[0].
  EXPECT_FALSE(kd::MergeUnderByteMask(KD_TYPE_COUNT, out, other, mask, 1));
  EXPECT_EQ(out[0], 1);
}

// Mask bits are packed eight to a byte, highest first, so the pixel count can't be read off the
// mask's size and is given as n.
struct BitMaskCase {
  const char* name;
  int32_t type;
  size_t n;
  std::vector<BYTE> source, background, bits, expected;
};

TEST(MaskedMerge, BitMaskKeepsTheSourceWhereSet) {
  // In "nibbles", 0x40 sets only the second pixel, giving 1, B, 3; the fourth nibble lies behind
  // the span and keeps the source's D, unlike the one-bit type. "palette" has nine pixels to cross
  // into the second mask byte.
  const BitMaskCase cases[] = {
      // Five pixels: the leading five bits merge, the three behind the span come from B.
      {"bits 5", 0, 5, {0xFF}, {0x0F}, {0xA8}, {0xAF}},
      {"bits 11", 0, 11, {0xFF, 0xFF}, {0x00, 0x0F}, {0x0F, 0xC0}, {0x0F, 0xCF}},
      {"nibbles", 4, 3, {0xAB, 0xCD}, {0x12, 0x34}, {0x40}, {0x1B, 0x3D}},
      {"24", 1, 2, {1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {0x40}, {7, 8, 9, 4, 5, 6}},
      {"48", 9, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, std::vector<BYTE>(12, 0), {0x80},
       {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0}},
      {"16", 6, 3, {1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 0, 0}, {0xA0}, {1, 2, 0, 0, 5, 6}},
      {"palette", 3, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}, std::vector<BYTE>(9, 0), {0x01, 0x80},
       {0, 0, 0, 0, 0, 0, 0, 8, 9}},
  };
  for (const BitMaskCase& c : cases) {
    std::vector<BYTE> out = c.source;
    ASSERT_TRUE(kd::MergeUnderBitMask(c.type, out.data(), c.background.data(), c.bits.data(), c.n));
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

}  // namespace
