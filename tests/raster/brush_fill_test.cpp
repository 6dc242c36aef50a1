#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"
#include "keldraw/objects/shield.h"
#include "keldraw/objects/texture.h"
#include "keldraw/platform/fault_injection_p.h"

namespace {

constexpr uint64_t kBlank = 0x000000;
constexpr uint64_t kPaint = 0x0C0B0A;  // the brush colour RGB(0x0C, 0x0B, 0x0A) as a pixel value

// A small 24-bit context with a solid brush selected.
struct Canvas {
  explicit Canvas(LONG w = 8, LONG h = 10) {
    EXPECT_EQ(dc.CreateImage(KD_TYPE_RGB24, w, h, 0, nullptr, 0, 0, 15, 0, 0), 1);
    brush.CreateSolidBrush(RGB(0x0C, 0x0B, 0x0A));
    dc.SelectBrush(&brush);
  }
  ~Canvas() { dc.SelectBrush(nullptr); }
  // '#' for a painted pixel, '.' for an untouched one, '?' otherwise; one string a row.
  std::vector<std::string> Picture() const {
    std::vector<std::string> rows;
    for (LONG y = 0; y < dc.GetImageHeight(); ++y) {
      std::string row;
      for (LONG x = 0; x < dc.GetImageWidth(); ++x) {
        const uint64_t v = dc.GetPixel(x, y);
        row += v == kPaint ? '#' : v == kBlank ? '.' : '?';
      }
      rows.push_back(row);
    }
    return rows;
  }
  PKelDraw dc;
  PBrush brush;
};

std::vector<int32_t> g_calls;
int32_t g_stopAfter = -1;  // stop at every current value but this one when >= 0

int32_t Record(int32_t, int32_t, int32_t current) {
  g_calls.push_back(current);
  return g_stopAfter >= 0 && current != g_stopAfter;
}

struct ProgressCase {
  LONG rows;
  int32_t lo, hi;
  std::vector<int32_t> expected;
};

TEST(FillRectProgress, ReportedValues) {
  const ProgressCase cases[] = {
      {10, 0, 100, {0, 9, 19, 29, 39, 49, 59, 69, 79, 89, 99, 100}},
      {3, 0, 100, {0, 33, 66, 99, 100}},
      {1, 0, 100, {0, 99, 100}},
      {4, 7, 7, {7}},
      {2, 5, 6, {5, 6}},
  };
  for (const ProgressCase& c : cases) {
    Canvas canvas(4, 12);
    RECT r = {0, 0, 4, c.rows};
    g_calls.clear();
    g_stopAfter = -1;
    EXPECT_EQ(canvas.dc.FillRect(&r, Record, c.lo, c.hi), 1);
    EXPECT_EQ(g_calls, c.expected) << c.rows << " rows, " << c.lo << ".." << c.hi;
  }
}

TEST(FillRectProgress, ValuesRiseToTheUpperBoundOverManyRows) {
  Canvas canvas(2, 600);
  g_calls.clear();
  g_stopAfter = -1;
  ASSERT_EQ(canvas.dc.FillRect(nullptr, Record, -50, 1000), 1);
  ASSERT_GE(g_calls.size(), 2u);
  EXPECT_EQ(g_calls.front(), -50);
  EXPECT_EQ(g_calls.back(), 1000);
  for (size_t i = 1; i < g_calls.size(); ++i) EXPECT_GE(g_calls[i], g_calls[i - 1] + 1);
}

TEST(FillRectProgress, StopAfterTheFirstRowLeavesTheRestUnpainted) {
  Canvas canvas(4, 10);
  g_calls.clear();
  g_stopAfter = 0;
  EXPECT_EQ(canvas.dc.FillRect(nullptr, Record, 0, 100), 0);
  g_stopAfter = -1;
  EXPECT_EQ(g_calls, (std::vector<int32_t>{0, 9}));
  const auto picture = canvas.Picture();
  for (LONG y = 0; y < 9; ++y) EXPECT_EQ(picture[y], "....") << y;
  EXPECT_EQ(picture[9], "####");  // the bottom row is painted first
}

TEST(FillRect, AreasAndClipping) {
  struct Case {
    bool nullRect;
    RECT rect;
    BOOL repeat;
    int32_t result;
    std::vector<std::string> picture;
  };
  const Case cases[] = {
      {true, {}, 0, 1, {"######", "######", "######", "######"}},
      {false, {2, 1, 2, 3}, 0, 0, {"......", "......", "......", "......"}},
      {false, {4, 1, 2, 3}, 0, 0, {"......", "......", "......", "......"}},  // inverted
      {false, {1, 3, 4, 1}, 0, 0, {"......", "......", "......", "......"}},
      {false, {-3, -2, 2, 2}, 0, 1, {"##....", "##....", "......", "......"}},
      {false, {5, 3, 900, 900}, 0, 1, {"......", "......", "......", ".....#"}},
      {false, {6, 0, 9, 9}, 0, 0, {"......", "......", "......", "......"}},  // outside
      {false, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 0, 1,
       {"######", "######", "######", "######"}},
      // Repeating: the rectangle is used unchanged and the image wraps it.
      {false, {5, 3, 7, 5}, 1, 1, {"#....#", "......", "......", "#....#"}},
      {false, {-7, -1, -6, 0}, 1, 1, {"......", "......", "......", ".....#"}},
  };
  for (const Case& c : cases) {
    Canvas canvas(6, 4);
    if (c.repeat) canvas.dc.SetRepeat(0, 0);
    RECT rect = c.rect;
    g_calls.clear();
    EXPECT_EQ(canvas.dc.FillRect(c.nullRect ? nullptr : &rect, Record, 0, 100), c.result);
    EXPECT_EQ(canvas.Picture(), c.picture) << rect.left << "," << rect.top << "," << rect.right
                                           << "," << rect.bottom;
    if (c.result == 0) {
      EXPECT_TRUE(g_calls.empty());
    }
  }
}

TEST(FillRect, WithoutABrushNothingHappens) {
  Canvas canvas(4, 4);
  canvas.dc.SelectBrush(nullptr);
  g_calls.clear();
  EXPECT_EQ(canvas.dc.FillRect(nullptr, Record, 0, 100), 0);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(canvas.dc.FillBrushHorLine(0, 3, 0), 0);
  EXPECT_EQ(canvas.Picture()[0], "....");
}

TEST(FillBrushHorLine, SpansAndClipping) {
  struct Case {
    LONG x0, x1, y;
    BOOL repeat;
    int32_t result;
    std::string row;  // of the row y (wrapped into the image)
  };
  const Case cases[] = {
      {-5, 3, 2, 0, 1, "####...."},
      {3, 2, 2, 0, 0, "........"},
      {0, 7, -1, 0, 0, "........"},
      {0, 7, 4, 0, 0, "........"},
      {8, 20, 1, 0, 0, "........"},
      {-9, -1, 1, 0, 0, "........"},
      {6, INT32_MAX, 1, 0, 1, "......##"},
      {INT32_MIN, INT32_MAX, 0, 0, 1, "########"},
      // Repeating: spans go to the image unchanged, longer than the image included.
      {-3, 1, -1, 1, 1, "##...###"},
      {-20, 20, 9, 1, 1, "########"},
  };
  for (const Case& c : cases) {
    Canvas canvas(8, 4);
    if (c.repeat) canvas.dc.SetRepeat(0, 0);
    EXPECT_EQ(canvas.dc.FillBrushHorLine(c.x0, c.x1, c.y), c.result) << c.x0 << ".." << c.x1;
    const LONG row = ((c.y % 4) + 4) % 4;
    EXPECT_EQ(canvas.Picture()[row], c.row) << c.x0 << ".." << c.x1 << " row " << c.y;
  }
}

// Every pixel format, both row orders: a rectangle takes the brush's pixel value exactly and
// nothing outside it changes; the same rectangle painted as spans in two pieces per row gives
// the same image.
TEST(FillRect, EveryDepthAndRowOrderPaintsTheBrushPixel) {
  struct Case {
    int32_t type;
    uint64_t pixel;  // the pixel value RGB(0x30, 0x20, 0x10) becomes in the format
  };
  const Case cases[] = {
      {KD_TYPE_MONO, 0},  {KD_TYPE_PAL4, 0},           {KD_TYPE_GRAY8, 0x20},
      {KD_TYPE_RGB565, (0x10 << 11) | (0x20 << 5) | 0x10}, {KD_TYPE_RGB555, (0x10 << 10) | 0x10},
      {KD_TYPE_RGB24, 0x302010}, {KD_TYPE_RGB32, 0x302010}, {KD_TYPE_RGB48, 0x303020201010},
  };
  constexpr LONG W = 13, H = 5;
  const RECT r = {1, 1, W - 2, H - 1};
  for (const Case& c : cases) {
    for (const int32_t order : {0, KD_CREATE_TOPDOWN}) {
      PKelDraw whole, pieces;
      ASSERT_EQ(whole.CreateImage(c.type, W, H, order, nullptr, 0, 0, 15, 0, 0), 1);
      ASSERT_EQ(pieces.CreateImage(c.type, W, H, order, nullptr, 0, 0, 15, 0, 0), 1);
      int64_t value = whole.GetColorRef(RGB(0x30, 0x20, 0x10));
      uint64_t want = c.pixel;
      if (c.type == KD_TYPE_MONO || c.type == KD_TYPE_PAL4) {
        value = 1;  // an index with a set bit in every position the format has
        want = 1;
      }
      PBrush brush;
      brush.CreateSolidBrush(value);
      whole.SelectBrush(&brush);
      pieces.SelectBrush(&brush);
      RECT area = r;
      whole.Validate();
      pieces.Validate();
      ASSERT_EQ(whole.FillRect(&area), 1);
      for (LONG y = r.top; y < r.bottom; ++y) {
        ASSERT_EQ(pieces.FillBrushHorLine(r.left, 4, y), 1);
        ASSERT_EQ(pieces.FillBrushHorLine(5, r.right - 1, y), 1);
      }
      CRect wholeChanged, piecesChanged;
      ASSERT_NE(whole.GetInvalidateRect(&wholeChanged), 0);
      ASSERT_NE(pieces.GetInvalidateRect(&piecesChanged), 0);
      EXPECT_EQ(wholeChanged, piecesChanged) << "type " << c.type << " order " << order;
      int wrong = 0, differ = 0;
      for (LONG y = 0; y < H; ++y) {
        for (LONG x = 0; x < W; ++x) {
          const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
          wrong += whole.GetPixel(x, y) != (inside ? want : 0);
          differ += whole.GetPixel(x, y) != pieces.GetPixel(x, y);
        }
      }
      EXPECT_EQ(wrong, 0) << "type " << c.type << " order " << order;
      EXPECT_EQ(differ, 0) << "type " << c.type << " order " << order;
      whole.SelectBrush(nullptr);
      pieces.SelectBrush(nullptr);
    }
  }
}

// A fill large enough to stream its rows past the caches stores the same bytes, and records
// the same changed area, as the same rectangle painted span by span.
TEST(FillRect, LargeFillsMatchSpanBySpanPainting) {
  constexpr LONG W = 2048, H = 1400;  // 8.6 MB of 24-bit pixels, 8.5 MB of them filled
  PKelDraw whole, spans;
  ASSERT_EQ(whole.CreateImage(KD_TYPE_RGB24, W, H, 0, nullptr, 0, 0x445566, 15, 0, 0), 1);
  ASSERT_EQ(spans.CreateImage(KD_TYPE_RGB24, W, H, 0, nullptr, 0, 0x445566, 15, 0, 0), 1);
  PBrush brush;
  brush.CreateSolidBrush(RGB(1, 2, 3));
  whole.SelectBrush(&brush);
  spans.SelectBrush(&brush);
  whole.Validate();
  RECT r = {3, 1, W - 1, H};
  ASSERT_EQ(whole.FillRect(&r), 1);
  for (LONG y = r.top; y < r.bottom; ++y) {
    ASSERT_EQ(spans.FillBrushHorLine(r.left, r.right - 1, y), 1);
  }
  int differ = 0;
  for (LONG y = 0; y < H; ++y) {
    const size_t bytes = size_t(whole.GetLineBytes());
    differ += std::memcmp(whole.GetRowBits(y), spans.GetRowBits(y), bytes) != 0;
  }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(whole.GetPixel(3, 1), 0x010203u);
  EXPECT_EQ(whole.GetPixel(2, 1), 0x445566u);
  EXPECT_EQ(whole.GetPixel(W - 1, 1), 0x445566u);
  CRect changed;
  ASSERT_NE(whole.GetInvalidateRect(&changed), 0);
  EXPECT_EQ(changed, CRect(r));
  whole.SelectBrush(nullptr);
  spans.SelectBrush(nullptr);
}

// Counts the spans that reach the span primitive.
class SpanCounter : public PKelDraw {
 public:
  int32_t FillBrushHorLine(LONG x0, LONG x1, LONG y) override {
    ++spans;
    return PKelDraw::FillBrushHorLine(x0, x1, y);
  }
  int spans = 0;
};

TEST(FillRect, PaintsRowsItselfWithoutTheSpanPrimitive) {
  SpanCounter dc;
  ASSERT_EQ(dc.CreateImage(KD_TYPE_GRAY8, 4, 4, 0, nullptr, 0, 0, 15, 0, 0), 1);
  PBrush brush;
  brush.CreateSolidBrush(200);
  dc.SelectBrush(&brush);
  ASSERT_EQ(dc.FillRect(nullptr), 1);
  EXPECT_EQ(dc.spans, 0);
  EXPECT_EQ(dc.GetPixel(3, 3), 200u);
  dc.SelectBrush(nullptr);
}

TEST(FillRect, HatchBrushFollowsThePlaneCoordinatesAndTheOrigin) {
  PKelDraw dc;
  ASSERT_EQ(dc.CreateImage(KD_TYPE_GRAY8, 20, 12, KD_CREATE_TOPDOWN, nullptr, 0, 0, 15, 0, 0), 1);
  PBrush brush;
  brush.CreateHatchBrush(2, 255, 0);
  CPoint org(3, 1);
  brush.SetOrgPoint(&org);
  dc.SelectBrush(&brush);
  RECT r = {2, 1, 19, 11};
  ASSERT_EQ(dc.FillRect(&r), 1);
  for (LONG y = r.top; y < r.bottom; ++y) {
    for (LONG x = r.left; x < r.right; ++x) {
      EXPECT_EQ(dc.GetPixel(x, y), (x + 3) % 8 == (y + 1) % 8 ? 255u : 0u) << x << "," << y;
    }
  }
  dc.SelectBrush(nullptr);
}

// Shield, texture and mask together: every pixel against the coverage rules worked out here.
TEST(FillRect, ShieldTextureAndMaskCombineInOrder) {
  constexpr LONG W = 6, H = 4;
  PKelDraw dc;
  ASSERT_EQ(dc.CreateImage(KD_TYPE_RGB24, W, H, 0, nullptr, 0, 0, 15, 0, 0), 1);
  for (LONG y = 0; y < H; ++y) {
    for (LONG x = 0; x < W; ++x) {
      dc.SetPixel(x, y, (x + y) % 3 == 0 ? 0xFF0000 : uint64_t(0x101010 * (x + 1)));  // red
    }
  }
  std::vector<uint64_t> before;
  for (LONG i = 0; i < W * H; ++i) before.push_back(dc.GetPixel(i % W, i / W));

  PShield shield;
  tagShieldCondition red{};
  red.sType = KD_SHIELD_COLOR;
  red.llValue = RGB(255, 0, 0);
  shield.AddCondition(&red);
  auto* textureImage = new PKel();
  ASSERT_EQ(textureImage->CreateImage(KD_TYPE_GRAY8, 4, 3, 0, nullptr, 0, 0, 15, 0, 0), 1);
  for (LONG i = 0; i < 12; ++i) textureImage->SetPixel(i % 4, i / 4, uint64_t(255 - 20 * i));
  PTexture texture;
  texture.CreateTexture(textureImage);
  PKel mask;
  ASSERT_EQ(mask.CreateImage(KD_TYPE_GRAY8, W, H, 0, nullptr, 0, 0, 15, 0, 0), 1);
  for (LONG i = 0; i < W * H; ++i) mask.SetPixel(i % W, i / W, uint64_t(i * 11 % 256));

  PBrush brush;
  brush.CreateSolidBrush(RGB(200, 100, 50));
  dc.SelectShield(&shield);
  dc.SelectTexture(&texture);
  dc.SelectMask(&mask);
  dc.SelectBrush(&brush);
  ASSERT_EQ(dc.FillRect(nullptr), 1);

  const int colour[3] = {50, 100, 200};  // blue, green, red
  for (LONG y = 0; y < H; ++y) {
    for (LONG x = 0; x < W; ++x) {
      const uint64_t old = before[y * W + x];
      int cov = old == 0xFF0000 ? 255 : 0;  // the shield's start
      const int gt = 255 - 20 * ((y % 3) * 4 + x % 4);
      cov = 255 - (255 - cov) * gt / 255;
      const int gm = (y * W + x) * 11 % 256;
      cov = 255 - (255 - cov) * gm / 255;
      uint64_t want = 0;
      for (int k = 0; k < 3; ++k) {
        const int t = int((old >> (8 * k)) & 0xFF);
        want |= uint64_t((colour[k] * (255 - cov) + t * cov + 127) / 255) << (8 * k);
      }
      EXPECT_EQ(dc.GetPixel(x, y), want) << x << "," << y;
    }
  }
  dc.SelectMask(nullptr);
  dc.SelectBrush(nullptr);
}

// The span primitive keeps one block of row buffers in the context: a failed first block
// or a failed growth for a longer span paints nothing and holds nothing, and the block stays
// with the context when its image is made anew.
TEST(BrushFillMemory, FailedBlocksPaintNothingAndLeakNothing) {
  Canvas canvas(8, 4);
  const int64_t live = kd::test::LiveAllocations();
  kd::test::FailAllocationAt(1);
  EXPECT_EQ(canvas.dc.FillBrushHorLine(0, 7, 1), 0);
  kd::test::FailAllocationAt(0);
  EXPECT_EQ(kd::test::LiveAllocations(), live);

  canvas.dc.EnableRepeat(TRUE);
  const int64_t before = kd::test::AllocationCount();
  EXPECT_EQ(canvas.dc.FillBrushHorLine(0, 7, 1), 1);
  EXPECT_EQ(canvas.dc.FillBrushHorLine(2, 5, 2), 1);
  EXPECT_EQ(kd::test::AllocationCount() - before, 1);  // the block serves every shorter span
  EXPECT_EQ(kd::test::LiveAllocations(), live + 1);
  kd::test::FailAllocationAt(1);
  EXPECT_EQ(canvas.dc.FillBrushHorLine(0, 99, 3), 0);  // longer than a row: grows, fails
  kd::test::FailAllocationAt(0);
  EXPECT_EQ(kd::test::LiveAllocations(), live);
  EXPECT_EQ(canvas.Picture(), (std::vector<std::string>{"........", "########",
                                                         "..####..", "........"}));
  EXPECT_EQ(canvas.dc.FillBrushHorLine(0, 99, 3), 1);
  EXPECT_EQ(kd::test::LiveAllocations(), live + 1);
  ASSERT_EQ(canvas.dc.CreateImage(KD_TYPE_RGB24, 8, 4, 0, nullptr, 0, 0, 15, 0, 0), 1);
  EXPECT_EQ(kd::test::LiveAllocations(), live + 1);

  Canvas fresh(8, 4);
  const int64_t freshLive = kd::test::LiveAllocations();
  kd::test::FailAllocationAt(1);
  g_calls.clear();
  const int32_t rect = fresh.dc.FillRect(nullptr, Record, 0, 100);
  kd::test::FailAllocationAt(0);
  EXPECT_EQ(rect, 0);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(kd::test::LiveAllocations(), freshLive);
  for (const std::string& row : fresh.Picture()) EXPECT_EQ(row, "........");
}

// A progress callback that paints long spans into the same context while FillRect holds the
// context's row buffers: the spans get buffers of their own, the rectangle's rows keep theirs.
PKelDraw* g_painter = nullptr;
int32_t PaintLongSpan(int32_t, int32_t, int32_t) {
  g_painter->FillBrushHorLine(-500, 500, 0);  // a repeating image: longer than any row
  return 0;
}

TEST(FillRect, CallbackPaintingSpansKeepsTheRowBuffersApart) {
  Canvas canvas(8, 6);
  PBrush hatch;
  hatch.CreateHatchBrush(2, RGB(0x0C, 0x0B, 0x0A), RGB(1, 2, 3));
  canvas.dc.SelectBrush(&hatch);
  Canvas reference(8, 6);
  reference.dc.SelectBrush(&hatch);
  for (PKelDraw* dc : {&canvas.dc, &reference.dc}) dc->EnableRepeat(TRUE);
  RECT r{0, 1, 8, 6};
  g_painter = &canvas.dc;
  EXPECT_EQ(canvas.dc.FillRect(&r, PaintLongSpan, 0, 100), 1);
  EXPECT_EQ(reference.dc.FillRect(&r), 1);
  reference.dc.FillBrushHorLine(-500, 500, 0);
  for (LONG y = 0; y < 6; ++y)
    for (LONG x = 0; x < 8; ++x)
      EXPECT_EQ(canvas.dc.GetPixel(x, y), reference.dc.GetPixel(x, y)) << x << "," << y;
  canvas.dc.SelectBrush(&canvas.brush);
  reference.dc.SelectBrush(&reference.brush);
}

// The kept row buffers hold a solid brush's colour line from span to span; a span that reads
// its target line into them must not leave a longer held line with a stale end.
TEST(FillBrushHorLine, HeldColourLineSurvivesOnlyWhereUntouched) {
  Canvas canvas(8, 3);
  canvas.dc.EnableRepeat(TRUE);
  PKel* white = new PKel;
  white->CreateImage(KD_TYPE_GRAY8, 2, 2, 0, nullptr, 0, 0, 15, 0, 0);
  white->Clear(255);
  PTexture texture;
  texture.CreateTexture(white);
  EXPECT_EQ(canvas.dc.FillBrushHorLine(0, 40, 0), 1);  // five periods of the row
  canvas.dc.SelectTexture(&texture);  // the target line is read into the buffers
  EXPECT_EQ(canvas.dc.FillBrushHorLine(0, 1, 1), 1);
  canvas.dc.SelectTexture(nullptr);
  EXPECT_EQ(canvas.dc.FillBrushHorLine(0, 9, 2), 1);  // its last period: pixels 2..9
  EXPECT_EQ(canvas.Picture(), (std::vector<std::string>{"########", "##......", "########"}));
}

// Solid fills one after another, each of the brush and the width of its own moment: a colour
// or style changed since the last fill, another brush, or a wider rectangle than the colour
// line the context holds all paint what a first fill would.
TEST(FillRect, SmallFillsTakeTheBrushOfTheirMoment) {
  Canvas canvas(8, 6);
  PBrush other;
  other.CreateSolidBrush(RGB(1, 2, 3));
  const uint64_t otherPixel = 0x010203;
  const uint64_t newPixel = 0x302010;  // RGB(0x30, 0x20, 0x10)
  RECT r = {0, 0, 8, 1};
  ASSERT_EQ(canvas.dc.FillRect(&r), 1);
  ASSERT_EQ(canvas.brush.SetBrushColor(RGB(0x30, 0x20, 0x10), 0), 1);
  r = {0, 1, 3, 2};
  ASSERT_EQ(canvas.dc.FillRect(&r), 1);
  r = {0, 2, 8, 3};  // wider than the line of the new colour
  ASSERT_EQ(canvas.dc.FillRect(&r), 1);
  canvas.dc.SelectBrush(&other);
  r = {2, 3, 4, 4};
  ASSERT_EQ(canvas.dc.FillRect(&r), 1);
  canvas.dc.SelectBrush(&canvas.brush);
  r = {4, 3, 8, 4};
  ASSERT_EQ(canvas.dc.FillRect(&r), 1);
  const uint64_t want[4][8] = {
      {kPaint, kPaint, kPaint, kPaint, kPaint, kPaint, kPaint, kPaint},
      {newPixel, newPixel, newPixel, 0, 0, 0, 0, 0},
      {newPixel, newPixel, newPixel, newPixel, newPixel, newPixel, newPixel, newPixel},
      {0, 0, otherPixel, otherPixel, newPixel, newPixel, newPixel, newPixel},
  };
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 8; ++x) EXPECT_EQ(canvas.dc.GetPixel(x, y), want[y][x]) << x << "," << y;
  // The same brush made a hatch of the same colour paints its pattern, not the held line.
  ASSERT_EQ(canvas.brush.CreateHatchBrush(0, RGB(0x30, 0x20, 0x10), 0), 1);
  canvas.dc.SelectBrush(nullptr);
  canvas.dc.SelectBrush(&canvas.brush);
  r = {0, 4, 8, 6};
  ASSERT_EQ(canvas.dc.FillRect(&r), 1);
  int background = 0;
  for (LONG y = 4; y < 6; ++y)
    for (LONG x = 0; x < 8; ++x) background += canvas.dc.GetPixel(x, y) == 0;
  EXPECT_GT(background, 0);
  canvas.dc.SelectBrush(nullptr);
}

