#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"
#include "keldraw/platform/fault_injection_p.h"
#include "raster/pen_fixture.h"

namespace {

constexpr uint64_t kBlank = 0x000000;
constexpr uint64_t kPaint = 0x0C0B0A;  // RGB(0x0C, 0x0B, 0x0A) as a 24-bit pixel value
constexpr LONG kM = 2147483647;

// A span (x0..x1 of row y) or, with stamp set, a pen stamp at (x0, y).
struct Event {
  bool stamp;
  LONG x0, x1, y;
  bool operator==(const Event& o) const {
    return stamp == o.stamp && x0 == o.x0 && x1 == o.x1 && y == o.y;
  }
};
Event Span(LONG x0, LONG x1, LONG y) { return {false, x0, x1, y}; }
Event Stamp(LONG x, LONG y) { return {true, x, x, y}; }

std::ostream& operator<<(std::ostream& os, const Event& e) {
  return e.stamp ? os << "stamp(" << e.x0 << "," << e.y << ")"
                 : os << "span(" << e.x0 << ".." << e.x1 << "," << e.y << ")";
}

// Records spans and stamps in call order and paints nothing; exposes the crossing helpers.
class Recorder : public PKelDraw {
 public:
  Recorder() { CreateImage(KD_TYPE_RGB24, 8, 8, 0, nullptr, 0, 0, 15, 0, 0); }
  int32_t FillBrushHorLine(LONG x0, LONG x1, LONG y) override {
    events.push_back(Span(x0, x1, y));
    return 1;
  }
  using PKelDraw::xGetIntersection;
  using PKelDraw::xGetXPos;
  std::vector<Event> events;

