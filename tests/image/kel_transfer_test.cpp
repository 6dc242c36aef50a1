// PKel's transfers: rectangle copies (the hatch tile's widening, overlapping copies within one
// image, clipping), rescaling against an exact area average, and conversion into a one-bit
// image by threshold and into other formats through colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "kel_reference.h"
#include "keldraw/image/kel.h"
#include "keldraw/platform/fault_injection_p.h"
#include "keldraw/platform/palette.h"

namespace {

// A failed creation is reported through EXPECT but the object is still returned, so a test carries
// on with an image that has no pixels.
std::unique_ptr<PKel> MakeImage(int32_t type, LONG w, LONG h, int32_t flags = 0) {
  auto image = std::make_unique<PKel>();
  EXPECT_EQ(image->CreateImage(type, w, h, flags), 1);
  return image;
}

// The pixels depend only on type, size and seed, so two calls with the same arguments give twins.
// Tests use a second call as an untouched copy of an image they are about to change.
std::unique_ptr<PKel> RandomImage(int32_t type, LONG w, LONG h, uint32_t seed) {
  auto image = MakeImage(type, w, h);
  kdtest::FillRandom(*image, seed);
  return image;
}

// Every stored pixel, read straight from the rows (the repeat state plays no part).
std::vector<uint64_t> Stored(const PKel& image) {
  // The order is row by row from row 0, so pixel (x, y) sits at index y * width + x; the literal
  // lists of wanted values below rely on it.
  std::vector<uint64_t> out;
  for (LONG y = 0; y < image.GetImageHeight(); ++y)
    for (LONG x = 0; x < image.GetImageWidth(); ++x)
      out.push_back(kdtest::RefGet(image.GetRowBits(y), x, image.GetBitCount()));
  return out;
}

uint64_t StoredAt(const PKel& image, LONG x, LONG y) {
  return kdtest::RefGet(image.GetRowBits(y), x, image.GetBitCount());
}

// The value is cut to the image's bits per pixel, and the neighbours sharing a byte with a one-bit
// or four-bit pixel keep their bits.
void SetStored(PKel& image, LONG x, LONG y, uint64_t v) {
  kdtest::RefSet(image.GetRowBits(y), x, image.GetBitCount(), v);
}

// ---- CopyRect ------------------------------------------------------------------------------

TEST(KelCopyRect, HatchTileWidensBySelfCopiesIntoATiledImage) {
  for (const kdtest::TypeFacts& t : kdtest::kTypes) {
    for (bool repeat : {false, true}) {
      auto tile = MakeImage(t.type, 128, 128);
      if (repeat) tile->SetRepeat(3, 5);  // copies work on stored pixels either way
      // The value is a pure function of x and y, so the final check can compute it again for (x %
      // 8, y % 8) instead of keeping a copy of the tile. The mask is applied after the shift,
      // which leaves a value that fits the type.
      const auto pattern = [&](LONG x, LONG y) {
        return (uint64_t(x) * 0x9E3779B97F4A7C15ull + uint64_t(y) * 0x632BE59BD9B4E019ull) >> 7 &
               kdtest::PixelMask(t.bits);
      };
      for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 8; ++x) SetStored(*tile, x, y, pattern(x, y));
      // Forgets changes made so far, so the area checked at the end comes from the copies alone.
      tile->Validate();
      // Each copy doubles the finished strip: columns 0..w-1 go to w..2w-1, for w = 8, 16, 32 and
      // 64. Source and target touch but do not overlap, and four copies reach 128 because 128 is 8
      // times a power of two.
      for (LONG w = 8; w < 128; w *= 2) {
        const RECT rc{0, 0, w, 8};
        const POINT to{w, 0};
        ASSERT_EQ(tile->CopyRect(tile.get(), &to, &rc), 1);
      }
      // The same doubling downwards. It has to follow the widening, since each copy takes the full
      // 128 columns and would otherwise spread columns that are not filled yet.
      for (LONG h = 8; h < 128; h *= 2) {
        const RECT rc{0, 0, 128, h};
        const POINT to{0, h};
        ASSERT_EQ(tile->CopyRect(tile.get(), &to, &rc), 1);
      }
      for (LONG y = 0; y < 128; ++y)
        for (LONG x = 0; x < 128; ++x)
          ASSERT_EQ(StoredAt(*tile, x, y), pattern(x % 8, y % 8))
              << "type " << t.type << (repeat ? " repeating " : " ") << x << "," << y;
      CRect changed;
      ASSERT_EQ(tile->GetInvalidateRect(&changed), 1);
      // The copies do not write the 8 x 8 corner itself. The box around what they do write,
      // columns 8..127 of the top strip and the full rows 8..127, is still the whole image.
      EXPECT_EQ(changed, CRect(0, 0, 128, 128));
    }
  }
}

