// Fonts: creation and its failures, UTF-8 decoding, measurement, kerning and right-to-left
// order.
#include <fstream>
#include <iterator>

#include "keldraw/text/utf8_decode_p.h"
#include "text_fixture.h"

namespace {

using kdtest::Draw;
using kdtest::Pixels;
using kdtest::TextCanvas;

constexpr uint32_t R = kdtext::kReplacementCharacter;

TEST(Utf8Decode, EachIllFormedSequenceIsOneReplacement) {
  const struct {
    std::string bytes;
    std::vector<uint32_t> points;
  } cases[] = {
      {"", {}},
      {"aZ~", {'a', 'Z', '~'}},
      {"\xC3\xA9", {0xE9}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\xF4\x8F\xBF\xBF", {0x10FFFF}},
      {"\x80", {R}},                                // a lone continuation byte
      {"\xC0\xAF", {R, R}},                         // overlong: C0 never starts a sequence
      {"\xE0\x80\xAF", {R, R, R}},                  // overlong three-byte form
      {"\xED\xA0\x80", {R, R, R}},                  // a surrogate
      {"\xF4\x90\x80\x80", {R, R, R, R}},           // above U+10FFFF
      {"\xF5\xFE\xFF", {R, R, R}},                  // bytes that start nothing
      {"\xE2\x82", {R}},                            // cut short by the end
      {"\xF0\x9F\x98", {R}},
      {"\xE2\x82" "A", {R, 'A'}},                   // cut short by a byte that starts anew
      {"\xE2\xC3\xA9", {R, 0xE9}},
      {"a\xC3", {'a', R}},
  };
  for (const auto& c : cases) {
    // The bytes alone in a buffer of their exact size, so a read past them is caught.
    const std::vector<char> exact(c.bytes.begin(), c.bytes.end());
    std::vector<uint32_t> points;
    kdtext::DecodeUtf8(exact.data(), exact.size(), &points);
    EXPECT_EQ(points, c.points) << "case with " << c.bytes.size() << " bytes";
  }
}

TEST(FontCreation, RefusesWhatIsNoUsableFont) {
  KD_DEFAULT_FONT(good, 12);
  std::ifstream file(good.GetFileName(), std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
  ASSERT_GT(bytes.size(), 2000u);
  std::vector<char> garbage(512);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 37 + 11);
  std::vector<char> scrambled = bytes;  // the table directory overwritten
  for (size_t i = 12; i < 400; ++i) scrambled[i] = static_cast<char>(0xA5 ^ i);

  PFont font;
  EXPECT_EQ(font.CreateFromFile("no such font.ttf", 12), 0);
  EXPECT_EQ(font.CreateFromFile(nullptr, 12), 0);
  EXPECT_EQ(font.CreateFromMemory(garbage.data(), garbage.size(), 12), 0);
  EXPECT_EQ(font.CreateFromMemory(bytes.data(), 1000, 12), 0);  // cut short
  EXPECT_EQ(font.CreateFromMemory(scrambled.data(), scrambled.size(), 12), 0);
  EXPECT_EQ(font.CreateFromMemory(nullptr, 100, 12), 0);
  EXPECT_EQ(font.CreateFromMemory(bytes.data(), bytes.size(), 12, 7), 0);  // no such face
  for (const int32_t size : {kKdMinFontPixels - 1, -5, kKdMaxFontPixels + 1}) {
    EXPECT_EQ(font.CreateFromMemory(bytes.data(), bytes.size(), size), 0) << size;
    EXPECT_EQ(font.CreateDefault(size), 0) << size;
  }
  EXPECT_TRUE(font.IsEmpty());
  EXPECT_EQ(font.GetPixelSize(), 0);

  // The same bytes whole: a font, and the one the file gives.
  ASSERT_EQ(font.CreateFromMemory(bytes.data(), bytes.size(), 12), 1);
  EXPECT_EQ(font.GetAscent(), good.GetAscent());
  KdTextExtent a, b;
  ASSERT_EQ(font.MeasureText("Kel", 3, &a), 1);
  ASSERT_EQ(good.MeasureText("Kel", 3, &b), 1);
  EXPECT_EQ(a.advance, b.advance);
  EXPECT_EQ(font.CreateFromMemory(bytes.data(), bytes.size(), kKdMaxFontPixels), 1);
}

TEST(FontCreation, FamilyNamesGoThroughFontconfig) {
  KD_DEFAULT_FONT(reference, 20);
  PFont font;
  ASSERT_EQ(font.CreateFromFamily("DejaVu Sans", 20), 1);
  EXPECT_STREQ(font.GetFileName(), reference.GetFileName());
  EXPECT_EQ(font.GetPixelSize(), 20);
  EXPECT_GT(font.GetAscent(), 0);
  EXPECT_GT(font.GetDescent(), 0);
  EXPECT_GE(font.GetLineHeight(), font.GetAscent() + font.GetDescent());
  // Any name gets some font: fontconfig falls back to what it has.
  EXPECT_EQ(font.CreateFromFamily("no family of this name", 20), 1);
  EXPECT_EQ(font.CreateFromFamily(nullptr, 20), 0);
}

TEST(TextMeasure, AdvanceAndInk) {
  KD_DEFAULT_FONT(font, 20);
  KdTextExtent e;
  ASSERT_EQ(font.MeasureText("", 0, &e), 1);
  EXPECT_EQ(e.advance, 0);
  EXPECT_EQ(e.ink.right - e.ink.left, 0);
  ASSERT_EQ(font.MeasureText("   ", 3, &e), 1);
  EXPECT_GT(e.advance, 0);
  EXPECT_EQ(e.ink.bottom, 0);  // blanks ink nothing
  // Ascenders reach above the baseline, descenders below it.
  KdTextExtent x, h, p;
  ASSERT_EQ(font.MeasureText("x", 1, &x), 1);
  ASSERT_EQ(font.MeasureText("h", 1, &h), 1);
  ASSERT_EQ(font.MeasureText("p", 1, &p), 1);
  EXPECT_LT(h.ink.top, x.ink.top);
  EXPECT_EQ(x.ink.bottom, font.GetAscent());
  EXPECT_GT(p.ink.bottom, font.GetAscent());
  EXPECT_LE(p.ink.bottom, font.GetAscent() + font.GetDescent());
  EXPECT_EQ(font.MeasureText(nullptr, 2, &e), 0);
  EXPECT_EQ(font.MeasureText("a", 1, nullptr), 0);
}

// A text whose glyphs would need more memory than one text may have is refused; the font
// goes on drawing shorter texts.
TEST(TextMeasure, RefusesATextOfTooManyLargeGlyphs) {
  KD_DEFAULT_FONT(font, kKdMaxFontPixels);
  std::string many = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@&%#";
  for (uint32_t c = 0xC0; c <= 0xFF; ++c) many += {char(0xC3), char(0x80 | (c & 0x3F))};
  for (uint32_t c = 0x391; c <= 0x3C9; ++c) many += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
  KdTextExtent e;
  EXPECT_EQ(font.MeasureText(many.data(), many.size(), &e), 0);
  ASSERT_EQ(font.MeasureText("Hi", 2, &e), 1);
  EXPECT_GT(e.advance, kKdMaxFontPixels / 2);
}

// Shaping applies the font's kerning: the pair advances less than its letters apart.
TEST(TextShaping, KerningPairsAdvanceLess) {
  KD_DEFAULT_FONT(font, 32);
  for (const std::string pair : {"AV", "To", "Yo"}) {
    KdTextExtent both, first, second;
    ASSERT_EQ(font.MeasureText(pair.data(), 2, &both), 1);
    ASSERT_EQ(font.MeasureText(pair.data(), 1, &first), 1);
    ASSERT_EQ(font.MeasureText(pair.data() + 1, 1, &second), 1);
    EXPECT_LT(both.advance, first.advance + second.advance) << pair;
  }
}

// A right-to-left string is laid out from its end: Hebrew alef-bet shows bet on the left.
TEST(TextShaping, RightToLeftStringsRunFromTheRight) {
  KD_DEFAULT_FONT(font, 24);
  const std::string alef = "\xD7\x90", bet = "\xD7\x91";
  KdTextExtent betExtent;
  ASSERT_EQ(font.MeasureText(bet.data(), bet.size(), &betExtent), 1);
  TextCanvas word(KD_TYPE_GRAY8, 64, 32, 255, 0), letters(KD_TYPE_GRAY8, 64, 32, 255, 0);
  ASSERT_EQ(Draw(word.dc, 4, 2, alef + bet, font), 1);
  ASSERT_EQ(Draw(letters.dc, 4, 2, bet, font), 1);
  ASSERT_EQ(Draw(letters.dc, 4 + betExtent.advance, 2, alef, font), 1);
  EXPECT_EQ(Pixels(word.dc), Pixels(letters.dc));
  TextCanvas wrong(KD_TYPE_GRAY8, 64, 32, 255, 0);
  KdTextExtent alefExtent;
  ASSERT_EQ(font.MeasureText(alef.data(), alef.size(), &alefExtent), 1);
  ASSERT_EQ(Draw(wrong.dc, 4, 2, alef, font), 1);
  ASSERT_EQ(Draw(wrong.dc, 4 + alefExtent.advance, 2, bet, font), 1);
  EXPECT_NE(Pixels(word.dc), Pixels(wrong.dc));
}

// Mixed directions are shown in the order of the bidirectional algorithm: the text equals its
// runs drawn one after another, in the order they are shown.
TEST(TextShaping, MixedDirectionsShowRunsInBidirectionalOrder) {
  KD_DEFAULT_FONT(font, 18);
  const std::string alef = "\xD7\x90", bet = "\xD7\x91", gimel = "\xD7\x92", dalet = "\xD7\x93";
  const struct {
    std::string text;
    std::vector<std::string> shown;  // the runs, left to right
  } cases[] = {
      {"ab " + alef + bet + " cd", {"ab ", alef + bet, " cd"}},
      {"abc (" + alef + bet + ")", {"abc (", alef + bet, ")"}},
      {"x " + alef + bet + " 12 y", {"x ", "12", " " + alef + bet + " ", "y"}},
      {alef + bet + " 12 " + gimel + dalet, {" " + gimel + dalet, "12", alef + bet + " "}},
      {alef + bet + " xy " + gimel, {" " + gimel, "xy", alef + bet + " "}},
  };
  for (const auto& c : cases) {
    TextCanvas whole(KD_TYPE_GRAY8, 160, 30, 255, 0), pieces(KD_TYPE_GRAY8, 160, 30, 255, 0);
    ASSERT_EQ(Draw(whole.dc, 2, 2, c.text, font), 1);
    LONG x = 2;
    for (const std::string& run : c.shown) {
      ASSERT_EQ(Draw(pieces.dc, x, 2, run, font), 1);
      KdTextExtent e;
      ASSERT_EQ(font.MeasureText(run.data(), run.size(), &e), 1);
      x += e.advance;
    }
    EXPECT_EQ(Pixels(whole.dc), Pixels(pieces.dc)) << c.text;
  }
}

}  // namespace
