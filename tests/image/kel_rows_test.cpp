// Row and pixel access over the ten image types: round trips at odd offsets, clipping at every
// edge, wrapping with offsets, both row orders, colour and grey conversions, changed area.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "kel_reference.h"
#include "keldraw/image/kel.h"

namespace {

using kdtest::kTypes;
using kdtest::RefGet;
using kdtest::RefSet;

// An odd width ends rows inside a byte for the small depths: 19 pixels take 19 bits at one bit
// each and 76 bits, nine and a half bytes, at four.
constexpr LONG kW = 19, kH = 5;

// The seed fixes the bytes, so a failing case fails the same way on each run.
std::vector<BYTE> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<BYTE> v(n);
  for (BYTE& b : v) b = BYTE(rng());
  return v;
}

// Puts random spans at every start and length, then compares each stored pixel with the
// buffer and the untouched rest of the row with what was there.
TEST(KelRows, PutAndGetRoundTripAtEveryOffset) {
  for (const auto& t : kTypes) {
    SCOPED_TRACE(t.type);
    PKel image;
    ASSERT_EQ(image.CreateImage(t.type, kW, kH), 1);
    // Together the two loops visit all 19 * 20 / 2 = 190 spans, so each start and end position
    // within a byte is met at the small depths.
    for (LONG x0 = 0; x0 < kW; ++x0) {
      for (LONG x1 = x0; x1 < kW; ++x1) {
        // x1 stays below 31, so each span gets a seed of its own and therefore a fresh background.
        kdtest::FillRandom(image, uint32_t(x0 * 31 + x1));
        const LONG y = (x0 + x1) % kH;
        // The copy takes in the padding too, because the padding is compared after the write as
        // well.
        std::vector<BYTE> before(image.GetRowBits(y), image.GetRowBits(y) + image.GetLineBytes());
        // The buffer is packed and has no row padding: three 4-bit pixels take (12 + 7) / 8 = 2
        // bytes.
        const std::vector<BYTE> buf = RandomBytes(kdtest::RowBytes(x1 - x0 + 1, t.bits), x1);
        ASSERT_EQ(image.PutHorLine(x0, x1, y, buf.data()), 1);
        const BYTE* row = image.GetRowBits(y);
        for (LONG x = 0; x < kW; ++x) {
          // The buffer always starts at its own pixel 0, whatever x0 is. At one bit a pixel with
          // x0 = 5, bit 5 of the row comes from bit 0 of the buffer, so the image has to shift the
          // bits.
          const uint64_t want = x < x0 || x > x1 ? RefGet(before.data(), x, t.bits)
                                                 : RefGet(buf.data(), x - x0, t.bits);
          ASSERT_EQ(RefGet(row, x, t.bits), want) << "span " << x0 << ".." << x1 << " x " << x;
        }
        // The padding past the last pixel stays as it was.
        for (int64_t bit = int64_t{kW} * t.bits; bit < image.GetLineBytes() * 8; ++bit)
          ASSERT_EQ((row[bit / 8] >> (7 - bit % 8)) & 1, (before[bit / 8] >> (7 - bit % 8)) & 1);

        // Reading back gives the buffer; pixels of the last byte past the span are kept.
        std::vector<BYTE> back(buf.size(), 0xC3);
        ASSERT_EQ(image.GetHorLine(x0, x1, y, back.data()), 1);
        for (LONG i = 0; i <= x1 - x0; ++i)
          ASSERT_EQ(RefGet(back.data(), i, t.bits), RefGet(buf.data(), i, t.bits)) << i;
        // A three-pixel mono span uses bits 0 to 2 of its byte. Bits 3 to 7 must still hold those
        // of 0xC3, so the read has to merge into the last byte instead of storing it whole.
        const int64_t usedBits = int64_t{x1 - x0 + 1} * t.bits;
        for (int64_t bit = usedBits; bit < int64_t(back.size()) * 8; ++bit)
          ASSERT_EQ((back[bit / 8] >> (7 - bit % 8)) & 1, (0xC3 >> (7 - bit % 8)) & 1);
      }
    }
  }
}

