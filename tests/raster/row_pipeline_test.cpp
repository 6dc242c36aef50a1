/*
 * Paints the same textured spans into two contexts and expects equal image bytes and equal invalid
 * rectangles. One context goes through kd::PaintRow with an ink line set in its coverage steps,
 * the other through FillBrushHorLine with a mask selected. Both images start from the same bytes
 * and the ink is read from the mask's own row, so the two runs differ only in how that coverage
 * enters the pipeline.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"
#include "keldraw/objects/texture.h"
#include "keldraw/raster/row_pipeline_p.h"

namespace {

// The span on row y runs from 2 + y to kW - 1 - y, so it narrows from 21 pixels (2 to 22) on row 0
// to 13 pixels (6 to 18) on row 4.
constexpr LONG kW = 23, kH = 5;

// Returns void because ASSERT_EQ leaves the function by a plain return.
void RandomImage(PKel& image, int32_t type, std::mt19937& rng, bool repeat = false) {
  ASSERT_EQ(image.CreateImage(type, kW, kH, 0, nullptr, 0, 0, 15, 0, 0), 1);
  for (LONG y = 0; y < kH; ++y) {
    BYTE* row = image.GetRowBits(y);
    for (LONG i = 0; i < image.GetLineBytes(); ++i) row[i] = BYTE(rng());
  }
  if (repeat) image.SetRepeat(3, 1);
}

std::vector<BYTE> Store(const PKel& image) {
  std::vector<BYTE> bytes;
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    const BYTE* row = image.GetRowBits(y);
    bytes.insert(bytes.end(), row, row + image.GetLineBytes());
  }
  return bytes;
}

// An ink line is one more coverage step after the mask, by the mask's own formula: painting
// with ink g under a texture equals painting under the same texture and a mask of grey g.
// Every image type, in place and through the image (repeat), spans clipped at both ends.
TEST(RowPipeline, InkLineActsAsAMaskAppliedLast) {
  std::mt19937 rng(7);
  for (int32_t type = 0; type < KD_TYPE_COUNT; ++type) {
    for (bool repeat : {false, true}) {
      PKelDraw withInk, withMask;
      RandomImage(withInk, type, rng, repeat);
      RandomImage(withMask, type, rng, repeat);
      // The two random fills drew different bytes from the generator, so the rows are copied to
      // give both contexts the same starting pixels.
      for (LONG y = 0; y < kH; ++y)
        std::memcpy(withMask.GetRowBits(y), withInk.GetRowBits(y),
                    static_cast<size_t>(withInk.GetLineBytes()));
      withInk.Validate();
      withMask.Validate();
      PKel* textureImage = new PKel;
      RandomImage(*textureImage, KD_TYPE_GRAY8, rng);
      PTexture texture;
      texture.CreateTexture(textureImage);
      PKel mask;
      RandomImage(mask, KD_TYPE_GRAY8, rng);
      PBrush brush;
      brush.CreateSolidBrush(0x3A7F21);
      for (PKelDraw* dc : {&withInk, &withMask}) {
        dc->SelectBrush(&brush);
        dc->SelectTexture(&texture);
      }
      withMask.SelectMask(&mask);

      for (LONG y = 0; y < kH; ++y) {
        const LONG x0 = 2 + y, x1 = kW - 1 - y;
        const size_t n = static_cast<size_t>(x1 - x0 + 1);
        // The work lines hold 384 bytes each, more than the longest span of 21 pixels needs at up
        // to four bytes a pixel.
        std::vector<BYTE> ink(n), target(64 * 6), colour(64 * 6), coverage(n);
        mask.GetGrayHorLine(x0, x1, y, ink.data(), nullptr);
        kd::RowStore store(withInk);
        kd::CoverageSteps steps = kd::CoverageSteps::Of(withInk);
        steps.ink = ink.data();
        const kd::RowLines lines{target.data(), colour.data(), coverage.data()};
        kd::PaintRow(store, steps, x0, x1, y, n, lines, kd::ColourReadsTarget::kNo,
                     [&](BYTE*) {
                       brush.GetHorLine(x0, x1, y, colour.data());
                       return colour.data();
                     });
        EXPECT_EQ(withMask.FillBrushHorLine(x0, x1, y), 1);
      }
      EXPECT_EQ(Store(withInk), Store(withMask)) << "type " << type << " repeat " << repeat;
      CRect a, b;
      withInk.GetInvalidateRect(&a);
      withMask.GetInvalidateRect(&b);
      EXPECT_EQ(a.left, b.left);
      EXPECT_EQ(a.top, b.top);
      EXPECT_EQ(a.right, b.right);
      EXPECT_EQ(a.bottom, b.bottom);
      // The brush, texture and mask are declared after the contexts and so are destroyed first;
      // deselecting them keeps the contexts from holding pointers to dead objects.
      for (PKelDraw* dc : {&withInk, &withMask}) {
        dc->SelectBrush(nullptr);
        dc->SelectTexture(nullptr);
        dc->SelectMask(nullptr);
      }
    }
  }
}

}  // namespace
