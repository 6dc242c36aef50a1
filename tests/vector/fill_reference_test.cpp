// The anti-aliased fill against the exact reference: random shapes (self-crossing, touching,
// huge, tiny, sub-pixel, partly outside, on repeating images) filled white on a black grey
// image, whose pixels are then the ink itself, within one level of the exact area; and the
// same pixels at every kernel level.
#include <gtest/gtest.h>

#include <random>

#include "area_reference.h"
#include "keldraw.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/vector/path.h"

namespace {

using kd::vec::PointD;
using Shape = std::vector<std::vector<PointD>>;

constexpr int kWidth = 64, kHeight = 20;

// A shape of the trial's kind, within reach of a kWidth x kHeight image.
Shape RandomShape(std::mt19937& random, int kind) {
  std::uniform_real_distribution<double> unit(0, 1);
  auto around = [&](double cx, double cy, double r, int n) {
    std::vector<PointD> c;
    for (int i = 0; i < n; ++i) c.push_back({cx + r * (2 * unit(random) - 1), cy + r * (2 * unit(random) - 1)});
    return c;
  };
  const double cx = -4 + (kWidth + 8) * unit(random), cy = -4 + (kHeight + 8) * unit(random);
  switch (kind) {
    case 0:  // self-crossing polygons, some wider than a run of 16 pixels
      return {around(cx, cy, 3 + 30 * unit(random), 3 + int(random() % 10))};
    case 1:
      return {around(cx, cy, 8, 5), around(cx + 2, cy - 1, 6, 4), around(cx - 1, cy + 2, 4, 3)};
    case 2: {  // touching rectangles on half and quarter pixels, sharing sides and corners
      const double x = std::floor(4 * cx) / 4, y = std::floor(4 * cy) / 4;
      const double w = 0.25 * (1 + random() % 24), h = 0.25 * (1 + random() % 24);
      return {{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}},
              {{x + w, y}, {x + 2 * w, y}, {x + 2 * w, y + h}, {x + w, y + h}},
              {{x, y + h}, {x + w, y + 2 * h}, {x, y + 2 * h}}};
    }
    case 3:  // tiny and sub-pixel
      return {around(cx, cy, 0.02 + 0.6 * unit(random), 3 + int(random() % 4))};
    case 4: {  // huge: long slivers and wide triangles crossing the image
      const double big = std::pow(10.0, 3 + 6 * unit(random));
      return {{{-big, cy - 3 * unit(random)}, {big, cy + 5 * unit(random)}, {cx, cy + 9 * (unit(random) - 0.5)}},
              {{cx, -big}, {cx + 3, big}, {cx + 10 * unit(random) - 5, cy}}};
    }
    case 5: {  // one contour round an upright rectangle twice: it turns one way only
      const double x = std::floor(4 * cx) / 4, y = std::floor(4 * cy) / 4;
      const double w = 0.25 * (1 + random() % 40), h = 0.25 * (1 + random() % 40);
      std::vector<PointD> c;
      for (int turn = 0; turn < 2; ++turn)
        c.insert(c.end(), {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
      return {c};
    }
    default: {  // a star crossing itself many times
      std::vector<PointD> c;
      const int n = 5 + 2 * int(random() % 6);
      const double r = 2 + 10 * unit(random);
      for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * (i * (n / 2)) / n + unit(random) * 0.1;
        c.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
      }
      return {c};
    }
  }
}

std::string Describe(const Shape& shape) {
  std::string s;
  for (const auto& c : shape) {
    s += "\n  {";
    for (const PointD& p : c) s += "{" + std::to_string(p.x) + ", " + std::to_string(p.y) + "}, ";
    s += "}";
  }
  return s;
}

PPath PathOf(const Shape& shape) {
  PPath path;
  for (const auto& c : shape) {
    std::vector<double> xy;
    for (const PointD& p : c) xy.insert(xy.end(), {p.x, p.y});
    path.AddPolygon(xy.data(), c.size());
  }
  return path;
}

// The shape filled white on black in an image of the type (8-bit grey, 24 or 32 bits, whose
// colour bytes each take the ink); the pixels' first bytes, each colour byte checked alike.
std::vector<uint8_t> Fill(const Shape& shape, int32_t rule, int w, int h, bool repeat, LONG ox, LONG oy,
                          int32_t type = KD_TYPE_GRAY8) {
  PKelDraw dc;
  dc.CreateImage(type, w, h, 0, nullptr, 0, 0, 15, 0, 0);
  if (repeat) dc.SetRepeat(ox, oy);
  PBrush white;
  white.CreateSolidBrush(type == KD_TYPE_GRAY8 ? 255 : RGB(255, 255, 255));
  dc.SelectBrush(&white);
  EXPECT_EQ(KdFillPath(&dc, PathOf(shape), rule), 1);
  dc.SelectBrush(nullptr);
  dc.EnableRepeat(FALSE);  // the stored pixels, not the plane's
  std::vector<uint8_t> pixels;
  for (LONG y = 0; y < h; ++y) {
    const BYTE* row = dc.GetRowBits(y);
    const int bytes = dc.GetBitCount() / 8;
    for (LONG x = 0; x < w; ++x) {
      const BYTE* p = row + x * bytes;
      for (int k = 1; k < std::min(bytes, 3); ++k) EXPECT_EQ(p[k], p[0]) << "pixel " << x << "," << y;
      pixels.push_back(p[0]);
    }
  }
  return pixels;
}

// The reference on the image: the shape's areas clipped to it, or on a repeating image one
// period from the top-left of the shape's bounds, folded onto it.
std::vector<uint8_t> Reference(const Shape& shape, int32_t rule, int w, int h, bool repeat, LONG ox, LONG oy) {
  double left = INFINITY, top = INFINITY;
  for (const auto& c : shape)
    for (const PointD& p : c) left = std::min(left, p.x), top = std::min(top, p.y);
  const double x0 = repeat ? std::floor(left) : 0, y0 = repeat ? std::floor(top) : 0;
  const std::vector<double> area = kdtest::ReferenceAreas(shape, rule, x0, y0, w, h);
  std::vector<uint8_t> pixels(size_t(w) * size_t(h), 0);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const int64_t px = int64_t(x0) + c + ox, py = int64_t(y0) + r + oy;
      const size_t at = size_t(((py % h) + h) % h) * size_t(w) + size_t(((px % w) + w) % w);
      pixels[at] = uint8_t(std::lround(std::clamp(area[size_t(r) * size_t(w) + size_t(c)], 0.0, 1.0) * 255));
    }
  return pixels;
}

