// Ellipses of the drawing context: the exact spans of a fill, fills partly outside the image,
// progress and early stop, rectangles too tall for 32-bit squares, and the segment path of
// an outline.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "keldraw/objects/brush.h"
#include "keldraw/support/progress_p.h"
#include "raster/pen_fixture.h"

namespace {

using kdtest::Picture;
using kdtest::StampRecorder;

constexpr uint64_t kBlank = 0x000000;
constexpr uint64_t kPaint = 0x0C0B0A;  // the brush colour RGB(0x0C, 0x0B, 0x0A) as a pixel value

struct Span {
  LONG x0, x1, y;
  bool operator==(const Span& o) const { return x0 == o.x0 && x1 == o.x1 && y == o.y; }
};

std::ostream& operator<<(std::ostream& os, const Span& s) {
  return os << s.x0 << ".." << s.x1 << "@" << s.y;
}

std::vector<int32_t> g_calls;
constexpr int64_t kNever = INT64_MAX;
int64_t g_stopFrom = kNever;  // the callback asks to stop at every value from this one

// A 24-bit context with a solid brush that records every span handed to FillBrushHorLine and
// paints it only when asked to.
class SpanRecorder : public PKelDraw {
 public:
  explicit SpanRecorder(LONG w = 12, LONG h = 12, bool paint = false) : paint_(paint) {
    EXPECT_EQ(CreateImage(KD_TYPE_RGB24, w, h, 0, nullptr, 0, 0, 15, 0, 0), 1);
    brush_.CreateSolidBrush(RGB(0x0C, 0x0B, 0x0A));
    SelectBrush(&brush_);
  }
  ~SpanRecorder() override { SelectBrush(nullptr); }
  int32_t FillBrushHorLine(LONG x0, LONG x1, LONG y) override {
    if (spans.empty()) callsAtFirstSpan = g_calls.size();
    spans.push_back({x0, x1, y});
    return paint_ ? PKelDraw::FillBrushHorLine(x0, x1, y) : 1;
  }
  std::vector<Span> spans;
  size_t callsAtFirstSpan = 0;  // progress calls made before the first span

