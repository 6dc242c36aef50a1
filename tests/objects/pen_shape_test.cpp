// Pen creation and stamps: built-in and library shapes, the small sharp pen, feathering,
// bad arguments and out-of-memory paths.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "keldraw/objects/pen.h"
#include "keldraw/platform/fault_injection_p.h"

namespace {

std::vector<BYTE> Stamp(const PPen& pen) {
  const PKel* shape = pen.GetShapeImage();
  std::vector<BYTE> v;
  if (shape == nullptr) return v;
  for (LONG y = 0; y < shape->GetImageHeight(); ++y)
    for (LONG x = 0; x < shape->GetImageWidth(); ++x)
      v.push_back(static_cast<BYTE>(shape->GetPixel(x, y)));
  return v;
}

std::set<BYTE> Values(const PPen& pen) {
  const std::vector<BYTE> v = Stamp(pen);
  return std::set<BYTE>(v.begin(), v.end());
}

BYTE At(const PPen& pen, LONG x, LONG y) {
  return static_cast<BYTE>(pen.GetShapeImage()->GetPixel(x, y));
}

bool IsEmptyPen(const PPen& pen) {
  return pen.GetShapeImage() == nullptr && pen.GetShape() == KD_PEN_SQUARE &&
         pen.GetPenSize() == 1 && pen.GetFeather() == 0;
}

TEST(PenShape, LibraryIsLoadedOnce) {
  ASSERT_EQ(PPen::m_lMaxShape, 12);
  EXPECT_EQ(PPen::m_lShapeHeight, 64);
  EXPECT_EQ(PPen::LoadShape(KD_SOURCE_DIR "/data/_default.shp"), 0);
  EXPECT_EQ(PPen::m_lMaxShape, 12);
}

TEST(PenShape, SizeAndShapeNumbersAreChecked) {
  ASSERT_EQ(PPen::m_lMaxShape, 12);
  struct Case {
    int32_t size, shape, result;
  };
  const Case cases[] = {{0, 0, 0},  {-4, 1, 0}, {5, -1, 0}, {5, 6, 0},  {5, 7, 0},
                        {5, 9, 0},  {5, 22, 0}, {5, 100, 0}, {5, 0, 1}, {5, 5, 1},
                        {5, 10, 1}, {5, 21, 1}};
  for (const Case& c : cases) {
    PPen pen;
    ASSERT_EQ(pen.CreatePen(3, KD_PEN_SQUARE, 0, 0), 1);
    EXPECT_EQ(pen.CreatePen(c.size, c.shape, 0x123, 0), c.result)
        << "size " << c.size << " shape " << c.shape;
    if (c.result == 0) {
      EXPECT_TRUE(IsEmptyPen(pen));  // the earlier stamp went first
    } else {
      ASSERT_NE(pen.GetShapeImage(), nullptr);
      EXPECT_EQ(pen.GetShapeImage()->GetImageWidth(), c.size);
      EXPECT_EQ(pen.GetPenColor(), 0x123);
    }
  }
}

TEST(PenShape, SmallSharpPensAreTwoValued) {
  for (int32_t size : {5, 9}) {
    PPen pen;
    pen.EnableAntiAlias(0);  // small sharp pens are drawn anti-aliased all the same
    ASSERT_EQ(pen.CreatePen(size, KD_PEN_CIRCLE, 0, 0), 1);
    for (BYTE v : Values(pen)) EXPECT_TRUE(v == 0 || v == 255) << size << ": " << int(v);
    EXPECT_EQ(pen.GetFeather(), 1);
    EXPECT_EQ(pen.IsEnableAntiAlias(), 1);
    const LONG last = size - 1;
    EXPECT_EQ(At(pen, last / 2, last / 2), 0);
    for (LONG y = 0; y < size; ++y)
      for (LONG x = 0; x < size; ++x) {
        EXPECT_EQ(At(pen, x, y), At(pen, last - x, y));
        EXPECT_EQ(At(pen, x, y), At(pen, x, last - y));
        EXPECT_EQ(At(pen, x, y), At(pen, y, x));
      }
  }
  // At 9 the corners lie wholly outside the circle; at 5 they are touched enough to paint.
  PPen nine;
  ASSERT_EQ(nine.CreatePen(9, KD_PEN_CIRCLE, 0, 0), 1);
  EXPECT_EQ(Values(nine), (std::set<BYTE>{0, 255}));
  EXPECT_EQ(At(nine, 0, 0), 255);
  EXPECT_EQ(At(nine, 0, 4), 0);
}

TEST(PenShape, FeatherAveragesShrinkingPasses) {
  // A square of 20 on whole pixels: one pass paints it all; feather 255 makes five passes of
  // 20, 16, 12, 8 and 4 pixels, so a pixel inside k of them is 255 - 255 * k / 5.
  PPen sharp, soft;
  ASSERT_EQ(sharp.CreatePen(20, KD_PEN_SQUARE, 0, 0), 1);
  EXPECT_EQ(Values(sharp), (std::set<BYTE>{0}));
  EXPECT_EQ(sharp.GetFeather(), 0);

  ASSERT_EQ(soft.CreatePen(20, KD_PEN_SQUARE, 0, 255), 1);
  EXPECT_EQ(Values(soft), (std::set<BYTE>{0, 51, 102, 153, 204}));
  const BYTE ring[10] = {204, 204, 153, 153, 102, 102, 51, 51, 0, 0};
  for (LONG i = 0; i < 10; ++i) {
    EXPECT_EQ(At(soft, i, 10), ring[i]) << i;
    EXPECT_EQ(At(soft, 19 - i, 10), ring[i]) << i;
  }
}

TEST(PenShape, FeatheredRoundStampFadesOutwards) {
  PPen pen;
  ASSERT_EQ(pen.CreatePen(31, KD_PEN_CIRCLE, 0, 255), 1);
  EXPECT_EQ(At(pen, 15, 15), 0);
  // Coverage falls (values rise) from the centre to the border, and the corners are empty.
  for (LONG x = 15; x < 30; ++x) EXPECT_LE(At(pen, x, 15), At(pen, x + 1, 15)) << x;
  EXPECT_GT(At(pen, 1, 15), 0);
  EXPECT_LT(At(pen, 1, 15), 255);
  EXPECT_EQ(At(pen, 0, 0), 255);
  for (LONG y = 0; y < 31; ++y)
    for (LONG x = 0; x < 31; ++x) {
      // Symmetric under mirroring and turning, to the rounding of the edge areas.
      ASSERT_NEAR(At(pen, x, y), At(pen, 30 - x, y), 1) << x << "," << y;
      ASSERT_NEAR(At(pen, x, y), At(pen, 30 - y, x), 1) << x << "," << y;
    }
}

TEST(PenShape, FeatherChangesRebuildInPlace) {
  PPen pen;
  ASSERT_EQ(pen.CreatePen(20, KD_PEN_SQUARE, 0, 0), 1);
  const PKel* image = pen.GetShapeImage();
  EXPECT_EQ(pen.SetFeather(255), 0);
  EXPECT_EQ(pen.GetShapeImage(), image);
  EXPECT_EQ(Values(pen).size(), 5u);
  EXPECT_EQ(pen.SetFeather(0), 255);
  EXPECT_EQ(Values(pen), (std::set<BYTE>{0}));

  // The same size, shape and feather only store a new colour.
  EXPECT_EQ(pen.CreatePen(20, KD_PEN_SQUARE, 0x777, 0), 1);
  EXPECT_EQ(pen.GetShapeImage(), image);
  EXPECT_EQ(pen.GetPenColor(), 0x777);

  PPen empty;
  EXPECT_EQ(empty.SetFeather(40), 40);
  EXPECT_EQ(empty.GetFeather(), 0);
}

TEST(PenShape, NegativeFeather) {
  // Anti-aliased: the smallest pass would be larger than the first, so nothing is drawn.
  PPen pen;
  EXPECT_EQ(pen.CreatePen(12, KD_PEN_CIRCLE, 0, -10), 0);
  EXPECT_TRUE(IsEmptyPen(pen));
  // Without anti-aliasing the shape is drawn once and the feather plays no part.
  pen.EnableAntiAlias(0);
  ASSERT_EQ(pen.CreatePen(12, KD_PEN_SQUARE, 0, -10), 1);
  EXPECT_EQ(Values(pen), (std::set<BYTE>{0}));
  // Feathers above 255 clamp the smallest pass at one eighth of a pixel.
  PPen over;
  ASSERT_EQ(over.CreatePen(12, KD_PEN_CIRCLE, 0, 100000), 1);
  EXPECT_EQ(At(over, 6, 6), 0);
}

TEST(PenShape, LibraryShapesAreCutAndScaled) {
  ASSERT_EQ(PPen::m_lMaxShape, 12);
  // Shape 3 of the library is a square with a margin: the full-size cut shows the library's
  // own pixels, a smaller pen the same picture scaled.
  PPen full, half;
  ASSERT_EQ(full.CreatePen(64, KD_PEN_LIBRARY + 3, 0, 0), 1);
  for (LONG y = 0; y < 64; y += 7)
    for (LONG x = 0; x < 64; x += 5)
      EXPECT_EQ(At(full, x, y), PPen::m_oExtShape.GetPixel(3 * 64 + x, y)) << x << "," << y;
  ASSERT_EQ(half.CreatePen(32, KD_PEN_LIBRARY + 3, 0, 200), 1);
  EXPECT_EQ(At(half, 16, 16), 0);
  EXPECT_EQ(At(half, 0, 0), 255);
}

// A library file with a palette of its own: its pixels are read through that palette, not
// the default one of its type. The process-wide library is swapped out and back around it.
TEST(PenShape, LibraryShapesKeepTheirPalette) {
  PKel saved;
  ASSERT_EQ(saved.CopyImage(&PPen::m_oExtShape), 1);
  const LONG savedHeight = PPen::m_lShapeHeight, savedCount = PPen::m_lMaxShape;
  RGBQUAD inverted[256];
  for (int i = 0; i < 256; ++i) {
    const BYTE g = static_cast<BYTE>(255 - i);
    inverted[i] = RGBQUAD{g, g, g, 0};
  }
  ASSERT_EQ(PPen::m_oExtShape.CreateImage(KD_TYPE_PAL8, 12, 12, 0, inverted, 256, 0), 1);
  PPen::m_oExtShape.Clear(255);  // index 255 is black: full coverage everywhere
  PPen::m_lShapeHeight = 12;
  PPen::m_lMaxShape = 1;
  PPen pen;  // wide enough not to be binarised as a small sharp pen
  EXPECT_EQ(pen.CreatePen(12, KD_PEN_LIBRARY, 0, 0), 1);
  const std::set<BYTE> values = Values(pen);
  PPen::m_oExtShape.CopyImage(&saved);
  PPen::m_lShapeHeight = savedHeight;
  PPen::m_lMaxShape = savedCount;
  EXPECT_EQ(values, std::set<BYTE>{0});
}

TEST(PenShape, ImagePens) {
  PPen pen;
  auto* colour = new PKel;
  auto* shape = new PKel;
  ASSERT_EQ(colour->CreateImage(KD_TYPE_RGB24, 7, 3, 0, nullptr, 0, 0, 15, 0, 0), 1);
  ASSERT_EQ(shape->CreateImage(KD_TYPE_GRAY8, 4, 9, 0, nullptr, 0, 0, 15, 0, 0), 1);
  ASSERT_EQ(pen.CreatePen(colour, shape), 1);
  EXPECT_EQ(pen.GetShape(), KD_PEN_IMAGE);
  EXPECT_EQ(pen.GetPenSize(), 7);
  EXPECT_EQ(pen.GetBitCount(), 24);
  EXPECT_EQ(pen.SetFeather(9), 9);
  EXPECT_EQ(pen.RebuildShape(), 1);
  EXPECT_EQ(pen.SetPenColor(5), 0);

  auto* only = new PKel;
  ASSERT_EQ(only->CreateImage(KD_TYPE_GRAY8, 6, 6, 0, nullptr, 0, 0, 15, 0, 0), 1);
  ASSERT_EQ(pen.CreatePen(nullptr, only), 1);  // the old images are destroyed
  EXPECT_EQ(pen.GetPenSize(), 6);
  ASSERT_EQ(pen.CreatePen(nullptr, nullptr), 1);
  EXPECT_EQ(pen.GetPenSize(), 1);
}

TEST(PenShape, OutOfMemoryLeavesAnEmptyPenAndNoLeak) {
  for (int32_t feather : {0, 255}) {
    bool made = false;
    for (int64_t n = 1; !made && n < 40; ++n) {
      PPen pen;
      const int64_t live = kd::test::LiveAllocations();
      kd::test::FailAllocationAt(n);
      made = pen.CreatePen(24, KD_PEN_CIRCLE, 0, feather) == 1;
      kd::test::FailAllocationAt(0);
      if (!made) {
        EXPECT_TRUE(IsEmptyPen(pen)) << "allocation " << n;
        EXPECT_EQ(kd::test::LiveAllocations(), live) << "allocation " << n;
      }
    }
    EXPECT_TRUE(made);
  }

  // A rebuild that cannot have its accumulator or its row: 0, nothing kept.
  PPen pen;
  ASSERT_EQ(pen.CreatePen(24, KD_PEN_CIRCLE, 0, 255), 1);
  for (int64_t n : {1, 2}) {
    const int64_t live = kd::test::LiveAllocations();
    kd::test::FailAllocationAt(n);
    EXPECT_EQ(pen.RebuildShape(), 0) << n;
    kd::test::FailAllocationAt(0);
    EXPECT_EQ(kd::test::LiveAllocations(), live) << n;
  }
  EXPECT_EQ(pen.RebuildShape(), 1);
  EXPECT_EQ(At(pen, 12, 12), 0);
}

}  // namespace