TEST(KelRows, WholeRowFormsAreTheFullSpan) {
  for (const auto& t : kTypes) {
    SCOPED_TRACE(t.type);
    PKel image;
    ASSERT_EQ(image.CreateImage(t.type, kW, kH), 1);
    const size_t n = kdtest::RowBytes(kW, t.bits);
    const std::vector<BYTE> buf = RandomBytes(n, 5);
    ASSERT_EQ(image.PutHorLine(2, buf.data()), 1);
    // Both buffers start as zeros, so they can be compared whole even where the last byte is only
    // partly used by pixels.
    std::vector<BYTE> whole(n), part(n);
    ASSERT_EQ(image.GetHorLine(2, whole.data()), 1);
    ASSERT_EQ(image.GetHorLine(0, kW - 1, 2, part.data()), 1);
    EXPECT_EQ(whole, part);
    for (LONG x = 0; x < kW; ++x)
      ASSERT_EQ(RefGet(whole.data(), x, t.bits), RefGet(buf.data(), x, t.bits));
    // The short forms obey the same limits as the span forms: rows kH and -1 are outside, and a
    // null buffer is refused.
    EXPECT_EQ(image.GetHorLine(kH, whole.data()), 0);
    EXPECT_EQ(image.PutHorLine(-1, buf.data()), 0);
    EXPECT_EQ(image.GetHorLine(0, 3, 0, nullptr), 0);
  }
}

// Spans reaching past an edge touch only the image's part, at buffer position x - x0; spans
// wholly outside fail and touch nothing.
TEST(KelRows, ClipsAtEveryEdge) {
  struct Span {
    LONG x0, x1, y;
    // True when at least one pixel of the span lies on the image, which is also what the calls
    // must report.
    bool ok;
  };
  // The extreme spans guard the arithmetic: x1 + 1 does not fit in 32 bits when x1 is INT32_MAX,
  // and distances from INT32_MIN easily overflow. The span 4..3 is reversed and counts as no
  // pixels at all.
  const Span spans[] = {
      {-3, 4, 0, true},      {kW - 2, kW + 5, 4, true},
      {-7, kW + 7, 2, true}, {INT32_MIN, INT32_MIN + 40, 1, false},
      {-5, -1, 1, false},    {kW, kW + 3, 1, false},
      {0, 3, -1, false},     {0, 3, kH, false},
      {4, 3, 1, false},      {INT32_MAX - 2, INT32_MAX, 0, false},
  };
  for (const auto& t : kTypes) {
    PKel image;
    ASSERT_EQ(image.CreateImage(t.type, kW, kH), 1);
    for (const Span& s : spans) {
      SCOPED_TRACE(testing::Message()
                   << "type " << t.type << " span " << s.x0 << ".." << s.x1 << " y " << s.y);
      // The length is worked out in 64 bits. A reversed span gets a length of 1, so there is still
      // a real buffer to pass and to check.
      const int64_t n = s.x1 >= s.x0 ? int64_t{s.x1} - s.x0 + 1 : 1;
      if (n > 4096) continue;
      kdtest::FillRandom(image, 3);
      PKel before;
      ASSERT_EQ(before.CopyImage(&image), 1);
      // The same image serves all the spans, so the area marked by the previous one has to be
      // emptied first.
      image.Validate();
      const std::vector<BYTE> buf = RandomBytes(kdtest::RowBytes(n, t.bits), 11);
      ASSERT_EQ(image.PutHorLine(s.x0, s.x1, s.y, buf.data()), s.ok ? 1 : 0);
      for (LONG y = 0; y < kH; ++y)
        for (LONG x = 0; x < kW; ++x) {
          const bool inside = s.ok && y == s.y && x >= s.x0 && x <= s.x1;
          // For the span -3..4, image pixel 0 comes from buffer pixel 3: the clipped-off part of
          // the buffer is skipped, not moved up.
          const uint64_t want = inside ? RefGet(buf.data(), int64_t{x} - s.x0, t.bits)
                                       : RefGet(before.GetRowBits(y), x, t.bits);
          ASSERT_EQ(RefGet(image.GetRowBits(y), x, t.bits), want) << x << "," << y;
        }
      CRect changed;
      ASSERT_EQ(image.GetInvalidateRect(&changed), s.ok ? 1 : 0);
      if (s.ok) {
        // Right and bottom are exclusive. The span -3..4 on row 0 marks (0, 0, 5, 1), and 17..24
        // on row 4 marks (17, 4, 19, 5). Adding 1 to x1 is only done for spans that touch the
        // image, where it cannot overflow.
        EXPECT_EQ(changed, CRect(std::max(s.x0, 0), s.y, std::min(s.x1 + 1, kW), s.y + 1));
      }

      const std::vector<BYTE> sentinel(buf.size(), 0x5A);
      // Buffer pixels that fall outside the image must keep this pattern; a read does not fill
      // them with zero.
      std::vector<BYTE> back = sentinel;
      ASSERT_EQ(image.GetHorLine(s.x0, s.x1, s.y, back.data()), s.ok ? 1 : 0);
      for (int64_t i = 0; i < n; ++i) {
        const int64_t x = s.x0 + i;
        const bool inside = s.ok && x >= 0 && x < kW;
        const uint64_t want =
            inside ? RefGet(buf.data(), i, t.bits) : RefGet(sentinel.data(), i, t.bits);
        ASSERT_EQ(RefGet(back.data(), i, t.bits), want) << "buffer pixel " << i;
      }
    }
  }
}