 protected:
  bool paint_;
  PBrush brush_;
};


int32_t Record(int32_t, int32_t, int32_t current) {
  g_calls.push_back(current);
  return current >= g_stopFrom;
}

void ResetProgress(int64_t stopFrom = kNever) {
  g_calls.clear();
  g_stopFrom = stopFrom;
}

// The calls that `rows` rows make when every row is advanced on its own.
std::vector<int32_t> RowByRowCalls(int64_t rows, int32_t lo, int32_t hi,
                                   int64_t stopFrom = kNever) {
  ResetProgress(stopFrom);
  kd::Progress report(Record, lo, hi);
  report.Start(rows);
  for (int64_t i = 0; i < rows; ++i) {
    if (report.Advance()) return g_calls;
  }
  report.Finish();
  return g_calls;
}

TEST(FillEllipse, SpansOfEachRowBottomFirst) {
  struct Case {
    RECT rect;
    std::vector<Span> spans;
  };
  const Case cases[] = {
      // Not symmetric top to bottom, and reaching column R.
      {{0, 0, 10, 10},
       {{1, 8, 9}, {0, 9, 8}, {0, 10, 7}, {0, 10, 6}, {0, 10, 5},
        {0, 10, 4}, {0, 10, 3}, {0, 9, 2}, {1, 8, 1}, {4, 5, 0}}},
      // Right before left: negative half-widths, the ends exchanged.
      {{10, 0, 0, 10},
       {{2, 7, 9}, {1, 8, 8}, {1, 9, 7}, {1, 9, 6}, {0, 9, 5},
        {1, 9, 4}, {1, 9, 3}, {1, 8, 2}, {2, 7, 1}, {4, 5, 0}}},
      // Halvings truncate toward zero: -7 / 2 is -3, -1 / 2 is 0.
      {{-5, -5, 5, 5},
       {{-3, 3, 4}, {-4, 4, 3}, {-5, 5, 2}, {-5, 5, 1}, {-5, 5, 0},
        {-5, 5, -1}, {-5, 5, -2}, {-4, 4, -3}, {-3, 3, -4}, {0, 0, -5}}},
      {{3, 7, 4, 9}, {{2, 4, 8}, {3, 4, 7}}},
  };
  for (const Case& c : cases) {
    SpanRecorder dc;
    RECT r = c.rect;
    EXPECT_EQ(dc.FillEllipse(&r), 1);
    EXPECT_EQ(dc.spans, c.spans) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

TEST(FillEllipse, NullRectangleIsTheImage) {
  SpanRecorder whole(9, 7);
  SpanRecorder given(9, 7);
  RECT r{0, 0, 9, 7};
  EXPECT_EQ(whole.FillEllipse(nullptr), 1);
  EXPECT_EQ(given.FillEllipse(&r), 1);
  EXPECT_EQ(whole.spans.size(), 7u);
  EXPECT_EQ(whole.spans, given.spans);
}

TEST(FillEllipse, EmptyOrInvertedHeightPaintsNothingButReports) {
  struct Case {
    RECT rect;
    int32_t lo, hi;
    std::vector<int32_t> calls;
  };
  const Case cases[] = {
      {{0, 5, 10, 5}, 0, 100, {0, 100}},
      {{0, 6, 10, 2}, 0, 100, {0, 100}},
      {{0, 6, 10, 2}, 7, 7, {7}},
  };
  for (const Case& c : cases) {
    SpanRecorder dc;
    RECT r = c.rect;
    ResetProgress();
    EXPECT_EQ(dc.FillEllipse(&r, Record, c.lo, c.hi), 1);
    EXPECT_TRUE(dc.spans.empty());
    EXPECT_EQ(g_calls, c.calls);
  }
}

TEST(FillEllipse, PartlyOutsidePaintsTheInsideAndCountsEveryRow) {
  SpanRecorder dc(8, 6, true);
  RECT r{-5, -5, 5, 5};
  ResetProgress();
  EXPECT_EQ(dc.FillEllipse(&r, Record, 0, 100), 1);
  EXPECT_EQ(dc.spans.size(), 10u);  // the rows above the image are handed over too
  const std::vector<std::string> picture = {"######..", "######..", "######..",
                                            "#####...", "####....", "........"};
  EXPECT_EQ(Picture(dc, kPaint, kBlank), picture);
  EXPECT_EQ(g_calls, (std::vector<int32_t>{0, 9, 19, 29, 39, 49, 59, 69, 79, 89, 99, 100}));
}

TEST(FillEllipse, StopKeepsTheRowsAlreadyPainted) {
  SpanRecorder dc(12, 12, true);
  RECT r{0, 0, 10, 10};
  ResetProgress(1);
  EXPECT_EQ(dc.FillEllipse(&r, Record, 0, 100), 0);
  EXPECT_EQ(g_calls, (std::vector<int32_t>{0, 9}));  // no finishing call
  const std::vector<std::string> picture = Picture(dc, kPaint, kBlank);
  for (LONG y = 0; y < 12; ++y) {
    EXPECT_EQ(picture[y], y == 9 ? ".########..." : "............") << "row " << y;
  }
}

TEST(FillEllipse, NoBrushNoCall) {
  SpanRecorder dc;
  dc.SelectBrush(nullptr);
  RECT r{0, 0, 10, 10};
  ResetProgress();
  EXPECT_EQ(dc.FillEllipse(&r, Record, 0, 100), 0);
  EXPECT_EQ(dc.FillEllipse(nullptr), 0);
  EXPECT_TRUE(dc.spans.empty());
  EXPECT_TRUE(g_calls.empty());
}

// floor(sqrt(v) * |w| / h) with integers only.
int64_t ExactHalfWidth(int64_t w, int64_t h, int64_t d) {
  const unsigned __int128 v = static_cast<unsigned __int128>(h - d) * static_cast<uint64_t>(h + d);
  const unsigned __int128 aw = static_cast<uint64_t>(w < 0 ? -w : w);
  const unsigned __int128 q = v * aw * aw / (static_cast<unsigned __int128>(h) * h);
  auto root = static_cast<uint64_t>(std::sqrt(static_cast<double>(q)));
  while (static_cast<unsigned __int128>(root) * root > q) --root;
  while (static_cast<unsigned __int128>(root + 1) * (root + 1) <= q) ++root;
  return w < 0 ? -static_cast<int64_t>(root) : static_cast<int64_t>(root);
}

// A plain 24-bit context with a solid brush: its own span primitive, which lets the fill step
// over rows outside the image.
struct PlainCanvas {
  explicit PlainCanvas(LONG w = 8, LONG h = 8) {
    EXPECT_EQ(dc.CreateImage(KD_TYPE_RGB24, w, h, 0, nullptr, 0, 0, 15, 0, 0), 1);
    brush.CreateSolidBrush(RGB(0x0C, 0x0B, 0x0A));
    dc.SelectBrush(&brush);
  }
  ~PlainCanvas() { dc.SelectBrush(nullptr); }
  PKelDraw dc;
  PBrush brush;
};

TEST(FillEllipseTall, ReplacedPrimitiveSeesEveryRowAndOwnPaintsTheSame) {
  // The bottom rows of an ellipse 200000 rows high and wide; h * h needs 36 bits.
  SpanRecorder dc(8, 8, true);
  RECT r{-100000, -199990, 100000, 10};
  ResetProgress();
  EXPECT_EQ(dc.FillEllipse(&r, Record, 0, 100), 1);
  ASSERT_EQ(dc.spans.size(), 200000u);
  std::vector<Span> expected;
  for (LONG y = 7; y >= 0; --y) {
    const int64_t e = ExactHalfWidth(200000, 200000, 2 * int64_t{y} + 199990 - 10);
    expected.push_back({static_cast<LONG>((-e - 1) / 2), static_cast<LONG>((e + 1) / 2), y});
  }
  // Bottom first: rows 9 and 8 below the image come before it.
  EXPECT_EQ(std::vector<Span>(dc.spans.begin() + 2, dc.spans.begin() + 10), expected);
  EXPECT_EQ(dc.spans.front().y, 9);
  EXPECT_EQ(dc.spans.back().y, -199990);
  EXPECT_EQ(dc.spans[2], (Span{-775, 775, 7}));  // sqrt(6 * 399994) = 1549.2
  EXPECT_EQ(g_calls, RowByRowCalls(200000, 0, 100));

  PlainCanvas own;
  ResetProgress();
  EXPECT_EQ(own.dc.FillEllipse(&r, Record, 0, 100), 1);
  EXPECT_EQ(Picture(own.dc, kPaint, kBlank), Picture(dc, kPaint, kBlank));
  EXPECT_EQ(g_calls, RowByRowCalls(200000, 0, 100));
}

TEST(FillEllipseTall, ReplacedPrimitiveSeesRowsOutsideTheImage) {
  struct Case {
    LONG top, bottom;
    bool repeat;
  };
  const Case cases[] = {
      {-46330, 10, false},  // h * h fits in 32 bits
      {-46331, 10, false},  // it does not
      {-46331, 10, true},
      {-46400, -1, false},  // wholly above the image
      {8, 8 + 46341, false},  // wholly below
  };
  for (const Case& c : cases) {
    SpanRecorder dc(8, 8);
    if (c.repeat) dc.SetRepeat(0, 0);
    RECT r{0, c.top, 8, c.bottom};
    EXPECT_EQ(dc.FillEllipse(&r), 1);
    EXPECT_EQ(dc.spans.size(), static_cast<size_t>(int64_t{c.bottom} - c.top))
        << c.top << ".." << c.bottom;
  }
}

TEST(FillEllipseTall, ProgressOfSkippedRowsIsThatOfEveryRow) {
  struct Case {
    LONG top, bottom;
    int32_t lo, hi;
    int64_t stopFrom;
  };
  const Case cases[] = {
      {-199990, 10, 0, 100, kNever},
      {-100000, 100001, -1000000, 1000000, kNever},    // rising through zero
      {-1000000, 4, 16777216, 16778216, kNever},       // the step is lost at 2^24
      {-500000, 500000, 0, INT32_MAX, kNever},
      {-123457, 5, INT32_MIN, INT32_MAX, kNever},
      {-500000, 500003, -3, 5, kNever},                // steps finer than the position
      {-200000, 5, 100, 0, kNever},                    // falling
      {-300000, 10, 0, 100, 50},                          // stopped among skipped rows
      {0, 300000, 0, 1000, 20},                           // stopped before the image rows
      {-100000, 8, 0, INT32_MAX, 50000},                  // stopped among the image rows
  };
  for (const Case& c : cases) {
    PlainCanvas canvas;
    RECT r{0, c.top, 8, c.bottom};
    const std::vector<int32_t> expected =
        RowByRowCalls(int64_t{c.bottom} - c.top, c.lo, c.hi, c.stopFrom);
    ResetProgress(c.stopFrom);
    const int32_t result = canvas.dc.FillEllipse(&r, Record, c.lo, c.hi);
    EXPECT_EQ(result, c.stopFrom == kNever ? 1 : 0);
    EXPECT_EQ(g_calls, expected) << c.top << ".." << c.bottom << " over " << c.lo << ".." << c.hi;
  }
}

const PKel* g_watched = nullptr;
std::vector<bool> g_paintedAtCall;  // whether the image's pixel (0, 0) was painted at each call

int32_t RecordPainted(int32_t lo, int32_t hi, int32_t current) {
  g_paintedAtCall.push_back(g_watched->GetPixel(0, 0) == kPaint);
  return Record(lo, hi, current);
}

TEST(FillEllipseTall, FullRangeRectangle) {
  PlainCanvas canvas;
  RECT r{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  ResetProgress();
  g_watched = &canvas.dc;
  g_paintedAtCall.clear();
  EXPECT_EQ(canvas.dc.FillEllipse(&r, RecordPainted, 0, 1000), 1);
  EXPECT_EQ(Picture(canvas.dc, kPaint, kBlank), std::vector<std::string>(8, "########"));
  // Over 2^32 rows the single-precision position stops rising at 4, where the step is less
  // than half its ulp; only the finishing call reports more. Half of the rows lie below the
  // image and are counted first: the image is painted only by the finishing call.
  EXPECT_EQ(g_calls, (std::vector<int32_t>{0, 1, 2, 3, 1000}));
  EXPECT_EQ(g_paintedAtCall, (std::vector<bool>{false, false, false, false, true}));
}

// The outline's points as documented: the inset, normalised rectangle, an angle step of
// 2 ((a + 1) / 2) / M, offsets pushed away from the centre and halved toward zero.
std::vector<POINT> OutlinePoints(RECT r, int32_t a) {
  CRect box(r.left + (a + 1) / 2, r.top + (a + 1) / 2, r.right - a / 2, r.bottom - a / 2);
  box.NormalizeRect();
  const double w = box.right - box.left;
  const double h = box.bottom - box.top;
  const double m = w > h ? w : h;
  std::vector<POINT> points = {{box.right - 1, (box.top + box.bottom) / 2}};
  for (double t = 0.0;; t += 2.0 * ((a + 1) / 2) / m) {
    double cx = std::cos(t) * w;
    double sy = std::sin(t) * h;
    cx += cx > 0 ? 1 : -1;
    sy += sy > 0 ? 1 : -1;
    points.push_back({static_cast<LONG>((box.left + box.right + cx) * 0.5),
                      static_cast<LONG>((box.top + box.bottom + sy) * 0.5)});
    if (m == 0 || t + 2.0 * ((a + 1) / 2) / m > 6.283185307) break;
  }
  return points;
}

TEST(FrameEllipse, DocumentedOutline) {
  const std::vector<POINT> points = OutlinePoints({0, 0, 100, 50}, 1);
  ASSERT_EQ(points.size(), 313u);  // the MoveTo point and 312 LineTo points
  EXPECT_TRUE(kdtest::SamePoint(points[0], {99, 25}));
  EXPECT_TRUE(kdtest::SamePoint(points[1], {100, 25}));
  EXPECT_GT(points[2].y, 25);  // rising angles go to larger y first
}

TEST(FrameEllipse, StampsFollowTheSegmentChain) {
  struct Case {
    RECT rect;
    int32_t size;
  };
  const Case cases[] = {
      {{0, 0, 100, 50}, 1},
      {{3, 2, 12, 20}, 3},
      {{12, 10, 2, 1}, 2},  // inverted
      {{5, 5, 7, 7}, 5},    // smaller than the pen: the inset rectangle is normalised
      {{4, 4, 5, 5}, 1},    // nothing left after the inset: one segment
      {{-30, -8, 6, 40}, 4},
  };
  for (const Case& c : cases) {
    StampRecorder frame(KD_TYPE_RGB24, 16, 16);
    StampRecorder chain(KD_TYPE_RGB24, 16, 16);
    PPen framePen, chainPen;
    ASSERT_EQ(framePen.CreatePen(c.size, KD_PEN_SQUARE, 0, 0), 1);
    ASSERT_EQ(chainPen.CreatePen(c.size, KD_PEN_SQUARE, 0, 0), 1);
    frame.SelectPen(&framePen);
    chain.SelectPen(&chainPen);
    RECT r = c.rect;
    EXPECT_EQ(frame.FrameEllipse(&r), 1);
    std::vector<POINT> points = OutlinePoints(c.rect, c.size);
    chain.MoveTo(&points[0]);
    for (size_t i = 1; i < points.size(); ++i) chain.LineTo(&points[i]);
    const std::string where = std::to_string(c.rect.left) + "," + std::to_string(c.rect.top) +
                              " size " + std::to_string(c.size);
    ASSERT_FALSE(frame.points.empty()) << where;
    ASSERT_EQ(frame.points.size(), chain.points.size()) << where;
    for (size_t i = 0; i < frame.points.size(); ++i) {
      ASSERT_TRUE(kdtest::SamePoint(frame.points[i], chain.points[i])) << where << " stamp " << i;
    }
    EXPECT_TRUE(kdtest::SamePoint(frame.points[0], points[0])) << where;
    EXPECT_TRUE(kdtest::SamePoint(framePen.GetCurrentPoint(), points.back())) << where;
  }
}

TEST(FrameEllipse, NullRectangleIsTheImage) {
  StampRecorder whole(KD_TYPE_RGB24, 9, 7);
  StampRecorder given(KD_TYPE_RGB24, 9, 7);
  PPen a, b;
  ASSERT_EQ(a.CreatePen(1, KD_PEN_SQUARE, 0, 0), 1);
  ASSERT_EQ(b.CreatePen(1, KD_PEN_SQUARE, 0, 0), 1);
  whole.SelectPen(&a);
  given.SelectPen(&b);
  RECT r{0, 0, 9, 7};
  EXPECT_EQ(whole.FrameEllipse(nullptr), 1);
  EXPECT_EQ(given.FrameEllipse(&r), 1);
  ASSERT_EQ(whole.points.size(), given.points.size());
  for (size_t i = 0; i < whole.points.size(); ++i) {
    EXPECT_TRUE(kdtest::SamePoint(whole.points[i], given.points[i]));
  }
}

TEST(FrameEllipse, NoPenOrNoSize) {
  StampRecorder dc;
  RECT r{0, 0, 10, 10};
  EXPECT_EQ(dc.FrameEllipse(&r), 0);
  PPen pen;
  ASSERT_EQ(pen.CreatePen(3, KD_PEN_SQUARE, 0, 0), 1);
  dc.SelectPen(&pen);
  pen.SetPenSize(0);
  EXPECT_EQ(dc.FrameEllipse(&r), 0);
  EXPECT_TRUE(dc.points.empty());
}

TEST(FrameEllipse, InsetPastTheCoordinateRange) {
  // The inset carries the left edge past INT32_MAX; the points stay at the range's end.
  StampRecorder dc;
  PPen pen;
  ASSERT_EQ(pen.CreatePen(7, KD_PEN_SQUARE, 0, 0), 1);
  dc.SelectPen(&pen);
  RECT r{INT32_MAX - 1, INT32_MIN, INT32_MAX, INT32_MIN + 2};
  EXPECT_EQ(dc.FrameEllipse(&r), 1);
  ASSERT_FALSE(dc.points.empty());
  for (const POINT& p : dc.points) {
    EXPECT_GE(p.x, INT32_MAX - 4);
    EXPECT_LE(p.y, INT32_MIN + 6);
  }
}

TEST(FrameEllipse, DrawsAClosedOutline) {
  StampRecorder dc(KD_TYPE_RGB24, 11, 11);
  dc.stamp = true;
  PPen pen;
  ASSERT_EQ(pen.CreatePen(1, KD_PEN_SQUARE, RGB(0x0C, 0x0B, 0x0A), 0), 1);
  dc.SelectPen(&pen);
  RECT r{0, 0, 10, 10};
  EXPECT_EQ(dc.FrameEllipse(&r), 1);
  const std::vector<std::string> picture = Picture(dc, kPaint, kBlank);
  // The middle row and the middle column each meet the closed outline twice, in runs of
  // painted pixels; the centre is left as it was.
  std::string column;
  for (const std::string& row : picture) column += row[5];
  for (const std::string& line : {picture[5], column}) {
    int runs = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      runs += line[i] == '#' && (i == 0 || line[i - 1] != '#');
    }
    EXPECT_EQ(runs, 2) << line;
    EXPECT_EQ(line.find('?'), std::string::npos) << line;
    EXPECT_EQ(line[5], '.');
  }
}

}  // namespace
