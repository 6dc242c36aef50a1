// Text painted through the pipeline: every pixel format with a hatch brush, a texture and a
// shield; clipping at the edges; repeat; the changed area; bad input; out of memory.
#include <random>

#include "keldraw/objects/shield.h"
#include "keldraw/objects/texture.h"
#include "keldraw/platform/fault_injection_p.h"
#include "raster/shielded_ground.h"
#include "text_fixture.h"

namespace {

using kdtest::CoverageImage;
using kdtest::Draw;
using kdtest::Pixels;
using kdtest::TextCanvas;

// Random pixels of the image's own format, the same for the same seed.
void Noise(PKel& image, uint32_t seed) {
  std::mt19937 random(seed);
  const uint64_t mask = image.GetBitCount() >= 64 ? ~uint64_t{0}
                                                  : (uint64_t{1} << image.GetBitCount()) - 1;
  for (LONG y = 0; y < image.GetImageHeight(); ++y)
    for (LONG x = 0; x < image.GetImageWidth(); ++x)
      image.SetPixel(x, y, ((uint64_t{random()} << 32) | random()) & mask);
}

// Glyph coverage is one more coverage step after shield, texture and mask: text drawn with
// a hatch brush, a texture and a shield equals a fill of the whole image under a mask that
// holds the text's coverage, in every pixel format.
TEST(TextInEveryType, EqualsAFillUnderItsCoverageAsMask) {
  KD_DEFAULT_FONT(font, 15);
  constexpr LONG W = 60, H = 22, X = 2, Y = 1;
  const std::string text = "Kel draws g&W";
  PKel mask;
  CoverageImage(mask, W, H, X, Y, text, font);
  auto* textureImage = new PKel;
  ASSERT_EQ(textureImage->CreateImage(KD_TYPE_GRAY8, 5, 3, 0, nullptr, 0, 0, 15, 0, 0), 1);
  for (LONG i = 0; i < 15; ++i) textureImage->SetPixel(i % 5, i / 5, uint64_t(255 - 13 * i));
  PTexture texture;
  texture.CreateTexture(textureImage);

  for (int32_t type = 0; type < KD_TYPE_COUNT; ++type) {
    for (const bool solid : {false, true}) {
      PKelDraw byText, byFill;
      PBrush paint, ground;
      PShield shield;
      for (PKelDraw* dc : {&byText, &byFill}) {
        ASSERT_EQ(dc->CreateImage(type, W, H, 0, nullptr, 0, 0, 15, 0, 0), 1);
        kdtest::PaintGround(*dc, ground, 4, RGB(250, 250, 250));
      }
      kdtest::ProtectGreen(shield);
      if (solid) {
        paint.CreateSolidBrush(byText.GetColorRef(RGB(200, 30, 40)));
      } else {
        paint.CreateHatchBrush(5, byText.GetColorRef(RGB(200, 30, 40)),
                               byText.GetColorRef(RGB(10, 10, 160)));
      }
      for (PKelDraw* dc : {&byText, &byFill}) {
        dc->SelectShield(&shield);
        dc->SelectTexture(&texture);
        dc->SelectBrush(&paint);
      }
      const std::string label = "type " + std::to_string(type) + (solid ? " solid" : " hatch");
      const std::vector<uint64_t> before = Pixels(byText);
      ASSERT_EQ(Draw(byText, X, Y, text, font), 1) << label;
      ASSERT_EQ(byFill.SelectMask(&mask), nullptr);
      ASSERT_EQ(byFill.FillRect(nullptr), 1);
      EXPECT_EQ(Pixels(byText), Pixels(byFill)) << label;
      EXPECT_NE(Pixels(byText), before) << label;
      for (PKelDraw* dc : {&byText, &byFill}) {
        dc->SelectMask(nullptr);
        dc->SelectShield(nullptr);
        dc->SelectTexture(nullptr);
        dc->SelectBrush(nullptr);
      }
    }
  }
}

// Text over an edge paints what the same text paints inside a larger image there.
TEST(TextClipping, EachEdgeCutsAsALargerImageWould) {
  KD_DEFAULT_FONT(font, 16);
  constexpr LONG W = 40, H = 24, M = 24;  // the larger image has a margin M all round
  const struct {
    LONG x, y;
  } cases[] = {{-9, 4}, {W - 12, 4}, {6, -11}, {6, H - 9}, {-10, -12}, {W - 8, H - 6}};
  for (const auto& c : cases) {
    TextCanvas small(KD_TYPE_RGB24, W, H, 0, RGB(255, 230, 0));
    TextCanvas large(KD_TYPE_RGB24, W + 2 * M, H + 2 * M, 0, RGB(255, 230, 0));
    Noise(small.dc, 7);
    const POINT at{M, M};
    large.dc.CopyRect(&small.dc, &at, nullptr);
    ASSERT_EQ(Draw(small.dc, c.x, c.y, "Wgq", font), 1);
    ASSERT_EQ(Draw(large.dc, c.x + M, c.y + M, "Wgq", font), 1);
    PKel crop;
    ASSERT_EQ(crop.CreateImage(KD_TYPE_RGB24, W, H, 0, nullptr, 0, 0, 15, 0, 0), 1);
    const RECT inner{M, M, M + W, M + H};
    crop.CopyRect(&large.dc, nullptr, &inner);
    EXPECT_EQ(Pixels(small.dc), Pixels(crop)) << "text at " << c.x << "," << c.y;
  }
}

// On a repeating image the text wraps: it paints what four copies of it paint, one a
// period apart each way, on the same image without repeat; a repeat offset shifts it.
TEST(TextRepeat, WrapsAcrossTheRightAndBottomEdges) {
  KD_DEFAULT_FONT(font, 16);
  constexpr LONG W = 32, H = 24, X = 21, Y = 13;
  const struct {
    LONG ox, oy;
  } offsets[] = {{0, 0}, {5, 7}, {-40, 30}};
  for (const auto& o : offsets) {
    TextCanvas wrapped(KD_TYPE_GRAY8, W, H, 0, 250);
    TextCanvas copies(KD_TYPE_GRAY8, W, H, 0, 250);
    Noise(wrapped.dc, 3);
    Noise(copies.dc, 3);
    wrapped.dc.SetRepeat(o.ox, o.oy);
    // Drawn at (X, Y) shifted back by the offset, it lands where (X, Y) does without one.
    ASSERT_EQ(Draw(wrapped.dc, X - o.ox, Y - o.oy, "Hg", font), 1);
    for (const LONG dx : {LONG{0}, -W})
      for (const LONG dy : {LONG{0}, -H}) ASSERT_EQ(Draw(copies.dc, X + dx, Y + dy, "Hg", font), 1);
    wrapped.dc.EnableRepeat(FALSE);
    EXPECT_EQ(Pixels(wrapped.dc), Pixels(copies.dc)) << o.ox << "," << o.oy;
  }
}

// A text wider than the columns painted at a time: a piece of it drawn alone, shifted so
// that the cut falls elsewhere, gives the same pixels.
TEST(TextBands, ALongTextIsTheSameAcrossBandCuts) {
  KD_DEFAULT_FONT(font, 20);
  std::string text;
  while (text.size() < 260) text += "Wide glyphs across bands. ";
  constexpr LONG Shift = 1800, Piece = 600, H = 30;
  TextCanvas whole(KD_TYPE_GRAY8, Shift + Piece, H, 255, 0);
  TextCanvas piece(KD_TYPE_GRAY8, Piece, H, 255, 0);
  ASSERT_EQ(Draw(whole.dc, 10, 2, text, font), 1);
  ASSERT_EQ(Draw(piece.dc, 10 - Shift, 2, text, font), 1);
  PKel crop;
  ASSERT_EQ(crop.CreateImage(KD_TYPE_GRAY8, Piece, H, 0, nullptr, 0, 0, 15, 0, 0), 1);
  const RECT part{Shift, 0, Shift + Piece, H};
  crop.CopyRect(&whole.dc, nullptr, &part);
  EXPECT_EQ(Pixels(piece.dc), Pixels(crop));
}

// The box of the pixels of the image that are no longer `background`; all zero for none.
RECT ChangedBox(const PKel& image, uint64_t background) {
  RECT changed{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (LONG y = 0; y < image.GetImageHeight(); ++y)
    for (LONG x = 0; x < image.GetImageWidth(); ++x)
      if (image.GetPixel(x, y) != background) {
        changed = RECT{std::min(changed.left, x), std::min(changed.top, y),
                       std::max(changed.right, x + 1), std::max(changed.bottom, y + 1)};
      }
  return changed.left == INT32_MAX ? RECT{0, 0, 0, 0} : changed;
}

void ExpectSameBox(const RECT& a, const RECT& b) {
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.top, b.top);
  EXPECT_EQ(a.right, b.right);
  EXPECT_EQ(a.bottom, b.bottom);
}

// The changed area is the box of the pixels that changed, and the measured ink box placed
// at the position.
TEST(TextChangedArea, IsTheInkBoxMeasured) {
  KD_DEFAULT_FONT(font, 18);
  TextCanvas canvas(KD_TYPE_GRAY8, 64, 32, 255, 0);
  canvas.dc.Validate();
  KdTextExtent extent;
  ASSERT_EQ(font.MeasureText("jQ,", 3, &extent), 1);
  ASSERT_EQ(Draw(canvas.dc, 5, 3, "jQ,", font), 1);
  const RECT changed = ChangedBox(canvas.dc, 255);
  CRect recorded;
  ASSERT_EQ(canvas.dc.GetInvalidateRect(&recorded), 1);
  const RECT ink{5 + extent.ink.left, 3 + extent.ink.top, 5 + extent.ink.right, 3 + extent.ink.bottom};
  for (const RECT& r : {RECT(recorded), ink}) ExpectSameBox(r, changed);
}

// So it is where glyphs' rendered boxes have empty edge rows or columns, as small sizes give
// them (DejaVu Sans at 6 pixels: "K"): random short strings at small sizes, black on white,
// where every pixel of ink changes.
TEST(TextChangedArea, IsTheInkBoxOfAnyText) {
  std::mt19937 random(23);
  for (const int32_t size : {5, 6, 7, 9, 12}) {
    KD_DEFAULT_FONT(font, size);
    for (int i = 0; i < 80; ++i) {
      std::string text = i == 0 ? "K" : "";
      while (text.size() < 1 + random() % 5) text += static_cast<char>(33 + random() % 94);
      SCOPED_TRACE(text + " at " + std::to_string(size) + " pixels");
      TextCanvas canvas(KD_TYPE_GRAY8, 64, 32, 255, 0);
      canvas.dc.Validate();
      KdTextExtent extent;
      ASSERT_EQ(font.MeasureText(text.data(), text.size(), &extent), 1);
      ASSERT_EQ(Draw(canvas.dc, 4, 6, text, font), 1);
      const RECT changed = ChangedBox(canvas.dc, 255);
      ExpectSameBox(RECT{4 + extent.ink.left, 6 + extent.ink.top, 4 + extent.ink.right,
                         6 + extent.ink.bottom},
                    changed);
      CRect recorded;
      if (canvas.dc.GetInvalidateRect(&recorded)) ExpectSameBox(recorded, changed);
    }
  }
}

// Bad byte sequences draw U+FFFD each; characters the font lacks draw its missing-glyph box.
TEST(TextBadInput, DrawsReplacementsAndMissingGlyphBoxes) {
  KD_DEFAULT_FONT(font, 14);
  const struct {
    std::string given, same;
  } cases[] = {
      {"\xff", "\xEF\xBF\xBD"},
      {"A\xC3", "A\xEF\xBF\xBD"},
      {"\xE2\x82x", "\xEF\xBF\xBDx"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xE4\xB8\x80", "\xCD\xB8"},  // U+4E00 and the unassigned U+0378: both missing
  };
  for (const auto& c : cases) {
    TextCanvas a(KD_TYPE_GRAY8, 48, 20, 255, 0), b(KD_TYPE_GRAY8, 48, 20, 255, 0);
    // The text alone in a buffer of its exact size, so a read past it is caught.
    const std::vector<char> exact(c.given.begin(), c.given.end());
    ASSERT_EQ(KdDrawText(&a.dc, 2, 2, exact.data(), exact.size(), &font), 1);
    ASSERT_EQ(Draw(b.dc, 2, 2, c.same, font), 1);
    EXPECT_EQ(Pixels(a.dc), Pixels(b.dc)) << c.same;
    EXPECT_NE(Pixels(a.dc), std::vector<uint64_t>(48 * 20, 255)) << c.same;
  }
}

// Combining marks, and the format characters the shaper passes over among them, draw
// U+FFFD each from the 65th in a row on: their shaping time grows with the run's square.
TEST(TextBadInput, LongRunsOfMarksDrawReplacements) {
  KD_DEFAULT_FONT(font, 14);
  const std::string acute = "\xCC\x81", zwnj = "\xE2\x80\x8C", fffd = "\xEF\xBF\xBD";
  const auto repeat = [](const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  const struct {
    std::string given, same;
  } cases[] = {
      {"a" + repeat(acute, 67) + "b", "a" + repeat(acute, 64) + repeat(fffd, 3) + "b"},
      {"a" + repeat(acute + zwnj, 33) + "b", "a" + repeat(acute + zwnj, 32) + repeat(fffd, 2) + "b"},
  };
  for (const auto& c : cases) {
    TextCanvas a(KD_TYPE_GRAY8, 120, 40, 255, 0), b(KD_TYPE_GRAY8, 120, 40, 255, 0);
    ASSERT_EQ(Draw(a.dc, 2, 12, c.given, font), 1);
    ASSERT_EQ(Draw(b.dc, 2, 12, c.same, font), 1);
    EXPECT_EQ(Pixels(a.dc), Pixels(b.dc));
    KdTextExtent given, same;
    ASSERT_EQ(font.MeasureText(c.given.data(), c.given.size(), &given), 1);
    ASSERT_EQ(font.MeasureText(c.same.data(), c.same.size(), &same), 1);
    EXPECT_EQ(given.advance, same.advance);
  }
  // Each base starts a new run: 64 marks on each of three bases advance as the bases alone.
  const std::string marked = repeat("x" + repeat(acute, 64), 3);
  KdTextExtent bases, three;
  ASSERT_EQ(font.MeasureText(marked.data(), marked.size(), &bases), 1);
  ASSERT_EQ(font.MeasureText("xxx", 3, &three), 1);
  EXPECT_EQ(bases.advance, three.advance);
}

TEST(TextBadInput, RefusedCallsPaintNothing) {
  KD_DEFAULT_FONT(font, 12);
  PFont empty;
  TextCanvas canvas(KD_TYPE_GRAY8, 16, 16, 255, 0);
  PKelDraw blank;
  const std::string longText(kKdMaxTextBytes + 1, 'a');
  EXPECT_EQ(KdDrawText(nullptr, 0, 0, "a", 1, &font), 0);
  EXPECT_EQ(KdDrawText(&blank, 0, 0, "a", 1, &font), 0);
  EXPECT_EQ(KdDrawText(&canvas.dc, 0, 0, "a", 1, nullptr), 0);
  EXPECT_EQ(KdDrawText(&canvas.dc, 0, 0, "a", 1, &empty), 0);
  EXPECT_EQ(KdDrawText(&canvas.dc, 0, 0, nullptr, 1, &font), 0);
  EXPECT_EQ(KdDrawText(&canvas.dc, 0, 0, longText.data(), longText.size(), &font), 0);
  canvas.dc.SelectBrush(nullptr);
  EXPECT_EQ(KdDrawText(&canvas.dc, 0, 0, "a", 1, &font), 0);
  EXPECT_EQ(Pixels(canvas.dc), std::vector<uint64_t>(16 * 16, 255));
  // Far outside the image, or nothing but blanks: done, nothing to paint.
  canvas.dc.SelectBrush(&canvas.brush);
  EXPECT_EQ(KdDrawText(&canvas.dc, INT32_MAX - 3, INT32_MIN, "ab", 2, &font), 1);
  EXPECT_EQ(KdDrawText(&canvas.dc, 0, 0, "  ", 2, &font), 1);
  EXPECT_EQ(Pixels(canvas.dc), std::vector<uint64_t>(16 * 16, 255));
}

// Each scratch block that cannot be had makes the call fail cleanly, with nothing painted
// and nothing kept.
TEST(TextOutOfMemory, FailsCleanlyAtEveryAllocation) {
  KD_DEFAULT_FONT(font, 12);
  TextCanvas canvas(KD_TYPE_RGB24, 24, 16, 0, RGB(255, 255, 255));
  KdTextExtent extent;
  ASSERT_EQ(font.MeasureText("ab", 2, &extent), 1);  // glyphs cached: no FreeType memory below
  const std::vector<uint64_t> before = Pixels(canvas.dc);
  int32_t result = 0;
  for (int64_t n = 1; n < 10 && result == 0; ++n) {
    const int64_t live = kd::test::LiveAllocations();
    kd::test::FailAllocationAt(n);
    result = Draw(canvas.dc, 1, 1, "ab", font);
    kd::test::FailAllocationAt(0);
    EXPECT_EQ(kd::test::LiveAllocations(), live);
    if (result == 0) {
      EXPECT_EQ(Pixels(canvas.dc), before) << "failing allocation " << n;
    }
  }
  EXPECT_EQ(result, 1);
  EXPECT_NE(Pixels(canvas.dc), before);
}

}  // namespace

namespace {

// Texts drawn again take their kept shaping, texts of the same length their own, and a text
// whose shaping was dropped for newer ones is shaped anew: all as drawn the first time.
TEST(TextShapingKept, DrawsWhatFreshShapingDraws) {
  KD_DEFAULT_FONT(font, 14);
  const auto picture = [&](const std::string& text) {
    TextCanvas canvas(KD_TYPE_GRAY8, 40, 20, 255, 0);
    EXPECT_EQ(Draw(canvas.dc, 1, 1, text, font), 1);
    return Pixels(canvas.dc);
  };
  const std::vector<uint64_t> first = picture("AV");
  EXPECT_NE(picture("VA"), first);
  EXPECT_EQ(picture("AV"), first);
  for (int i = 0; i < 100; ++i) picture(std::to_string(i));
  EXPECT_EQ(picture("AV"), first);
}

}  // namespace

namespace {

// Where glyph boxes overlap (V kerned under A) the stronger ink wins, mixed once: the pair's
// coverage is the pixelwise maximum of its letters drawn apart at the same places.
TEST(TextOverlap, OverlappingGlyphsTakeTheStrongerInk) {
  KD_DEFAULT_FONT(font, 40);
  KdTextExtent pair, a, v;
  ASSERT_EQ(font.MeasureText("AV", 2, &pair), 1);
  ASSERT_EQ(font.MeasureText("A", 1, &a), 1);
  ASSERT_EQ(font.MeasureText("V", 1, &v), 1);
  const LONG vAt = 3 + pair.advance - v.advance;
  ASSERT_GT(3 + a.ink.right, vAt + v.ink.left);  // the boxes overlap
  TextCanvas both(KD_TYPE_GRAY8, 80, 48, 0, 255), left(KD_TYPE_GRAY8, 80, 48, 0, 255),
      right(KD_TYPE_GRAY8, 80, 48, 0, 255);
  ASSERT_EQ(Draw(both.dc, 3, 2, "AV", font), 1);
  ASSERT_EQ(Draw(left.dc, 3, 2, "A", font), 1);
  ASSERT_EQ(Draw(right.dc, vAt, 2, "V", font), 1);
  const std::vector<uint64_t> l = Pixels(left.dc), r = Pixels(right.dc);
  std::vector<uint64_t> strongest(l.size());
  for (size_t i = 0; i < l.size(); ++i) strongest[i] = std::max(l[i], r[i]);
  EXPECT_EQ(Pixels(both.dc), strongest);
}

}  // namespace
