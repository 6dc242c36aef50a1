// Pen lines painted as spans and rows against the same lines stamped one stamp at a time (a
// context that replaces the stamp primitive with the library's own stamp takes every stamp):
// random pens (every shape, image pens, sizes stepping more than a pixel), lines (along rows
// and columns, shallow, far beyond the image), dashes, shields, textures, masks, image types
// (type 10 among them), row orders and sub-pixel mode give the same pixels, changed area,
// spacing and dash phase.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "keldraw/image/rgba.h"
#include "keldraw/objects/shield.h"
#include "keldraw/objects/texture.h"
#include "raster/pen_fixture.h"

namespace {

struct Rng {
  std::mt19937 g;
  explicit Rng(uint32_t seed) : g(seed) {}
  int64_t Range(int64_t lo, int64_t hi) {
    return std::uniform_int_distribution<int64_t>(lo, hi)(g);
  }
  bool Chance(int percent) { return Range(0, 99) < percent; }
};

// Grey levels, all 0 or 255 when `twoValued`, else biased to the two ends.
void FillLevels(PKel* image, Rng& rng, bool twoValued) {
  for (LONG y = 0; y < image->GetImageHeight(); ++y)
    for (LONG x = 0; x < image->GetImageWidth(); ++x) {
      const int64_t pick = rng.Range(0, 9);
      const uint64_t v = pick < 4 ? 0 : pick < 8 || twoValued ? 255 : rng.Range(1, 254);
      image->SetPixel(x, y, v);
    }
}

struct Scene {
  int32_t type;
  LONG w, h;
  int32_t flags;
  bool eighths;
};

// One random case drawn into a context; the same seed draws the same case.
void Draw(PKelDraw& dc, uint32_t seed, const Scene& scene, PPen* pen) {
  Rng rng(seed);
  for (LONG y = 0; y < scene.h; ++y)
    for (LONG x = 0; x < scene.w; ++x) dc.SetPixel(x, y, static_cast<uint64_t>(rng.Range(0, 1 << 30)));
  dc.Validate();
  if (scene.eighths) dc.EnableAntiAlias(TRUE);

  // Pens above 20 pixels step more than a pixel at a time.
  const int32_t size = static_cast<int32_t>(rng.Chance(80) ? rng.Range(1, 14) : rng.Range(15, 30));
  const int32_t shape = static_cast<int32_t>(rng.Range(0, 5));
  const int32_t feather = rng.Chance(70) ? 0 : static_cast<int32_t>(rng.Range(1, 255));
  pen->EnableAntiAlias(rng.Chance(50));
  // A colour of the image's format, or any raw value (a 4-bit value above 15 paints
  // alternating nibbles).
  const int64_t raw = rng.Range(0, (int64_t{1} << 48) - 1);
  const int64_t colour = rng.Chance(50) ? dc.GetColorRef(raw & 0xFFFFFF) : raw;
  if (rng.Chance(15)) {
    // An image pen: colours of the image's depth and a shape of its own, two-valued or not.
    auto* colours = new PKel;
    auto* coverage = new PKel;
    colours->CreateImage(scene.type, size, size, 0, nullptr, 0, 0, 15, 0, 0);
    coverage->CreateImage(KD_TYPE_GRAY8, size, size, 0, nullptr, 0, 0, 15, 0, 0);
    for (LONG y = 0; y < size; ++y)
      for (LONG x = 0; x < size; ++x)
        colours->SetPixel(x, y, static_cast<uint64_t>(rng.Range(0, 1 << 30)));
    FillLevels(coverage, rng, rng.Chance(50));
    ASSERT_EQ(pen->CreatePen(colours, coverage), 1);
  } else {
    ASSERT_EQ(pen->CreatePen(size, shape, colour, feather), 1);
  }
  dc.SelectPen(pen);
  ASSERT_EQ(dc.GetPen(), pen);
  dc.SetLineStyle(static_cast<int32_t>(rng.Range(0, 4)));

  std::unique_ptr<PShield> shield;
  std::unique_ptr<PTexture> texture;
  std::unique_ptr<PKel> mask;
  if (rng.Chance(30)) {
    shield.reset(new PShield);
    tagShieldCondition c{};
    c.sType = static_cast<int16_t>(rng.Range(1, 4));
    c.llValue = c.sType <= 2 ? rng.Range(0, 0xFFFFFF) : rng.Range(0, c.sType == 3 ? 360 : 255);
    c.sTolerance = static_cast<int16_t>(rng.Range(0, c.sType == 3 ? 360 : 255));
    shield->AddCondition(&c);
    dc.SelectShield(shield.get());
  }
  if (rng.Chance(30)) {
    auto* image = new PKel;
    image->CreateImage(KD_TYPE_GRAY8, static_cast<LONG>(rng.Range(1, 9)),
                       static_cast<LONG>(rng.Range(1, 9)), 0, nullptr, 0, 0, 15, 0, 0);
    FillLevels(image, rng, rng.Chance(60));
    texture.reset(new PTexture);
    texture->CreateTexture(image);
    dc.SelectTexture(texture.get());
  }
  if (rng.Chance(30)) {
    mask.reset(new PKel);
    const int32_t maskType = rng.Chance(50) ? KD_TYPE_GRAY8 : KD_TYPE_MONO;
    mask->CreateImage(maskType, scene.w, scene.h, 0, nullptr, 0, 0, 15, 0, 0);
    FillLevels(mask.get(), rng, rng.Chance(60));
    dc.SelectMask(mask.get());
  }

  // A polyline around and across the image, now and then one far beyond it.
  const int64_t unit = scene.eighths ? 8 : 1;
  const int64_t reach = rng.Chance(20) ? 3000 : 12;
  std::vector<POINT> points(static_cast<size_t>(rng.Range(1, 5)));
  for (size_t i = 0; i < points.size(); ++i) {
    POINT& p = points[i];
    p = POINT{static_cast<LONG>(rng.Range(-reach, scene.w + reach) * unit + rng.Range(0, unit - 1)),
              static_cast<LONG>(rng.Range(-reach, scene.h + reach) * unit + rng.Range(0, unit - 1))};
    // Now and then along a row or a column, or shallow: a few rows over many columns.
    if (i == 0) continue;
    const POINT& q = points[i - 1];
    const int64_t pick = rng.Range(0, 9);
    if (pick < 3) p.y = q.y;
    else if (pick < 5) p.x = q.x;
    else if (pick < 6) p.y = static_cast<LONG>(q.y + rng.Range(-2, 2) * unit);
  }
  dc.DrawPolyLine(points.data(), static_cast<int32_t>(points.size()));
  dc.DrawLine(points[0].x, points[0].y, points.back().x, points.back().y);

  dc.SelectShield(nullptr);
  dc.SelectTexture(nullptr);
  dc.SelectMask(nullptr);
}

// The same pixels, changed area, spacing and dash phase.
void ExpectSame(const PKelDraw& own, const PKelDraw& each, const PPen& ownPen,
                const PPen& eachPen, const std::string& what) {
  for (LONG y = 0; y < own.GetImageHeight(); ++y)
    for (LONG x = 0; x < own.GetImageWidth(); ++x)
      ASSERT_EQ(own.GetPixel(x, y), each.GetPixel(x, y)) << what << " at " << x << "," << y;
  CRect a, b;
  ASSERT_EQ(own.GetInvalidateRect(&a), each.GetInvalidateRect(&b)) << what;
  ASSERT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom)
      << what << ": changed " << a.left << "," << a.top << " to " << a.right << "," << a.bottom
      << " against " << b.left << "," << b.top << " to " << b.right << "," << b.bottom;
  ASSERT_EQ(ownPen.GetDistance(), eachPen.GetDistance()) << what;
  ASSERT_EQ(ownPen.GetStylePhase(), eachPen.GetStylePhase()) << what;
}