// Plane pixel (X, Y) of a repeating image is image pixel ((X + xo) mod W, (Y + yo) mod H).
TEST(KelRows, RepeatingImageWrapsReadsAndWrites) {
  struct Case {
    LONG xo, yo, x0, x1, y;
  };
  // The first case goes off the left and top edges, and the third goes around more than three
  // times. In the last two, coordinate plus offset may leave the 32-bit range, so the image has to
  // add them in a wider type. INT32_MIN + INT32_MAX is -1, which is column 18.
  const Case cases[] = {
      {0, 0, -3, 4, -1},
      {5, 2, 0, kW - 1, 3},
      {-7, -11, -30, 2 * kW + 3, 9},
      {INT32_MAX, INT32_MIN, INT32_MIN, INT32_MIN + 3 * kW, INT32_MAX},
      {3, 0, INT32_MAX - 5, INT32_MAX, INT32_MIN},
  };
  // The remainder in C++ takes the sign of the dividend, so -3 % 19 is -3. Adding 19 and taking
  // the remainder again gives column 16, and leaves values that were already positive unchanged.
  const auto wrap = [](int64_t v, int64_t m) { return ((v % m) + m) % m; };
  for (const auto& t : kTypes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "type " << t.type << " offset " << c.xo << "," << c.yo
                                      << " span " << c.x0 << ".." << c.x1 << " y " << c.y);
      PKel image;
      ASSERT_EQ(image.CreateImage(t.type, kW, kH), 1);
      kdtest::FillRandom(image, 17);
      image.SetRepeat(c.xo, c.yo);
      const int64_t n = int64_t{c.x1} - c.x0 + 1;
      const LONG row = LONG(wrap(int64_t{c.y} + c.yo, kH));
      std::vector<BYTE> got(kdtest::RowBytes(n, t.bits));
      ASSERT_EQ(image.GetHorLine(c.x0, c.x1, c.y, got.data()), 1);
      for (int64_t i = 0; i < n; ++i) {
        const int64_t x = wrap(c.x0 + i + c.xo, kW);
        ASSERT_EQ(RefGet(got.data(), i, t.bits), RefGet(image.GetRowBits(row), x, t.bits)) << i;
        // GetPixel has to follow the same wrapping rule as the row read, pixel by pixel.
        ASSERT_EQ(image.GetPixel(LONG(c.x0 + i), c.y), RefGet(image.GetRowBits(row), x, t.bits));
      }
      // A write longer than the image leaves, at each pixel, the last buffer pixel landing there.
      const std::vector<BYTE> buf = RandomBytes(got.size(), 23);
      image.Validate();
      ASSERT_EQ(image.PutHorLine(c.x0, c.x1, c.y, buf.data()), 1);
      // For each column this holds the index of the last buffer pixel written there, or -1 where
      // the span never lands. The 72 pixels of the third case hit each of the 19 columns three or
      // four times.
      std::vector<int64_t> last(kW, -1);
      for (int64_t i = 0; i < n; ++i) last[wrap(c.x0 + i + c.xo, kW)] = i;
      // The changed area is a single rectangle, so it runs from the lowest to the highest column
      // hit. The span -3..4 without offset lands on 16..18 and 0..4 and marks all of 0..18,
      // untouched columns in between included.
      LONG lo = kW, hi = -1;
      for (LONG x = 0; x < kW; ++x) {
        if (last[x] < 0) continue;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
        ASSERT_EQ(RefGet(image.GetRowBits(row), x, t.bits), RefGet(buf.data(), last[x], t.bits))
            << x;
      }
      CRect changed;
      ASSERT_EQ(image.GetInvalidateRect(&changed), 1);
      EXPECT_EQ(changed, CRect(lo, row, hi + 1, row + 1));
    }
  }
}