TEST(KelCopyRect, OverlappingCopiesWithinOneImageEqualCopiesFromASnapshot) {
  // The moves go both ways along each axis and diagonally, so neither one fixed row order nor one
  // fixed pixel order would get through them all. Some also run off the 13 x 6 image: {5, 1} sends
  // columns 2..10 to 7..15, of which 13..15 are dropped.
  const POINT moves[] = {{3, 0}, {-3, 0},  {1, 0}, {-1, 0}, {0, 2}, {0, -2},
                         {5, 1}, {-1, -3}, {2, 3}, {-7, 1}, {0, 0}};
  const RECT from{2, 1, 11, 5};
  // One, four, eight, 24 and 48 bits a pixel. With one-bit pixels the rectangle starts at bit 2 of
  // a byte, and a move by one pixel shifts bits within bytes instead of moving whole bytes.
  for (int32_t type : {KD_TYPE_MONO, KD_TYPE_PAL4, KD_TYPE_GRAY8, KD_TYPE_RGB24, KD_TYPE_RGB48}) {
    for (const POINT& m : moves) {
      auto image = RandomImage(type, 13, 6, 7);
      PKel snapshot;
      ASSERT_EQ(snapshot.CopyImage(image.get()), 1);
      // A twin of image, made with the same seed. It receives the copy from the snapshot, where
      // source and target are separate and cannot overlap, and so gives the result the self-copy
      // has to reach.
      auto want = RandomImage(type, 13, 6, 7);
      const POINT to{from.left + m.x, from.top + m.y};
      ASSERT_EQ(want->CopyRect(&snapshot, &to, &from), 1);
      ASSERT_EQ(image->CopyRect(image.get(), &to, &from), 1);
      EXPECT_EQ(Stored(*image), Stored(*want)) << "type " << type << " move " << m.x << "," << m.y;
      // The copy did change something, so the comparison means something.
      if (m.x != 0 || m.y != 0) {
        EXPECT_NE(Stored(*image), Stored(snapshot));
      }
    }
  }
}