 protected:
  int32_t xDrawPixel(POINT* point) override {
    events.push_back(Stamp(point->x, point->y));
    return 0;
  }
};

// A plain 24-bit context painting with a solid brush.
struct Canvas {
  explicit Canvas(LONG w = 8, LONG h = 8, bool withBrush = true) {
    EXPECT_EQ(dc.CreateImage(KD_TYPE_RGB24, w, h, 0, nullptr, 0, 0, 15, 0, 0), 1);
    brush.CreateSolidBrush(RGB(0x0C, 0x0B, 0x0A));
    if (withBrush) dc.SelectBrush(&brush);
  }
  ~Canvas() { dc.SelectBrush(nullptr); }
  std::vector<std::string> Picture() const { return kdtest::Picture(dc, kPaint, kBlank); }
  PKelDraw dc;
  PBrush brush;
};

std::vector<int32_t> g_calls;
int32_t g_stopAt = INT32_MAX;  // the callback asks to stop at the first value >= this

int32_t Record(int32_t, int32_t, int32_t current) {
  g_calls.push_back(current);
  return current >= g_stopAt;
}
void ResetProgress(int32_t stopAt = INT32_MAX) {
  g_calls.clear();
  g_stopAt = stopAt;
}

// Eleven rows with (0, 100): a step of 9.
const std::vector<int32_t> kElevenRows = {0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 99, 100};

// The triangle (0, 0), (10, 0), (5, 10): FillTriangle truncates its crossings and paints
// the lowest vertex; FillPolygon rounds them and leaves the lowest vertex's row out.
TEST(FillTriangle, SpansOfTheReferenceTriangle) {
  Recorder dc;
  EXPECT_EQ(dc.FillTriangle(CPoint(0, 0), CPoint(10, 0), CPoint(5, 10)), 1);
  const std::vector<Event> expected = {
      Span(0, 10, 0), Span(1, 10, 1), Span(1, 9, 2), Span(2, 9, 3), Span(2, 8, 4), Span(3, 8, 5),
      Span(3, 7, 6),  Span(4, 7, 7),  Span(4, 6, 8), Span(5, 6, 9), Span(5, 5, 10)};
  EXPECT_EQ(dc.events, expected);
}

TEST(FillPolygon, SpansAndStampsOfTheReferenceTriangle) {
  const std::vector<Event> expected = {
      Span(0, 10, 0),  Stamp(0, 0),   Stamp(10, 0), Stamp(5, 10),  // the edge walk
      Span(0, 10, 0),  Span(1, 9, 1), Span(1, 9, 2), Span(2, 8, 3), Span(2, 8, 4),
      Span(3, 7, 5),   Span(3, 7, 6), Span(4, 6, 7), Span(4, 6, 8), Span(5, 5, 9)};
  // Closed by the caller (count + 1 points) or left open: the same edges.
  POINT closed[] = {{0, 0}, {10, 0}, {5, 10}, {0, 0}};
  POINT open[] = {{0, 0}, {10, 0}, {5, 10}};
  for (POINT* points : {closed, open}) {
    Recorder dc;
    dc.FillPolygon(points, 3);
    EXPECT_EQ(dc.events, expected);
  }
}

TEST(FillPolygon, NothingForANullOrEmptyOutline) {
  POINT points[] = {{0, 0}, {4, 0}, {2, 4}};
  Recorder dc;
  ResetProgress();
  dc.FillPolygon(nullptr, 3, Record);
  dc.FillPolygon(points, 0, Record);
  dc.FillPolygon(points, -1, Record);
  EXPECT_TRUE(dc.events.empty());
  EXPECT_TRUE(g_calls.empty());
}

TEST(FillPolygon, SquarePaintsBothEndRowsInEitherDirection) {
  POINT clockwise[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  POINT counter[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
  std::vector<std::string> expected(11, "###########.");
  expected.push_back("............");
  for (POINT* points : {clockwise, counter}) {
    Canvas canvas(12, 12);
    canvas.dc.FillPolygon(points, 4);
    EXPECT_EQ(canvas.Picture(), expected);
  }
}

TEST(FillPolygon, OutlineOfMoreEdgesThanSixteenBitsCount) {
  // A square whose left side runs down and up 40001 times: the extra crossings pair up on
  // column 0 and the square stays as it is. The edges fill many chunks of the edge list.
  std::vector<POINT> points = {{10, 0}, {10, 10}, {0, 10}};
  for (int j = 0; j <= 40000; ++j) points.push_back({0, j % 2 == 0 ? 0 : 10});
  Canvas canvas(12, 12);
  canvas.dc.FillPolygon(points.data(), static_cast<int32_t>(points.size()));
  std::vector<std::string> expected(11, "###########.");
  expected.push_back("............");
  EXPECT_EQ(canvas.Picture(), expected);
}

TEST(FillPolygon, ConcaveOutlinePairsSortedCrossings) {
  // A U open at the top: each row below the notch's floor crosses four edges, met in the
  // outline's order as 2, 5, 7, 0.
  POINT u[] = {{0, 0}, {2, 0}, {2, 4}, {5, 4}, {5, 0}, {7, 0}, {7, 6}, {0, 6}};
  Canvas canvas(9, 8);
  canvas.dc.FillPolygon(u, 8);
  const std::vector<std::string> expected = {
      "###..###.", "###..###.", "###..###.", "###..###.",
      "########.", "########.", "########.", "........."};
  EXPECT_EQ(canvas.Picture(), expected);
}

TEST(FillPolygon, CrossingInColumnMinusOneIsKept) {
  // The left edge runs down column -1: its crossings pair with the right edge's, so the
  // visible columns 0..3 are painted on every row, not only on the horizontal edges' rows.
  POINT points[] = {{-1, 0}, {3, 0}, {3, 3}, {-1, 3}};
  Canvas canvas(6, 5);
  canvas.dc.FillPolygon(points, 4);
  const std::vector<std::string> expected = {"####..", "####..", "####..", "####..", "......"};
  EXPECT_EQ(canvas.Picture(), expected);

  Recorder dc;
  dc.FillPolygon(points, 4);
  const std::vector<Event> events = {
      Span(-1, 3, 0),  Stamp(-1, 0),   Stamp(3, 0),    Span(-1, 3, 3), Stamp(3, 3),
      Stamp(-1, 3),    Span(-1, 3, 0), Span(-1, 3, 1), Span(-1, 3, 2)};
  EXPECT_EQ(dc.events, events);
}

TEST(PolygonCrossings, XPosRoundsHalvesAwayFromZero) {
  struct Case {
    POINT p1, p2;
    LONG y, x;
  };
  const Case cases[] = {
      {{0, 0}, {5, 10}, 5, 3},    // 2.5 -> 3
      {{10, 0}, {5, 10}, 5, 7},   // 10 - 2.5 -> 7
      {{0, 0}, {-5, 10}, 5, -3},  // -2.5 -> -3
      {{0, 0}, {5, 10}, 0, 0},    // the upper end's row counts
      {{0, 0}, {5, 10}, 10, -1},  // the lower end's row does not
      {{0, 0}, {5, 10}, -1, -1},
      {{0, 0}, {5, 0}, 0, -1},  // horizontal
      {{0, 0}, {4, 3}, 1, 1},   // 1.33 -> 1
      {{0, 0}, {4, 3}, 2, 3},   // 2.67 -> 3
      // Given lower end first, the edge takes the rows from its first end upwards.
      {{5, 10}, {0, 0}, 5, 2},  // 5 - 2.5 -> 2
      {{5, 10}, {0, 0}, 10, 5},
      {{5, 10}, {0, 0}, 0, -1},
      // Products beyond 64 bits.
      {{-kM, -kM}, {kM, kM}, 7, 7},
      {{-kM, -kM}, {kM, kM}, kM - 1, kM - 1},
      {{kM, -kM}, {-kM, kM}, -5, 5},
      {{INT32_MIN, 0}, {INT32_MAX, 2}, 1, 0},  // offset 2147483647.5 -> 2147483648
  };
  Recorder dc;
  for (const Case& c : cases) {
    EXPECT_EQ(dc.xGetXPos(CPoint(c.p1.x, c.p1.y), CPoint(c.p2.x, c.p2.y), c.y), c.x)
        << "(" << c.p1.x << "," << c.p1.y << ")-(" << c.p2.x << "," << c.p2.y << ") row " << c.y;
  }
}

TEST(PolygonCrossings, TriangleIntersectionTruncates) {
  struct Case {
    POINT p0, p1, p2;
    LONG y;
    int32_t met;
    LONG xmin, xmax;
  };
  const Case cases[] = {
      {{0, 0}, {10, 0}, {5, 10}, 1, 1, 1, 10},  // 9.5 -> 10, 0.5 -> 1 (toward zero)
      {{0, 0}, {10, 0}, {5, 10}, 10, 1, 5, 5},
      {{0, 0}, {10, 0}, {5, 10}, 11, 0, 2147483647, -2147483647},
      {{0, 0}, {10, 0}, {5, 10}, -1, 0, 2147483647, -2147483647},
      {{3, 3}, {3, 3}, {3, 3}, 3, 1, 3, 3},
      {{-5, -4}, {-1, 4}, {-9, 4}, 0, 1, -7, -3},  // -3 and -7 exactly
      {{-kM, -kM}, {kM, kM}, {-kM, kM}, 3, 1, -kM, 3},
      // Crossings at the start values themselves.
      {{kM, 0}, {kM, 0}, {kM, 0}, 0, 1, kM, kM},
      {{INT32_MIN, 0}, {INT32_MIN, 0}, {INT32_MIN, 0}, 0, 1, INT32_MIN, INT32_MIN},
  };
  Recorder dc;
  for (const Case& c : cases) {
    LONG xmin = 0, xmax = 0;
    EXPECT_EQ(dc.xGetIntersection(CPoint(c.p0.x, c.p0.y), CPoint(c.p1.x, c.p1.y),
                                  CPoint(c.p2.x, c.p2.y), c.y, xmin, xmax),
              c.met)
        << "row " << c.y;
    EXPECT_EQ(xmin, c.xmin) << "row " << c.y;
    EXPECT_EQ(xmax, c.xmax) << "row " << c.y;
  }
}

TEST(FillTriangle, DegenerateTriangles) {
  struct Case {
    POINT p0, p1, p2;
    std::vector<std::string> triangle, polygon;
  };
  const Case cases[] = {
      {{2, 1}, {2, 1}, {2, 1}, {"....", "..#.", "....", "...."}, {"....", "..#.", "....", "...."}},
      {{0, 2}, {3, 2}, {1, 2}, {"....", "....", "####", "...."}, {"....", "....", "####", "...."}},
      // A line: the polygon leaves out its lowest point.
      {{0, 0}, {3, 3}, {1, 1}, {"#...", ".#..", "..#.", "...#"}, {"#...", ".#..", "..#.", "...."}},
  };
  for (const Case& c : cases) {
    Canvas tri(4, 4), poly(4, 4);
    EXPECT_EQ(tri.dc.FillTriangle(CPoint(c.p0.x, c.p0.y), CPoint(c.p1.x, c.p1.y),
                                  CPoint(c.p2.x, c.p2.y)),
              1);
    POINT points[] = {c.p0, c.p1, c.p2};
    poly.dc.FillPolygon(points, 3);
    EXPECT_EQ(tri.Picture(), c.triangle);
    EXPECT_EQ(poly.Picture(), c.polygon);
  }
}

TEST(PolygonProgress, ReportsOverEveryRowAndStopsAfterTheFirst) {
  POINT points[] = {{0, 0}, {10, 0}, {5, 10}};
  std::vector<std::string> topRow(12, "............");
  topRow[0] = "###########.";

  for (bool triangle : {true, false}) {
    SCOPED_TRACE(triangle ? "triangle" : "polygon");
    Canvas whole(12, 12);
    ResetProgress();
    if (triangle) {
      EXPECT_EQ(whole.dc.FillTriangle(CPoint(0, 0), CPoint(10, 0), CPoint(5, 10), Record), 1);
    } else {
      whole.dc.FillPolygon(points, 3, Record);
    }
    EXPECT_EQ(g_calls, kElevenRows);

    Canvas stopped(12, 12);
    ResetProgress(1);  // every value but the starting 0 stops
    if (triangle) {
      EXPECT_EQ(stopped.dc.FillTriangle(CPoint(0, 0), CPoint(10, 0), CPoint(5, 10), Record), 0);
    } else {
      stopped.dc.FillPolygon(points, 3, Record);
    }
    EXPECT_EQ(g_calls, (std::vector<int32_t>{0, 9}));
    EXPECT_EQ(stopped.Picture(), topRow);
  }
}

TEST(PolygonProgress, WithoutABrushRowsStillReport) {
  Canvas canvas(12, 12, false);
  ResetProgress();
  EXPECT_EQ(canvas.dc.FillTriangle(CPoint(0, 0), CPoint(10, 0), CPoint(5, 10), Record), 1);
  EXPECT_EQ(g_calls, kElevenRows);
  ResetProgress(60);
  EXPECT_EQ(canvas.dc.FillTriangle(CPoint(0, 0), CPoint(10, 0), CPoint(5, 10), Record), 0);
  EXPECT_EQ(g_calls, (std::vector<int32_t>{0, 9, 18, 27, 36, 45, 54, 63}));
  EXPECT_EQ(canvas.Picture(), std::vector<std::string>(12, "............"));
}

// Rows above and below a non-repeating image are not scanned, but they report progress and
// a stop falls on the same row as if they had been.
TEST(PolygonRowsOutsideTheImage, ProgressAndStopsAsIfEveryRowWereScanned) {
  // Rows -5..5 on an image of rows 0..3; the stop comes after row 1, the seventh row.
  POINT points[] = {{0, -5}, {10, 5}, {0, 5}};
  const std::vector<std::string> painted = {"######..", "#######.", "........", "........"};
  for (bool triangle : {true, false}) {
    SCOPED_TRACE(triangle ? "triangle" : "polygon");
    Canvas canvas(8, 4);
    ResetProgress(60);
    if (triangle) {
      EXPECT_EQ(canvas.dc.FillTriangle(CPoint(0, -5), CPoint(10, 5), CPoint(0, 5), Record), 0);
    } else {
      canvas.dc.FillPolygon(points, 3, Record);
    }
    EXPECT_EQ(g_calls, (std::vector<int32_t>{0, 9, 18, 27, 36, 45, 54, 63}));
    EXPECT_EQ(canvas.Picture(), painted);
  }
}

TEST(PolygonRowsOutsideTheImage, ExtentOfFourBillionRows) {
  // The triangle under the diagonal x = y from (-M, -M) to (M, M): only rows 0..7 show.
  POINT points[] = {{-kM, -kM}, {kM, kM}, {-kM, kM}};
  const std::vector<std::string> expected = {"#.......", "##......", "###.....", "####....",
                                             "#####...", "######..", "#######.", "########"};
  for (bool triangle : {true, false}) {
    SCOPED_TRACE(triangle ? "triangle" : "polygon");
    Canvas canvas(8, 8);
    ResetProgress();
    if (triangle) {
      EXPECT_EQ(canvas.dc.FillTriangle(CPoint(-kM, -kM), CPoint(kM, kM), CPoint(-kM, kM),
                                       Record),
                1);
    } else {
      canvas.dc.FillPolygon(points, 3, Record);
    }
    EXPECT_EQ(canvas.Picture(), expected);
    EXPECT_EQ(g_calls, (std::vector<int32_t>{0, 100}));  // a step too small to report
  }
}

TEST(PolygonRowsOutsideTheImage, ReplacedSpanPrimitiveAndRepeatSeeEveryRow) {
  // A derived class gets the spans of rows outside the image too.
  Recorder dc;
  EXPECT_EQ(dc.FillTriangle(CPoint(0, -3), CPoint(4, -3), CPoint(2, 1)), 1);
  const std::vector<Event> spans = {Span(0, 4, -3), Span(1, 4, -2), Span(1, 3, -1),
                                    Span(2, 3, 0), Span(2, 2, 1)};
  EXPECT_EQ(dc.events, spans);

  // A repeating image wraps those rows into itself.
  Canvas canvas(6, 4);
  canvas.dc.SetRepeat(0, 0);
  EXPECT_EQ(canvas.dc.FillTriangle(CPoint(0, -3), CPoint(4, -3), CPoint(2, 1)), 1);
  const std::vector<std::string> wrapped = {"..##..", "#####.", ".####.", ".###.."};
  EXPECT_EQ(canvas.Picture(), wrapped);
}

// A rectangle's four corners, inclusive, outline exactly the pixels FillRect paints.
TEST(PolygonInvariance, FourPointPolygonPaintsLikeFillRect) {
  const RECT rects[] = {{1, 1, 5, 4}, {-2, -3, 3, 2}, {4, 2, 9, 9},
                        {0, 0, 8, 6}, {2, 2, 3, 3},   {6, -1, 7, 7}};
  for (const RECT& r : rects) {
    for (bool reversed : {false, true}) {
      PKelDraw rectDc, polyDc;
      PBrush brush;
      rectDc.CreateImage(KD_TYPE_RGB24, 8, 6, 0, nullptr, 0, 0, 15, 0, 0);
      polyDc.CreateImage(KD_TYPE_RGB24, 8, 6, 0, nullptr, 0, 0, 15, 0, 0);
      ASSERT_EQ(brush.CreateHatchBrush(5, RGB(200, 10, 10), RGB(10, 10, 200)), 1);
      rectDc.SelectBrush(&brush);
      polyDc.SelectBrush(&brush);
      RECT area = r;
      rectDc.FillRect(&area);
      POINT corners[] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1},
                         {r.left, r.bottom - 1}};
      if (reversed) std::swap(corners[1], corners[3]);
      polyDc.FillPolygon(corners, 4);
      const auto pixels = [](const PKel& k) {
        return kdtest::Picture(k, [](uint64_t v) { return static_cast<char>('0' + v % 61); });
      };
      EXPECT_EQ(pixels(polyDc), pixels(rectDc))
          << r.left << "," << r.top << "," << r.right << "," << r.bottom << " reversed "
          << reversed;
      rectDc.SelectBrush(nullptr);
      polyDc.SelectBrush(nullptr);
    }
  }
}

// Where every edge's crossings fall on whole columns, the two fills differ only in the row of
// a lowest vertex that is the only one there: the triangle paints that pixel, the polygon not.
TEST(PolygonInvariance, TriangleAgreesWithPolygonOnExactEdges) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<LONG> coord(-2, 9);
  const auto exact = [](const POINT& a, const POINT& b) {
    return a.y == b.y || (b.x - a.x) % (b.y - a.y) == 0;
  };
  int tried = 0;
  while (tried < 150) {
    POINT p[3];
    for (POINT& q : p) q = {coord(rng), coord(rng)};
    if (!exact(p[0], p[1]) || !exact(p[1], p[2]) || !exact(p[2], p[0])) continue;
    ++tried;
    Canvas tri, poly;
    tri.dc.FillTriangle(CPoint(p[0].x, p[0].y), CPoint(p[1].x, p[1].y), CPoint(p[2].x, p[2].y));
    poly.dc.FillPolygon(p, 3);
    int lowest = 0;
    for (int i = 1; i < 3; ++i) {
      if (p[i].y > p[lowest].y) lowest = i;
    }
    int atBottom = 0;
    for (const POINT& q : p) atBottom += q.y == p[lowest].y;
    if (atBottom == 1) poly.dc.SetPixel(p[lowest].x, p[lowest].y, kPaint);
    EXPECT_EQ(poly.Picture(), tri.Picture())
        << "(" << p[0].x << "," << p[0].y << ") (" << p[1].x << "," << p[1].y << ") ("
        << p[2].x << "," << p[2].y << ")";
  }
}