// The same operations on a bottom-up and a top-down image read back the same, and the
// stored rows are in opposite order.
TEST(KelRows, BothRowOrdersGiveTheSameImage) {
  for (const auto& t : kTypes) {
    SCOPED_TRACE(t.type);
    PKel up, down;
    ASSERT_EQ(up.CreateImage(t.type, kW, kH), 1);
    ASSERT_EQ(down.CreateImage(t.type, kW, kH, KD_CREATE_TOPDOWN), 1);
    for (PKel* image : {&up, &down}) {
      image->Clear(0x2468ACE1357ull);
      // The three writes take their bytes from offsets 0, 80 and 160. The longest has 11 pixels,
      // 66 bytes at 48 bits, so the pieces do not overlap and the last one ends within the 256
      // bytes.
      const std::vector<BYTE> buf = RandomBytes(256, 9);
      image->PutHorLine(3, 11, 1, buf.data());
      image->PutHorLine(-4, 6, 4, buf.data() + 80);
      image->SetPixel(kW - 1, 0, 0xFFFFFFFFFFFFull);
      image->SetRepeat(4, 3);
      // With offsets 4 and 3 the span 16..21 on row 7 lands on columns 1..6 of row 0, so this
      // write depends wholly on wrapping.
      image->PutHorLine(kW - 3, kW + 2, 7, buf.data() + 160);
      // Repeating goes off again, so the comparison below reads plain image rows.
      image->EnableRepeat(FALSE);
    }
    for (LONG y = 0; y < kH; ++y) {
      // The buffers have the padded length and start as zeros, so bytes that GetHorLine does not
      // write compare equal.
      std::vector<BYTE> a(up.GetLineBytes()), b(down.GetLineBytes());
      ASSERT_EQ(up.GetHorLine(y, a.data()), 1);
      ASSERT_EQ(down.GetHorLine(y, b.data()), 1);
      EXPECT_EQ(a, b) << "row " << y;
      std::vector<BYTE> ca(3 * kW), cb(3 * kW), ga(kW), gb(kW);
      up.Get24bitHorLine(0, kW - 1, y, ca.data());
      down.Get24bitHorLine(0, kW - 1, y, cb.data());
      up.GetGrayHorLine(0, kW - 1, y, ga.data());
      down.GetGrayHorLine(0, kW - 1, y, gb.data());
      EXPECT_EQ(ca, cb) << "row " << y;
      EXPECT_EQ(ga, gb) << "row " << y;
    }
    // Row 0 is at the high end of one store and at the low end of the other.
    EXPECT_EQ(up.GetRowBits(0), up.GetRowBits(kH - 1) + (kH - 1) * up.GetLineBytes());
    EXPECT_EQ(down.GetRowBits(kH - 1), down.GetRowBits(0) + (kH - 1) * down.GetLineBytes());
  }
}

