// PKel's coverage operations over the ten image types: the value each type mixes to (by hand),
// then spans that are clipped, wrapped and longer than the image, in both row orders, against a
// pixel-by-pixel model built from one-pixel images.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "keldraw/image/kel.h"
#include "keldraw/kernels/pixel_math_p.h"

namespace {

int BitsOf(int32_t type) {
  static const int kBits[KD_TYPE_COUNT] = {1, 24, 4, 8, 4, 8, 16, 16, 32, 48, 32};
  return kBits[type];
}

// Pixel i of a line of `bits` bits a pixel (sub-byte pixels from the top bits).
uint64_t LinePixel(const BYTE* line, int64_t i, int bits) {
  if (bits < 8) {
    const int64_t bit = i * bits;
    return (line[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
  }
  uint64_t v = 0;
  for (int k = bits / 8 - 1; k >= 0; --k) v = v << 8 | line[i * (bits / 8) + k];
  return v;
}

void SetLinePixel(BYTE* line, int64_t i, int bits, uint64_t v) {
  if (bits < 8) {
    const int64_t bit = i * bits;
    const int shift = int(8 - bits - bit % 8);
    const BYTE mask = BYTE(((1u << bits) - 1) << shift);
    line[bit / 8] = BYTE((line[bit / 8] & ~mask) | ((v << shift) & mask));
    return;
  }
  for (int k = 0; k < bits / 8; ++k) line[i * (bits / 8) + k] = BYTE(v >> (8 * k));
}

std::vector<BYTE> RandomBytes(std::mt19937& rng, size_t n) {
  std::vector<BYTE> out(n);
  for (BYTE& b : out) {
    const uint32_t r = rng();
    b = r % 4 == 0 ? 0 : r % 4 == 1 ? 255 : BYTE(r >> 8);
  }
  return out;
}

void FillRandom(PKel& image, std::mt19937& rng) {
  const size_t used = (size_t(image.GetImageWidth()) * image.GetBitCount() + 7) / 8;
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    const std::vector<BYTE> bytes = RandomBytes(rng, used);
    std::copy(bytes.begin(), bytes.end(), image.GetRowBits(y));
  }
}

// ---- what each type mixes to -----------------------------------------------------------------

TEST(KelCoverage, EachTypeMixesByItsRule) {
  struct Case {
    int32_t type;
    uint64_t colour, target, at64, at128;
  } cases[] = {
      // Palette and one-bit types pick: the colour below 128, the target from 128 on.
      {KD_TYPE_MONO, 1, 0, 1, 0},
      {KD_TYPE_PAL4, 9, 5, 9, 5},
      {KD_TYPE_GRAY4, 9, 5, 9, 5},
      {KD_TYPE_PAL8, 9, 5, 9, 5},
      // 200 over 100: (200 * 191 + 100 * 64 + 127) / 255 = 175, at 128: 150.
      {KD_TYPE_GRAY8, 200, 100, 175, 150},
      {KD_TYPE_RGB24, 0xC8C8C8, 0x646464, 0xAFAFAF, 0x969696},
      {KD_TYPE_RGB32, 0xC8C8C8C8, 0x64646464, 0xAFAFAFAF, 0x96969696},
      // Fields: red 31 over 0 gives 23 and 15; green 63 over 0 gives 47 and 31.
      {KD_TYPE_RGB555, 0x7C00, 0, 23 << 10, 15 << 10},
      {KD_TYPE_RGB565, 0x07E0, 0, 47 << 5, 31 << 5},
      // 16-bit channel 65535 over 0: 49087 and 32639.
      {KD_TYPE_RGB48, 0xFFFF, 0, 0xBFBF, 0x7F7F},
  };
  for (const Case& c : cases) {
    PKel image;
    ASSERT_TRUE(image.CreateImage(c.type, 4, 1, 0, nullptr, 0, 0, 15, 0, 0));
    const int bits = BitsOf(c.type);
    BYTE colour[32] = {}, target[32] = {};
    for (int i = 0; i < 4; ++i) {
      SetLinePixel(colour, i, bits, c.colour);
      SetLinePixel(target, i, bits, c.target);
    }
    image.SetPixel(3, 0, c.colour);  // coverage 255 must leave it
    const BYTE cov[4] = {0, 64, 128, 255};
    image.Validate();
    ASSERT_EQ(image.MixHorLineWithGrayMask(0, 3, 0, colour, target, cov), 1) << c.type;
    EXPECT_EQ(image.GetPixel(0, 0), c.colour) << c.type;
    EXPECT_EQ(image.GetPixel(1, 0), c.at64) << c.type;
    EXPECT_EQ(image.GetPixel(2, 0), c.at128) << c.type;
    EXPECT_EQ(image.GetPixel(3, 0), c.colour) << c.type;
    CRect changed;
    ASSERT_TRUE(image.GetInvalidateRect(&changed));
    EXPECT_EQ(changed.left, 0);
    EXPECT_EQ(changed.right, 4);
  }
}

// What the pen lines rely on: a pixel that holds the colour keeps it under any coverage, so
// that a pixel painted fully once ends as the colour whatever other mixes of it come before
// and after. Every type, random colours (on the kernel level the table chose), all 256
// coverage values.
TEST(KelCoverage, EveryTypeKeepsTheColourItHolds) {
  std::mt19937 rng(11);
  for (int32_t type = 0; type < KD_TYPE_COUNT; ++type) {
    const int bits = BitsOf(type);
    PKel image;
    ASSERT_TRUE(image.CreateImage(type, 256, 1, 0, nullptr, 0, 0, 15, 0, 0));
    const size_t bytes = (size_t{256} * bits + 7) / 8;
    for (int trial = 0; trial < 20; ++trial) {
      const uint64_t colour = (uint64_t{rng()} << 32 | rng()) & ((uint64_t{1} << bits) - 1);
      std::vector<BYTE> line(bytes + 8, 0), cov(256);
      for (int i = 0; i < 256; ++i) {
        SetLinePixel(line.data(), i, bits, colour);
        cov[size_t(i)] = BYTE(i);
      }
      std::copy(line.begin(), line.begin() + std::ptrdiff_t(bytes), image.GetRowBits(0));
      ASSERT_EQ(image.MixHorLineWithGrayMask(0, 255, 0, line.data(), line.data(), cov.data()), 1);
      for (int i = 0; i < 256; ++i)
        ASSERT_EQ(LinePixel(image.GetRowBits(0), i, bits), colour) << type << " coverage " << i;
    }
  }
}

TEST(KelCoverage, MaskGreyAndProtectionByHand) {
  PKel mask;
  ASSERT_TRUE(mask.CreateImage(KD_TYPE_GRAY8, 4, 1, 0, nullptr, 0, 0, 15, 0, 0));
  const BYTE greys[4] = {0, 128, 255, 200};
  ASSERT_TRUE(mask.PutHorLine(0, 3, 0, greys));
  BYTE cov[4] = {0, 0, 100, 100};
  ASSERT_EQ(mask.CombineMaskLine(0, 3, 0, cov), 1);
  // Black blocks paint (255), white lets it through; 255 - 155 * 200 / 255 = 134.
  const BYTE combined[4] = {255, 127, 100, 134};
  EXPECT_EQ(std::vector<BYTE>(cov, cov + 4), std::vector<BYTE>(combined, combined + 4));

  // With a palette of its own the grey comes from the entries, not the stored byte.
  PKel inverse;
  ASSERT_TRUE(inverse.CreateImage(KD_TYPE_GRAY8, 4, 1, 0, nullptr, 0, 0, 15, 0, 0));
  RGBQUAD entries[256];
  for (int i = 0; i < 256; ++i) entries[i] = RGBQUAD{BYTE(255 - i), BYTE(255 - i), BYTE(255 - i), 0};
  ASSERT_TRUE(inverse.SetPaletteEntries(entries, 256));
  ASSERT_TRUE(inverse.PutHorLine(0, 3, 0, greys));
  BYTE cov4[4] = {0, 0, 100, 100};
  ASSERT_EQ(inverse.CombineMaskLine(0, 3, 0, cov4), 1);
  const BYTE viaPalette[4] = {0, 128, 255, 222};
  EXPECT_EQ(std::vector<BYTE>(cov4, cov4 + 4), std::vector<BYTE>(viaPalette, viaPalette + 4));

  BYTE cov2[4] = {10, 200, 10, 10};
  ASSERT_EQ(mask.FilterHorLine(0, 3, 0, cov2), 1);
  const BYTE filtered[4] = {10, 200, 255, 200};
  EXPECT_EQ(std::vector<BYTE>(cov2, cov2 + 4), std::vector<BYTE>(filtered, filtered + 4));

  // A one-bit protection image protects by its bits, even with a palette that makes the
  // cleared pixels white and the set ones black.
  PKel bits;
  ASSERT_TRUE(bits.CreateImage(KD_TYPE_MONO, 10, 1, 0, nullptr, 0, 0, 15, 0, 0));
  const RGBQUAD inverted[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  ASSERT_TRUE(bits.SetPaletteEntries(inverted, 2));
  bits.SetPixel(1, 0, 1);
  bits.SetPixel(9, 0, 1);
  BYTE cov3[8] = {5, 5, 5, 5, 5, 5, 5, 5};
  ASSERT_EQ(bits.FilterHorLine(2, 9, 0, cov3), 1);  // starts off a byte boundary
  const BYTE protectedBits[8] = {5, 5, 5, 5, 5, 5, 5, 255};
  EXPECT_EQ(std::vector<BYTE>(cov3, cov3 + 8), std::vector<BYTE>(protectedBits, protectedBits + 8));
}

TEST(KelCoverage, RejectsNullLinesAndSpansOutside) {
  PKel image;
  ASSERT_TRUE(image.CreateImage(KD_TYPE_RGB24, 8, 2, 0, nullptr, 0, 0, 15, 0, 0));
  BYTE line[64] = {}, cov[8] = {};
  EXPECT_EQ(image.MixHorLineWithGrayMask(0, 3, 0, nullptr, line, cov), 0);
  EXPECT_EQ(image.MixHorLineWithGrayMask(0, 3, 0, line, line, nullptr), 0);
  EXPECT_EQ(image.CombineMaskLine(0, 3, 0, nullptr), 0);
  EXPECT_EQ(image.FilterHorLine(0, 3, 0, nullptr), 0);
  image.Validate();
  EXPECT_EQ(image.MixHorLineWithGrayMask(8, 12, 0, line, line, cov), 0);
  EXPECT_EQ(image.MixHorLineWithGrayMask(0, 3, 2, line, line, cov), 0);
  EXPECT_EQ(image.MixHorLineWithGrayMask(0, 3, -1, line, line, cov), 0);
  CRect changed;
  EXPECT_FALSE(image.GetInvalidateRect(&changed));
  PKel empty;
  EXPECT_EQ(empty.MixHorLineWithGrayMask(0, 3, 0, line, line, cov), 0);
  EXPECT_EQ(empty.CombineMaskLine(0, 3, 0, cov), 0);
}

// ---- spans against a pixel-by-pixel model ----------------------------------------------------

struct SpanCase {
  LONG width;
  LONG x0, x1;
  LONG y;
  bool repeat;
  LONG xRepeat, yRepeat;
};

const SpanCase kSpans[] = {
    {13, 2, 10, 1, false, 0, 0},    // inside, off byte boundaries
    {13, -3, 4, 0, false, 0, 0},    // clipped on the left
    {13, 9, 20, 2, false, 0, 0},    // clipped on the right
    {13, -5, 30, 1, false, 0, 0},   // both sides
    {13, -20, 15, 4, true, 5, 1},   // wraps, three times the width, row 4 -> row 2
    {13, 7, 9, -1, true, -3, 0},    // negative row wraps to the last
    {2100, 3, 2098, 1, false, 0, 0},  // longer than the stack chunks
};

// The plane pixel of buffer pixel i mapped to the image; false when it is outside.
bool MapToImage(const SpanCase& s, LONG height, int64_t i, LONG* ix, LONG* iy) {
  int64_t x = int64_t{s.x0} + i, y = s.y;
  if (s.repeat) {
    x = ((x + s.xRepeat) % s.width + s.width) % s.width;
    y = ((y + s.yRepeat) % height + height) % height;
  } else if (x < 0 || x >= s.width || y < 0 || y >= height) {
    return false;
  }
  *ix = LONG(x);
  *iy = LONG(y);
  return true;
}

void MakeImage(PKel& image, int32_t type, const SpanCase& s, bool topDown, std::mt19937& rng) {
  ASSERT_TRUE(image.CreateImage(type, s.width, 3, topDown ? KD_CREATE_TOPDOWN : 0, nullptr, 0, 0,
                                15, 0, 0));
  FillRandom(image, rng);
}

// One pixel mixed alone, in a one-pixel image of the type.
uint64_t MixOnePixel(int32_t type, uint64_t old, uint64_t colour, uint64_t target, BYTE m) {
  PKel one;
  one.CreateImage(type, 1, 1, 0, nullptr, 0, 0, 15, 0, 0);
  one.SetPixel(0, 0, old);
  BYTE c[8] = {}, t[8] = {};
  SetLinePixel(c, 0, BitsOf(type), colour);
  SetLinePixel(t, 0, BitsOf(type), target);
  one.MixHorLineWithGrayMask(0, 0, 0, c, t, &m);
  return one.GetPixel(0, 0);
}

TEST(KelCoverage, MixedSpansMatchPixelByPixel) {
  std::mt19937 rng(7);
  for (int32_t type = 0; type < KD_TYPE_COUNT; ++type) {
    const int bits = BitsOf(type);
    for (const SpanCase& s : kSpans) {
      for (bool topDown : {false, true}) {
        PKel image;
        MakeImage(image, type, s, topDown, rng);
        const int64_t n = int64_t{s.x1} - s.x0 + 1;
        const size_t lineBytes = size_t((n * bits + 7) / 8);
        const std::vector<BYTE> colour = RandomBytes(rng, lineBytes);
        const std::vector<BYTE> target = RandomBytes(rng, lineBytes);
        const std::vector<BYTE> cov = RandomBytes(rng, size_t(n));
        // The model: every pixel mixed alone, in buffer order, so later ones win.
        std::vector<uint64_t> want(size_t(s.width) * 3);
        for (LONG y = 0; y < 3; ++y)
          for (LONG x = 0; x < s.width; ++x) want[size_t(y) * s.width + x] = image.GetPixel(x, y);
        if (s.repeat) image.SetRepeat(s.xRepeat, s.yRepeat);
        bool touched = false;
        for (int64_t i = 0; i < n; ++i) {
          LONG ix, iy;
          if (!MapToImage(s, 3, i, &ix, &iy)) continue;
          touched = true;
          uint64_t& p = want[size_t(iy) * s.width + ix];
          p = MixOnePixel(type, p, LinePixel(colour.data(), i, bits),
                          LinePixel(target.data(), i, bits), cov[i]);
        }
        image.Validate();
        ASSERT_EQ(image.MixHorLineWithGrayMask(s.x0, s.x1, s.y, colour.data(), target.data(),
                                               cov.data()),
                  touched ? 1 : 0);
        image.EnableRepeat(FALSE);
        for (LONG y = 0; y < 3; ++y)
          for (LONG x = 0; x < s.width; ++x)
            ASSERT_EQ(image.GetPixel(x, y), want[size_t(y) * s.width + x])
                << "type " << type << " span " << s.x0 << ".." << s.x1 << " pixel " << x << ","
                << y << (topDown ? " top-down" : " bottom-up");
        CRect changed;
        ASSERT_EQ(image.GetInvalidateRect(&changed), touched ? 1 : 0);
      }
    }
  }
}

TEST(KelCoverage, CoverageByGreyAndProtectionMatchPixelByPixel) {
  std::mt19937 rng(9);
  for (int32_t type = 0; type < KD_TYPE_COUNT; ++type) {
    for (const SpanCase& s : kSpans) {
      for (bool topDown : {false, true}) {
        PKel image;
        MakeImage(image, type, s, topDown, rng);
        if (s.repeat) image.SetRepeat(s.xRepeat, s.yRepeat);
        const int64_t n = int64_t{s.x1} - s.x0 + 1;
        const std::vector<BYTE> cov = RandomBytes(rng, size_t(n));
        std::vector<BYTE> combineWant = cov, filterWant = cov;
        bool touched = false;
        for (int64_t i = 0; i < n; ++i) {
          LONG ix, iy;
          if (!MapToImage(s, 3, i, &ix, &iy)) continue;
          touched = true;
          BYTE g = 0;
          ASSERT_TRUE(image.GetGrayHorLine(LONG(s.x0 + i), LONG(s.x0 + i), s.y, &g));
          combineWant[i] = BYTE(kd::CombineCoverage(cov[i], g));
          const bool bitSet = type == KD_TYPE_MONO && image.GetPixel(LONG(s.x0 + i), s.y) != 0;
          filterWant[i] = type == KD_TYPE_MONO ? (bitSet ? 255 : cov[i])
                                               : BYTE(kd::FilterCoverage(cov[i], g));
        }
        std::vector<BYTE> combined = cov, filtered = cov;
        ASSERT_EQ(image.CombineMaskLine(s.x0, s.x1, s.y, combined.data()), touched ? 1 : 0);
        ASSERT_EQ(image.FilterHorLine(s.x0, s.x1, s.y, filtered.data()), touched ? 1 : 0);
        ASSERT_EQ(combined, combineWant) << "type " << type << " span " << s.x0 << ".." << s.x1;
        ASSERT_EQ(filtered, filterWant) << "type " << type << " span " << s.x0 << ".." << s.x1;
      }
    }
  }
}

}  // namespace