// The wanted result is worked out pixel by pixel from the target side, without any clipped
// rectangle, so it does not share the arithmetic of a copy that clips first.
TEST(KelCopyRect, ClipsToBothImages) {
  struct Case {
    const char* name;
    bool hasPoint, hasRect;
    POINT to;
    RECT from;
  };
  // The point is where the rectangle's own corner goes, even when that corner lies outside the
  // source. In "source rect beyond the source" corner (-3, -2) goes to (1, 0), so source pixel (0,
  // 0) lands on (4, 2) and 6 x 6 pixels are copied.
  const Case cases[] = {
      {"everything to the origin", false, false, {}, {}},
      {"part to a point", true, true, {3, 2}, {1, 1, 5, 4}},
      {"target above and left", true, true, {-2, -3}, {0, 0, 6, 6}},
      {"source rect beyond the source", true, true, {1, 0}, {-3, -2, 50, 50}},
      {"target far right", true, true, {8, 6}, {0, 0, 9, 7}},
      {"extreme corners", true, true, {INT_MIN, INT_MIN}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
      {"extreme point, whole source", true, false, {INT_MAX, INT_MAX}, {}},
  };
  // The target is one pixel larger each way than the source, so a full copy to the origin leaves
  // its last column and row as they were.
  constexpr LONG kSw = 9, kSh = 7, kDw = 10, kDh = 8;
  for (int32_t type : {KD_TYPE_PAL4, KD_TYPE_RGB565}) {
    for (const Case& c : cases) {
      auto src = RandomImage(type, kSw, kSh, 1);
      auto dst = RandomImage(type, kDw, kDh, 2);
      auto before = RandomImage(type, kDw, kDh, 2);
      dst->Validate();
      const int32_t result =
          dst->CopyRect(src.get(), c.hasPoint ? &c.to : nullptr, c.hasRect ? &c.from : nullptr);
      // Per target pixel: its source pixel, when that lies in the rectangle and the source.
      const int64_t sl = c.hasRect ? c.from.left : 0, st = c.hasRect ? c.from.top : 0;
      // The edges are held in 64 bits because the extreme cases would overflow LONG. With both
      // corners at INT_MIN, u = x - INT_MIN + INT_MIN = x, so that case copies the whole 9 x 7
      // source to the origin.
      const int64_t sr = c.hasRect ? c.from.right : kSw, sb = c.hasRect ? c.from.bottom : kSh;
      const int64_t dx = c.hasPoint ? c.to.x : 0, dy = c.hasPoint ? c.to.y : 0;
      int copied = 0;
      for (LONG y = 0; y < kDh; ++y) {
        for (LONG x = 0; x < kDw; ++x) {
          const int64_t u = x - dx + sl, v = y - dy + st;
          const bool inside = u >= std::max<int64_t>(sl, 0) && u < std::min<int64_t>(sr, kSw) &&
                              v >= std::max<int64_t>(st, 0) && v < std::min<int64_t>(sb, kSh);
          copied += inside;
          ASSERT_EQ(StoredAt(*dst, x, y),
                    inside ? StoredAt(*src, LONG(u), LONG(v)) : StoredAt(*before, x, y))
              << c.name << " " << x << "," << y;
        }
      }
      // A copy with nothing left after clipping answers 0, the same as a refused one. "extreme
      // point, whole source" is such a case: u = x - INT_MAX is negative for each x.
      EXPECT_EQ(result, copied > 0 ? 1 : 0) << c.name;
      CRect changed;
      EXPECT_EQ(dst->GetInvalidateRect(&changed), copied > 0 ? 1 : 0) << c.name;
      if (copied > 0) {
        // The copied pixels form one rectangle, so an equal pixel count means the changed area is
        // no larger or smaller than what was written.
        EXPECT_EQ(changed.Width() * changed.Height(), copied) << c.name;
      }
    }
  }
}

TEST(KelCopyRect, RefusesOtherTypesAndEmptyImages) {
  auto grey = MakeImage(KD_TYPE_GRAY8, 4, 4);
  auto colour = MakeImage(KD_TYPE_RGB24, 4, 4);
  PKel empty;
  EXPECT_EQ(grey->CopyRect(colour.get(), nullptr, nullptr), 0);
  EXPECT_EQ(grey->CopyRect(&empty, nullptr, nullptr), 0);
  EXPECT_EQ(empty.CopyRect(grey.get(), nullptr, nullptr), 0);
  EXPECT_EQ(grey->CopyRect(nullptr, nullptr, nullptr), 0);
  // Right and bottom lie before left and top, so the rectangle holds no pixels and the copy
  // answers 0; the edges are not swapped into order.
  const RECT inverted{3, 3, 1, 1};
  EXPECT_EQ(grey->CopyRect(grey.get(), nullptr, &inverted), 0);
}

// ---- RescaleImage ----------------------------------------------------------------------------

TEST(KelRescale, ConstantImagesStayConstantInEveryType) {
  // A value whose colour is unique in the default palette, for the palette types.
  const uint64_t values[KD_TYPE_COUNT] = {1,      0x123456,          9,      1,
                                          7,      99,                0x7ABC & 0x7FFF, 0xBEEF,
                                          0xCAFEF00D, 0x123456789ABC, 0xC0402010};
  // Pairs of source and target size. 5 x 3 to 3 x 7 shrinks one way while growing the other, and
  // the 1 x 1 sizes test a single pixel spread over the target and a whole image gathered into
  // one.
  const std::pair<LONG, LONG> sizes[][2] = {
      {{5, 3}, {3, 7}}, {{1, 1}, {6, 4}}, {{7, 5}, {1, 1}}, {{2, 9}, {9, 2}}};
  for (const kdtest::TypeFacts& t : kdtest::kTypes) {
    for (const auto& s : sizes) {
      auto src = MakeImage(t.type, s[0].first, s[0].second);
      ASSERT_EQ(src->Clear(values[t.type]), 1);
      auto dst = MakeImage(t.type, s[1].first, s[1].second);
      // The average of equal pixels has to give back the exact stored value. For 0xCAFEF00D in
      // 32-bit pixels that includes the top byte, and for palette types the value must survive
      // being turned into a colour and looked up again.
      ASSERT_EQ(dst->RescaleImage(src.get()), 1);
      EXPECT_EQ(Stored(*dst),
                std::vector<uint64_t>(size_t(s[1].first) * s[1].second, values[t.type]))
          << "type " << t.type << " " << s[0].first << "x" << s[0].second;
    }
  }
}

TEST(KelRescale, AveragesByAreaRoundingToNearest) {
  struct Case {
    const char* name;
    int32_t type;
    LONG sw, sh, dw, dh;
    std::vector<uint64_t> src, want;
  };
  // In "grey thirds" each target pixel covers one and a half source pixels: (2 * 0 + 90) / 3 = 30
  // and (90 + 2 * 255) / 3 = 200. Colour types average each field at its own width, halves going
  // up: in 565, red 31 and 0 give 16, green 0 and 63 give 32, blue 1 and 0 give 1.
  const Case cases[] = {
      {"grey 2x2 to 1x1", KD_TYPE_GRAY8, 2, 2, 1, 1, {10, 20, 30, 42}, {26}},  // 25.5 up
      {"grey 2x2 to 1x1 down", KD_TYPE_GRAY8, 2, 2, 1, 1, {10, 20, 30, 41}, {25}},
      {"grey thirds", KD_TYPE_GRAY8, 3, 1, 2, 1, {0, 90, 255}, {30, 200}},
      {"grey 1x1 up", KD_TYPE_GRAY8, 1, 1, 2, 3, {77}, {77, 77, 77, 77, 77, 77}},
      {"24-bit channels", KD_TYPE_RGB24, 2, 1, 1, 1, {0x0000FF, 0x10FF00}, {0x088080}},
      {"48-bit channels",
       KD_TYPE_RGB48,
       1,
       2,
       1,
       1,
       {0x0001FFFF0000, 0x000300001000},
       {0x000280000800}},
      {"565 fields",
       KD_TYPE_RGB565,
       2,
       1,
       1,
       1,
       {31u << 11 | 1u, 63u << 5},
       {16u << 11 | 32u << 5 | 1u}},
  };
  for (const Case& c : cases) {
    auto src = MakeImage(c.type, c.sw, c.sh);
    for (LONG i = 0; i < c.sw * c.sh; ++i) SetStored(*src, i % c.sw, i / c.sw, c.src[size_t(i)]);
    auto dst = MakeImage(c.type, c.dw, c.dh);
    ASSERT_EQ(dst->RescaleImage(src.get()), 1);
    EXPECT_EQ(Stored(*dst), c.want) << c.name;
  }
}

TEST(KelRescale, GreyImagesMatchAnExactAreaAverage) {
  // Every target pixel against the sum over all source pixels of value x overlap, with a
  // source pixel dw x dh units and a target pixel sw x sh units large.
  const LONG sizes[][4] = {{7, 5, 3, 2},  {3, 2, 7, 5},   {5, 5, 5, 5},  {9, 4, 4, 9},
                           {1, 6, 13, 1}, {16, 16, 5, 7}, {2, 3, 31, 17}};
  uint32_t seed = 11;
  for (const auto& s : sizes) {
    const int64_t sw = s[0], sh = s[1], dw = s[2], dh = s[3];
    // The wanted pixels are the same for both row orders of the target, as y counts image rows and
    // not places in memory.
    for (int32_t flags : {0, KD_CREATE_TOPDOWN}) {
      auto src = RandomImage(KD_TYPE_GRAY8, LONG(sw), LONG(sh), ++seed);
      auto dst = MakeImage(KD_TYPE_GRAY8, LONG(dw), LONG(dh), flags);
      ASSERT_EQ(dst->RescaleImage(src.get()), 1);
      // Length shared by source pixel i and target pixel x along one axis, 0 when they do not
      // meet. From 7 to 3 pixels, source pixel 2 covers units 6..9 and target pixel 1 covers
      // 7..14, so they share 2 units of the target pixel's 7.
      const auto overlap = [](int64_t i, int64_t srcUnit, int64_t x, int64_t dstUnit) {
        return std::max<int64_t>(
            0, std::min((i + 1) * srcUnit, (x + 1) * dstUnit) - std::max(i * srcUnit, x * dstUnit));
      };
      for (int64_t y = 0; y < dh; ++y) {
        for (int64_t x = 0; x < dw; ++x) {
          uint64_t sum = 0;
          for (int64_t j = 0; j < sh; ++j)
            for (int64_t i = 0; i < sw; ++i)
              sum +=
                  StoredAt(*src, LONG(i), LONG(j)) * overlap(i, dw, x, sw) * overlap(j, dh, y, sh);
          // Adding half the total before dividing rounds to nearest. With equal sizes just one
          // source pixel overlaps, by the full total, so the image must come through unchanged.
          const uint64_t total = uint64_t(sw * sh);  // the overlaps of a target pixel add up to it
          ASSERT_EQ(StoredAt(*dst, LONG(x), LONG(y)), (sum + total / 2) / total)
              << sw << "x" << sh << " to " << dw << "x" << dh << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(KelRescale, OtherFormatsAverageTheirColours) {
  // One-bit: a quarter white rounds to black, three quarters to white.
  for (const auto& [bits, want] : std::vector<std::pair<std::vector<uint64_t>, uint64_t>>{
           {{0, 0, 0, 1}, 0}, {{0, 1, 1, 1}, 1}}) {
    auto src = MakeImage(KD_TYPE_MONO, 2, 2);
    for (LONG i = 0; i < 4; ++i) SetStored(*src, i % 2, i / 2, bits[size_t(i)]);
    auto dst = MakeImage(KD_TYPE_MONO, 1, 1);
    ASSERT_EQ(dst->RescaleImage(src.get()), 1);
    EXPECT_EQ(StoredAt(*dst, 0, 0), want);
  }
  // Grey into 24-bit: each level as a grey colour, averaged.
  auto grey = MakeImage(KD_TYPE_GRAY8, 2, 1);
  SetStored(*grey, 0, 0, 100);
  SetStored(*grey, 1, 0, 201);
  auto colour = MakeImage(KD_TYPE_RGB24, 1, 1);
  ASSERT_EQ(colour->RescaleImage(grey.get()), 1);
  EXPECT_EQ(StoredAt(*colour, 0, 0), 0x979797u);  // 150.5 up to 151
  // 256 colours: the entry nearest to the mean colour of red (255, 0, 0) and blue.
  auto pal = MakeImage(KD_TYPE_PAL8, 2, 1);
  // Indices are not averaged: the midpoint of 9 and 12 would say nothing about colour. The
  // entries' colours are averaged, 127.5 rounds up to 128 for red and blue, and the nearest entry
  // to that is stored.
  SetStored(*pal, 0, 0, 9);
  SetStored(*pal, 1, 0, 12);
  auto one = MakeImage(KD_TYPE_PAL8, 1, 1);
  ASSERT_EQ(one->RescaleImage(pal.get()), 1);
  // The caller owns the returned palette handle and has to delete it, as is done after the check.
  HPALETTE palette = one->GetPalette();
  EXPECT_EQ(StoredAt(*one, 0, 0), GetNearestPaletteIndex(palette, RGB(128, 0, 128)));
  DeleteObject(palette);
}

// ---- ConvertImage ----------------------------------------------------------------------------

TEST(KelConvert, OneBitImagesTakeTheThresholdOfTheGreyLevels) {
  // The levels come in pairs on either side of each tested threshold: 49 and 50, 127 and 128, 177
  // and 178. The threshold is the middle of the from..to range, and a level exactly on it, such as
  // 50 for 0..100, gives bit 0.
  const uint64_t levels[] = {0, 49, 50, 127, 128, 177, 178, 255};
  struct Case {
    int32_t from, to;
    std::vector<uint64_t> bits;
  };
  const Case cases[] = {
      {0, 255, {1, 1, 1, 1, 0, 0, 0, 0}},    // below 128: the pixels a mask forbids
      {0, 100, {1, 1, 0, 0, 0, 0, 0, 0}},    // below 50
      {100, 255, {1, 1, 1, 1, 1, 1, 0, 0}},  // below 178
  };
  auto mask = MakeImage(KD_TYPE_GRAY8, 8, 2);
  for (LONG x = 0; x < 8; ++x) SetStored(*mask, x, 0, levels[x]), SetStored(*mask, x, 1, levels[x]);
  mask->SetRepeat(3, 1);  // the mask's own pixels are converted, not the repeated plane
  for (const Case& c : cases) {
    auto work = MakeImage(KD_TYPE_MONO, 8, 2);
    // Starts from zeros, so each 1 found afterwards was set by the conversion.
    ASSERT_EQ(work->Clear(0), 1);
    ASSERT_EQ(work->ConvertImage(mask.get(), c.from, c.to, 0, nullptr, 0, 100), 1);
    std::vector<uint64_t> want = c.bits;
    want.insert(want.end(), c.bits.begin(), c.bits.end());
    EXPECT_EQ(Stored(*work), want) << c.from << ".." << c.to;
  }
  // A colour mask by its grey: (77 R + 150 G + 29 B) >> 8; pure green 0x80 is grey 75.
  auto colour = MakeImage(KD_TYPE_RGB24, 3, 1);
  SetStored(*colour, 0, 0, 0x008000);
  SetStored(*colour, 1, 0, 0xFFFFFF);
  SetStored(*colour, 2, 0, 0x0000FF);  // blue 255: grey 28
  auto work = MakeImage(KD_TYPE_MONO, 3, 1);
  ASSERT_EQ(work->ConvertImage(colour.get(), 0, 255, 0, nullptr, 0, 100), 1);
  // The weights add up to 256, so white stays 255 and gives bit 0. Green at 75 and blue at 28 are
  // below 128 and give 1.
  EXPECT_EQ(Stored(*work), (std::vector<uint64_t>{1, 0, 1}));
  // Sizes must match.
  auto other = MakeImage(KD_TYPE_MONO, 3, 2);
  // The target has two rows and the source one. Unlike rescaling, conversion does not fit one size
  // to the other and answers 0.
  EXPECT_EQ(other->ConvertImage(colour.get()), 0);
}

TEST(KelConvert, OtherFormatsGoThroughColour) {
  auto colour = MakeImage(KD_TYPE_RGB24, 3, 1);
  SetStored(*colour, 0, 0, 0xFF6400);  // red 255, green 100, blue 0
  SetStored(*colour, 1, 0, 0x7F7F7F);
  SetStored(*colour, 2, 0, 0x0000FF);  // blue
  struct Case {
    int32_t type;
    std::vector<uint64_t> want;
  };
  // Wider channels repeat the byte, so 100 (0x64) becomes 0x6464 in 48 bits. Grey is cut off, not
  // rounded: (77 * 255 + 150 * 100) >> 8 = 34635 >> 8 = 135.
  const Case cases[] = {
      // Channels narrowed by rounding: 100 of 255 is 12.2 of 31 and 24.7 of 63.
      {KD_TYPE_RGB555, {31u << 10 | 12u << 5, 15u << 10 | 15u << 5 | 15u, 31u}},
      {KD_TYPE_RGB565, {31u << 11 | 25u << 5, 15u << 11 | 31u << 5 | 15u, 31u}},
      {KD_TYPE_RGB32, {0xFF6400, 0x7F7F7F, 0x0000FF}},
      {KD_TYPE_RGB48, {0xFFFF64640000, 0x7F7F7F7F7F7F, 0x00000000FFFF}},
      {KD_TYPE_GRAY8, {(77 * 255 + 150 * 100) >> 8, 127, (29 * 255) >> 8}},
      {KD_TYPE_PAL4, {9, 8, 12}},  // nearest entries: red, dark grey, blue
  };
  for (const Case& c : cases) {
    auto dst = MakeImage(c.type, 3, 1);
    ASSERT_EQ(dst->ConvertImage(colour.get()), 1);
    EXPECT_EQ(Stored(*dst), c.want) << "type " << c.type;
  }
  // Back from each type into 24-bit colour: what that type could hold of the colours.
  for (int32_t type : {KD_TYPE_RGB555, KD_TYPE_RGB565, KD_TYPE_MONO, KD_TYPE_GRAY4, KD_TYPE_PAL4}) {
    auto source = RandomImage(type, 11, 3, uint32_t(type));
    if (type == KD_TYPE_RGB555)  // the unused top bit is not a colour
      for (LONG y = 0; y < 3; ++y)
        for (LONG x = 0; x < 11; ++x) SetStored(*source, x, y, StoredAt(*source, x, y) & 0x7FFF);
    auto rgb = MakeImage(KD_TYPE_RGB24, 11, 3);
    ASSERT_EQ(rgb->ConvertImage(source.get()), 1);
    for (LONG y = 0; y < 3; ++y) {
      std::vector<BYTE> line(33);
      // Both ends of the span are included, so 0..10 is 11 pixels of 3 bytes, which is the 33
      // bytes of line.
      ASSERT_EQ(source->Get24bitHorLine(0, 10, y, line.data()), 1);
      for (LONG x = 0; x < 11; ++x)
        ASSERT_EQ(StoredAt(*rgb, x, y), kdtest::RefGet(line.data(), x, 24)) << type;
    }
    // And back again: these types hold every colour they show exactly once. (A one-bit
    // target takes the threshold instead: its bit marks the dark pixels.)
    auto again = MakeImage(type, 11, 3);
    ASSERT_EQ(again->ConvertImage(rgb.get()), 1);
    // For one-bit images the wanted bits are flipped below: a stored 0 shows as black, black is
    // below the threshold of 128, and the conversion back therefore writes 1.
    std::vector<uint64_t> want = Stored(*source);
    if (type == KD_TYPE_MONO)
      for (uint64_t& bit : want) bit ^= 1;
    EXPECT_EQ(Stored(*again), want) << "type " << type;
  }
}

// ---- progress and memory ---------------------------------------------------------------------

std::vector<int32_t> g_reports;
int32_t g_stopAfter = -1;  // calls after which to answer stop; -1 never

// The report is stored before the count is compared, so the current call counts too. With
// g_stopAfter at 2 the first two calls answer 0 and the third answers 1, which asks the operation
// to stop.
int32_t Record(int32_t lo, int32_t hi, int32_t current) {
  EXPECT_EQ(lo, 10);
  EXPECT_EQ(hi, 30);
  g_reports.push_back(current);
  return g_stopAfter >= 0 && int32_t(g_reports.size()) > g_stopAfter ? 1 : 0;
}

TEST(KelTransferProgress, ReportsRowsAndStopsWhenAsked) {
  // The source has the size of the targets below because ConvertImage needs equal sizes;
  // RescaleImage runs on the same pair.
  auto src = RandomImage(KD_TYPE_GRAY8, 9, 40, 3);
  const std::function<int32_t(PKel&, KdProgressProc)> ops[] = {
      [&](PKel& d, KdProgressProc p) { return d.RescaleImage(src.get(), p, 10, 30); },
      [&](PKel& d, KdProgressProc p) { return d.ConvertImage(src.get(), 0, 255, 0, p, 10, 30); },
  };
  for (const auto& op : ops) {
    auto dst = MakeImage(KD_TYPE_MONO, 9, 40);
    g_reports.clear();
    g_stopAfter = -1;
    ASSERT_EQ(op(*dst, Record), 1);
    // The stopping run below needs a third call to answer, so fewer than three reports would make
    // it meaningless.
    ASSERT_GE(g_reports.size(), 3u);
    EXPECT_EQ(g_reports.front(), 10);
    EXPECT_EQ(g_reports.back(), 30);
    // Equal neighbours are allowed: 40 rows map onto the 21 values from 10 to 30, so reports may
    // repeat but must not fall.
    EXPECT_TRUE(std::is_sorted(g_reports.begin(), g_reports.end()));
    // Stopped at the second report: 0, and no further call.
    g_reports.clear();
    g_stopAfter = 2;
    EXPECT_EQ(op(*dst, Record), 0);
    // The call that asked to stop has to be the last one.
    EXPECT_EQ(g_reports.size(), 3u);
  }
  // The variable is shared by the whole file, so it is put back for any later use of Record.
  g_stopAfter = -1;
}

TEST(KelTransferMemory, OutOfMemoryFailsWithoutLeaks) {
  auto grey = RandomImage(KD_TYPE_GRAY8, 6, 5, 4);
  const std::function<int32_t(PKel&)> ops[] = {
      [&](PKel& d) { return d.RescaleImage(grey.get()); },
      [&](PKel& d) { return d.ConvertImage(grey.get()); },
      [&](PKel& d) {
        // The image is copied onto itself one pixel down and right, so source and target overlap.
        const POINT to{1, 1};
        return d.CopyRect(&d, &to, nullptr);
      },
  };
  for (int32_t type : {KD_TYPE_PAL8, KD_TYPE_RGB24}) {
    for (const auto& op : ops) {
      // Makes the first to sixth allocation of the operation fail in turn. An operation that
      // allocates fewer times succeeds, so the result itself is not checked, only what each
      // outcome must leave behind.
      for (int64_t fail = 1; fail <= 6; ++fail) {
        auto dst = RandomImage(type, 6, 5, 5);
        const std::vector<uint64_t> before = Stored(*dst);
        // Counted after the test's own image and vector exist, so a difference afterwards can come
        // only from the operation.
        const int64_t live = kd::test::LiveAllocations();
        kd::test::FailAllocationAt(fail);
        const int32_t result = op(*dst);
        // Turns the failure off again before the checks, which build vectors of their own.
        kd::test::FailAllocationAt(0);
        EXPECT_EQ(kd::test::LiveAllocations(), live) << "allocation " << fail;
        if (result == 0) {
          // A failed operation must leave every target pixel as it was, so memory that may run out
          // has to be obtained before the first pixel is written, or the pixels put back.
          EXPECT_EQ(Stored(*dst), before) << "allocation " << fail;
        }
      }
    }
  }
}

}  // namespace