// A pixel value's colour and grey, worked out by hand: channels widen by rounding
// (v * 255 + (2^n - 1) / 2) / (2^n - 1), 16-bit channels narrow to their high byte, palette
// pixels take their entry's colour, and grey is (77 R + 150 G + 29 B) >> 8.
TEST(KelRows, ColourAndGreyOfPixelValues) {
  struct Case {
    int32_t type;
    uint64_t value;
    BYTE r, g, b;
  };
  // Some values traced: 5-bit 3 gives (765 + 15) / 31 = 25, 6-bit 1 gives (255 + 31) / 63 = 4, and
  // 5-bit 16 gives (4080 + 15) / 31 = 132. The top byte of an RGB32 value is ignored. The 48-bit
  // red 0x12FF becomes 0x12, so narrowing cuts and does not round.
  const Case cases[] = {
      {KD_TYPE_MONO, 1, 255, 255, 255},
      {KD_TYPE_MONO, 0, 0, 0, 0},
      {KD_TYPE_RGB24, 0x112233, 0x11, 0x22, 0x33},
      {KD_TYPE_PAL4, 9, 255, 0, 0},
      {KD_TYPE_PAL4, 7, 192, 192, 192},
      {KD_TYPE_PAL8, 16 + 36 * 1 + 6 * 2 + 3, 51, 102, 153},
      {KD_TYPE_PAL8, 232, 8, 8, 8},
      {KD_TYPE_PAL8, 255, 238, 238, 238},
      {KD_TYPE_GRAY4, 5, 85, 85, 85},
      {KD_TYPE_GRAY8, 200, 200, 200, 200},
      {KD_TYPE_RGB555, 0x7FFF, 255, 255, 255},
      {KD_TYPE_RGB555, (1 << 10) | (3 << 5) | 30, 8, 25, 247},
      {KD_TYPE_RGB565, (1 << 11) | (1 << 5) | 16, 8, 4, 132},
      {KD_TYPE_RGB565, (31 << 11) | (62 << 5) | 0, 255, 251, 0},
      {KD_TYPE_RGB32, 0xAA102030, 0x10, 0x20, 0x30},
      {KD_TYPE_RGB48, 0x12FF'5600'9A01ull, 0x12, 0x56, 0x9A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << c.value);
    PKel image;
    ASSERT_EQ(image.CreateImage(c.type, 3, 2), 1);
    ASSERT_EQ(image.SetPixel(1, 1, c.value), 1);
    BYTE bgr[9];
    std::memset(bgr, 0xEE, sizeof(bgr));
    // The pixel goes to the middle of three, so the bytes on either side reveal a write that is
    // too long or starts too early.
    ASSERT_EQ(image.Get24bitHorLine(1, 1, 1, bgr + 3), 1);
    EXPECT_EQ(bgr[3], c.b);
    EXPECT_EQ(bgr[4], c.g);
    EXPECT_EQ(bgr[5], c.r);
    EXPECT_EQ(bgr[2], 0xEE);
    EXPECT_EQ(bgr[6], 0xEE);
    BYTE grey[3] = {0xEE, 0xEE, 0xEE};
    ASSERT_EQ(image.GetGrayHorLine(0, 2, 1, grey), 1);
    // The weights add up to 256, so white stays 255 and equal channels keep their level.
    EXPECT_EQ(grey[1], BYTE((77 * c.r + 150 * c.g + 29 * c.b) >> 8));
  }
}

// A colour row of a span is the colour of each pixel, for long, clipped and wrapped spans.
// Short rows and rows long enough for the whole-row shortcuts.
TEST(KelRows, ColourAndGreyRowsFollowThePixels) {
  for (const auto& t : kTypes) {
    for (const LONG w : {LONG{19}, LONG{300}}) {
      SCOPED_TRACE(testing::Message() << "type " << t.type << " width " << w);
      PKel image;
      ASSERT_EQ(image.CreateImage(t.type, w, kH), 1);
      kdtest::FillRandom(image, 77);
      // Each pixel alone, read through a one-pixel span.
      std::vector<BYTE> single(3 * w), singleGrey(w);
      // These one-pixel reads are the yardstick for the longer spans below, which may go through
      // different code in the image.
      for (LONG x = 0; x < w; ++x) {
        ASSERT_EQ(image.Get24bitHorLine(x, x, 2, &single[3 * x]), 1);
        ASSERT_EQ(image.GetGrayHorLine(x, x, 2, &singleGrey[x]), 1);
        EXPECT_EQ(
            singleGrey[x],
            BYTE((77 * single[3 * x + 2] + 150 * single[3 * x + 1] + 29 * single[3 * x]) >> 8));
      }
      // A span clipped on both sides puts pixel x at buffer position x + 2.
      std::vector<BYTE> clipped(3 * (w + 4), 0xEE), clippedGrey(w + 4, 0xEE);
      ASSERT_EQ(image.Get24bitHorLine(-2, w + 1, 2, clipped.data()), 1);
      ASSERT_EQ(image.GetGrayHorLine(-2, w + 1, 2, clippedGrey.data()), 1);
      // Two pixels were clipped on each side, which is 6 bytes in the colour row and 2 in the grey
      // one.
      EXPECT_EQ(std::vector<BYTE>(clipped.begin() + 6, clipped.end() - 6), single);
      EXPECT_EQ(std::vector<BYTE>(clippedGrey.begin() + 2, clippedGrey.end() - 2), singleGrey);
      // The bytes right next to the image's part must still hold the pattern, on the left and on
      // the right.
      EXPECT_EQ(clipped[5], 0xEE);
      EXPECT_EQ(clipped[3 * (w + 2)], 0xEE);
      EXPECT_EQ(clippedGrey[1], 0xEE);
      EXPECT_EQ(clippedGrey[w + 2], 0xEE);
      // Wrapped: three times around from column 5.
      image.SetRepeat(5, 2);
      // Three bytes a pixel times three turns of w pixels.
      std::vector<BYTE> wrapped(3 * 3 * w), wrappedGrey(3 * w);
      // Row 0 with a vertical offset of 2 is stored row 2, the one the single pixels were read
      // from.
      ASSERT_EQ(image.Get24bitHorLine(0, 3 * w - 1, 0, wrapped.data()), 1);
      ASSERT_EQ(image.GetGrayHorLine(0, 3 * w - 1, 0, wrappedGrey.data()), 1);
      for (LONG i = 0; i < 3 * w; ++i) {
        const LONG x = (i + 5) % w;
        ASSERT_EQ(std::memcmp(&wrapped[3 * i], &single[3 * x], 3), 0) << i;
        ASSERT_EQ(wrappedGrey[i], singleGrey[x]) << i;
      }
    }
  }
}

