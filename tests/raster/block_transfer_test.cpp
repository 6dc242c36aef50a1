#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "keldraw/context/kel_draw.h"
#include "keldraw/kernels/processor_probe_p.h"
#include "keldraw/objects/shield.h"
#include "keldraw/objects/texture.h"
#include "keldraw/platform/fault_injection_p.h"

namespace {

// A grey context whose pixel (x, y) is base + 10 y + x.
void Fill(PKelDraw& dc, LONG w, LONG h, int base) {
  ASSERT_EQ(dc.CreateImage(KD_TYPE_GRAY8, w, h, 0, nullptr, 0, 0, 15, 0, 0), 1);
  for (LONG y = 0; y < h; ++y) {
    for (LONG x = 0; x < w; ++x) dc.SetPixel(x, y, uint64_t(base + 10 * y + x));
  }
}

// Which target pixels came from the source: 'S' for base-100 values, '.' for the target's.
std::vector<std::string> Picture(const PKelDraw& dc) {
  std::vector<std::string> rows;
  for (LONG y = 0; y < dc.GetImageHeight(); ++y) {
    std::string row;
    for (LONG x = 0; x < dc.GetImageWidth(); ++x) row += dc.GetPixel(x, y) >= 100 ? 'S' : '.';
    rows.push_back(row);
  }
  return rows;
}

std::vector<int32_t> g_reports;
int32_t g_stopFrom = -1;
int32_t Report(int32_t, int32_t, int32_t current) {
  g_reports.push_back(current);
  return g_stopFrom >= 0 && current >= g_stopFrom;
}

TEST(BitBlt, CopiesTheSourceUnchangedWithoutAMask) {
  PKelDraw source, target;
  Fill(source, 6, 5, 100);
  Fill(target, 6, 5, 0);
  ASSERT_EQ(target.BitBlt(1, 2, 3, 2, &source, 2, 0), 1);
  for (LONG y = 0; y < 5; ++y) {
    for (LONG x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x < 4 && y >= 2 && y < 4;
      const uint64_t want = inside ? 100 + 10 * (y - 2) + (x - 1 + 2) : 10 * y + x;
      EXPECT_EQ(target.GetPixel(x, y), want) << x << "," << y;
    }
  }
}

// The types of source and target are not checked: a source of fewer bits a pixel fills only
// the start of the colour line, and the rest of the row is zeros, never left-over memory.
TEST(BitBlt, NarrowerSourceLeavesZerosNotOldMemory) {
  PKelDraw source, target;
  ASSERT_EQ(source.CreateImage(KD_TYPE_GRAY4, 8, 1, 0, nullptr, 0, 0, 15, 0, 0), 1);
  for (LONG x = 0; x < 8; ++x) source.SetPixel(x, 0, uint64_t(x + 1));
  ASSERT_EQ(target.CreateImage(KD_TYPE_RGB24, 8, 1, 0, nullptr, 0, 0, 15, 0, 0), 1);
  target.Clear(0xFFFFFF);
  ASSERT_EQ(target.BitBlt(0, 0, 8, 1, &source, 0, 0), 1);
  const BYTE* row = target.GetRowBits(0);
  const BYTE packed[] = {0x12, 0x34, 0x56, 0x78};  // the source's own bytes, then nothing
  for (int i = 0; i < 24; ++i) EXPECT_EQ(row[i], i < 4 ? packed[i] : 0) << i;
}

TEST(BitBlt, Clipping) {
  struct Case {
    LONG x, y, w, h, sx, sy;
    int32_t result;
    std::vector<std::string> picture;
  };
  const Case cases[] = {
      // Target (-5, 0): the first 5 source columns are skipped; painting starts at column 0.
      {-5, 0, 8, 1, 0, 0, 1, {"S.....", "......", "......", "......"}},
      // Source (-3, -2): moved to (x + 3, y + 2), three columns and two rows fewer.
      {0, 0, 5, 3, -3, -2, 1, {"......", "......", "...SS.", "......"}},
      {0, 0, 9, 9, 6, 0, 1, {"......", "......", "......", "......"}},    // beyond the source
      {0, 0, 2, 2, -2, 0, 1, {"......", "......", "......", "......"}},   // w + sx <= 0
      {7, 0, 3, 3, 0, 0, 1, {"......", "......", "......", "......"}},    // beyond the target
  };
  for (const Case& c : cases) {
    PKelDraw source, target;
    Fill(source, 6, 4, 100);
    Fill(target, 6, 4, 0);
    g_reports.clear();
    EXPECT_EQ(target.BitBlt(c.x, c.y, c.w, c.h, &source, c.sx, c.sy, Report, 0, 100), c.result);
    EXPECT_EQ(Picture(target), c.picture) << c.x << "," << c.y << " from " << c.sx << "," << c.sy;
  }
  PKelDraw target;
  Fill(target, 2, 2, 0);
  g_reports.clear();
  EXPECT_EQ(target.BitBlt(0, 0, 2, 2, nullptr, 0, 0, Report, 0, 100), 0);
  EXPECT_TRUE(g_reports.empty());
}

TEST(BitBlt, SourcePixelMatchesTheTargetRectangleAfterClipping) {
  PKelDraw source, target;
  Fill(source, 6, 4, 100);
  Fill(target, 6, 4, 0);
  ASSERT_EQ(target.BitBlt(-5, 0, 8, 1, &source, 0, 0), 1);
  EXPECT_EQ(target.GetPixel(0, 0), 105u);
  ASSERT_EQ(target.BitBlt(0, 0, 5, 3, &source, -3, -2), 1);
  EXPECT_EQ(target.GetPixel(3, 2), 100u);
}

TEST(BitBlt, ProgressAndStop) {
  PKelDraw source, target;
  Fill(source, 4, 10, 100);
  Fill(target, 4, 10, 0);
  g_reports.clear();
  g_stopFrom = 1;
  EXPECT_EQ(target.BitBlt(0, 0, 4, 10, &source, 0, 0, Report, 0, 100), 0);
  g_stopFrom = -1;
  EXPECT_EQ(g_reports, (std::vector<int32_t>{0, 9}));
  const auto picture = Picture(target);
  EXPECT_EQ(picture[9], "SSSS");
  EXPECT_EQ(picture[8], "....");
  // No rows after clipping but columns (a repeating source is not clipped): the block, the
  // start and the finish all the same.
  source.EnableRepeat(1);
  g_reports.clear();
  EXPECT_EQ(target.BitBlt(0, 10, 4, 3, &source, 0, 0, Report, 0, 100), 1);
  EXPECT_EQ(g_reports, (std::vector<int32_t>{0, 100}));
}

TEST(BitBlt, SourceMaskBlendsAndTargetShieldProtects) {
  PKelDraw source, target;
  ASSERT_EQ(source.CreateImage(KD_TYPE_RGB24, 9, 2, 0, nullptr, 0, 0x82786E, 15, 0, 0), 1);
  ASSERT_EQ(target.CreateImage(KD_TYPE_RGB24, 9, 2, 0, nullptr, 0, 0x1E140A, 15, 0, 0), 1);
  target.SetPixel(8, 1, 0xFFFFFF);
  PKel mask;
  ASSERT_EQ(mask.CreateImage(KD_TYPE_GRAY8, 9, 2, 0, nullptr, 0, 128, 15, 0, 0), 1);
  mask.SetPixel(0, 1, 0);
  mask.SetPixel(1, 1, 255);
  source.SelectMask(&mask);
  PShield shield;
  tagShieldCondition white{};
  white.sType = KD_SHIELD_COLOR;
  white.llValue = 0xFFFFFF;
  shield.AddCondition(&white);
  target.SelectShield(&shield);
  for (const int32_t packed : {0, 1}) {
    const int32_t old = kd::test::ForcePackedIntegers(packed);
    PKelDraw copy;
    ASSERT_EQ(copy.CopyImage(&target), 1);
    copy.SelectShield(&shield);
    ASSERT_EQ(copy.BitBlt(0, 0, 9, 2, &source, 0, 0), 1);
    kd::test::ForcePackedIntegers(old);
    // (110, 120, 130) over (10, 20, 30) at 128 gives (60, 70, 80).
    EXPECT_EQ(copy.GetPixel(4, 0), 0x50463Cu);
    EXPECT_EQ(copy.GetPixel(0, 1), 0x1E140Au);  // transparent: the target's pixel
    EXPECT_EQ(copy.GetPixel(1, 1), 0x82786Eu);  // opaque: the source's
    EXPECT_EQ(copy.GetPixel(8, 1), 0xFFFFFFu);  // protected by the target's shield
    copy.SelectShield(nullptr);
  }
  target.SelectShield(nullptr);
  source.SelectMask(nullptr);
}

// A repeating source takes any span, its mask may not: the columns a non-repeating mask does
// not hold are transparent (the target keeps its pixels), for byte and bit masks alike.
TEST(BitBlt, ColumnsBeyondANonRepeatingMaskKeepTheTarget) {
  for (const int32_t maskType : {KD_TYPE_GRAY8, KD_TYPE_MONO}) {
    PKelDraw source, target;
    Fill(source, 4, 2, 100);
    Fill(target, 10, 2, 0);
    source.EnableRepeat(1);  // before the mask is selected, so the mask keeps its own setting
    PKel mask;
    ASSERT_EQ(mask.CreateImage(maskType, 4, 2, 0, nullptr, 0, 0xFF, 15, 0, 0), 1);  // opaque
    ASSERT_EQ(source.SelectMask(&mask), nullptr);
    ASSERT_FALSE(mask.IsEnableRepeat());
    ASSERT_EQ(target.BitBlt(-3, 0, 13, 2, &source, -3, 0), 1);
    EXPECT_EQ(Picture(target), (std::vector<std::string>{"SSSS......", "SSSS......"}))
        << "mask type " << maskType;
    source.SelectMask(nullptr);
  }
}

TEST(BitBlt, FailedBlocksPaintNothingAndLeakNothing) {
  PKelDraw source, target;
  Fill(source, 4, 3, 100);
  Fill(target, 4, 3, 0);
  const int64_t live = kd::test::LiveAllocations();
  g_reports.clear();
  kd::test::FailAllocationAt(1);
  EXPECT_EQ(target.BitBlt(0, 0, 4, 3, &source, 0, 0, Report, 0, 100), 0);
  kd::test::FailAllocationAt(0);
  EXPECT_TRUE(g_reports.empty());
  EXPECT_EQ(kd::test::LiveAllocations(), live);
  EXPECT_EQ(Picture(target)[2], "....");

  // The source's mask row block: the unmerged pixels are left in the line.
  PKel mask;
  ASSERT_EQ(mask.CreateImage(KD_TYPE_GRAY8, 4, 3, 0, nullptr, 0, 0, 15, 0, 0), 1);
  source.SelectMask(&mask);
  const int64_t liveWithMask = kd::test::LiveAllocations();
  BYTE background[4] = {1, 2, 3, 4}, out[4] = {};
  kd::test::FailAllocationAt(1);
  EXPECT_EQ(source.GetUnMaskHorLine(0, 3, 1, background, out), 0);
  kd::test::FailAllocationAt(0);
  EXPECT_EQ(out[2], 112);
  EXPECT_EQ(kd::test::LiveAllocations(), liveWithMask);
  EXPECT_EQ(source.GetUnMaskHorLine(0, 3, 1, background, out), 1);
  EXPECT_EQ(out[2], 3);  // a transparent mask gives the background
  EXPECT_EQ(source.GetUnMaskHorLine(0, 3, 1, background, nullptr), 0);
  EXPECT_EQ(source.GetUnMaskHorLine(0, 3, 1, nullptr, out), 1);  // nothing to merge over
  EXPECT_EQ(out[2], 112);
  source.SelectMask(nullptr);
}

}  // namespace

