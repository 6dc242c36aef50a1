#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "keldraw/context/kel_draw.h"
#include "keldraw/context/kept_rows_p.h"
#include "keldraw/objects/brush.h"
#include "keldraw/platform/fault_injection_p.h"
#include "keldraw/support/point_stack.h"
#include "../../bench/maze_cells.h"

namespace {

constexpr uint64_t kPaint = 0x0C0B0A;  // the brush colour RGB(0x0C, 0x0B, 0x0A) as a pixel

// Pixel values of the picture characters (24 bits, blue in bits 0-7).
uint64_t ValueOf(char c) {
  switch (c) {
    case 'x': return 0xFFFFFF;
    case 'a': return 0x404040;
    case 'b': return 0x404041;  // 'a' with blue one higher
    case 'c': return 0x404240;  // 'a' with green two higher
    case '#': return kPaint;
    default: return 0x000000;
  }
}

char CharOf(uint64_t v) {
  for (char c : std::string("xabc#")) {
    if (ValueOf(c) == v) return c;
  }
  return v == 0 ? '.' : '?';
}

void Draw(PKel& image, const std::vector<std::string>& rows, int32_t type = KD_TYPE_RGB24) {
  ASSERT_EQ(image.CreateImage(type, LONG(rows[0].size()), LONG(rows.size()), 0, nullptr, 0, 0,
                              15, 0, 0),
            1);
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) image.SetPixel(LONG(x), LONG(y), ValueOf(rows[y][x]));
  }
}

std::vector<std::string> Picture(const PKel& image) {
  std::vector<std::string> rows;
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    std::string row;
    for (LONG x = 0; x < image.GetImageWidth(); ++x) row += CharOf(image.GetPixel(x, y));
    rows.push_back(row);
  }
  return rows;
}

// A one-bit mask from a picture: 'x' forbids the pixel (black), anything else lets it (white).
void DrawMask(PKel& mask, const std::vector<std::string>& rows) {
  ASSERT_EQ(mask.CreateImage(KD_TYPE_MONO, LONG(rows[0].size()), LONG(rows.size()), 0, nullptr,
                             0, 1, 15, 0, 0),
            1);
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) {
      if (rows[y][x] == 'x') mask.SetPixel(LONG(x), LONG(y), 0);
    }
  }
}

struct Span {
  LONG x0, x1, y;
};

// A context with a solid brush that records every span it is asked to paint and paints it
// (unless told not to), and that opens the row searches to the tests.
class SpanRecorder : public PKelDraw {
 public:
  SpanRecorder() { brush.CreateSolidBrush(RGB(0x0C, 0x0B, 0x0A)); }
  ~SpanRecorder() override {
    SelectBrush(nullptr);
    SelectMask(nullptr);
  }
  // The brush takes the pixel format of the image it is selected into: select it after.
  void Create(const std::vector<std::string>& rows) {
    Draw(*this, rows);
    SelectBrush(&brush);
  }
  void Create(int32_t type, LONG w, LONG h) {
    ASSERT_EQ(CreateImage(type, w, h, 0, nullptr, 0, 0, 15, 0, 0), 1);
    SelectBrush(&brush);
  }
  bool HoldsSpanRows() const { return m_pKeptRows != nullptr && m_pKeptRows->block.GetSize() != 0; }
  int32_t FillBrushHorLine(LONG x0, LONG x1, LONG y) override {
    spans.push_back({x0, x1, y});
    if (spill != 0) {
      // Paints two pixels beside the span too, rows away, where seeds may wait.
      SetPixel(x0, y + 2, spill);
      SetPixel(x1, y - 2, spill);
    }
    return paint ? PKelDraw::FillBrushHorLine(x0, x1, y) : 0;
  }
  // How often each pixel was handed to the span primitive, one count a pixel, row by row.
  std::vector<int> Counts() const {
    std::vector<int> counts(size_t(GetImageWidth()) * size_t(GetImageHeight()), 0);
    for (const Span& s : spans) {
      if (s.y < 0 || s.y >= GetImageHeight()) continue;
      for (LONG x = std::max<LONG>(s.x0, 0); x <= s.x1 && x < GetImageWidth(); ++x)
        ++counts[size_t(s.y) * size_t(GetImageWidth()) + size_t(x)];
    }
    return counts;
  }
  using PKelDraw::xFindImageBound;
  using PKelDraw::xFindMaskBound;
  using PKelDraw::xFindNewPoint;

  PBrush brush;
  std::vector<Span> spans;
  bool paint = true;
  uint64_t spill = 0;  // when not 0, the colour painted beside each span
};

// Every span lies inside the image and no pixel is handed over twice.
void ExpectSpansSound(const SpanRecorder& dc) {
  for (const Span& s : dc.spans) {
    EXPECT_TRUE(s.x0 >= 0 && s.x0 <= s.x1 && s.x1 < dc.GetImageWidth() && s.y >= 0 &&
                s.y < dc.GetImageHeight())
        << s.x0 << ".." << s.x1 << " row " << s.y;
  }
  for (int c : dc.Counts()) ASSERT_LE(c, 1) << "a pixel was painted twice";
}

