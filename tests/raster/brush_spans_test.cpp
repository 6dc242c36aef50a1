// Shaped fills store the spans of a solid brush straight into the rows where the context's own
// span primitive is in use. The same fills run on a context whose primitive hands every span
// to PKelDraw's must give the same pixels, results and changed area, in every depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"

namespace {

// Every span goes through the context's own primitive, one call each.
class ThroughPrimitive : public PKelDraw {
 public:
  int32_t FillBrushHorLine(LONG x0, LONG x1, LONG y) override {
    return PKelDraw::FillBrushHorLine(x0, x1, y);
  }
};

// Wider than the spans stored a period at a time, partly outside on every side.
constexpr LONG kW = 700, kH = 24;

struct Outcome {
  std::vector<uint64_t> pixels;
  std::vector<int32_t> results;
  CRect changed;
  int32_t anyChange = 0;
};

// A progress callback that changes the brush's colour part way through a fill.
PBrush* g_recoloured = nullptr;
int32_t Recolour(int32_t, int32_t, int32_t current) {
  if (current >= 50 && g_recoloured != nullptr) {
    g_recoloured->CreateSolidBrush(RGB(5, 6, 7));
    g_recoloured = nullptr;
  }
  return 0;
}

Outcome Paint(PKelDraw& dc, int32_t type) {
  Outcome out;
  EXPECT_EQ(dc.CreateImage(type, kW, kH, 0, nullptr, 0, 0, 15, 0, 0), 1);
  PBrush first, second;
  first.CreateSolidBrush(RGB(200, 40, 10));
  second.CreateSolidBrush(RGB(10, 90, 250));
  dc.SelectBrush(&first);
  dc.Validate();
  RECT ellipse{-30, 2, kW + 40, kH - 3};
  out.results.push_back(dc.FillEllipse(&ellipse));
  // A self-crossing outline with a spike above the image and a horizontal edge.
  POINT outline[] = {{-50, 20}, {kW / 2, -9}, {kW + 60, 22}, {300, 4}, {20, 4}, {5, 30}};
  dc.FillPolygon(outline, 6);
  dc.SelectBrush(&second);
  out.results.push_back(dc.FillTriangle(CPoint(650, -5), CPoint(kW + 9, kH + 9), CPoint(3, 12)));
  out.results.push_back(dc.FloodFill(CPoint(0, 0), 0));
  out.results.push_back(dc.FloodFill(CPoint(kW / 2, kH / 2), 30));
  // The selections are read again on every row.
  PBrush changing;
  changing.CreateSolidBrush(RGB(120, 130, 140));
  dc.SelectBrush(&changing);
  g_recoloured = &changing;
  RECT band{-5, 3, kW + 5, kH - 2};
  out.results.push_back(dc.FillEllipse(&band, Recolour, 0, 100));
  dc.SelectBrush(nullptr);
  dc.SelectBrush(nullptr);
  for (LONG y = 0; y < kH; ++y)
    for (LONG x = 0; x < kW; ++x) out.pixels.push_back(dc.GetPixel(x, y));
  out.anyChange = dc.GetInvalidateRect(&out.changed);
  return out;
}

TEST(BrushSpans, StoredSpansMatchThePrimitiveInEveryDepth) {
  for (int32_t type : {KD_TYPE_MONO, KD_TYPE_RGB24, KD_TYPE_PAL4, KD_TYPE_PAL8, KD_TYPE_GRAY4,
                       KD_TYPE_GRAY8, KD_TYPE_RGB555, KD_TYPE_RGB565, KD_TYPE_RGB32,
                       KD_TYPE_RGB48}) {
    PKelDraw direct;
    ThroughPrimitive reference;
    const Outcome got = Paint(direct, type);
    const Outcome want = Paint(reference, type);
    EXPECT_EQ(got.results, want.results) << "type " << type;
    EXPECT_EQ(got.pixels, want.pixels) << "type " << type;
    EXPECT_EQ(got.anyChange, want.anyChange) << "type " << type;
    EXPECT_TRUE(got.changed == want.changed) << "type " << type;
  }
}

// Spans of every length class the stored path tells apart (below and at 16, 8 and 4 bytes,
// around the line's period, past the short spans, around and beyond the long line, which
// grows as longer spans come), one a row of a staircase outline: the same rows as through
// the primitive, byte for byte, in every whole-byte depth.
TEST(BrushSpans, SpansOfEveryLengthMatchThePrimitive) {
  const size_t spanBytes[] = {1,    2,    3,    4,    5,    7,     8,     9,     15,    16,
                              17,   31,   33,   47,   48,   49,    95,    97,    1023,  1025,
                              1100, 1500, 2000, 6000, 12287, 12289, 24577, 30000};
  const size_t rows = sizeof spanBytes / sizeof spanBytes[0];
  for (int32_t type :
       {KD_TYPE_PAL8, KD_TYPE_GRAY8, KD_TYPE_RGB555, KD_TYPE_RGB24, KD_TYPE_RGB32, KD_TYPE_RGB48}) {
    std::vector<std::vector<BYTE>> pictures;
    PKelDraw direct;
    ThroughPrimitive reference;
    for (PKelDraw* dc : {static_cast<PKelDraw*>(&direct), static_cast<PKelDraw*>(&reference)}) {
      ASSERT_EQ(dc->CreateImage(type, 31000, static_cast<LONG>(rows), 0, nullptr, 0, 0, 15, 0, 0), 1);
      const LONG bytesPerPixel = dc->GetBitCount() / 8;
      // Row i spans columns 0 .. w_i - 1, the fewest pixels that hold spanBytes[i] bytes; the
      // steps widen downwards, so each horizontal edge lies within its row's span.
      std::vector<POINT> outline{{0, 0}};
      for (size_t i = 0; i < rows; ++i) {
        const LONG w = static_cast<LONG>((spanBytes[i] + bytesPerPixel - 1) / bytesPerPixel);
        outline.push_back({w - 1, static_cast<LONG>(i)});
        outline.push_back({w - 1, static_cast<LONG>(i + 1)});
      }
      outline.push_back({0, static_cast<LONG>(rows)});
      PBrush brush;
      brush.CreateSolidBrush(RGB(200, 40, 10));
      dc->SelectBrush(&brush);
      dc->FillPolygon(outline.data(), static_cast<int32_t>(outline.size()));
      dc->SelectBrush(nullptr);
      std::vector<BYTE> picture;
      for (LONG y = 0; y < static_cast<LONG>(rows); ++y) {
        const BYTE* row = dc->GetRowBits(y);
        picture.insert(picture.end(), row, row + dc->GetLineBytes());
      }
      pictures.push_back(picture);
    }
    EXPECT_TRUE(pictures[0] == pictures[1]) << "type " << type;
  }
}

}  // namespace