namespace {

void RandomStore(PKel& image, int32_t type, LONG w, LONG h, std::mt19937& rng) {
  ASSERT_EQ(image.CreateImage(type, w, h, 0, nullptr, 0, 0, 15, 0, 0), 1);
  for (LONG y = 0; y < h; ++y) {
    BYTE* row = image.GetRowBits(y);
    for (LONG i = 0; i < image.GetLineBytes(); ++i) {
      const uint32_t r = rng();
      row[i] = (r & 3) == 0 ? 0 : (r & 3) == 1 ? 255 : BYTE(r >> 8);
    }
  }
}

// A row merged straight from the source's store into the target's (nothing selected in the
// target) gives the bytes and the changed area of the row pipeline, which a white texture
// (coverage unchanged) forces. Every type, masks plain and repeating, rectangles that clip.
TEST(BitBlt, DirectMergeEqualsThePipeline) {
  std::mt19937 rng(77);
  for (int32_t type = 0; type < KD_TYPE_COUNT; ++type) {
    for (int trial = 0; trial < 6; ++trial) {
      const LONG w = 40 + LONG(rng() % 30), h = 5;
      PKelDraw source, direct, piped;
      RandomStore(source, type, w, h, rng);
      RandomStore(direct, type, w, h, rng);
      piped.CreateImage(type, w, h, 0, nullptr, 0, 0, 15, 0, 0);
      for (LONG y = 0; y < h; ++y)
        std::memcpy(piped.GetRowBits(y), direct.GetRowBits(y), size_t(direct.GetLineBytes()));
      PKel mask;
      const bool repeat = trial % 2 == 1;
      RandomStore(mask, KD_TYPE_GRAY8, repeat ? 7 : w, repeat ? 3 : h, rng);
      if (repeat) mask.SetRepeat(2, 1);
      source.SelectMask(&mask);
      ASSERT_EQ(source.GetMask(), &mask);
      PKel* white = new PKel;
      white->CreateImage(KD_TYPE_GRAY8, 4, 4, 0, nullptr, 0, 0, 15, 0, 0);
      white->Clear(255);
      PTexture texture;
      texture.CreateTexture(white);
      piped.SelectTexture(&texture);
      direct.Validate();
      piped.Validate();
      const LONG x = LONG(rng() % 20) - 10, y = LONG(rng() % 3) - 1;
      const LONG sx = LONG(rng() % 20) - 5, sy = LONG(rng() % 3);
      EXPECT_EQ(direct.BitBlt(x, y, w - 3, h, &source, sx, sy),
                piped.BitBlt(x, y, w - 3, h, &source, sx, sy));
      for (LONG r = 0; r < h; ++r)
        ASSERT_EQ(std::memcmp(direct.GetRowBits(r), piped.GetRowBits(r),
                              size_t(direct.GetLineBytes())), 0)
            << "type " << type << " trial " << trial << " row " << r;
      CRect a, b;
      direct.GetInvalidateRect(&a);
      piped.GetInvalidateRect(&b);
      EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom)
          << "type " << type;
      piped.SelectTexture(nullptr);
      source.SelectMask(nullptr);
    }
  }
}