// The row spans of a polygon by a direct evaluation of every edge on every row of first..last:
// the crossings rounded half away from zero, sorted, paired.
std::vector<Event> DirectRowSpans(const std::vector<POINT>& p, int64_t first, int64_t last) {
  std::vector<Event> spans;
  for (int64_t y = first; y <= last; ++y) {
    std::vector<int64_t> xs;
    for (size_t i = 0; i < p.size(); ++i) {
      POINT a = p[i], b = p[(i + 1) % p.size()];
      if (a.y > b.y) std::swap(a, b);
      if (a.y == b.y || y < a.y || y >= b.y) continue;
      const __int128 num = __int128{int64_t{b.x} - a.x} * (y - a.y);
      const __int128 dy = int64_t{b.y} - a.y;
      const __int128 q = num >= 0 ? (num + dy / 2) / dy : -((-num + dy / 2) / dy);
      xs.push_back(a.x + static_cast<int64_t>(q));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      spans.push_back(Span(static_cast<LONG>(xs[i]), static_cast<LONG>(xs[i + 1]),
                           static_cast<LONG>(y)));
    }
  }
  return spans;
}

// What FillPolygon hands over before the rows: each vertex's horizontal edge, then its stamp.
std::vector<Event> EdgeWalkEvents(const std::vector<POINT>& p) {
  std::vector<Event> events;
  for (size_t i = 0; i < p.size(); ++i) {
    const POINT& a = p[i];
    const POINT& b = p[(i + 1) % p.size()];
    if (a.y == b.y) events.push_back(Span(std::min(a.x, b.x), std::max(a.x, b.x), a.y));
    events.push_back(Stamp(a.x, a.y));
  }
  return events;
}