TEST(FillAgainstReference, RandomShapesWithinOneLevelAtEveryKernelLevel) {
  std::mt19937 random(2024);
  int worst = 0;
  for (int trial = 0; trial < 2800; ++trial) {
    const Shape shape = RandomShape(random, trial % 7);
    const int32_t rule = (trial / 7) % 2 == 0 ? KD_FILL_NONZERO : KD_FILL_EVENODD;
    const bool repeat = trial % 5 == 4;
    const int w = repeat ? 13 : kWidth, h = repeat ? 7 : kHeight;
    const LONG ox = repeat ? LONG(random() % 13) : 0, oy = repeat ? LONG(random() % 7) : 0;
    // The grey, 24- and 32-bit cell kernels in turn (a repeating image takes the pipeline).
    const int32_t types[] = {KD_TYPE_GRAY8, KD_TYPE_RGB24, KD_TYPE_RGB32};
    const int32_t type = types[(trial / 2) % 3];
    const std::vector<uint8_t> mine = Fill(shape, rule, w, h, repeat, ox, oy, type);
    const std::vector<uint8_t> exact = Reference(shape, rule, w, h, repeat, ox, oy);
    for (size_t i = 0; i < mine.size(); ++i) {
      const int d = std::abs(int(mine[i]) - int(exact[i]));
      worst = std::max(worst, d);
      ASSERT_LE(d, 1) << "trial " << trial << " pixel " << i % size_t(w) << "," << i / size_t(w)
                      << ": " << int(mine[i]) << " against " << int(exact[i]) << Describe(shape);
    }
    if (trial % 8 != 0) continue;
    for (kd::KernelLevel level : {kd::KernelLevel::kPortable, kd::KernelLevel::kSse2}) {
      if (!kd::test::ForceKernelLevel(level)) continue;
      const std::vector<uint8_t> again = Fill(shape, rule, w, h, repeat, ox, oy, type);
      kd::test::ResetKernelLevel();
      ASSERT_EQ(again, mine) << "trial " << trial << " level " << int(level);
    }
  }
  RecordProperty("worst", worst);
}

// Self-crossing outlines many bands of rows tall, so that rows where they cross keep their
// parts across bands: edges that start and end inside a band and edges through whole bands.
TEST(FillAgainstReference, TallCrossingShapesWithinOneLevel) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  constexpr int w = 40, h = 150;
  for (int trial = 0; trial < 24; ++trial) {
    Shape shape(1 + trial % 2);
    for (auto& c : shape)
      for (int i = 0; i < 5 + trial % 4; ++i) c.push_back({-5 + (w + 10) * unit(random), -10 + (h + 20) * unit(random)});
    const int32_t rule = trial % 3 == 0 ? KD_FILL_EVENODD : KD_FILL_NONZERO;
    const std::vector<uint8_t> mine = Fill(shape, rule, w, h, false, 0, 0, KD_TYPE_RGB32);
    const std::vector<uint8_t> exact = Reference(shape, rule, w, h, false, 0, 0);
    for (size_t i = 0; i < mine.size(); ++i)
      ASSERT_LE(std::abs(int(mine[i]) - int(exact[i])), 1)
          << "trial " << trial << " pixel " << i % size_t(w) << "," << i / size_t(w) << Describe(shape);
  }
}

}  // namespace