TEST(FloodFill, RegionsBoundedByColour) {
  struct Case {
    const char* what;
    std::vector<std::string> before;
    LONG x, y;
    int16_t tolerance;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"inside of a one-pixel line", {"......", ".xxxx.", ".x..x.", ".x..x.", ".xxxx.", "......"},
       2, 2, 0, {"......", ".xxxx.", ".x##x.", ".x##x.", ".xxxx.", "......"}},
      {"outside of the same line goes around it",
       {"......", ".xxxx.", ".x..x.", ".x..x.", ".xxxx.", "......"}, 0, 5, 0,
       {"######", "#xxxx#", "#x..x#", "#x..x#", "#xxxx#", "######"}},
      {"tolerance 0: equal colours only", {"aabaa", "acaca", "aaaab"}, 0, 0, 0,
       {"##baa", "#c#ca", "####b"}},
      {"tolerance 1 takes blue one off, not green two off", {"aabaa", "acaca", "aaaab"}, 0, 0, 1,
       {"#####", "#c#c#", "#####"}},
      {"tolerance 255 takes every colour", {"axbx.", "cx.xa", "..xab"}, 4, 2, 255,
       {"#####", "#####", "#####"}},
      {"diagonal neighbours are not connected", {"a.a", ".a.", "a.a"}, 1, 1, 0,
       {"a.a", ".#.", "a.a"}},
      {"seed in a corner", {"..x..", "..x..", "xxx.."}, 0, 0, 0, {"##x..", "##x..", "xxx.."}},
      {"seed in the opposite corner", {"..x..", "..x..", "xxx.."}, 4, 2, 0,
       {"..x##", "..x##", "xxx##"}},
      {"seed on the last column of a byte-crossing row", {"..........x", "..........."}, 10, 1,
       0, {"##########x", "###########"}},
      // The region winds up, down and back: every turn needs the seeds of the row it came
      // from, and the island in the middle must be gone round on both sides.
      {"ring around an island and a serpentine",
       {"..........", ".xxxxxxxx.", ".x......x.", ".x.xxxx.x.", ".x.x..x.x.", ".x.xxxx.x.",
        ".x......x.", ".xxxx.xxx.", "x...x.x...", "x.x.x.x.x.", "x.x...x.x.", "xxxxxxxxx."},
       3, 2, 0,
       {"..........", ".xxxxxxxx.", ".x######x.", ".x#xxxx#x.", ".x#x..x#x.", ".x#xxxx#x.",
        ".x######x.", ".xxxx#xxx.", "x###x#x...", "x#x#x#x.x.", "x#x###x.x.", "xxxxxxxxx."}},
  };
  for (const Case& c : cases) {
    SpanRecorder dc;
    dc.Create(c.before);
    EXPECT_EQ(dc.FloodFill(CPoint(c.x, c.y), c.tolerance), 1) << c.what;
    EXPECT_EQ(Picture(dc), c.after) << c.what;
    ExpectSpansSound(dc);
    // Every painted pixel came from a span, and each span covered only painted pixels.
    const std::vector<int> counts = dc.Counts();
    for (LONG y = 0; y < dc.GetImageHeight(); ++y) {
      for (LONG x = 0; x < dc.GetImageWidth(); ++x) {
        EXPECT_EQ(counts[size_t(y) * c.after[0].size() + size_t(x)], c.after[y][x] == '#' ? 1 : 0)
            << c.what << " at " << x << "," << y;
      }
    }
  }
}

TEST(FloodFill, SpansAreWholeRunsAndFollowTheRowsOrder) {
  SpanRecorder dc;
  dc.Create({"....x...", "........", "xx.xxxxx", "........"});
  ASSERT_EQ(dc.FloodFill(CPoint(5, 0), 0), 1);
  ASSERT_GE(dc.spans.size(), 1u);
  // The seed's span is the whole run around it; the run below it, pushed last, comes next.
  EXPECT_EQ(dc.spans[0].x0, 5);
  EXPECT_EQ(dc.spans[0].x1, 7);
  EXPECT_EQ(dc.spans[0].y, 0);
  EXPECT_EQ(dc.spans[1].x0, 0);
  EXPECT_EQ(dc.spans[1].x1, 7);
  EXPECT_EQ(dc.spans[1].y, 1);
  EXPECT_EQ(Picture(dc), (std::vector<std::string>{"####x###", "########", "xx#xxxxx", "########"}));
}

TEST(FloodFill, TheMaskBoundsTheFillAndStaysUnchanged) {
  // Forbidden columns at the last pixel of a byte and the first of the next.
  for (LONG line : {7, 8}) {
    for (LONG seedX : {2, 13}) {
      SpanRecorder dc;
      dc.Create(std::vector<std::string>(3, std::string(16, '.')));
      std::vector<std::string> maskRows(3, std::string(16, '.'));
      for (std::string& row : maskRows) row[size_t(line)] = 'x';
      PKel mask;
      DrawMask(mask, maskRows);
      const std::vector<std::string> maskBefore = Picture(mask);
      ASSERT_EQ(dc.SelectMask(&mask), nullptr);
      ASSERT_EQ(dc.FloodFill(CPoint(seedX, 1), 0), 1);
      std::string want(16, '.');
      for (LONG x = 0; x < 16; ++x) {
        if (seedX < line ? x < line : x > line) want[size_t(x)] = '#';
      }
      EXPECT_EQ(Picture(dc), std::vector<std::string>(3, want)) << line << " " << seedX;
      EXPECT_EQ(Picture(mask), maskBefore);
      ExpectSpansSound(dc);
    }
  }
}

// Reference: a plain 4-connected search over every free, matching pixel from the seed, the
// mask read at the context's coordinates as the brush reads it and the source's colours read
// pixel by pixel. 1 marks a pixel of the region.
std::vector<int> ReferenceFill(const PKel& dc, const PKel& source, const PKel* mask, LONG sx,
                               LONG sy, int tolerance) {
  const LONG w = dc.GetImageWidth(), h = dc.GetImageHeight();
  std::vector<int> region(size_t(w) * size_t(h), 0);
  const auto colour = [&](LONG x, LONG y, BYTE* p) {
    if (!source.IsEnableRepeat() && (x >= source.GetImageWidth() || y >= source.GetImageHeight()))
      return false;
    return source.Get24bitHorLine(x, x, y, p) == 1;
  };
  BYTE seed[3];
  if (!colour(sx, sy, seed)) return region;
  const int t = tolerance < 0 ? 0 : tolerance;
  const auto eligible = [&](LONG x, LONG y) {
    if (mask != nullptr) {
      BYTE g = 255;
      mask->GetGrayHorLine(x, x, y, &g);
      if (g < 128) return false;
    }
    BYTE p[3];
    if (!colour(x, y, p)) return false;
    for (int k = 0; k < 3; ++k) {
      if (p[k] + t < seed[k] || p[k] > seed[k] + t) return false;
    }
    return true;
  };
  std::vector<POINT> todo;
  if (eligible(sx, sy)) todo.push_back({sx, sy});
  while (!todo.empty()) {
    const POINT p = todo.back();
    todo.pop_back();
    if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h) continue;
    int& cell = region[size_t(p.y) * size_t(w) + size_t(p.x)];
    if (cell != 0 || !eligible(p.x, p.y)) continue;
    cell = 1;
    todo.push_back({p.x + 1, p.y});
    todo.push_back({p.x - 1, p.y});
    todo.push_back({p.x, p.y + 1});
    todo.push_back({p.x, p.y - 1});
  }
  return region;
}

