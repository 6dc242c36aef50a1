// Shaped fills store the spans of a solid brush straight into the rows where the context's own
// span primitive is in use. The same fills run on a context whose primitive hands every span
// to PKelDraw's must give the same pixels, results and changed area, in every depth.
#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace
