/*
 * Exercises brushes through the contexts that select them. Creating a brush records its style,
 * colours or image; selecting it binds it to the context's bit depth and, for a hatch, builds the
 * tile; GetHorLine then writes a run of pixels for that depth. Several tests inject allocation
 * failures and compare the count of live allocations before and after. Most brushes here are
 * locals declared after their context, so the context is deleted first, often with the brush still
 * selected.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"
#include "keldraw/platform/fault_injection_p.h"

namespace {

// The caller deletes the context. A failed image creation is reported, but the context is still
// returned.
PKelDraw* NewContext(int32_t type, LONG w = 4, LONG h = 4) {
  auto* dc = new PKelDraw();
  EXPECT_EQ(dc->CreateImage(type, w, h, 0, nullptr, 0, 0, 15, 0, 0), 1);
  return dc;
}

TEST(Brush, CreateRejectsBadArguments) {
  PBrush brush;
  // Hatch styles run from 0 to 5. A refused style leaves the brush solid, as it was.
  EXPECT_EQ(brush.CreateHatchBrush(6, 1, 2), 0);
  EXPECT_EQ(brush.CreateHatchBrush(-1, 1, 2), 0);
  EXPECT_EQ(brush.GetStyle(), KD_BRUSH_SOLID);
  EXPECT_EQ(brush.CreatePatternBrush(nullptr), 0);
  // The image is allocated on the heap and handed over: once the brush has accepted it, the test
  // does not delete it.
  auto* image = new PKel();
  ASSERT_EQ(image->CreateImage(KD_TYPE_GRAY8, 2, 2, 0, nullptr, 0, 0, 15, 0, 0), 1);
  EXPECT_EQ(brush.CreatePatternBrush(image), 1);
  EXPECT_EQ(brush.CreatePatternBrush(image), 0);  // already held: not destroyed
  EXPECT_EQ(brush.GetPattern(), image);
  EXPECT_TRUE(image->IsEnableRepeat());
}

struct SolidCase {
  int32_t type;
  int64_t color;
  // Both ends are included, so 3 to 10 is eight pixels and fills one byte at one bit per pixel,
  // while 3 to 11 is nine and needs two. The output is packed from the start of the buffer,
  // whatever x0 is.
  LONG x0, x1;
  std::vector<BYTE> expected;  // every byte written, then nothing more
};

TEST(Brush, SolidColourLinesOfEveryDepth) {
  // Colours are cut to the depth: 0x1A7 becomes 0xA7 and 0x12345 becomes 0x2345, low byte first.
  // True colours are written blue first, so RGB(0x30, 0x20, 0x10) gives 10 20 30, and at 32 bits
  // the top byte of the colour is dropped and 0 written. A 48-bit pixel takes the low six bytes of
  // the colour.
  const SolidCase cases[] = {
      {KD_TYPE_MONO, 1, 3, 10, {0xFF}},
      {KD_TYPE_MONO, 0, 3, 11, {0x00, 0x00}},
      {KD_TYPE_MONO, int64_t{1} << 40, 0, 0, {0xFF}},  // any set bit of the 64 counts
      {KD_TYPE_PAL4, 0x05, 0, 2, {0x55, 0x55}},
      {KD_TYPE_GRAY8, 0x1A7, 0, 2, {0xA7, 0xA7, 0xA7}},
      {KD_TYPE_RGB565, 0x12345, 5, 7, {0x45, 0x23, 0x45, 0x23, 0x45, 0x23}},
      {KD_TYPE_RGB24, RGB(0x30, 0x20, 0x10), 0, 4,
       {0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30}},
      {KD_TYPE_RGB32, RGB(0x30, 0x20, 0x10) | 0x7F000000, 0, 1,
       {0x10, 0x20, 0x30, 0x00, 0x10, 0x20, 0x30, 0x00}},
      {KD_TYPE_RGB48, int64_t{0x7FEE112233445566}, 2, 3,
       {0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}},
  };
  for (const SolidCase& c : cases) {
    PKelDraw* dc = NewContext(c.type, 16, 2);
    PBrush brush;
    ASSERT_EQ(brush.CreateSolidBrush(c.color), 1);
    // The brush takes its bit depth from the selection, and GetHorLine needs it to choose the
    // pixel format.
    dc->SelectBrush(&brush);
    // Eight extra bytes of 0xCD catch a line that runs past its last byte.
    std::vector<BYTE> line(c.expected.size() + 8, 0xCD);
    EXPECT_EQ(brush.GetHorLine(c.x0, c.x1, 1, line.data()), 1);
    std::vector<BYTE> want = c.expected;
    want.resize(line.size(), 0xCD);
    EXPECT_EQ(line, want) << "type " << c.type;
    delete dc;
  }
}

TEST(Brush, SolidLineOfAnUnknownDepthIsRefused) {
  PKelDraw* dc = NewContext(KD_TYPE_RGB24);
  PBrush brush;
  brush.CreateSolidBrush(0x123456);
  dc->SelectBrush(&brush);
  dc->SelectBrush(nullptr);  // released: bit depth 0
  BYTE line[8];
  std::memset(line, 0xCD, sizeof(line));
  EXPECT_EQ(brush.GetHorLine(0, 1, 0, line), 0);
  EXPECT_EQ(line[0], 0xCD);
  delete dc;
}

bool HatchBit(int32_t style, LONG x, LONG y) {
  // The high bit of a pattern byte is column 0, so column 7 is the lowest bit. The coordinates
  // must not be negative, because % would then give a negative index or a shift above 7.
  return (PBrush::m_pHatchPattern[style][y % 8] >> (7 - x % 8)) & 1;
}

TEST(Brush, HatchTilesRepeatThePatternOverTheWholeTile) {
  for (int32_t style = 0; style <= 5; ++style) {
    PKelDraw* dc = NewContext(KD_TYPE_GRAY8);
    PBrush brush;
    ASSERT_EQ(brush.CreateHatchBrush(style, 200, 50), 1);
    EXPECT_EQ(brush.GetPattern(), nullptr);  // the tile is built at selection
    dc->SelectBrush(&brush);
    const PKel* tile = brush.GetPattern();
    ASSERT_NE(tile, nullptr);
    // The tile holds the 8 by 8 pattern 16 times in each direction; set bits take the first
    // colour, 200, and clear bits the second, 50.
    ASSERT_EQ(tile->GetImageWidth(), 128);
    ASSERT_EQ(tile->GetImageHeight(), 128);
    int wrong = 0;
    for (LONG y = 0; y < 128; ++y) {
      for (LONG x = 0; x < 128; ++x) {
        wrong += tile->GetPixel(x, y) != (HatchBit(style, x, y) ? 200u : 50u);
      }
    }
    EXPECT_EQ(wrong, 0) << "style " << style;
    delete dc;
  }
  // The diagonal style paints exactly where the row equals the column modulo 8.
  for (LONG i = 0; i < 16; ++i) {
    for (LONG j = 0; j < 16; ++j) EXPECT_EQ(HatchBit(2, j, i), i % 8 == j % 8);
  }
}

TEST(Brush, HatchColoursOnTrueColourTilesAreReorderedAndLinesWrap) {
  PKelDraw* dc = NewContext(KD_TYPE_RGB24);
  PBrush brush;
  brush.CreateHatchBrush(1, RGB(0x30, 0x20, 0x10), RGB(0xA0, 0xB0, 0xC0));
  dc->SelectBrush(&brush);
  ASSERT_NE(brush.GetPattern(), nullptr);
  // RGB puts red in the low byte, so the colour given is 0x102030, while the pixel reads back with
  // red on top as 0x302010.
  EXPECT_EQ(brush.GetPattern()->GetPixel(7, 3), 0x302010u);   // column 7: fore
  EXPECT_EQ(brush.GetPattern()->GetPixel(6, 3), 0xA0B0C0u);
  // Columns 126..135 cross the tile's edge: 127 and 135 are fore.
  BYTE line[30];
  // Row 200 lies below the tile's 128 rows and must wrap as well. Ten pixels of three bytes fill
  // the buffer exactly.
  ASSERT_EQ(brush.GetHorLine(126, 135, 200, line), 1);
  for (int i = 0; i < 10; ++i) {
    const bool fore = (126 + i) % 8 == 7;
    EXPECT_EQ(line[3 * i], fore ? 0x10 : 0xC0) << i;
    EXPECT_EQ(line[3 * i + 2], fore ? 0x30 : 0xA0) << i;
  }
  // A new colour redraws the tile at once.
  EXPECT_EQ(brush.SetBrushColor(RGB(1, 2, 3), RGB(4, 5, 6)), 1);
  EXPECT_EQ(brush.GetPattern()->GetPixel(15, 0), 0x010203u);
  // The tile survives unselection.
  dc->SelectBrush(nullptr);
  EXPECT_NE(brush.GetPattern(), nullptr);
  delete dc;
}

TEST(Brush, PatternBrushReadsTheImageFromTheOrigin) {
  PKelDraw* dc = NewContext(KD_TYPE_GRAY8, 16, 4);
  auto* pattern = new PKel();
  ASSERT_EQ(pattern->CreateImage(KD_TYPE_GRAY8, 7, 3, 0, nullptr, 0, 0, 15, 0, 0), 1);
  for (LONG y = 0; y < 3; ++y) {
    // The value names its place: tens for the row, units for the column, so a wrong offset can be
    // read from the failing byte.
    for (LONG x = 0; x < 7; ++x) pattern->SetPixel(x, y, static_cast<uint64_t>(10 * y + x));
  }
  PBrush brush;
  ASSERT_EQ(brush.CreatePatternBrush(pattern), 1);
  EXPECT_EQ(brush.GetBitCount(), 8);
  CPoint org(5, -1);
  brush.SetOrgPoint(&org);
  dc->SelectBrush(&brush);
  ASSERT_EQ(dc->GetBrush(), &brush);
  BYTE line[12];
  ASSERT_EQ(brush.GetHorLine(-3, 8, 2, line), 1);
  for (int i = 0; i < 12; ++i) {
    // The origin is added to the coordinate before wrapping: x = -3 gives column 2 and the first
    // byte is 12, followed by 13 to 16, then 10 as column 7 wraps to 0.
    const int column = ((-3 + i + 5) % 7 + 7) % 7;
    EXPECT_EQ(line[i], 10 * 1 + column) << i;  // row 2 - 1
  }
  // An origin near the end of the coordinate range still reads the right columns.
  CPoint far(INT32_MAX, 0);
  brush.SetOrgPoint(&far);
  ASSERT_EQ(brush.GetHorLine(INT32_MAX - 1, INT32_MAX, 0, line), 1);
  // The sum, 4294967293, does not fit in 32 bits. Its remainder by 7 is 1, whereas a sum wrapped
  // to -3 would land on column 4.
  const int64_t first = (int64_t{INT32_MAX} - 1 + INT32_MAX) % 7;
  EXPECT_EQ(line[0], first);
  // With a pattern there is no tile to redraw and the call returns 0, yet both colours are stored.
  EXPECT_EQ(brush.SetBrushColor(1, 2), 0);
  EXPECT_EQ(brush.GetForeColor(), 1);
  EXPECT_EQ(brush.GetBackColor(), 2);
  delete dc;
}

TEST(Brush, PatternOfAnotherDepthIsRefused) {
  PKelDraw* dc = NewContext(KD_TYPE_RGB24);
  auto* pattern = new PKel();
  ASSERT_EQ(pattern->CreateImage(KD_TYPE_GRAY8, 2, 2, 0, nullptr, 0, 0, 15, 0, 0), 1);
  PBrush brush;
  brush.CreatePatternBrush(pattern);
  dc->SelectBrush(&brush);
  // The image is not converted to the context's depth. The refusal leaves the slot empty and the
  // brush without a count or an owner.
  EXPECT_EQ(dc->GetBrush(), nullptr);
  EXPECT_EQ(brush.GetSelectCount(), 0);
  EXPECT_EQ(brush.GetOwnerImage(), nullptr);
  delete dc;
}

TEST(Brush, TileCreationFailureRefusesTheSelection) {
  PKelDraw* dc = NewContext(KD_TYPE_RGB24);
  PBrush brush;
  brush.CreateHatchBrush(3, 1, 2);
  // The baseline is taken after the brush is set up, so a difference later can come only from the
  // selection.
  const int64_t live = kd::test::LiveAllocations();
  // The argument picks which coming allocation fails, counted from 1; 0 switches the injection off
  // so that the checks and the retry run normally.
  kd::test::FailAllocationAt(1);
  dc->SelectBrush(&brush);
  kd::test::FailAllocationAt(0);
  EXPECT_EQ(dc->GetBrush(), nullptr);
  EXPECT_EQ(brush.GetSelectCount(), 0);
  EXPECT_EQ(brush.GetPattern(), nullptr);
  EXPECT_EQ(kd::test::LiveAllocations(), live);
  dc->SelectBrush(&brush);  // and succeeds once memory is there
  EXPECT_EQ(dc->GetBrush(), &brush);
  delete dc;
}

TEST(Brush, EveryFailedAllocationOfTheTileRefusesTheSelectionCleanly) {
  PKelDraw* dc = NewContext(KD_TYPE_GRAY8);
  const int64_t live = kd::test::LiveAllocations();
  bool selected = false;
  // The failing allocation moves one further on each round, until the selection gets through. The
  // limit of 64 stops a loop that would never succeed, and the check after it tells the two
  // endings apart.
  for (int64_t n = 1; !selected && n < 64; ++n) {
    // A new brush for each round keeps the leftovers of one failure from affecting the next.
    PBrush brush;
    brush.CreateHatchBrush(5, 200, 10);
    kd::test::FailAllocationAt(n);
    dc->SelectBrush(&brush);
    kd::test::FailAllocationAt(0);
    selected = dc->GetBrush() == &brush;
    if (selected) {
      int wrong = 0;  // a selected brush has its whole tile
      for (LONG y = 0; y < 128; ++y) {
        for (LONG x = 0; x < 128; ++x) {
          wrong += brush.GetPattern()->GetPixel(x, y) != (HatchBit(5, x, y) ? 200u : 10u);
        }
      }
      EXPECT_EQ(wrong, 0) << n;
      // Releasing the tile here lets the same live count hold for success and refusal.
      brush.DeleteObject();
    } else {
      EXPECT_EQ(brush.GetSelectCount(), 0) << n;
      EXPECT_EQ(brush.GetPattern(), nullptr) << n;
    }
    EXPECT_EQ(kd::test::LiveAllocations(), live) << n;
  }
  EXPECT_TRUE(selected);
  delete dc;
}

TEST(Brush, DeleteObjectDestroysThePatternAndRestoresTheDefaults) {
  PKelDraw* dc = NewContext(KD_TYPE_GRAY8);
  const int64_t live = kd::test::LiveAllocations();
  PBrush brush;
  brush.CreateHatchBrush(4, 9, 8);
  dc->SelectBrush(&brush);
  // Selecting the hatch must have allocated its tile; otherwise the return to the baseline below
  // would prove nothing.
  EXPECT_GT(kd::test::LiveAllocations(), live);
  EXPECT_EQ(brush.DeleteObject(), 1);
  EXPECT_EQ(kd::test::LiveAllocations(), live);
  EXPECT_EQ(dc->GetBrush(), nullptr);
  EXPECT_EQ(brush.GetStyle(), KD_BRUSH_SOLID);
  EXPECT_EQ(brush.GetForeColor(), 0);
  EXPECT_EQ(brush.GetBackColor(), 0x00FFFFFF);
  delete dc;
}

}  // namespace

namespace {

// A hatch tile belongs to the brush: once no context holds the brush, a context of another
// depth gets a tile of its own instead of a refusal; while one holds it, the depth is bound.
TEST(Brush, FreeHatchBrushFollowsANewDepth) {
  PKelDraw* grey = NewContext(KD_TYPE_GRAY8);
  PKelDraw* colour = NewContext(KD_TYPE_RGB24);
  PBrush brush;
  ASSERT_EQ(brush.CreateHatchBrush(2, RGB(0x30, 0x20, 0x10), RGB(0xFF, 0xFF, 0xFF)), 1);
  grey->SelectBrush(&brush);
  ASSERT_EQ(grey->GetBrush(), &brush);
  colour->SelectBrush(&brush);
  EXPECT_EQ(colour->GetBrush(), nullptr);  // held at 8 bits
  grey->SelectBrush(nullptr);
  colour->SelectBrush(&brush);
  ASSERT_EQ(colour->GetBrush(), &brush);
  ASSERT_NE(brush.GetPattern(), nullptr);
  // The 8-bit tile from the first selection has been replaced by one at the new context's depth.
  EXPECT_EQ(brush.GetPattern()->GetBitCount(), 24);
  BYTE line[3 * 2];
  ASSERT_EQ(brush.GetHorLine(0, 1, 0, line), 1);  // (0, 0) is fore, (1, 0) back
  const BYTE expected[] = {0x10, 0x20, 0x30, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(line, expected, sizeof(expected)), 0);
  delete colour;
  delete grey;
}

// A second selection that finds no memory for redrawing the tile is refused; the selection
// that holds the brush already keeps it with its whole tile.
TEST(Brush, FailedSecondSelectionLeavesTheFirstItsTile) {
  PKelDraw* first = NewContext(KD_TYPE_GRAY8);
  PKelDraw* second = NewContext(KD_TYPE_GRAY8);
  PBrush brush;
  ASSERT_EQ(brush.CreateHatchBrush(5, 200, 10), 1);
  first->SelectBrush(&brush);
  ASSERT_EQ(first->GetBrush(), &brush);
  bool selected = false;
  int refused = 0;
  for (int64_t n = 1; !selected && n < 64; ++n) {
    kd::test::FailAllocationAt(n);
    second->SelectBrush(&brush);
    kd::test::FailAllocationAt(0);
    selected = second->GetBrush() == &brush;
    refused += !selected;
    // A refused selection must take back its own reference and no more: the count stays at 1, and
    // reaches 2 on success.
    EXPECT_EQ(brush.GetSelectCount(), selected ? 2 : 1) << n;
    ASSERT_NE(brush.GetPattern(), nullptr) << n;
    int wrong = 0;
    for (LONG y = 0; y < 128; ++y)
      for (LONG x = 0; x < 128; ++x)
        wrong += brush.GetPattern()->GetPixel(x, y) != (HatchBit(5, x, y) ? 200u : 10u);
    EXPECT_EQ(wrong, 0) << n;
  }
  EXPECT_TRUE(selected);
  // At least one refusal shows that the second selection does allocate. Without it the loop would
  // end in its first round with the failure case untested.
  EXPECT_GT(refused, 0);
  delete second;
  delete first;
}

}  // namespace