// Random grids of a few near colours in several pixel formats, with and without masks (of the context's size, with a
// repeat offset, or a smaller repeating tile), separate and smaller sources, and brush colours
// inside the tolerance: the spans must cover the reference region exactly, each pixel once.
TEST(FloodFill, RandomImagesMatchAReferenceFill) {
  std::mt19937 rng(20261222);
  const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  for (int trial = 0; trial < 150; ++trial) {
    const LONG w = 1 + pick(45), h = 1 + pick(30);
    // Pixel values are set as numbers: what colour each is in the type's format does not
    // matter, as the reference reads the same colours.
    const int32_t types[] = {KD_TYPE_RGB24, KD_TYPE_GRAY8, KD_TYPE_RGB565, KD_TYPE_PAL4};
    SpanRecorder dc;
    dc.Create(types[pick(4)], w, h);
    const int kind = pick(4);
    const uint64_t shades[] = {0x202020, 0x202024, 0x242020, 0x0C0B0A, 0x808080};
    PKel separate;
    PKel* source = nullptr;
    if (kind == 3) {
      // A source of another size, sometimes repeating.
      const LONG sw = 1 + pick(50), sh = 1 + pick(35);
      ASSERT_EQ(separate.CreateImage(types[pick(4)], sw, sh, 0, nullptr, 0, 0, 15, 0, 0), 1);
      if (pick(2) == 0) separate.SetRepeat(pick(9) - 4, pick(9) - 4);
      source = &separate;
    }
    PKel& colours = source != nullptr ? *source : dc;
    for (LONG y = 0; y < colours.GetImageHeight(); ++y) {
      for (LONG x = 0; x < colours.GetImageWidth(); ++x) colours.SetPixel(x, y, shades[pick(5)]);
    }
    PKel mask;
    if (kind == 1 || kind == 2) {
      const bool tile = kind == 2;
      const LONG mw = tile ? 1 + pick(11) : w, mh = tile ? 1 + pick(7) : h;
      ASSERT_EQ(mask.CreateImage(KD_TYPE_GRAY8, mw, mh, 0, nullptr, 0, 255, 15, 0, 0), 1);
      for (LONG y = 0; y < mh; ++y) {
        for (LONG x = 0; x < mw; ++x) {
          if (pick(6) == 0) mask.SetPixel(x, y, uint64_t(pick(128)));
        }
      }
      if (tile || pick(2) == 0) mask.SetRepeat(pick(21) - 10, pick(21) - 10);
      ASSERT_EQ(dc.SelectMask(&mask), nullptr);
    }
    const LONG sx = pick(int(w)), sy = pick(int(h));
    const int16_t tolerance = int16_t(pick(3) == 0 ? 0 : pick(6));
    const std::vector<int> want = ReferenceFill(dc, colours, dc.GetMask(), sx, sy, tolerance);
    const bool readable = colours.IsEnableRepeat() ||
                          (sx < colours.GetImageWidth() && sy < colours.GetImageHeight());
    EXPECT_EQ(dc.FloodFill(CPoint(sx, sy), tolerance, source), readable ? 1 : 0);
    ExpectSpansSound(dc);
    EXPECT_EQ(dc.Counts(), want) << "trial " << trial << ": " << w << "x" << h << " kind " << kind
                                 << " seed " << sx << "," << sy << " tolerance " << tolerance;
  }
}

// A 24-bit image is read in place, a 32-bit one converted piece by piece: the same colours give
// the same spans in the same order, over runs long and short, whatever the tolerance.
TEST(FloodFill, SameSpansWhetherPixelsAreReadOrConverted) {
  std::mt19937 rng(909);
  const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  const uint64_t shades[] = {0x605040, 0x605044, 0x645040, 0x203040};
  for (int trial = 0; trial < 60; ++trial) {
    const LONG w = 1 + pick(400), h = 1 + pick(12);
    SpanRecorder direct, converted;
    direct.Create(KD_TYPE_RGB24, w, h);
    converted.Create(KD_TYPE_RGB32, w, h);
    const int sparse = 2 + pick(60);  // one pixel in `sparse` is not the first shade
    for (LONG y = 0; y < h; ++y) {
      for (LONG x = 0; x < w; ++x) {
        const uint64_t v = pick(sparse) == 0 ? shades[1 + pick(3)] : shades[0];
        direct.SetPixel(x, y, v);
        converted.SetPixel(x, y, v);
      }
    }
    const CPoint seed(pick(int(w)), pick(int(h)));
    const int16_t tolerance = int16_t(pick(3) == 0 ? 0 : pick(6));
    EXPECT_EQ(direct.FloodFill(seed, tolerance), 1);
    EXPECT_EQ(converted.FloodFill(seed, tolerance), 1);
    ASSERT_EQ(direct.spans.size(), converted.spans.size()) << "trial " << trial;
    for (size_t i = 0; i < direct.spans.size(); ++i) {
      const Span& a = direct.spans[i];
      const Span& b = converted.spans[i];
      ASSERT_TRUE(a.x0 == b.x0 && a.x1 == b.x1 && a.y == b.y) << "trial " << trial << " span " << i;
    }
  }
}