// The source's mask may be the target itself: each row blends by the target's pixels as they
// were before the row was merged, though the merge writes ahead of where the mask is read.
TEST(BitBlt, MaskThatIsTheTargetIsReadBeforeTheMerge) {
  std::mt19937 rng(5);
  const LONG w = 70, h = 3, shift = 5;
  PKelDraw source, target;
  RandomStore(source, KD_TYPE_GRAY8, w, h, rng);
  RandomStore(target, KD_TYPE_GRAY8, w, h, rng);
  std::vector<std::vector<BYTE>> before;
  for (LONG y = 0; y < h; ++y)
    before.emplace_back(target.GetRowBits(y), target.GetRowBits(y) + w);
  source.SelectMask(&target);
  ASSERT_EQ(target.BitBlt(shift, 0, w - shift, h, &source, 0, 0), 1);
  for (LONG y = 0; y < h; ++y) {
    for (LONG x = shift; x < w; ++x) {
      const uint32_t s = source.GetRowBits(y)[x - shift];
      const uint32_t m = before[size_t(y)][size_t(x - shift)], b = before[size_t(y)][size_t(x)];
      ASSERT_EQ(target.GetRowBits(y)[x], (s * m + b * (255 - m)) / 255) << x << ", " << y;
    }
  }
  source.SelectMask(nullptr);
}

}  // namespace