TEST(PenLineSpans, SameAsStampingOneStampAtATime) {
  const int32_t types[] = {KD_TYPE_MONO,   KD_TYPE_RGB24,  KD_TYPE_PAL4,  KD_TYPE_PAL8,
                           KD_TYPE_GRAY4,  KD_TYPE_GRAY8,  KD_TYPE_RGB555, KD_TYPE_RGB565,
                           KD_TYPE_RGB32,  KD_TYPE_RGB48,  KD_TYPE_RGBA32};
  for (uint32_t seed = 1; seed <= 660; ++seed) {
    Rng rng(seed * 7919u);
    const Scene scene{types[rng.Range(0, 10)], static_cast<LONG>(rng.Range(1, 40)),
                      static_cast<LONG>(rng.Range(1, 24)),
                      rng.Chance(50) ? KD_CREATE_TOPDOWN : 0, rng.Chance(30)};
    PKelDraw own;
    kdtest::StampRecorder each(scene.type, 1, 1);
    each.stamp = true;
    for (PKelDraw* dc : {&own, static_cast<PKelDraw*>(&each)})
      ASSERT_EQ(dc->CreateImage(scene.type, scene.w, scene.h, scene.flags, nullptr, 0, 0, 15, 0,
                                0), 1);
    PPen ownPen, eachPen;
    Draw(own, seed, scene, &ownPen);
    Draw(each, seed, scene, &eachPen);
    ExpectSame(own, each, ownPen, eachPen,
               "seed " + std::to_string(seed) + " type " + std::to_string(scene.type));
    if (HasFatalFailure()) return;
    own.SelectPen(nullptr);
    each.SelectPen(nullptr);
  }
}