// A perfect maze on a grid of cells x cells, corridors `corridor` pixels wide on a pitch of
// 2 x corridor with a wall row and column around it: '.' corridor, 'x' wall.
std::vector<std::string> MazeRows(LONG cells, LONG corridor, std::mt19937& rng) {
  const LONG side = cells * 2 * corridor + corridor;
  ModuloRandom<std::mt19937> random{rng};
  const std::vector<uint8_t> open = CarveMaze(side, cells, corridor, corridor, random);
  std::vector<std::string> rows(size_t(side), std::string(size_t(side), 'x'));
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows.size(); ++x) {
      if (open[y * rows.size() + x] != 0) rows[y][x] = '.';
    }
  }
  return rows;
}

// A perfect maze of one-pixel corridors: one long winding region that turns up and down
// thousands of times.
TEST(FloodFill, LargeMazeMatchesTheReference) {
  std::mt19937 rng(7);
  const std::vector<std::string> rows = MazeRows(63, 1, rng);
  const LONG side = LONG(rows.size());
  SpanRecorder dc;
  dc.Create(rows);
  const std::vector<int> want = ReferenceFill(dc, dc, nullptr, side - 2, side - 2, 0);
  ASSERT_EQ(dc.FloodFill(CPoint(side - 2, side - 2), 0), 1);
  ExpectSpansSound(dc);
  EXPECT_EQ(dc.Counts(), want);
  size_t open = 0;
  for (const std::string& row : rows) open += size_t(std::count(row.begin(), row.end(), '.'));
  EXPECT_EQ(size_t(std::count(want.begin(), want.end(), 1)), open);  // the maze is connected
}

// The fill as a plain sequence of its row searches: the work image read a whole row per seed,
// every neighbour range read and handed to xFindNewPoint, each span painted through the
// context's span primitive, which records it.
void StepwiseFill(SpanRecorder& dc, CPoint seed, int16_t tolerance, PKel* source) {
  PKel& src = source != nullptr ? *source : dc;
  const LONG w = dc.GetImageWidth(), h = dc.GetImageHeight();
  BYTE c[3];
  src.Get24bitHorLine(seed.x, seed.x, seed.y, c);
  const int t = std::clamp<int>(tolerance, 0, 255);
  BYTE r[6];  // low and high of the third, second and first byte
  for (int k = 0; k < 3; ++k) {
    r[2 * k] = BYTE(std::max(0, c[2 - k] - t));
    r[2 * k + 1] = BYTE(std::min(255, c[2 - k] + t));
  }
  PKel work;
  work.CreateImage(KD_TYPE_MONO, w, h, 0, nullptr, 0, 0, 15, 0, 0);
  work.EnableUndo(0);
  work.Clear(0);
  if (dc.GetMask() != nullptr) work.ConvertImage(dc.GetMask(), 0, 255, 0, nullptr, 0, 100);
  std::vector<BYTE> pixels(3 * size_t(w)), bits(size_t(w) / 8 + 1);
  PPointStack stack;
  stack.Push(seed.x, seed.y);
  LONG prevLeft = 0, prevRight = -1, prevRow = seed.y - 2;
  const auto scan = [&](LONG a, LONG b, LONG row) {
    if (a > b) return;
    work.GetHorLine(a, b, row, bits.data());
    src.Get24bitHorLine(a, b, row, pixels.data());
    dc.xFindNewPoint(a, b, row, pixels.data(), bits.data(), r[0], r[1], r[2], r[3], r[4], r[5], stack);
  };
  const auto neighbour = [&](LONG xl, LONG xr, LONG row) {
    if (prevRow != row) return scan(xl, xr, row);
    if (xl < prevLeft) scan(xl, std::min(xr, prevLeft - 1), row);
    if (xr > prevRight) scan(std::max(xl, prevRight + 1), xr, row);
  };
  POINT p;
  while (stack.Pop(&p)) {
    if (work.GetPixel(p.x, p.y) != 0) continue;
    work.GetHorLine(p.y, bits.data());
    LONG xl = 0, xr = 0;
    if (!dc.xFindMaskBound(&xl, &xr, p.x, w, bits.data())) continue;
    src.Get24bitHorLine(xl, xr, p.y, pixels.data());
    if (!dc.xFindImageBound(&xl, &xr, p.x, pixels.data(), r[0], r[1], r[2], r[3], r[4], r[5])) continue;
    dc.FillBrushHorLine(xl, xr, p.y);
    std::memset(bits.data(), 0xFF, size_t(xr - xl + 8) / 8);
    work.PutHorLine(xl, xr, p.y, bits.data());
    if (p.y > 0) neighbour(xl, xr, p.y - 1);
    if (p.y < h - 1) neighbour(xl, xr, p.y + 1);
    prevLeft = xl;
    prevRight = xr;
    prevRow = p.y;
  }
}