// Random outlines: self-crossing, with repeated points, horizontal edges and columns far
// outside the image, their rows near either end of the coordinate range or around the image.
std::vector<POINT> RandomOutline(std::mt19937& rng, int64_t rows, bool hugeColumns,
                                 int maxPoints = 14) {
  std::uniform_int_distribution<int> count(1, maxPoints);
  std::uniform_int_distribution<int64_t> row(0, rows);
  std::uniform_int_distribution<int64_t> column(hugeColumns ? -kM - 1 : -6, hugeColumns ? kM : 14);
  const int64_t bases[] = {-4, -kM - 1, kM - rows};
  const int64_t base = bases[rng() % 3];
  std::vector<POINT> p(static_cast<size_t>(count(rng)));
  for (POINT& q : p) {
    q = {static_cast<LONG>(column(rng)), static_cast<LONG>(base + row(rng))};
    if (rng() % 5 == 0) q.y = (&q == &p[0]) ? q.y : (&q)[-1].y;  // a horizontal edge
  }
  return p;
}

// Outlines of a few points, then of up to 150, whose many edges begin, end and cross one
// another on the same rows in any order of columns.
TEST(PolygonEdgeTable, SpansAsADirectEvaluationOfEveryRow) {
  struct Batch {
    unsigned seed;
    int outlines;
    int64_t shortRows, longRows;
    int maxPoints;
  };
  for (const Batch& batch : {Batch{2024, 400, 12, 300, 14}, Batch{5150, 60, 40, 700, 150}}) {
    std::mt19937 rng(batch.seed);
    for (int n = 0; n < batch.outlines; ++n) {
      const std::vector<POINT> p = RandomOutline(
          rng, n % 2 == 0 ? batch.shortRows : batch.longRows, n % 3 == 0, batch.maxPoints);
      int64_t ymin = p[0].y, ymax = p[0].y;
      for (const POINT& q : p) ymin = std::min<int64_t>(ymin, q.y), ymax = std::max<int64_t>(ymax, q.y);
      std::vector<Event> expected = EdgeWalkEvents(p);
      const std::vector<Event> rows = DirectRowSpans(p, ymin, ymax);
      expected.insert(expected.end(), rows.begin(), rows.end());
      Recorder dc;
      dc.FillPolygon(const_cast<POINT*>(p.data()), static_cast<int32_t>(p.size()));
      ASSERT_EQ(dc.events, expected) << "seed " << batch.seed << ", outline " << n;
    }
  }
}

