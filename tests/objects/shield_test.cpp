/*
 * The tests drive a PShield in three stages: its table of conditions, the hue and lightness
 * conversion used to match pixels, and the protection image that exists once a context selects it.
 * Expected results come from ReferenceHue and small predicates computed pixel by pixel, so the
 * library is checked against separate arithmetic. Conditions are added before SelectShield,
 * because the first selection computes the protection. Later pixel changes reach it only through
 * Update or RebuildShield. The memory tests make one allocation fail at a time to see what state a
 * refused selection or rebuild leaves behind.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "keldraw/context/kel_draw.h"
#include "keldraw/kernels/shield_conditions_p.h"
#include "keldraw/objects/brush.h"
#include "keldraw/objects/shield.h"
#include "keldraw/platform/fault_injection_p.h"

namespace {

tagShieldCondition Condition(int16_t type, int64_t value, int16_t tolerance = 0,
                             int32_t reserved = 0) {
  tagShieldCondition c;
  std::memset(static_cast<void*>(&c), 0xA5, sizeof(c));  // padding is never compared
  c.sType = type;
  c.llValue = value;
  c.sTolerance = tolerance;
  c.lReserved = reserved;
  return c;
}

TEST(ShieldTable, TenEntriesAtMost) {
  PShield shield;
  for (int i = 0; i < 10; ++i) {
    tagShieldCondition c = Condition(KD_SHIELD_COLOR, i);
    EXPECT_EQ(shield.AddCondition(&c), 1);
  }
  tagShieldCondition extra = Condition(KD_SHIELD_HUE, 5);
  EXPECT_EQ(shield.AddCondition(&extra), 0);
  // The last entry still holds 9, so the refused eleventh condition did not overwrite it. It was a
  // hue condition, so the false flag below shows that it left no trace there either.
  EXPECT_EQ(shield.GetCondition(9)->llValue, 9);
  EXPECT_FALSE(shield.IsHueLight());
}

TEST(ShieldTable, KindZeroLeavesTheEntryFreeAndHueLightFollowsTheTable) {
  PShield shield;
  tagShieldCondition none = Condition(KD_SHIELD_NONE, 1);
  tagShieldCondition light = Condition(KD_SHIELD_LIGHTNESS, 100, 3);
  // Adding a condition of kind zero reports success yet takes up no entry, which is why the
  // lightness condition added next lands at index 0.
  EXPECT_EQ(shield.AddCondition(&none), 1);
  EXPECT_EQ(shield.GetCondition(0)->sType, KD_SHIELD_NONE);
  EXPECT_EQ(shield.AddCondition(&light), 1);
  EXPECT_EQ(shield.GetCondition(0)->llValue, 100);
  EXPECT_TRUE(shield.IsHueLight());
  EXPECT_EQ(shield.RemoveCondition(&light), 1);
  EXPECT_FALSE(shield.IsHueLight());
}

TEST(ShieldTable, RemoveClosesTheGapKeepingTheOrder) {
  PShield shield;
  tagShieldCondition a = Condition(KD_SHIELD_COLOR, 1);
  tagShieldCondition b = Condition(KD_SHIELD_TOLERANCE, 2, 7, 9);
  tagShieldCondition c = Condition(KD_SHIELD_HUE, 3, 4);
  shield.AddCondition(&a);
  shield.AddCondition(&b);
  shield.AddCondition(&c);
  shield.AddCondition(&b);  // duplicates are kept and removed together

  tagShieldCondition nearB = Condition(KD_SHIELD_TOLERANCE, 2, 7, 8);  // reserved differs
  // The result is 1 although nothing matched. The table is a, b, c, b at this point, and index 3
  // would be empty if even one b had gone.
  EXPECT_EQ(shield.RemoveCondition(&nearB), 1);
  EXPECT_EQ(shield.GetCondition(3)->sType, KD_SHIELD_TOLERANCE);

  tagShieldCondition bCopy = Condition(KD_SHIELD_TOLERANCE, 2, 7, 9);
  // All four fields match now, so both copies go in one call: a, b, c, b becomes a, c and two free
  // entries.
  EXPECT_EQ(shield.RemoveCondition(&bCopy), 1);
  EXPECT_EQ(shield.GetCondition(0)->llValue, 1);
  EXPECT_EQ(shield.GetCondition(1)->llValue, 3);
  EXPECT_EQ(shield.GetCondition(2)->sType, KD_SHIELD_NONE);
  EXPECT_EQ(shield.GetCondition(3)->sType, KD_SHIELD_NONE);
}

// Hue by the written rule with plain integer division.
int32_t ReferenceHue(int b, int g, int r) {
  const int mx = std::max(r, std::max(g, b));
  const int mn = std::min(r, std::min(g, b));
  const int d = mx - mn;
  // Equal channels have no hue. 360 lies outside the 0 to 359 range of real hues, and returning
  // here also keeps the division below from dividing by zero.
  if (d == 0) return 360;
  // The hue is kept multiplied by d so that only one division is needed. Ties go to red, then
  // green: yellow (b 0, g 255, r 255) takes the red branch with hp 255, giving 60 * 255 / 255 =
  // 60. Magenta (b 255, g 0, r 255) also takes it, with hp -255, giving -60 and finally 300.
  const int hp = r == mx ? g - b : g == mx ? b - r + 2 * d : r - g + 4 * d;
  const int h = 60 * hp / d;
  // The wrap comes after the truncating division. A small negative numerator has already become 0
  // and must stay 0, while -60 becomes 300.
  return h < 0 ? h + 360 : h;
}

TEST(ShieldHueLight, HueOfKnownColoursAndOfEveryDifference) {
  EXPECT_EQ(kd::ShieldHue(0, 0, 255), 0);      // red
  EXPECT_EQ(kd::ShieldHue(0, 255, 0), 120);    // green
  EXPECT_EQ(kd::ShieldHue(255, 0, 0), 240);    // blue
  EXPECT_EQ(kd::ShieldHue(0, 255, 255), 60);   // yellow
  EXPECT_EQ(kd::ShieldHue(1, 0, 255), 0);  // -60 / 255 truncates to 0, not to 359
  EXPECT_EQ(kd::ShieldHue(77, 77, 77), 360);
  // Every (max, min) pair with the middle byte swept, in every channel order, converted as
  // one long row (whole blocks and a tail): all hue numerators and divisors.
  std::vector<BYTE> row;
  for (int mx = 0; mx < 256; ++mx) {
    for (int mn = 0; mn <= mx; ++mn) {
      for (int mid = mn; mid <= mx; mid += 5) {
        // The six orders place the largest byte in each channel with the other two both ways
        // round, so every sector of the hue formula runs with positive and negative differences.
        // Orders that coincide when bytes are equal merely repeat a pixel.
        const int orders[6][3] = {{mx, mid, mn}, {mx, mn, mid}, {mid, mx, mn},
                                  {mn, mx, mid}, {mid, mn, mx}, {mn, mid, mx}};
        for (const auto& o : orders) row.insert(row.end(), {BYTE(o[0]), BYTE(o[1]), BYTE(o[2])});
      }
    }
  }
  row.push_back(0);  // not a pixel: the row is left with a partial block
  // The conversion works in place, so row keeps the source pixels for computing the expected
  // values.
  std::vector<BYTE> form = row;
  // The division drops the extra byte, so the conversion is told only about whole pixels. The
  // check of form.back() at the end then shows that it wrote nothing past them.
  const size_t n = row.size() / 3;
  kd::ShieldToHueLight(form.data(), n);
  // Mismatches are counted and checked once, since a separate expectation per pixel could print a
  // huge number of failures.
  int wrong = 0;
  for (size_t k = 0; k < n; ++k) {
    const int b = row[3 * k], g = row[3 * k + 1], r = row[3 * k + 2];
    const int lightness = (std::max(r, std::max(g, b)) + std::min(r, std::min(g, b))) / 2;
    // A hue can reach 360 and so needs nine bits. It takes the first two bytes of the pixel, low
    // byte first, and the lightness takes the third.
    wrong += (form[3 * k] | form[3 * k + 1] << 8) != ReferenceHue(b, g, r);
    wrong += form[3 * k + 2] != lightness;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(form.back(), 0);
}

TEST(ShieldHueLight, FormStoresHueAndLightness) {
  // Pixels are stored blue, green, red: pure red, a grey of level 40, and a strong blue. For the
  // last, d is 245 and hp is 20 + 980 = 1000, so the hue is 60000 / 245 = 244.
  BYTE row[3 * 3] = {0, 0, 255, 40, 40, 40, 255, 10, 30};
  kd::ShieldToHueLight(row, 3);
  EXPECT_EQ(row[0] | row[1] << 8, 0);
  EXPECT_EQ(row[2], 127);
  EXPECT_EQ(row[3] | row[4] << 8, 360);
  EXPECT_EQ(row[5], 40);  // a grey pixel's lightness is its level
  EXPECT_EQ(row[6] | row[7] << 8, ReferenceHue(255, 10, 30));
  EXPECT_EQ(row[8], (255 + 10) / 2);
}

// A 16 x 16 24-bit context with a spread of colours: pure primaries, greys and hues
// around the red wrap-around, then pseudo-random pixels.
PKelDraw* NewPalette() {
  auto* dc = new PKelDraw();
  // This is EXPECT and not ASSERT because the ASSERT macros can only be used in functions
  // returning void. The caller owns the returned context and deletes it.
  EXPECT_EQ(dc->CreateImage(KD_TYPE_RGB24, 16, 16, 0, nullptr, 0, 0, 15, 0, 0), 1);
  const uint32_t fixed[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0xFFFFFF, 0x808080,
                            0xF0F0F0, 0x0A00FF, 0xFF00F0, 0x2B00FF, 0xFF002B, 0x00FFFF};
  uint32_t seed = 12345;
  for (LONG i = 0; i < 256; ++i) {
    // The seed is constant and the unsigned multiplication wraps at 32 bits, so each run paints
    // the same palette. The seed also advances during the fixed entries, so changing their number
    // leaves the later pixels as they are.
    seed = seed * 1103515245u + 12345u;
    uint32_t v = i < LONG(sizeof(fixed) / 4) ? fixed[i] : (seed >> 8) & 0xFFFFFF;
    dc->SetPixel(i % 16, i / 16, v);  // blue in bits 0-7
  }
  return dc;
}

struct Bgr {
  int b, g, r;
};
Bgr PixelOf(const PKel& image, LONG x, LONG y) {
  // GetPixel returns blue in the low byte, whereas the colour of a condition or brush has red
  // there. Pure red is therefore 0x0000FF in a condition but 0xFF0000 when read back as a pixel.
  const uint64_t v = image.GetPixel(x, y);
  return {int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)};
}

int CircularDistance(int a, int b) {
  // The shorter way round the circle counts: 355 and 5 differ by 350, which gives 10.
  const int d = std::abs(a - b) % 360;
  return std::min(d, 360 - d);
}

struct KindCase {
  const char* name;
  tagShieldCondition condition;
  // The predicate states the expected outcome for one pixel. It is a plain function pointer, so
  // the lambdas in the table cannot capture anything.
  bool (*protects)(Bgr);
};

TEST(ShieldConditions, EachKindProtectsExactlyTheMatchingPixels) {
  // Tolerances apply to each channel separately, and both ends are inclusive. A tolerance of 200
  // around 128 covers every byte value. Around red 250 and blue 10, a tolerance of 40 runs past
  // the byte range, leaving only red >= 210 and blue <= 50 to test. A tolerance of -1 matches
  // nothing, not even the exact colour.
  const KindCase cases[] = {
      {"exact red", Condition(KD_SHIELD_COLOR, 0x000000FF),
       [](Bgr p) { return p.b == 0 && p.g == 0 && p.r == 255; }},
      {"exact ignores bits 24-31", Condition(KD_SHIELD_COLOR, 0x7F808080),
       [](Bgr p) { return p.b == 128 && p.g == 128 && p.r == 128; }},
      {"tolerance wide", Condition(KD_SHIELD_TOLERANCE, 0x808080, 200), [](Bgr) { return true; }},
      {"tolerance clamped", Condition(KD_SHIELD_TOLERANCE, RGB(250, 128, 10), 40),
       [](Bgr p) { return p.r >= 210 && std::abs(p.g - 128) <= 40 && p.b <= 50; }},
      {"tolerance negative", Condition(KD_SHIELD_TOLERANCE, 0x808080, -1),
       [](Bgr) { return false; }},
      {"hue 0 +-10", Condition(KD_SHIELD_HUE, 0, 10),
       [](Bgr p) {
         // Grey must be excluded explicitly: CircularDistance(360, 0) is 0, so without the first
         // test each grey pixel would count as red.
         const int h = ReferenceHue(p.b, p.g, p.r);
         return h != 360 && CircularDistance(h, 0) <= 10;
       }},
      {"hue 355 +-10", Condition(KD_SHIELD_HUE, 355, 10),
       [](Bgr p) {
         // The accepted hues run from 345 through 0 to 5, so this case crosses the wrap from the
         // other side.
         const int h = ReferenceHue(p.b, p.g, p.r);
         return h != 360 && CircularDistance(h, 355) <= 10;
       }},
      {"hue 120 +-60", Condition(KD_SHIELD_HUE, 120, 60),
       [](Bgr p) {
         const int h = ReferenceHue(p.b, p.g, p.r);
         // No separate grey test is needed here, because 360 is already above 180.
         return h >= 60 && h <= 180;
       }},
      {"grey", Condition(KD_SHIELD_HUE, 360, 5), [](Bgr p) { return p.b == p.g && p.g == p.r; }},
      {"lightness 250 +-10", Condition(KD_SHIELD_LIGHTNESS, 250, 10),
       [](Bgr p) {
         const int l = (std::max(p.r, std::max(p.g, p.b)) + std::min(p.r, std::min(p.g, p.b))) / 2;
         // The range is 240 to 260, but lightness ends at 255, so only the lower bound can reject
         // a pixel.
         return l >= 240;
       }},
      {"lightness 5 +-10", Condition(KD_SHIELD_LIGHTNESS, 5, 10),
       [](Bgr p) {
         const int l = (std::max(p.r, std::max(p.g, p.b)) + std::min(p.r, std::min(p.g, p.b))) / 2;
         return l <= 15;
       }},
  };
  for (const KindCase& c : cases) {
    // Each case gets its own context and shield, since conditions in one shield add up and would
    // blur which kind protected a pixel.
    PKelDraw* dc = NewPalette();
    PShield shield;
    tagShieldCondition cond = c.condition;
    ASSERT_EQ(shield.AddCondition(&cond), 1);
    dc->SelectShield(&shield);
    ASSERT_NE(shield.GetProtectImage(), nullptr);
    int wrong = 0, matched = 0;
    for (LONG y = 0; y < 16; ++y) {
      // GetHorLine writes one byte per pixel and includes both end columns, so 0 to 15 fills all
      // 16 bytes.
      BYTE line[16];
      ASSERT_EQ(shield.GetHorLine(0, 15, y, line), 1);
      for (LONG x = 0; x < 16; ++x) {
        const bool want = c.protects(PixelOf(*dc, x, y));
        matched += want;
        wrong += line[x] != (want ? 255 : 0);
      }
    }
    EXPECT_EQ(wrong, 0) << c.name;
    // A case that matches no palette pixel would prove little, so each one needs at least one
    // match. The negative tolerance is exempted by its name, which must therefore stay the same in
    // the table and here.
    EXPECT_GT(matched + (std::strcmp(c.name, "tolerance negative") == 0), 0) << c.name;
    delete dc;
  }
}

TEST(ShieldConditions, ConditionsAccumulateAndPaintingSparesProtectedPixels) {
  PKelDraw* dc = NewPalette();
  PShield shield;
  tagShieldCondition red = Condition(KD_SHIELD_COLOR, 0x0000FF);
  tagShieldCondition grey = Condition(KD_SHIELD_HUE, 360);
  shield.AddCondition(&red);
  shield.AddCondition(&grey);
  std::vector<uint64_t> before;
  // The colours are saved before painting, because the fill destroys the values needed to decide
  // which pixels should have survived.
  for (LONG i = 0; i < 256; ++i) before.push_back(dc->GetPixel(i % 16, i / 16));
  dc->SelectShield(&shield);
  PBrush brush;
  brush.CreateSolidBrush(RGB(1, 2, 3));
  dc->SelectBrush(&brush);
  ASSERT_EQ(dc->FillRect(nullptr), 1);
  for (LONG i = 0; i < 256; ++i) {
    const uint64_t v = before[i];
    // The last comparison needs no mask, because a 24-bit pixel value has nothing above bit 23.
    const bool isGrey = (v & 0xFF) == ((v >> 8) & 0xFF) && ((v >> 8) & 0xFF) == (v >> 16);
    const bool kept = v == 0xFF0000 || isGrey;  // red: blue 0, green 0, red FF
    // The brush colour RGB(1, 2, 3) reads back as 0x010203, with red in the high byte. The
    // palette's 0x0000FF pixel is blue and gets painted over.
    EXPECT_EQ(dc->GetPixel(i % 16, i / 16), kept ? v : 0x010203u) << i;
  }
  delete dc;
}

TEST(ShieldRebuild, UpdateProtectsNewlyMatchingPixelsOfTheChangedArea) {
  PKelDraw dc;
  ASSERT_EQ(dc.CreateImage(KD_TYPE_RGB24, 8, 8, 0, nullptr, 0, 0, 15, 0, 0), 1);
  PShield shield;
  tagShieldCondition red = Condition(KD_SHIELD_COLOR, RGB(255, 0, 0));
  shield.AddCondition(&red);
  // The image is still black, so no pixel matches red and the first fill can write its corner.
  dc.SelectShield(&shield);
  PBrush brush;
  brush.CreateSolidBrush(RGB(255, 0, 0));
  dc.SelectBrush(&brush);
  // Changes made so far are dropped here, leaving the corner fill as the only changed area that
  // Update has to look at.
  dc.Validate();
  RECT corner = {0, 0, 2, 2};
  ASSERT_EQ(dc.FillRect(&corner), 1);
  // The corner has only now turned red. Without this call it would not yet be protected, and the
  // green fill would cover it.
  dc.Update();
  brush.CreateSolidBrush(RGB(0, 255, 0));
  dc.SelectBrush(nullptr);
  dc.SelectBrush(&brush);
  ASSERT_EQ(dc.FillRect(nullptr), 1);
  for (LONG y = 0; y < 8; ++y) {
    for (LONG x = 0; x < 8; ++x) {
      EXPECT_EQ(dc.GetPixel(x, y), x < 2 && y < 2 ? 0xFF0000u : 0x00FF00u) << x << "," << y;
    }
  }
}

TEST(ShieldRebuild, FullRebuildCoversTheFirstAndLastRowsAndFollowsSizeChanges) {
  PKelDraw dc;
  ASSERT_EQ(dc.CreateImage(KD_TYPE_RGB24, 5, 4, 0, nullptr, 0, 0, 15, 0, 0), 1);
  PShield shield;
  tagShieldCondition white = Condition(KD_SHIELD_COLOR, 0xFFFFFF);
  shield.AddCondition(&white);
  dc.SelectShield(&shield);
  dc.SetPixel(0, 0, 0xFFFFFF);
  dc.SetPixel(4, 3, 0xFFFFFF);
  dc.Validate();  // the changed area is forgotten: only a full rebuild sees the pixels
  // With 0 only the changed area is examined. That area is empty, so the call succeeds and the
  // white pixel at (0, 0) stays unprotected.
  EXPECT_EQ(shield.RebuildShield(0), 1);
  EXPECT_EQ(shield.GetProtectImage()->GetPixel(0, 0), 0u);
  EXPECT_EQ(shield.RebuildShield(1), 1);
  EXPECT_NE(shield.GetProtectImage()->GetPixel(0, 0), 0u);
  EXPECT_NE(shield.GetProtectImage()->GetPixel(4, 3), 0u);
  // The black neighbour of the last pixel shows that the full rebuild still tests pixels one by
  // one and does not mark the whole row.
  EXPECT_EQ(shield.GetProtectImage()->GetPixel(3, 3), 0u);

  ASSERT_EQ(dc.CreateImage(KD_TYPE_RGB24, 9, 3, 0, nullptr, 0, 0xFFFFFF, 15, 0, 0), 1);
  // With the changed area emptied, the protection of (8, 2) below can only come from the change of
  // size.
  dc.Validate();
  EXPECT_EQ(shield.RebuildShield(0), 1);  // a new size means a new, whole protection
  ASSERT_EQ(shield.GetProtectImage()->GetImageWidth(), 9);
  EXPECT_NE(shield.GetProtectImage()->GetPixel(8, 2), 0u);
}

// A shield shared by contexts of one depth and two sizes keeps the protection computed at
// its first selection until a rebuild; the larger context's spans beyond it are not
// protected, whatever the line held before.
TEST(ShieldRebuild, SpansBeyondTheProtectionImageAreUnprotected) {
  PKelDraw big, small;
  ASSERT_EQ(big.CreateImage(KD_TYPE_RGB24, 8, 4, 0, nullptr, 0, 0, 15, 0, 0), 1);
  ASSERT_EQ(small.CreateImage(KD_TYPE_RGB24, 4, 2, 0, nullptr, 0, 0, 15, 0, 0), 1);
  PShield shield;
  tagShieldCondition black = Condition(KD_SHIELD_COLOR, 0);
  shield.AddCondition(&black);
  // The small context selects first, so the protection is 4 x 2. The later selection by the larger
  // one does not recompute it.
  small.SelectShield(&shield);
  big.SelectShield(&shield);
  ASSERT_EQ(shield.GetProtectImage()->GetImageWidth(), 4);
  struct Case {
    LONG x0, x1, y;
    const char* want;  // '#' 255, '.' 0
  };
  // Output starts at x0 even when that is negative: from -2 to 5, two bytes lie left of the
  // protection, four lie inside it and two lie to its right. Rows 3 and -1 fall below and above
  // its two rows.
  const Case cases[] = {
      {0, 7, 1, "####...."}, {-2, 5, 0, "..####.."}, {0, 7, 3, "........"}, {0, 3, -1, "...."}};
  for (const Case& c : cases) {
    BYTE line[8];
    // The filler is neither 0 nor 255, so a byte that GetHorLine fails to write appears as '?' in
    // the string.
    std::memset(line, 0x77, sizeof(line));
    shield.GetHorLine(c.x0, c.x1, c.y, line);
    std::string got;
    for (LONG i = 0; i <= c.x1 - c.x0; ++i) got += line[i] == 255 ? '#' : line[i] == 0 ? '.' : '?';
    EXPECT_EQ(got, c.want) << c.x0 << ".." << c.x1 << " row " << c.y;
  }

  // Painting the larger context spares only the pixels the protection names.
  PBrush brush;
  brush.CreateSolidBrush(RGB(1, 2, 3));
  big.SelectBrush(&brush);
  ASSERT_EQ(big.FillRect(nullptr), 1);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 8; ++x)
      EXPECT_EQ(big.GetPixel(x, y), x < 4 && y < 2 ? 0u : 0x010203u) << x << "," << y;
  // The brush was declared after the context and is destroyed before it, so it is deselected while
  // both still exist.
  big.SelectBrush(nullptr);
}

TEST(ShieldRebuild, WithoutAnOwnerTheProtectionGoes) {
  PShield shield;
  // A rebuild without an owner succeeds but leaves no protection, so both line calls return 0 and
  // do not touch the buffer.
  EXPECT_EQ(shield.RebuildShield(1), 1);
  BYTE line[2] = {7, 7};
  EXPECT_EQ(shield.GetHorLine(0, 1, 0, line), 0);
  EXPECT_EQ(shield.FilterHorLine(0, 1, 0, line), 0);
  EXPECT_EQ(line[0], 7);
}

TEST(ShieldMemory, EveryFailedAllocationOfTheFirstSelectionRefusesIt) {
  PKelDraw dc;
  ASSERT_EQ(dc.CreateImage(KD_TYPE_RGB24, 8, 8, 0, nullptr, 0, 0, 15, 0, 0), 1);
  PShield shield;
  tagShieldCondition black = Condition(KD_SHIELD_COLOR, 0);
  shield.AddCondition(&black);
  const int64_t live = kd::test::LiveAllocations();
  bool selected = false;
  // Each round fails one later allocation, until n exceeds the number the selection makes and it
  // goes through. The limit of 10 stops the loop if it never does.
  for (int64_t n = 1; !selected && n < 10; ++n) {
    kd::test::FailAllocationAt(n);
    dc.SelectShield(&shield);
    // Injection is switched off before the checks, so that a pending failure cannot hit an
    // allocation made outside the selection.
    kd::test::FailAllocationAt(0);
    selected = dc.GetShield() == &shield;
    if (!selected) {
      EXPECT_EQ(shield.GetSelectCount(), 0) << n;
      EXPECT_EQ(shield.GetProtectImage(), nullptr) << n;
      EXPECT_EQ(kd::test::LiveAllocations(), live) << n;
    }
  }
  ASSERT_TRUE(selected);
  EXPECT_NE(shield.GetProtectImage()->GetPixel(7, 7), 0u);  // computed, not blank
  dc.SelectShield(nullptr);
  // Deselecting releases the protection image even though the shield itself is still alive.
  EXPECT_EQ(kd::test::LiveAllocations(), live);
}

TEST(ShieldMemory, RowBlockFailureKeepsThePreviousProtection) {
  PKelDraw dc;
  ASSERT_EQ(dc.CreateImage(KD_TYPE_RGB24, 8, 8, 0, nullptr, 0, 0, 15, 0, 0), 1);
  PShield shield;
  tagShieldCondition black = Condition(KD_SHIELD_COLOR, 0);
  shield.AddCondition(&black);
  dc.SelectShield(&shield);
  ASSERT_NE(shield.GetProtectImage()->GetPixel(3, 3), 0u);
  // SetPixel writes even to a protected pixel. The pixel is no longer black, so a completed
  // rebuild must clear its protection, while a failed one must leave the old non-zero value.
  dc.SetPixel(3, 3, 0x123456);
  const int64_t live = kd::test::LiveAllocations();
  int32_t result = 0;
  for (int64_t n = 1; result == 0 && n < 10; ++n) {
    kd::test::FailAllocationAt(n);
    result = shield.RebuildShield(1);
    kd::test::FailAllocationAt(0);
    // This holds after success too: a rebuild at the same size ends with as many live blocks as it
    // began with.
    EXPECT_EQ(kd::test::LiveAllocations(), live);
    if (result == 0) {
      EXPECT_NE(shield.GetProtectImage()->GetPixel(3, 3), 0u) << n;
    }
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(shield.GetProtectImage()->GetPixel(3, 3), 0u);
}

}  // namespace