// Mazes of corridors 1 to 3 pixels wide and noisy grids, with colours jittered as a scanned
// picture is, read in place (24 bits) or converted (32 bits), from the context or a separate
// source, with and without a mask, painted as spans or by a primitive that also paints beside
// them: the fill hands over the very spans, in the very order, of the plain sequence of row
// searches.
TEST(FloodFill, SameSpansInTheSameOrderAsTheRowSearches) {
  std::mt19937 rng(424242);
  const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  for (int trial = 0; trial < 60; ++trial) {
    std::vector<std::string> rows;
    if (trial % 2 == 0) {
      rows = MazeRows(LONG(4 + pick(40)), LONG(1 + pick(3)), rng);
    } else {
      const LONG w = LONG(1 + pick(300)), h = LONG(1 + pick(40));
      const int walls = 2 + pick(6);  // one pixel in `walls` is a wall
      for (LONG y = 0; y < h; ++y) {
        std::string row;
        for (LONG x = 0; x < w; ++x) row += pick(walls) == 0 ? 'x' : '.';
        rows.push_back(row);
      }
    }
    const LONG w = LONG(rows[0].size()), h = LONG(rows.size());
    SpanRecorder dc, reference;
    const int32_t type = pick(2) == 0 ? KD_TYPE_RGB24 : KD_TYPE_RGB32;
    dc.Create(type, w, h);
    reference.Create(type, w, h);
    PKel separate;
    const bool own = pick(3) != 0;
    if (!own) {
      ASSERT_EQ(separate.CreateImage(type, w, h, 0, nullptr, 0, 0, 15, 0, 0), 1);
    }
    for (LONG y = 0; y < h; ++y) {
      for (LONG x = 0; x < w; ++x) {
        // Corridors about (100, 150, 200), walls about (20, 20, 20), each byte moved by up to 8.
        const bool open = rows[size_t(y)][size_t(x)] == '.';
        const int base[3] = {open ? 200 : 20, open ? 150 : 20, open ? 100 : 20};
        uint64_t v = 0;
        for (int k = 0; k < 3; ++k) v |= uint64_t(base[k] + pick(17) - 8) << (8 * k);
        if (own) {
          dc.SetPixel(x, y, v);
          reference.SetPixel(x, y, v);
        } else {
          separate.SetPixel(x, y, v);
        }
      }
    }
    PKel mask;
    if (pick(3) == 0) {
      ASSERT_EQ(mask.CreateImage(KD_TYPE_GRAY8, w, h, 0, nullptr, 0, 255, 15, 0, 0), 1);
      for (LONG y = 0; y < h; ++y) {
        for (LONG x = 0; x < w; ++x) {
          if (pick(12) == 0) mask.SetPixel(x, y, uint64_t(pick(128)));
        }
      }
      ASSERT_EQ(dc.SelectMask(&mask), nullptr);
      ASSERT_EQ(reference.SelectMask(&mask), nullptr);
    }
    CPoint seed(pick(int(w)), pick(int(h)));
    for (int tries = 0; tries < 20 && rows[size_t(seed.y)][size_t(seed.x)] != '.'; ++tries) {
      seed = CPoint(pick(int(w)), pick(int(h)));
    }
    const int16_t tolerance = int16_t(pick(4) == 0 ? pick(8) : 8 + pick(12));
    PKel* const source = own ? nullptr : &separate;
    if (pick(3) == 0) {
      dc.spill = 0x141414;
      reference.spill = 0x141414;
    }
    StepwiseFill(reference, seed, tolerance, source);
    const std::vector<Span>& want = reference.spans;
    ASSERT_EQ(dc.FloodFill(seed, tolerance, source), 1);
    ASSERT_EQ(dc.spans.size(), want.size()) << "trial " << trial;
    for (size_t i = 0; i < want.size(); ++i) {
      const Span& a = dc.spans[i];
      const Span& b = want[i];
      ASSERT_TRUE(a.x0 == b.x0 && a.x1 == b.x1 && a.y == b.y)
          << "trial " << trial << " span " << i << ": " << a.x0 << ".." << a.x1 << " row " << a.y
          << ", the row searches give " << b.x0 << ".." << b.x1 << " row " << b.y;
    }
  }
}

// A context that keeps its own span primitive has its spans stored by the fill itself, the
// changed area grown once: the same pixels, result and changed area as the same fill painted
// span by span through FillBrushHorLine, over a changed area already there or none, with a
// mask, a separate source (repeating or not, of any size), or a mask that forbids the seed
// (a fill that paints nothing).
TEST(FloodFill, OwnSpanPrimitivePaintsAsSpanBySpan) {
  std::mt19937 rng(5150);
  const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  const int32_t types[] = {KD_TYPE_RGB24, KD_TYPE_RGB32, KD_TYPE_GRAY8, KD_TYPE_RGB565};
  for (int trial = 0; trial < 80; ++trial) {
    const int kind = trial % 4;  // plain, masked, separate source, seed forbidden
    const LONG w = LONG(1 + pick(200)), h = LONG(1 + pick(24));
    const int32_t type = types[pick(4)];
    PKelDraw plain;
    SpanRecorder bySpans;
    ASSERT_EQ(plain.CreateImage(type, w, h, 0, nullptr, 0, 0, 15, 0, 0), 1);
    bySpans.Create(type, w, h);
    PBrush brush;
    brush.CreateSolidBrush(RGB(0x0C, 0x0B, 0x0A));
    plain.SelectBrush(&brush);
    PKel separate;
    if (kind == 2) {
      ASSERT_EQ(separate.CreateImage(pick(2) == 0 ? KD_TYPE_RGB24 : KD_TYPE_RGB32,
                                     LONG(1 + pick(220)), LONG(1 + pick(26)), 0, nullptr, 0, 0,
                                     15, 0, 0),
                1);
      if (pick(2) == 0) separate.SetRepeat(pick(9) - 4, pick(9) - 4);
    }
    if (pick(6) == 0) {  // spans of a repeating context go through FillBrushHorLine
      plain.SetRepeat(1, 2);
      bySpans.SetRepeat(1, 2);
    }
    const int walls = 2 + pick(5);  // one pixel in `walls` is a wall
    const auto colour = [&] {
      const int v = pick(walls) == 0 ? 20 : 150;
      return uint64_t(v + pick(9)) * 0x010101;
    };
    for (LONG y = 0; y < h; ++y) {
      for (LONG x = 0; x < w; ++x) {
        const uint64_t v = colour();
        plain.SetPixel(x, y, v);
        bySpans.SetPixel(x, y, v);
      }
    }
    for (LONG y = 0; y < separate.GetImageHeight(); ++y) {
      for (LONG x = 0; x < separate.GetImageWidth(); ++x) separate.SetPixel(x, y, colour());
    }
    const CPoint seed(pick(int(w)), pick(int(h)));
    PKel mask;
    if (kind == 1 || kind == 3) {
      ASSERT_EQ(mask.CreateImage(KD_TYPE_GRAY8, w, h, 0, nullptr, 0, 255, 15, 0, 0), 1);
      for (LONG y = 0; y < h; ++y) {
        for (LONG x = 0; x < w; ++x) {
          if (pick(8) == 0) mask.SetPixel(x, y, 0);
        }
      }
      mask.SetPixel(seed.x, seed.y, kind == 3 ? 0 : 255);
      plain.SelectMask(&mask);
      bySpans.SelectMask(&mask);
    }
    plain.Validate();
    bySpans.Validate();
    if (pick(2) == 0) {  // a changed area from before the fill
      const LONG x = pick(int(w)), y = pick(int(h));
      plain.SetPixel(x, y, 0x010203);
      bySpans.SetPixel(x, y, 0x010203);
    }
    const int16_t tolerance = int16_t(pick(4) == 0 ? 0 : 4 + pick(12));
    PKel* const source = kind == 2 ? &separate : nullptr;
    EXPECT_EQ(plain.FloodFill(seed, tolerance, source), bySpans.FloodFill(seed, tolerance, source))
        << "trial " << trial;
    if (kind == 3) {
      EXPECT_TRUE(bySpans.spans.empty()) << "trial " << trial;
    }
    for (LONG y = 0; y < h; ++y) {
      for (LONG x = 0; x < w; ++x) {
        ASSERT_EQ(plain.GetPixel(x, y), bySpans.GetPixel(x, y))
            << "trial " << trial << " at " << x << "," << y;
      }
    }
    CRect a, b;
    const int32_t hasA = plain.GetInvalidateRect(&a), hasB = bySpans.GetInvalidateRect(&b);
    EXPECT_EQ(hasA, hasB) << "trial " << trial;
    if (hasA != 0 && hasB != 0) {
      EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom)
          << "trial " << trial << ": " << a.left << "," << a.top << ".." << a.right << ","
          << a.bottom << " span by span " << b.left << "," << b.top << ".." << b.right << ","
          << b.bottom;
    }
    plain.SelectBrush(nullptr);
    plain.SelectMask(nullptr);
  }
}