// The context's own primitive, whose walk starts at the image's first row however far above
// it the outline begins, paints what the direct evaluation's spans paint; so does a repeating
// image, which walks every row.
TEST(PolygonEdgeTable, PaintsAsADirectEvaluationFromAnyFirstRow) {
  std::mt19937 rng(77);
  for (int n = 0; n < 400; ++n) {
    const bool repeat = n % 4 == 0;
    // A repeating image paints every pixel of a span, so its columns stay near the image.
    std::vector<POINT> p = RandomOutline(rng, repeat ? 40 : 300, !repeat && n % 2 == 0);
    if (!repeat && n % 3 == 0) {
      // Edges of up to four billion rows over the image.
      std::uniform_int_distribution<int64_t> any(-kM - 1, kM);
      for (POINT& q : p) q.y = static_cast<LONG>(any(rng));
    }
    int64_t ymin = p[0].y, ymax = p[0].y;
    for (const POINT& q : p) ymin = std::min<int64_t>(ymin, q.y), ymax = std::max<int64_t>(ymax, q.y);
    Canvas actual(10, 9), direct(10, 9);
    if (repeat) {
      actual.dc.SetRepeat(0, 0);
      direct.dc.SetRepeat(0, 0);
    }
    actual.dc.FillPolygon(p.data(), static_cast<int32_t>(p.size()));
    for (const Event& e : EdgeWalkEvents(p)) {
      if (!e.stamp) direct.dc.FillBrushHorLine(e.x0, e.x1, e.y);
    }
    const int64_t first = repeat ? ymin : std::max<int64_t>(ymin, 0);
    const int64_t last = repeat ? ymax : std::min<int64_t>(ymax, 8);
    for (const Event& e : DirectRowSpans(p, first, last)) direct.dc.FillBrushHorLine(e.x0, e.x1, e.y);
    ASSERT_EQ(actual.Picture(), direct.Picture()) << "outline " << n;
  }
}