struct Segment {
  LONG x0, y0, x1, y1;
};

// A pen of a colour (made the image's by GetColorRef) and a feather.
struct PenKind {
  int32_t type, feather;
  int64_t colour;
};

// Shapes 0 to 5 are the built-in ones; 6 and 7 pens of a shape image alone: rows of runs 1 to
// 3 wide, some rows empty in 6 (none in 7), for a soft pen with two grey pixels each side.
void MakePen(PPen* pen, const PenKind& kind, int32_t size, int32_t shape, int64_t colour) {
  if (shape < 6) {
    pen->CreatePen(size, shape, colour, kind.feather);
    pen->EnableAntiAlias(kind.feather != 0);
    pen->RebuildShape();
    return;
  }
  auto* image = new PKel;
  image->CreateImage(KD_TYPE_GRAY8, size, size, 0, nullptr, 0, 255, 15, 0, 0);
  for (LONG r = 0; r < size; ++r) {
    const LONG from = r % 5 + size / 3, to = std::min<LONG>(size, from + 1 + r % 3);
    if (shape == 6 && r % 7 == 3) continue;
    for (LONG c = from; c < to; ++c) image->SetPixel(c, r, 0);
    if (kind.feather == 0) continue;
    const int grey[2] = {160, 60};
    for (int i = 0; i < 2; ++i) {
      image->SetPixel(from - 2 + i, r, grey[i]);
      if (to + 1 - i < size) image->SetPixel(to + 1 - i, r, grey[i]);
    }
  }
  pen->CreatePen(nullptr, image);
}

// The segments, each drawn and then continued to the column it started at on the row it
// ended at, by a context of its own and by one that takes every stamp, on a 64 x 44 image of
// noise: in eighths when mode has bit 0, top-down when it has bit 1.
void ExpectSameSolidLines(const PenKind& kind, int32_t size, int32_t shape, int32_t mode,
                          const std::vector<Segment>& lines) {
  const bool eighths = mode & 1;
  const int32_t flags = mode & 2 ? KD_CREATE_TOPDOWN : 0;
  PKelDraw own;
  kdtest::StampRecorder each(kind.type, 1, 1);
  each.stamp = true;
  PPen ownPen, eachPen;
  for (PKelDraw* dc : {&own, static_cast<PKelDraw*>(&each)}) {
    ASSERT_EQ(dc->CreateImage(kind.type, 64, 44, flags, nullptr, 0, 0, 15, 0, 0), 1);
    Rng noise(static_cast<uint32_t>(size * 7 + shape));
    for (LONG y = 0; y < 44; ++y)
      for (LONG x = 0; x < 64; ++x) dc->SetPixel(x, y, static_cast<uint64_t>(noise.Range(0, 1 << 30)));
    dc->Validate();
    dc->EnableAntiAlias(eighths);
    PPen& pen = dc == &own ? ownPen : eachPen;
    const int64_t alpha = kind.colour & (int64_t{0xFF} << 56);
    MakePen(&pen, kind, size, shape, dc->GetColorRef(kind.colour & 0xFFFFFF) | alpha);
    dc->SelectPen(&pen);
    const LONG unit = eighths ? 8 : 1;
    for (const Segment& l : lines) {
      dc->DrawLine(l.x0 * unit + 3, l.y0 * unit + 5, l.x1 * unit + 3, l.y1 * unit + 5);
      POINT on{l.x0 * unit, l.y1 * unit};  // on from where the line left off
      dc->LineTo(&on);
    }
  }
  ExpectSame(own, each, ownPen, eachPen,
             "type " + std::to_string(kind.type) + " feather " + std::to_string(kind.feather) +
                 " size " + std::to_string(size) + " shape " + std::to_string(shape) + " mode " +
                 std::to_string(mode));
  own.SelectPen(nullptr);
  each.SelectPen(nullptr);
}