TEST(FloodFill, SeparateSource) {
  PKel source;
  Draw(source, {"..x...", "..x.x.", "....x."});
  SpanRecorder dc;
  dc.Create({"aaaaaa", "aaaaaa", "aaaaaa"});
  ASSERT_EQ(dc.FloodFill(CPoint(5, 0), 0, &source), 1);
  EXPECT_EQ(Picture(dc), (std::vector<std::string>{"##a###", "##a#a#", "####a#"}));
  EXPECT_EQ(Picture(source), (std::vector<std::string>{"..x...", "..x.x.", "....x."}));
}

// The context is read only where the source holds pixels: a smaller, non-repeating source
// bounds the fill; a repeating one is read wrapped.
TEST(FloodFill, SourceOfAnotherSize) {
  PKel source;
  Draw(source, {"...", "..x"});
  SpanRecorder dc;
  dc.Create({"aaaaa", "aaaaa", "aaaaa"});
  ASSERT_EQ(dc.FloodFill(CPoint(0, 0), 0, &source), 1);
  EXPECT_EQ(Picture(dc), (std::vector<std::string>{"###aa", "##aaa", "aaaaa"}));
  EXPECT_EQ(dc.FloodFill(CPoint(4, 0), 0, &source), 0);  // the seed has no source pixel

  SpanRecorder wrapped;
  wrapped.Create({"aaaaa", "aaaaa", "aaaaa"});
  source.EnableRepeat(1);
  ASSERT_EQ(wrapped.FloodFill(CPoint(0, 0), 0, &source), 1);
  EXPECT_EQ(Picture(wrapped), (std::vector<std::string>{"#####", "##a##", "#####"}));

  // A wider source: only the context's columns are read and painted.
  PKel wide;
  Draw(wide, {std::string(70, '.'), std::string(70, '.')});
  SpanRecorder narrow;
  narrow.Create({"aaa", "aaa"});
  ASSERT_EQ(narrow.FloodFill(CPoint(1, 1), 0, &wide), 1);
  EXPECT_EQ(Picture(narrow), (std::vector<std::string>{"###", "###"}));
  ExpectSpansSound(narrow);
}

TEST(FloodFill, ArgumentsOutsideTheirRange) {
  const std::vector<std::string> before = {"abab", "aaaa"};
  struct Case {
    LONG x, y;
    int16_t tolerance;
    int32_t result;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {-1, 0, 0, 0, before},
      {4, 0, 0, 0, before},
      {0, -1, 0, 0, before},
      {0, 2, 0, 0, before},
      {INT32_MIN, INT32_MAX, 0, 0, before},
      // A negative tolerance matches as 0 does; one above 255 as 255 does.
      {0, 0, -1, 1, {"#b#b", "####"}},
      {0, 0, INT16_MIN, 1, {"#b#b", "####"}},
      {0, 0, 300, 1, {"####", "####"}},
      {0, 0, INT16_MAX, 1, {"####", "####"}},
  };
  for (const Case& c : cases) {
    SpanRecorder dc;
    dc.Create(before);
    EXPECT_EQ(dc.FloodFill(CPoint(c.x, c.y), c.tolerance), c.result) << c.x << "," << c.y;
    EXPECT_EQ(Picture(dc), c.after) << c.x << "," << c.y << " tolerance " << c.tolerance;
    ExpectSpansSound(dc);
  }

  PKelDraw empty;
  EXPECT_EQ(empty.FloodFill(CPoint(0, 0), 0), 0);
  PKel emptySource;
  SpanRecorder dc;
  dc.Create(before);
  EXPECT_EQ(dc.FloodFill(CPoint(0, 0), 0, &emptySource), 0);
  EXPECT_TRUE(dc.spans.empty());
}