// Out of memory anywhere in a fill: nothing leaks, and whatever is painted belongs to the
// shape, however many of its rows were lost.
TEST(FillPolygon, OutOfMemoryPaintsOnlyPixelsOfTheShape) {
  POINT u[] = {{0, 0}, {2, 0}, {2, 4}, {5, 4}, {5, 0}, {7, 0}, {7, 6}, {0, 6}};
  Canvas full(9, 8);
  const int64_t before = kd::test::AllocationCount();
  full.dc.FillPolygon(u, 8);
  const int64_t allocations = kd::test::AllocationCount() - before;
  const auto shape = full.Picture();
  ASSERT_GE(allocations, 2);  // the edge tables and the span rows at least

  for (int64_t n = 1; n <= allocations; ++n) {
    // Counted around the canvas's life: the context keeps its span buffers until then.
    const int64_t live = kd::test::LiveAllocations();
    std::vector<std::string> picture;
    {
      Canvas canvas(9, 8);
      kd::test::FailAllocationAt(n);
      canvas.dc.FillPolygon(u, 8);
      kd::test::FailAllocationAt(0);
      picture = canvas.Picture();
    }
    EXPECT_EQ(kd::test::LiveAllocations(), live) << "allocation " << n;
    for (size_t y = 0; y < picture.size(); ++y) {
      for (size_t x = 0; x < picture[y].size(); ++x) {
        if (picture[y][x] == '#') {
          EXPECT_EQ(shape[y][x], '#') << "allocation " << n << " at " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