// Solid lines of binary and soft pens along rows and columns, painted from their first and
// last stamps (a soft pen's partly painted pixels mixed by the stamps at the ends): every
// shape and size (above 20 pixels a stamp steps more than a pixel), both
// directions, lines shorter and longer than the pen, inside the image and running off it,
// in whole pixels and eighths, on both row orders; and a pen of a shape image whose rows
// are runs narrower than such a step.
TEST(PenLineSpans, SolidLinesAlongRowsAndColumnsSameAsStamping) {
  const std::vector<Segment> lines = {{3, 20, 60, 20},  {60, 21, 3, 21},   {-30, 5, 90, 5},
                                      {10, 2, 10, 40},  {12, 40, 12, 3},   {30, -20, 30, 70},
                                      {20, 30, 23, 30}, {40, 10, 40, 13},  {5, 0, 70, 0},
                                      {0, 8, 0, 33}};
  const int32_t sizes[] = {1, 2, 9, 21, 31};
  // Binary pens, and soft ones: a single anti-aliased pass (feather 1) or feathered.
  const PenKind pens[] = {{KD_TYPE_RGB24, 0, 0xF0E0D0}, {KD_TYPE_MONO, 0, 0xF0E0D0},
                          {KD_TYPE_RGB48, 0, 0xF0E0D0}, {KD_TYPE_RGB24, 1, 0xF0E0D0},
                          {KD_TYPE_RGB48, 128, 0xF0E0D0}, {KD_TYPE_PAL8, 1, 0xF0E0D0}};
  for (const PenKind& kind : pens) {
    for (const int32_t size : sizes) {
      for (int32_t shape = 0; shape <= 6; ++shape) {
        // Soft pens: a circle, a turned ellipse and the shape image.
        if (kind.feather != 0 && shape != 0 && shape != 2 && shape != 6) continue;
        for (int32_t mode = 0; mode < 4; ++mode) {
          if ((mode & 1) && size > 9) continue;  // eight times the stamps: small pens show it
          ExpectSameSolidLines(kind, size, shape, mode, lines);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

// Solid lines off the axes, painted a row at a time from their stamps' places: steep, shallow
// (a few rows over many columns, whose soft edges are too long to mix together) and diagonal,
// in all four directions, short, running off the image and far beyond it (many chunks of
// stamps in eighths); binary and soft pens of every shape on types of 8-bit channels, of
// other pixels and of palettes, a colour with alpha (stamped), and shape images whose runs a
// step leaves apart.
TEST(PenLineSpans, SolidLinesOffTheAxesSameAsStamping) {
  const std::vector<Segment> lines = {{3, 2, 60, 40},    {60, 41, 4, 3},   {5, 40, 58, 3},
                                      {58, 4, 6, 39},    {10, -20, 40, 70}, {-30, 10, 90, 14},
                                      {20, 20, 24, 23},  {30, 5, 31, 40},  {-150, -100, 210, 140}};
  const int32_t sizes[] = {1, 3, 9, 21, 31};
  // Every shape of the binary 24-bit pen; a circle, a turned ellipse and the shape images of
  // the others; eighths for the 24-bit pens (the others' sizes from 3).
  const struct {
    PenKind pen;
    bool everyShape, eighths;
  } kinds[] = {{{KD_TYPE_RGB24, 0, 0xF0E0D0}, true, true},
               {{KD_TYPE_RGB24, 1, 0xF0E0D0}, false, true},
               {{KD_TYPE_RGBA32, 0, 0x10E0D0}, false, false},
               {{KD_TYPE_RGBA32, 1, 0x3060D0}, false, false},
               {{KD_TYPE_GRAY8, 128, 0x808080}, false, false},
               {{KD_TYPE_RGB565, 1, 0xF0E0D0}, false, false},
               {{KD_TYPE_PAL8, 0, 0xF0E0D0}, false, false},
               {{KD_TYPE_RGB24, 1, KdRGBA(9, 99, 199, 100)}, false, false}};
  for (const auto& kind : kinds) {
    for (const int32_t size : sizes) {
      if (!kind.eighths && size == 1) continue;
      for (int32_t shape = 0; shape <= 7; ++shape) {
        if (!kind.everyShape && shape != 0 && shape != 2 && shape < 6) continue;
        for (int32_t mode = 0; mode < 4; ++mode) {
          if ((mode & 1) && (size > 9 || !kind.eighths)) continue;
          ExpectSameSolidLines(kind.pen, size, shape, mode, lines);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

}  // namespace
