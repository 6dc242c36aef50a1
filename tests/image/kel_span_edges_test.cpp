// The edges of the image's span paths: spans over tiny repeating images (read a period at a
// time and repeated) against one-pixel reads, and palette and one-bit pixels mixed under
// coverage at every start bit and group tail.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "keldraw/image/kel.h"
#include "keldraw/kernels/pixel_math_p.h"
#include "kel_reference.h"

namespace {

using kdtest::RefGet;

std::vector<BYTE> RandomBytes(std::mt19937& rng, size_t n) {
  std::vector<BYTE> out(n);
  for (BYTE& b : out) b = BYTE(rng());
  return out;
}

// Widths of one pixel, of a few pixels, and above half the coverage chunk; spans that wrap
// many times and cross several chunks of the coverage path.
struct TileCase {
  LONG width;
  LONG xRepeat;
  LONG x0, x1;
};
const TileCase kTiles[] = {
    {1, 0, -5, 2500},
    {3, 1, -1030, 1100},
    {5, -7, INT32_MAX - 1200, INT32_MAX},
    {600, 13, -100, 2900},
};

TEST(KelSpanEdges, SpansOverTinyRepeatingTilesReadEveryPixel) {
  std::mt19937 rng(5);
  for (const auto& t : kdtest::kTypes) {
    for (const TileCase& c : kTiles) {
      SCOPED_TRACE(testing::Message() << "type " << t.type << " width " << c.width << " span "
                                      << c.x0 << ".." << c.x1);
      PKel tile;
      ASSERT_EQ(tile.CreateImage(t.type, c.width, 2), 1);
      kdtest::FillRandom(tile, rng());
      tile.SetRepeat(c.xRepeat, 1);
      const int64_t n = int64_t{c.x1} - c.x0 + 1;
      std::vector<BYTE> pixels(kdtest::RowBytes(n, t.bits) + 1, 0xA5);
      std::vector<BYTE> grey(size_t(n) + 1, 0xA5), bgr(3 * size_t(n) + 1, 0xA5);
      const std::vector<BYTE> cov = RandomBytes(rng, size_t(n));
      std::vector<BYTE> combined = cov, filtered = cov;
      ASSERT_EQ(tile.GetHorLine(c.x0, c.x1, 0, pixels.data()), 1);
      ASSERT_EQ(tile.GetGrayHorLine(c.x0, c.x1, 0, grey.data()), 1);
      ASSERT_EQ(tile.Get24bitHorLine(c.x0, c.x1, 0, bgr.data()), 1);
      ASSERT_EQ(tile.CombineMaskLine(c.x0, c.x1, 0, combined.data()), 1);
      ASSERT_EQ(tile.FilterHorLine(c.x0, c.x1, 0, filtered.data()), 1);
      EXPECT_EQ(pixels.back(), 0xA5);
      EXPECT_EQ(grey.back(), 0xA5);
      EXPECT_EQ(bgr.back(), 0xA5);
      for (int64_t i = 0; i < n; ++i) {
        const LONG x = LONG(c.x0 + i);
        BYTE g = 0, one[3] = {};
        ASSERT_EQ(tile.GetGrayHorLine(x, x, 0, &g), 1);
        ASSERT_EQ(tile.Get24bitHorLine(x, x, 0, one), 1);
        const uint64_t value = tile.GetPixel(x, 0);
        ASSERT_EQ(RefGet(pixels.data(), i, t.bits), value) << i;
        ASSERT_EQ(grey[size_t(i)], g) << i;
        ASSERT_EQ(0, std::memcmp(&bgr[3 * size_t(i)], one, 3)) << i;
        ASSERT_EQ(combined[size_t(i)], BYTE(kd::CombineCoverage(cov[size_t(i)], g))) << i;
        const BYTE protect = t.type == KD_TYPE_MONO ? (value != 0 ? 255 : cov[size_t(i)])
                                                    : BYTE(kd::FilterCoverage(cov[size_t(i)], g));
        ASSERT_EQ(filtered[size_t(i)], protect) << i;
      }
      // A write over many periods leaves the last period's pixels and changes the whole row.
      const std::vector<BYTE> put = RandomBytes(rng, kdtest::RowBytes(n, t.bits));
      tile.Validate();
      ASSERT_EQ(tile.PutHorLine(c.x0, c.x1, 0, put.data()), 1);
      for (int64_t i = n - c.width; i < n; ++i)
        ASSERT_EQ(tile.GetPixel(LONG(c.x0 + i), 0), RefGet(put.data(), i, t.bits)) << i;
      CRect changed;
      ASSERT_EQ(tile.GetInvalidateRect(&changed), 1);
      EXPECT_EQ(changed, CRect(0, 1, c.width, 2));
    }
  }
}

}  // namespace

namespace {

// Palette and one-bit pixels mixed under coverage, against the rule itself: each pixel takes
// the colour's value below 128, the target's from 128 to 254, and keeps its own at 255. Lengths
// around the eight-pixel groups, at every start bit, with coverage runs of all 0 and all 255.
TEST(KelSpanEdges, PickedTypesFollowTheRuleInEveryGroupAndTail) {
  std::mt19937 rng(11);
  for (int32_t type : {KD_TYPE_MONO, KD_TYPE_PAL4, KD_TYPE_PAL8, KD_TYPE_GRAY4}) {
    const int32_t bits = kdtest::kTypes[type].bits;
    for (LONG n = 1; n <= 40; ++n) {
      for (LONG x0 = 0; x0 < 8; ++x0) {
        PKel image;
        ASSERT_EQ(image.CreateImage(type, 48, 1), 1);
        kdtest::FillRandom(image, rng());
        const std::vector<BYTE> colour = RandomBytes(rng, kdtest::RowBytes(n, bits));
        const std::vector<BYTE> target = RandomBytes(rng, colour.size());
        std::vector<BYTE> cov(static_cast<size_t>(n));
        const int runs = int(rng() % 3);  // 0: mixed, 1: a run of 0, 2: a run of 255
        for (size_t i = 0; i < cov.size(); ++i) {
          const BYTE pick[] = {0, 127, 128, 254, 255, BYTE(rng())};
          cov[i] = runs == 0 || i < 3 ? pick[rng() % 6] : runs == 1 ? 0 : 255;
        }
        std::vector<uint64_t> want(48);
        for (LONG x = 0; x < 48; ++x) want[size_t(x)] = image.GetPixel(x, 0);
        for (LONG i = 0; i < n; ++i) {
          if (x0 + i >= 48 || cov[size_t(i)] == 255) continue;
          want[size_t(x0 + i)] = RefGet((cov[size_t(i)] < 128 ? colour : target).data(), i, bits);
        }
        ASSERT_EQ(image.MixHorLineWithGrayMask(x0, x0 + n - 1, 0, colour.data(), target.data(),
                                               cov.data()),
                  1);
        for (LONG x = 0; x < 48; ++x)
          ASSERT_EQ(image.GetPixel(x, 0), want[size_t(x)])
              << "type " << type << " n " << n << " x0 " << x0 << " runs " << runs << " x " << x;
      }
    }
  }
}

}  // namespace