TEST(KelRows, GreyOfADefaultGreyPaletteIsItsIndex) {
  PKel gray8, gray4, mono;
  ASSERT_EQ(gray8.CreateImage(KD_TYPE_GRAY8, 256, 1), 1);
  ASSERT_EQ(gray4.CreateImage(KD_TYPE_GRAY4, 16, 1), 1);
  ASSERT_EQ(mono.CreateImage(KD_TYPE_MONO, 2, 1), 1);
  for (LONG x = 0; x < 256; ++x) gray8.SetPixel(x, 0, x);
  for (LONG x = 0; x < 16; ++x) gray4.SetPixel(x, 0, x);
  mono.SetPixel(1, 0, 1);
  BYTE g8[256], g4[16], g1[2];
  ASSERT_EQ(gray8.GetGrayHorLine(0, 255, 0, g8), 1);
  ASSERT_EQ(gray4.GetGrayHorLine(0, 15, 0, g4), 1);
  ASSERT_EQ(mono.GetGrayHorLine(0, 1, 0, g1), 1);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(g8[i], i);
  // Four-bit levels are spread over the whole range: 15 * 17 = 255.
  for (int i = 0; i < 16; ++i) ASSERT_EQ(g4[i], 17 * i);
  EXPECT_EQ(g1[0], 0);
  EXPECT_EQ(g1[1], 255);  // a set bit reads as white
  // Grey images with levels of their own are read through their palette.
  RGBQUAD inverted[256];
  for (int i = 0; i < 256; ++i)
    inverted[i] = RGBQUAD{BYTE(255 - i), BYTE(255 - i), BYTE(255 - i), 0};
  // Code that takes the index as the grey is right only for the default levels. After this call it
  // would still return i, so the new entries have to be consulted.
  ASSERT_EQ(gray8.SetPaletteEntries(inverted, 256), 1);
  ASSERT_EQ(gray8.GetGrayHorLine(0, 255, 0, g8), 1);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(g8[i], 255 - i);
}