TEST(FloodFill, WithoutABrushTheRegionIsWalkedButNotPainted) {
  SpanRecorder dc;
  dc.Create({"..x", "x..", "..."});
  dc.SelectBrush(nullptr);
  ASSERT_EQ(dc.FloodFill(CPoint(0, 0), 0), 1);
  EXPECT_EQ(Picture(dc), (std::vector<std::string>{"..x", "x..", "..."}));
  size_t pixels = 0;
  for (int c : dc.Counts()) pixels += size_t(c);
  EXPECT_EQ(pixels, 7u);
}

// A repeating context: its pixels are read and painted at the context's coordinates, shifted
// by the repeat offset, and the work image follows the same shift.
TEST(FloodFill, RepeatingContext) {
  SpanRecorder dc;
  dc.Create({"..x..", "..x..", "..x.."});
  dc.SetRepeat(1, 0);  // context column X shows image column X + 1
  ASSERT_EQ(dc.FloodFill(CPoint(0, 1), 0), 1);
  dc.EnableRepeat(0);
  EXPECT_EQ(Picture(dc), (std::vector<std::string>{".#x..", ".#x..", ".#x.."}));
}

TEST(FloodFillSearch, MaskBound) {
  struct Case {
    std::vector<BYTE> bits;
    LONG x, width;
    LONG left, right;
    int32_t result;
  };
  const Case cases[] = {
      {{0x00, 0x00, 0x00}, 9, 24, 0, 23, 1},          // whole free bytes skipped both ways
      {{0x01, 0x80, 0x00}, 3, 24, 0, 6, 1},           // set bits at 7 and 8
      {{0x01, 0x80, 0x00}, 12, 24, 9, 23, 1},
      {{0x01, 0x80, 0x00}, 7, 24, 8, 6, 0},           // on a set bit
      {{0x00, 0x00, 0x10}, 2, 24, 0, 18, 1},          // first set bit far to the right
      {{0x40, 0x00, 0x00}, 20, 24, 2, 23, 1},         // first set bit far to the left
      {{0x00, 0x3F}, 5, 10, 0, 9, 1},                 // padding bits past the width ignored
      {{0xFF, 0xFF}, -5, 16, 0, -1, 0},               // left of the row
      {{0x00, 0x00}, -5, 16, 0, 15, 1},
      {{0x00, 0x02}, 40, 16, 15, 15, 1},              // right of the row: walks from the end
      {{0x00}, 0, 0, 0, -1, 0},                       // no width
      {{0x00}, 0, INT32_MIN, 0, -1, 0},
  };
  SpanRecorder dc;
  for (const Case& c : cases) {
    std::vector<BYTE> bits = c.bits;
    LONG left = -99, right = -99;
    EXPECT_EQ(dc.xFindMaskBound(&left, &right, c.x, c.width, bits.data()), c.result) << c.x;
    EXPECT_EQ(left, c.left) << c.x;
    EXPECT_EQ(right, c.right) << c.x;
  }

  // Long sparse rows, where whole words of free pixels are skipped, against a pixel-by-pixel
  // walk; each row is exactly as long as its width needs, so a read past it is caught.
  std::mt19937 rng(5);
  for (int trial = 0; trial < 400; ++trial) {
    const LONG width = 1 + LONG(rng() % 300);
    std::vector<BYTE> bits((size_t(width) + 7) / 8, 0);
    const int set = int(rng() % 4);
    for (int k = 0; k < set; ++k) {
      const LONG b = LONG(rng() % unsigned(width));
      bits[size_t(b) >> 3] |= PKel::m_byMonoORBit[b & 7];
    }
    const auto isSet = [&](LONG n) { return (bits[size_t(n) >> 3] & PKel::m_byMonoORBit[n & 7]) != 0; };
    const LONG x = LONG(rng() % unsigned(width));
    LONG wantLeft = x, wantRight = x;
    while (wantLeft >= 0 && !isSet(wantLeft)) --wantLeft;
    ++wantLeft;
    if (isSet(x)) wantLeft = x + 1;
    while (wantRight < width && !isSet(wantRight)) ++wantRight;
    --wantRight;
    LONG left = -99, right = -99;
    EXPECT_EQ(dc.xFindMaskBound(&left, &right, x, width, bits.data()),
              wantRight >= wantLeft ? 1 : 0);
    EXPECT_EQ(left, wantLeft) << "width " << width << " x " << x;
    EXPECT_EQ(right, wantRight) << "width " << width << " x " << x;
  }
}