// A brush keeps the depth of the selection that bound it; a context made anew at another
// depth while the brush stays selected must not receive lines of that depth.
TEST(FillRect, ContextMadeAnewAtAnotherDepthRefusesTheSelectedBrush) {
  struct Case {
    int32_t before, after;
    int32_t style;  // hatch style, or KD_BRUSH_SOLID
  };
  const Case cases[] = {
      {KD_TYPE_RGB48, KD_TYPE_GRAY8, KD_BRUSH_SOLID}, {KD_TYPE_RGB48, KD_TYPE_MONO, 2},
      {KD_TYPE_RGB32, KD_TYPE_RGB24, KD_BRUSH_SOLID}, {KD_TYPE_GRAY8, KD_TYPE_RGB48, 0},
  };
  for (const Case& c : cases) {
    PKelDraw dc;
    ASSERT_EQ(dc.CreateImage(c.before, 40, 3, 0, nullptr, 0, 0, 15, 0, 0), 1);
    PBrush brush;
    if (c.style == KD_BRUSH_SOLID) {
      brush.CreateSolidBrush(0x112233);
    } else {
      brush.CreateHatchBrush(c.style, 1, 0);
    }
    dc.SelectBrush(&brush);
    ASSERT_EQ(dc.GetBrush(), &brush);
    ASSERT_EQ(dc.CreateImage(c.after, 40, 3, 0, nullptr, 0, 0, 15, 0, 0), 1);
    EXPECT_EQ(dc.FillRect(nullptr), 0) << c.before << " to " << c.after;
    EXPECT_EQ(dc.FillBrushHorLine(0, 39, 1), 0) << c.before << " to " << c.after;
    for (LONG x = 0; x < 40; ++x) ASSERT_EQ(dc.GetPixel(x, 1), 0u) << x;
    // Selected anew, the brush serves the new depth.
    dc.SelectBrush(nullptr);
    dc.SelectBrush(&brush);
    EXPECT_EQ(dc.FillBrushHorLine(0, 39, 1), 1);
    dc.SelectBrush(nullptr);
  }
}

}  // namespace