TEST(KelRows, PaletteChangesTheColourOfPixels) {
  PKel image;
  // The fill value 3 makes every pixel refer to entry 3, the only one below that is not black.
  ASSERT_EQ(image.CreateImage(KD_TYPE_PAL4, 4, 1, 0, nullptr, 0, 3), 1);
  // Blue comes first in RGBQUAD, so entry 3 has blue 10, green 20 and red 250.
  RGBQUAD entries[4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {10, 20, 250, 0}};
  image.Validate();
  ASSERT_EQ(image.SetPaletteEntries(entries, 4), 1);
  EXPECT_EQ(image.GetPaletteSize(), 4);
  BYTE bgr[3], grey;
  ASSERT_EQ(image.Get24bitHorLine(2, 2, 0, bgr), 1);
  EXPECT_EQ(bgr[0], 10);
  EXPECT_EQ(bgr[1], 20);
  EXPECT_EQ(bgr[2], 250);
  ASSERT_EQ(image.GetGrayHorLine(2, 2, 0, &grey), 1);
  // (19250 + 3000 + 290) >> 8 = 88.
  EXPECT_EQ(grey, (77 * 250 + 150 * 20 + 29 * 10) >> 8);
  CRect changed;
  ASSERT_EQ(image.GetInvalidateRect(&changed), 1);
  // Any pixel may look different under new entries, so the whole image is marked although no
  // stored pixel changed.
  EXPECT_EQ(changed, CRect(0, 0, 4, 1));
  // Too many entries are refused here, whereas CreateImage cuts a long palette down to the type's
  // size.
  EXPECT_EQ(image.SetPaletteEntries(entries, 17), 0);  // more than four bits can index
  EXPECT_EQ(image.SetPaletteEntries(nullptr, 4), 0);
  PKel direct;
  ASSERT_EQ(direct.CreateImage(KD_TYPE_RGB24, 2, 2), 1);
  EXPECT_EQ(direct.SetPaletteEntries(entries, 4), 0);
}

TEST(KelPixels, SetAndGetEveryType) {
  for (const auto& t : kTypes) {
    SCOPED_TRACE(t.type);
    PKel image;
    ASSERT_EQ(image.CreateImage(t.type, kW, kH), 1);
    std::mt19937_64 rng(t.type);
    for (LONG y = 0; y < kH; ++y)
      for (LONG x = 0; x < kW; ++x) {
        const uint64_t v = rng();
        ASSERT_EQ(image.SetPixel(x, y, v), 1);
        // Mono stores 1 for any non-zero value instead of masking it: 2 becomes 1, where its low
        // bit alone would give 0. The other types keep the low bits.
        const uint64_t stored = t.bits == 1 ? (v != 0) : v & kdtest::PixelMask(t.bits);
        ASSERT_EQ(RefGet(image.GetRowBits(y), x, t.bits), stored);
        ASSERT_EQ(image.GetPixel(x, y), stored);
      }
    for (const POINT p :
         {POINT{-1, 0}, POINT{kW, 0}, POINT{0, -1}, POINT{0, kH}, POINT{INT32_MIN, INT32_MAX}}) {
      EXPECT_EQ(image.SetPixel(p.x, p.y, 1), 0);
      // A return of 0 also fits a stored pixel of value 0, so GetPixel alone cannot tell a caller
      // that the point was outside.
      EXPECT_EQ(image.GetPixel(p.x, p.y), 0u);
    }
    image.SetRepeat(-1, 1);
    ASSERT_EQ(image.SetPixel(0, -1, 0), 1);  // lands on (kW - 1, 0)
    EXPECT_EQ(RefGet(image.GetRowBits(0), kW - 1, t.bits), 0u);
    // (19, 9) with offsets -1 and 1 becomes (18, 10), and row 10 wraps to 0: the pixel just
    // written, reached from another copy of the image.
    EXPECT_EQ(image.GetPixel(kW, 2 * kH - 1), 0u);
  }
}

// A pixel inside the changed area is stored at once; the area must never let a write past
// the image (one made anew smaller, either row order) nor skip the wrapping of a repeating one.
TEST(KelPixels, ChangedAreaNeitherWidensNorUnwrapsWrites) {
  for (const auto& t : kTypes) {
    for (const int32_t order : {0, KD_CREATE_TOPDOWN}) {
      SCOPED_TRACE(testing::Message() << "type " << t.type << " order " << order);
      PKel image;
      ASSERT_EQ(image.CreateImage(t.type, 40, 40, order), 1);
      ASSERT_EQ(image.Clear(0), 1);  // the whole 40 x 40 image changed
      // Making the image anew has to drop the old 40x40 area along with the old pixels.
      ASSERT_EQ(image.CreateImage(t.type, 4, 3, order), 1);
      // The points are just past the right edge, just past the bottom, inside the old area but far
      // outside the new image, and left of column 0.
      for (const POINT p : {POINT{4, 0}, POINT{0, 3}, POINT{20, 20}, POINT{-1, 1}}) {
        EXPECT_EQ(image.SetPixel(p.x, p.y, 1), 0);
      }
      CRect changed;
      // This covers two rules: the new image starts with an empty area, and the refused writes add
      // nothing to it.
      EXPECT_EQ(image.GetInvalidateRect(&changed), 0);
      for (LONG y = 0; y < 3; ++y)
        for (LONG x = 0; x < 4; ++x) ASSERT_EQ(RefGet(image.GetRowBits(y), x, t.bits), 0u);

      // Clear marks the whole image, so the point (1, 0) lies inside the changed area before
      // wrapping is applied.
      ASSERT_EQ(image.Clear(0), 1);
      image.SetRepeat(1, 2);
      ASSERT_EQ(image.SetPixel(1, 0, 1), 1);  // lands on (2, 2)
      EXPECT_EQ(RefGet(image.GetRowBits(2), 2, t.bits), 1u);
      // A write that skipped the wrapping would have ended up on this pixel.
      EXPECT_EQ(RefGet(image.GetRowBits(0), 1, t.bits), 0u);
    }
  }
}