TEST(FloodFillSearch, ImageBoundAndNewPoints) {
  // Pixels 10..17, blue first: 'a' matches (blue 0x40 +- 1 etc.), 'z' does not.
  const std::string row = "zaazaaaz";
  std::vector<BYTE> pixels;
  for (char c : row) {
    const BYTE v = c == 'a' ? 0x40 : 0x90;
    pixels.insert(pixels.end(), {BYTE(v + 1), v, v});  // blue one higher, within 1
  }
  const BYTE lo = 0x3F, hi = 0x41;
  SpanRecorder dc;
  struct Case {
    LONG x, left, right;
    int32_t result;
  };
  const Case cases[] = {{15, 14, 16, 1}, {11, 11, 12, 1}, {13, 14, 12, 0}, {10, 11, 9, 0}};
  for (const Case& c : cases) {
    LONG left = 10, right = 17;
    EXPECT_EQ(dc.xFindImageBound(&left, &right, c.x, pixels.data(), lo, hi, lo, hi, lo, hi),
              c.result)
        << c.x;
    EXPECT_EQ(left, c.left) << c.x;
    EXPECT_EQ(right, c.right) << c.x;
  }
  LONG left = 10, right = 17;
  EXPECT_EQ(dc.xFindImageBound(&left, &right, 18, pixels.data(), lo, hi, lo, hi, lo, hi), 0);
  EXPECT_EQ(dc.xFindImageBound(&left, &right, 9, pixels.data(), lo, hi, lo, hi, lo, hi), 0);
  // At the end of the coordinate range an empty run keeps its ends within the range.
  BYTE far[3] = {0x90, 0x90, 0x90};
  left = INT32_MAX, right = INT32_MAX;
  EXPECT_EQ(dc.xFindImageBound(&left, &right, INT32_MAX, far, lo, hi, lo, hi, lo, hi), 0);
  EXPECT_LT(right, left);
  left = INT32_MIN, right = INT32_MIN;
  EXPECT_EQ(dc.xFindImageBound(&left, &right, INT32_MIN, far, 0, 255, 0, 255, 0, 255), 1);
  EXPECT_EQ(left, INT32_MIN);
  EXPECT_EQ(right, INT32_MIN);
  // The last pair of bounds is the first byte's (blue): 0x41 lies outside 0x40..0x40.
  left = 10, right = 17;
  EXPECT_EQ(dc.xFindImageBound(&left, &right, 15, pixels.data(), 0x3F, 0x41, 0x3F, 0x41, 0x40,
                               0x40),
            0);

  // New points: the leftmost pixel of every run of free matching pixels, pushed left to right.
  // Pixel 15 is filled already (bit 5 of the first byte): the run 14..16 splits.
  const BYTE bits[] = {0x04, 0x00};
  PPointStack stack;
  dc.xFindNewPoint(10, 17, 3, pixels.data(), const_cast<BYTE*>(bits), lo, hi, lo, hi, lo, hi,
                   stack);
  std::vector<LONG> popped;
  POINT p;
  while (stack.Pop(&p)) {
    EXPECT_EQ(p.y, 3);
    popped.push_back(p.x);
  }
  EXPECT_EQ(popped, (std::vector<LONG>{16, 14, 11}));
}

// Every allocation of a fill failing in turn: the line block or the work image gives 0 with
// nothing painted, a failing stack or span loses only its part, and nothing leaks.
TEST(FloodFillMemory, EveryAllocationFailingInTurn) {
  for (bool masked : {false, true}) {
    bool sawFailure = false;
    for (int64_t n = 1;; ++n) {
      SpanRecorder dc;
      dc.Create({"...x......", ".x.x.xxxx.", ".x...x....", ".xxxxx.x.x"});
      PKel mask;
      DrawMask(mask, {"..........", "..........", "........x.", ".........."});
      if (masked) dc.SelectMask(&mask);
      const std::vector<int> want = ReferenceFill(dc, dc, dc.GetMask(), 0, 0, 0);
      const int64_t live = kd::test::LiveAllocations();
      const int64_t before = kd::test::AllocationCount();
      kd::test::FailAllocationAt(n);
      const int32_t result = dc.FloodFill(CPoint(0, 0), 0);
      const int64_t used = kd::test::AllocationCount() - before;
      kd::test::FailAllocationAt(0);
      // The context keeps its span buffers (one block) until its image goes.
      EXPECT_EQ(kd::test::LiveAllocations(), live + (dc.HoldsSpanRows() ? 1 : 0))
          << "allocation " << n;
      ExpectSpansSound(dc);
      const std::vector<int> counts = dc.Counts();
      for (size_t i = 0; i < counts.size(); ++i) EXPECT_LE(counts[i], want[i]) << n;
      if (result == 0) {
        sawFailure = true;
        EXPECT_TRUE(dc.spans.empty()) << "allocation " << n;
      }
      if (used < n) {  // nothing failed: the whole region
        EXPECT_EQ(result, 1);
        EXPECT_EQ(counts, want);
        break;
      }
    }
    EXPECT_TRUE(sawFailure) << masked;
    // The first allocation is the line block.
    SpanRecorder dc;
    dc.Create({"...", "..."});
    const int64_t live = kd::test::LiveAllocations();
    kd::test::FailAllocationAt(1);
    EXPECT_EQ(dc.FloodFill(CPoint(0, 0), 0), 0);
    kd::test::FailAllocationAt(0);
    EXPECT_EQ(kd::test::LiveAllocations(), live);
    EXPECT_TRUE(dc.spans.empty());
  }
}

// A comb whose every tooth gets its own seed: more seeds than the stack's first block holds.
// When the stack cannot grow, the seeds that do not fit are dropped and the fill still ends.
TEST(FloodFillMemory, StackThatCannotGrowDropsSeeds) {
  const LONG teeth = 2100, w = 2 * teeth;
  SpanRecorder dc;
  dc.Create(KD_TYPE_GRAY8, w, 3);
  for (LONG x = 1; x < w; x += 2) {
    dc.SetPixel(x, 1, 255);
    dc.SetPixel(x, 2, 255);
  }
  dc.paint = false;  // only the spans are needed, and no span allocates
  size_t full = 0;
  {
    ASSERT_EQ(dc.FloodFill(CPoint(0, 0), 0), 1);
    for (int c : dc.Counts()) full += size_t(c);
    EXPECT_EQ(full, size_t(w) + 2 * size_t(teeth));
  }
  bool dropped = false;
  for (int64_t n = 1; n < 12; ++n) {
    dc.spans.clear();
    const int64_t live = kd::test::LiveAllocations();
    kd::test::FailAllocationAt(n);
    const int32_t result = dc.FloodFill(CPoint(0, 0), 0);
    kd::test::FailAllocationAt(0);
    EXPECT_EQ(kd::test::LiveAllocations(), live) << n;
    ExpectSpansSound(dc);
    size_t pixels = 0;
    for (int c : dc.Counts()) pixels += size_t(c);
    if (result == 1 && pixels < full) {
      dropped = true;
      EXPECT_GT(pixels, size_t(w));  // the seeds that fitted were filled
    }
  }
  EXPECT_TRUE(dropped);
}

}  // namespace