TEST(KelPixels, ClearFillsEveryPixel) {
  for (const auto& t : kTypes) {
    SCOPED_TRACE(t.type);
    PKel image;
    ASSERT_EQ(image.CreateImage(t.type, kW, kH), 1);
    kdtest::FillRandom(image, 1);
    image.Validate();
    // The value is wider than every type, so each keeps only its low bits: 0x21 at 8 bits,
    // 0xCBA987654321 at 48. Mono stores 1 because the value is not zero.
    const uint64_t value = 0xFEDCBA987654321ull;
    ASSERT_EQ(image.Clear(value), 1);
    const uint64_t stored = t.bits == 1 ? 1 : value & kdtest::PixelMask(t.bits);
    for (LONG y = 0; y < kH; ++y)
      for (LONG x = 0; x < kW; ++x) ASSERT_EQ(RefGet(image.GetRowBits(y), x, t.bits), stored);
    CRect changed;
    ASSERT_EQ(image.GetInvalidateRect(&changed), 1);
    EXPECT_EQ(changed, CRect(0, 0, kW, kH));
  }
}

TEST(KelChangedArea, GrowsWithWritesOnlyAndEmptiesOnValidate) {
  PKel image;
  ASSERT_EQ(image.CreateImage(KD_TYPE_RGB24, 20, 10), 1);
  CRect changed(1, 2, 3, 4);
  EXPECT_EQ(image.GetInvalidateRect(&changed), 0);
  // With nothing changed, a null rectangle is accepted and the answer is still 0.
  EXPECT_EQ(image.GetInvalidateRect(nullptr), 0);
  BYTE buf[3 * 40] = {};
  image.SetPixel(4, 6, 1);
  ASSERT_EQ(image.GetInvalidateRect(&changed), 1);
  EXPECT_EQ(changed, CRect(4, 6, 5, 7));
  image.PutHorLine(10, 12, 2, buf);
  ASSERT_EQ(image.GetInvalidateRect(&changed), 1);
  // The area is the smallest rectangle around both writes, so it also covers pixels that neither
  // touched, such as (4, 2).
  EXPECT_EQ(changed, CRect(4, 2, 13, 7));
  // Reads and failed writes add nothing.
  image.GetHorLine(0, 19, 9, buf);
  image.Get24bitHorLine(0, 19, 9, buf);
  image.GetGrayHorLine(0, 19, 9, buf);
  image.GetPixel(0, 0);
  // This span lies wholly left of the image and repeating is still off, so the write fails.
  image.PutHorLine(-9, -1, 0, buf);
  image.SetPixel(30, 30, 1);
  ASSERT_EQ(image.GetInvalidateRect(&changed), 1);
  EXPECT_EQ(changed, CRect(4, 2, 13, 7));
  image.Validate();
  EXPECT_EQ(image.GetInvalidateRect(&changed), 0);
  // A wrapped write across the right edge marks both of its pieces' columns.
  image.SetRepeat(0, 0);
  image.PutHorLine(18, 21, 13, buf);
  ASSERT_EQ(image.GetInvalidateRect(&changed), 1);
  // The pieces are columns 18..19 and 0..1. One rectangle has to hold both, so four written pixels
  // mark the full width of 20.
  EXPECT_EQ(changed, CRect(0, 3, 20, 4));
}

}  // namespace
