// Reading BMP files: every pixel format and header version on tiny hand-made files, RLE
// streams with their escapes, and malformed files, which must fail and leave the image as it
// was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "keldraw/image/kel.h"
#include "keldraw/platform/fault_injection_p.h"
#include "image/kel_reference.h"

namespace {

// ---- a small BMP file writer --------------------------------------------------------------

struct BmpFile {
  // The defaults describe a 3 by 2 image with 24 bits a pixel behind a 40-byte header. A test sets
  // just the fields it needs, and Encode works out every offset and count left at -1.
  uint32_t headerBytes = 40;  // 12 (core), 40, 108 or 124
  int32_t width = 3;
  int32_t height = 2;
  uint32_t planes = 1;
  uint32_t bits = 24;
  uint32_t compression = 0;
  std::vector<uint32_t> masks;   // behind a 40-byte header, else inside the header
  std::vector<RGBQUAD> palette;  // 4 bytes an entry, 3 with a core header
  int64_t clrUsed = -1;          // -1: the palette's size
  std::vector<BYTE> pixels;      // the pixel data as stored
  int64_t offBits = -1;          // -1: right behind the palette
};

// Writes the low `bytes` bytes of v, lowest first, the byte order of BMP fields. Nothing is
// resized, so at + bytes must lie inside the vector. A negative number cast to uint32_t comes out
// in two's complement: -2 in 4 bytes is FE FF FF FF.
void Put(std::vector<BYTE>* out, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) (*out)[at + i] = BYTE(v >> (8 * i));
}

// Lays out the file as a 14-byte file header, the info header, masks behind a 40-byte header, the
// palette and the pixels. Field values are not checked, so the same code can write malformed
// files.
std::vector<BYTE> Encode(const BmpFile& f) {
  const bool core = f.headerBytes == 12;
  // Larger headers already have room for the masks, so only the 40-byte one grows. With three
  // masks the palette starts at 14 + 40 + 12 = 66; behind a 124-byte header it starts at 138.
  const size_t maskBytes = f.headerBytes == 40 ? 4 * f.masks.size() : 0;
  const size_t paletteAt = 14 + f.headerBytes + maskBytes;
  const size_t dataAt = paletteAt + f.palette.size() * (core ? 3 : 4);
  const size_t off = f.offBits >= 0 ? size_t(f.offBits) : dataAt;
  // The buffer must reach past both the palette and a pixel offset set by hand, whichever ends
  // later, or the writes below would leave it. The zero fill also supplies every field and palette
  // byte that is not written.
  std::vector<BYTE> out(std::max(dataAt, off) + f.pixels.size(), 0);
  out[0] = 'B';
  out[1] = 'M';
  Put(&out, 2, uint32_t(out.size()), 4);
  Put(&out, 10, uint32_t(off), 4);
  Put(&out, 14, f.headerBytes, 4);
  // The core header stores width and height in 2 bytes each, which moves planes and bit count to
  // 22 and 24. It has no fields for compression, masks or the number of colours, so those members
  // are ignored here.
  if (core) {
    Put(&out, 18, uint32_t(f.width), 2);
    Put(&out, 20, uint32_t(f.height), 2);
    Put(&out, 22, f.planes, 2);
    Put(&out, 24, f.bits, 2);
  } else {
    Put(&out, 18, uint32_t(f.width), 4);
    Put(&out, 22, uint32_t(f.height), 4);
    Put(&out, 26, f.planes, 2);
    Put(&out, 28, f.bits, 2);
    Put(&out, 30, f.compression, 4);
    Put(&out, 34, uint32_t(f.pixels.size()), 4);
    Put(&out, 38, 2835, 4);
    Put(&out, 42, 2835, 4);
    // An explicit 0 is written as it is, which lets a test state no count while -1 follows the
    // palette.
    Put(&out, 46, uint32_t(f.clrUsed >= 0 ? f.clrUsed : int64_t(f.palette.size())), 4);
    // Offset 54 is 14 + 40, so it is both the first byte behind a 40-byte header and the place of
    // the mask fields in the longer ones.
    for (size_t i = 0; i < f.masks.size(); ++i)
      Put(&out, 54 + 4 * i, f.masks[i], 4);  // behind or inside the header alike
  }
  for (size_t i = 0; i < f.palette.size(); ++i) {
    // Entries are stored blue first. The fourth byte of a 4-byte entry stays 0.
    BYTE* e = &out[paletteAt + i * (core ? 3 : 4)];
    e[0] = f.palette[i].rgbBlue;
    e[1] = f.palette[i].rgbGreen;
    e[2] = f.palette[i].rgbRed;
  }
  std::copy(f.pixels.begin(), f.pixels.end(), out.begin() + long(off));
  return out;
}

// Rows in file order, each padded with zeros to 4 bytes.
std::vector<BYTE> Rows(std::vector<std::vector<BYTE>> rows) {
  std::vector<BYTE> out;
  for (auto& r : rows) {
    // Rounds the length up to a multiple of 4: 3 bytes become 4, 6 become 8 and 9 become 12. A row
    // already at a multiple is left alone.
    r.resize((r.size() + 3) / 4 * 4, 0);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

// RGBQUAD begins with blue, so the lowest byte of the number goes first: 0x112233 gives blue 0x33,
// green 0x22 and red 0x11.
RGBQUAD Rgb(uint32_t rgb) { return RGBQUAD{BYTE(rgb), BYTE(rgb >> 8), BYTE(rgb >> 16), 0}; }
RGBQUAD Grey(BYTE v) { return RGBQUAD{v, v, v, 0}; }

// The image's pixels as 0xRRGGBB, rows from the top.
std::vector<uint32_t> Colours(const PKel& image) {
  // Reads through the 24-bit line call, so images of different types can be compared by what they
  // show. The result holds width times height values, so comparing it also checks the height.
  std::vector<uint32_t> out;
  const LONG w = image.GetImageWidth();
  std::vector<BYTE> row(size_t(w) * 3);
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    // The end column is inclusive, hence w - 1. The line arrives blue first and is turned into
    // 0xRRGGBB below.
    EXPECT_EQ(1, image.Get24bitHorLine(0, w - 1, y, row.data()));
    for (LONG x = 0; x < w; ++x)
      out.push_back(uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x]);
  }
  return out;
}

using kdtest::Pixels;

// ---- formats ------------------------------------------------------------------------------

const std::vector<RGBQUAD> kColours = {Rgb(0xFF0000), Rgb(0x00FF00), Rgb(0x0000FF),
                                       Rgb(0x102030), Rgb(0xFFFFFF)};

// One file with everything the load must yield. Colours are listed from the top while the file's
// rows usually start at the bottom, so the two rows appear swapped between `file.pixels` and
// `colours`.
struct FormatCase {
  const char* name;
  BmpFile file;
  int32_t type;
  bool bottomUp;
  std::vector<uint32_t> colours;  // 0xRRGGBB, rows from the top
};

// Cases build on one another: f keeps its fields until it is reset with {}, so inserting or moving
// a case can change the ones after it.
std::vector<FormatCase> FormatCases() {
  std::vector<FormatCase> cases;
  BmpFile f;

  f = {};
  f.bits = 1;
  f.palette = {Rgb(0x112233), Rgb(0xA0B0C0)};
  f.pixels = Rows({{0xA0}, {0x40}});  // bottom row 1 0 1, top row 0 1 0
  cases.push_back({"1 bit keeps its two entries", f, KD_TYPE_MONO, true,
                   {0x112233, 0xA0B0C0, 0x112233, 0xA0B0C0, 0x112233, 0xA0B0C0}});

  f = {};
  f.bits = 4;
  f.palette = kColours;
  // Two pixels a byte, high nibble first. The bottom row is 0 1 2 and the top row 3 4 0, so the
  // expected list starts with entries 3, 4 and 0.
  f.pixels = Rows({{0x01, 0x20}, {0x34, 0x00}});
  cases.push_back({"4 bit colours", f, KD_TYPE_PAL4, true,
                   {0x102030, 0xFFFFFF, 0xFF0000, 0xFF0000, 0x00FF00, 0x0000FF}});

  // The pixels are the same as before; a palette whose entries all have equal red, green and blue
  // is enough to change the resulting type.
  f.palette = {Grey(0), Grey(40), Grey(80), Grey(120), Grey(250)};
  cases.push_back({"4 bit greys", f, KD_TYPE_GRAY4, true,
                   {0x787878, 0xFAFAFA, 0, 0, 0x282828, 0x505050}});

  f = {};
  f.bits = 8;
  f.palette = kColours;
  f.pixels = Rows({{0, 1, 2}, {3, 4, 0}});
  cases.push_back({"8 bit colours", f, KD_TYPE_PAL8, true,
                   {0x102030, 0xFFFFFF, 0xFF0000, 0xFF0000, 0x00FF00, 0x0000FF}});

  // The greys are deliberately out of order, so an index mistaken for a level would show: top row
  // 3 4 0 must read 7, 255 and 200.
  f.palette = {Grey(200), Grey(50), Grey(10), Grey(7), Grey(255)};
  cases.push_back({"8 bit greys become grey levels", f, KD_TYPE_GRAY8, true,
                   {0x070707, 0xFFFFFF, 0xC8C8C8, 0xC8C8C8, 0x323232, 0x0A0A0A}});

  f.palette = {Rgb(0x0000FF), Rgb(0x00FF00)};
  // Only entries 0 and 1 exist. The top row 255 1 2 therefore reads as entries 0, 1, 0 and the 7
  // in the bottom row as entry 0; the file is accepted, not rejected.
  f.pixels = Rows({{0, 1, 7}, {255, 1, 2}});
  cases.push_back({"8 bit indices beyond a short palette read as entry 0", f, KD_TYPE_PAL8,
                   true, {0x0000FF, 0x00FF00, 0x0000FF, 0x0000FF, 0x00FF00, 0x0000FF}});

  f = {};
  f.bits = 8;
  // A negative height means that the first stored row is the top one, so here the expected colours
  // follow the order of the file.
  f.height = -2;
  f.palette = kColours;
  f.pixels = Rows({{0, 1, 2}, {3, 4, 0}});
  cases.push_back({"8 bit top-down", f, KD_TYPE_PAL8, false,
                   {0xFF0000, 0x00FF00, 0x0000FF, 0x102030, 0xFFFFFF, 0xFF0000}});

  // The positive height makes the file bottom-up again. This and the next two cases keep pixels
  // and palette and change only the header size, so their expected colours are identical.
  f.height = 2;
  f.headerBytes = 108;
  cases.push_back({"8 bit, 108-byte header", f, KD_TYPE_PAL8, true,
                   {0x102030, 0xFFFFFF, 0xFF0000, 0xFF0000, 0x00FF00, 0x0000FF}});
  f.headerBytes = 124;
  cases.push_back({"8 bit, 124-byte header", f, KD_TYPE_PAL8, true,
                   {0x102030, 0xFFFFFF, 0xFF0000, 0xFF0000, 0x00FF00, 0x0000FF}});
  // Here the palette starts at 26 and takes 5 * 3 bytes, so the pixels begin at 41. No header
  // field says that there are only five entries.
  f.headerBytes = 12;
  cases.push_back({"8 bit, core header with 3-byte entries", f, KD_TYPE_PAL8, true,
                   {0x102030, 0xFFFFFF, 0xFF0000, 0xFF0000, 0x00FF00, 0x0000FF}});

  f = {};
  f.bits = 16;
  // Words are stored low byte first: 0x001F, 0x03E0 and 0x7C00 below, 0x7FFF, 0x0003 and 0 on top.
  // The blue level 3 pins down the rounding: 3 * 255 / 31 = 24.7 gives 25 (0x19), where repeating
  // the high bits would give 24.
  f.pixels = Rows({{0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C}, {0xFF, 0x7F, 0x03, 0x00, 0x00, 0x00}});
  cases.push_back({"16 bit 5-5-5", f, KD_TYPE_RGB555, true,
                   {0xFFFFFF, 0x000019, 0x000000, 0x0000FF, 0x00FF00, 0xFF0000}});
  f.compression = 3;
  f.masks = {0x7C00, 0x03E0, 0x001F};
  cases.push_back({"16 bit with the 5-5-5 masks", f, KD_TYPE_RGB555, true,
                   {0xFFFFFF, 0x000019, 0x000000, 0x0000FF, 0x00FF00, 0xFF0000}});

  f.masks = {0xF800, 0x07E0, 0x001F};
  // The word 0x0020 has green level 1 of 63, and 255 / 63 rounds to 4, hence 0x000400. Read as
  // 5-5-5 it would be level 1 of 31 and come out as 8.
  f.pixels = Rows({{0x1F, 0x00, 0xE0, 0x07, 0x00, 0xF8}, {0xFF, 0xFF, 0x20, 0x00, 0x00, 0x00}});
  cases.push_back({"16 bit 5-6-5", f, KD_TYPE_RGB565, true,
                   {0xFFFFFF, 0x000400, 0x000000, 0x0000FF, 0x00FF00, 0xFF0000}});
  f.palette = kColours;  // a palette behind the masks is skipped
  cases.push_back({"16 bit 5-6-5 with a palette", f, KD_TYPE_RGB565, true,
                   {0xFFFFFF, 0x000400, 0x000000, 0x0000FF, 0x00FF00, 0xFF0000}});

  f = {};
  f.bits = 16;
  f.compression = 3;
  f.masks = {0x0F00, 0x00F0, 0x000F};  // 4-4-4: channels widen by 17
  // The word 0x0321 has fields 3, 2 and 1, which times 17 are 0x33, 0x22 and 0x11. In 0xFFFF the
  // top four bits belong to no mask and must not disturb the white.
  f.pixels = Rows({{0x21, 0x03, 0x00, 0x0F, 0xFF, 0xFF}, {0, 0, 0, 0, 0, 0}});
  cases.push_back({"16 bit 4-4-4 masks become 24 bits", f, KD_TYPE_RGB24, true,
                   {0, 0, 0, 0x332211, 0xFF0000, 0xFFFFFF}});
  f.headerBytes = 124;
  cases.push_back({"16 bit 4-4-4 masks inside a 124-byte header", f, KD_TYPE_RGB24, true,
                   {0, 0, 0, 0x332211, 0xFF0000, 0xFFFFFF}});

  f = {};
  f.bits = 24;
  f.pixels = Rows({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}});
  cases.push_back({"24 bit", f, KD_TYPE_RGB24, true,
                   {0x0C0B0A, 0x0F0E0D, 0x121110, 0x030201, 0x060504, 0x090807}});

  f = {};
  f.bits = 32;
  // The 0xEE in the unused fourth byte must not leak into the colour. Rows of 4-byte pixels never
  // need padding.
  f.pixels = Rows({{1, 2, 3, 0xEE, 4, 5, 6, 0, 7, 8, 9, 0}, {10, 11, 12, 0, 13, 14, 15, 0, 16, 17, 18, 0}});
  cases.push_back({"32 bit", f, KD_TYPE_RGB32, true,
                   {0x0C0B0A, 0x0F0E0D, 0x121110, 0x030201, 0x060504, 0x090807}});

  f.compression = 3;
  f.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};  // 10-10-10: the high 8 bits of each
  // The top left pixel is 0x00802004. Its red, green and blue fields are 8, 8 and 4, and dropping
  // two low bits of each leaves 2, 2 and 1, hence 0x020201.
  f.pixels = Rows({{0xFF, 0x03, 0x00, 0x00, 0x00, 0xFC, 0x0F, 0x00, 0x00, 0x00, 0xF0, 0x3F},
                   {0x04, 0x20, 0x80, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}});
  cases.push_back({"32 bit 10-10-10 masks", f, KD_TYPE_RGB32, true,
                   {0x020201, 0, 0, 0x0000FF, 0x00FF00, 0xFF0000}});

  f = {};
  f.bits = 32;
  f.compression = 3;
  f.headerBytes = 124;
  f.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};  // red first, then alpha
  f.width = 1;
  f.height = 1;
  // Read low byte first this is 0x44332211, and the red mask picks the lowest byte, 0x11. Blue and
  // red must therefore change places on loading.
  f.pixels = {0x11, 0x22, 0x33, 0x44};
  cases.push_back({"32 bit reordered masks", f, KD_TYPE_RGB32, true, {0x112233}});
  return cases;
}

TEST(BmpRead, DecodesEachFormat) {
  for (const FormatCase& c : FormatCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<BYTE> bytes = Encode(c.file);
    PKel image;
    // ASSERT leaves the whole test, so a case that fails to load also stops the ones behind it; a
    // mismatch in the EXPECT lines does not.
    ASSERT_EQ(1, image.OpenDIBImageFromMemory(bytes.data(), bytes.size()));
    EXPECT_EQ(c.type, image.GetImageType());
    EXPECT_EQ(c.file.width, image.GetImageWidth());
    EXPECT_EQ(c.bottomUp, image.IsBottomUp() != 0);
    EXPECT_EQ(c.colours, Colours(image));
  }
}

TEST(BmpRead, PixelValuesOfGreyAndThirtyTwoBitImages) {
  // Grey levels, not indices, are the pixels of a type-5 image.
  BmpFile f;
  f.bits = 8;
  f.palette = {Grey(200), Grey(50), Grey(10)};
  // The top row is stored second, so indices 2 1 0 come first and give levels 10, 50, 200.
  f.pixels = Rows({{0, 1, 2}, {2, 1, 0}});
  std::vector<BYTE> bytes = Encode(f);
  PKel grey;
  ASSERT_EQ(1, grey.OpenDIBImageFromMemory(bytes.data(), bytes.size()));
  EXPECT_EQ((std::vector<uint64_t>{10, 50, 200, 200, 50, 10}), Pixels(grey));

  // Uncompressed 32 bits keep the fourth byte; an alpha mask fills it.
  f = {};
  f.bits = 32;
  f.width = 1;
  f.height = 1;
  f.pixels = {1, 2, 3, 0xEE};
  bytes = Encode(f);
  PKel plain;
  ASSERT_EQ(1, plain.OpenDIBImageFromMemory(bytes.data(), bytes.size()));
  EXPECT_EQ(0xEE030201u, plain.GetPixel(0, 0));
  f.compression = 3;
  f.headerBytes = 124;
  f.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x0F000000};
  bytes = Encode(f);
  ASSERT_EQ(1, plain.OpenDIBImageFromMemory(bytes.data(), bytes.size()));
  EXPECT_EQ(0xEE030201u, plain.GetPixel(0, 0)) << "alpha 0xE of 4 bits widens to 0xEE";
}

TEST(BmpRead, LoadingReplacesContentAndKeepsFlags) {
  PKel image;
  const RGBQUAD reds[2] = {Rgb(0xFF0000), Rgb(0x800000)};
  // The old image is larger, has another type and holds only reds, so any size, palette or grey
  // value left over from it would show below.
  ASSERT_EQ(1, image.CreateImage(KD_TYPE_PAL8, 9, 9, 0, reds, 2));
  image.SetRepeat(3, 4);
  image.EnableAntiAlias(TRUE);
  BmpFile f;
  f.bits = 4;
  f.palette = {Rgb(0x0000FF), Rgb(0xFFFFFF)};
  f.pixels = Rows({{0x01, 0x00}, {0x10, 0x10}});
  const std::vector<BYTE> bytes = Encode(f);
  ASSERT_EQ(1, image.OpenDIBImageFromMemory(bytes.data(), bytes.size()));
  EXPECT_EQ(KD_TYPE_PAL4, image.GetImageType());
  EXPECT_EQ(3, image.GetImageWidth());
  // Three 4-bit pixels take 12 bits, so 2 bytes, padded to 4.
  EXPECT_EQ(4, image.GetLineBytes());
  ASSERT_EQ(2, image.GetPaletteSize());
  EXPECT_EQ(0xFF, image.GetPaletteEntries()[0].rgbBlue);
  EXPECT_TRUE(image.IsEnableRepeat());
  EXPECT_EQ(3, image.GetXRepeat());
  EXPECT_TRUE(image.IsEnableAntiAlias());
  // Grey rows come from the new palette: blue 29 * 255 >> 8 = 28, white 255.
  image.EnableRepeat(FALSE);
  BYTE grey[3];
  ASSERT_EQ(1, image.GetGrayHorLine(0, 2, 0, grey));
  // Row 0 is the second stored row, 0x10 0x10, so its indices are 1 0 1: white, blue, white.
  EXPECT_EQ((std::vector<BYTE>{255, 28, 255}), std::vector<BYTE>(grey, grey + 3));
  CRect changed;
  // The changed area must be that of the new 3 by 2 image, not of the old 9 by 9 one.
  ASSERT_EQ(1, image.GetInvalidateRect(&changed));
  EXPECT_EQ(3, changed.right);
  EXPECT_EQ(2, changed.bottom);
}

// ---- run-length encoding ------------------------------------------------------------------

struct RleCase {
  const char* name;
  uint32_t bits;
  LONG width, height;
  std::vector<BYTE> stream;
  std::vector<uint64_t> indices;  // rows from the top
};

TEST(BmpRead, DecodesRunLengthStreams) {
  // A stream is made of byte pairs: a count and a value, or 0 and an escape. Escape 0 ends the
  // line, 1 ends the image, 2 moves right and up by the next two bytes, and 3 or more is that many
  // literal pixels, padded to an even number of bytes. In the delta case 0 2 1 1 moves to column 1
  // of the middle row, 2 3 paints two pixels there, 0 0 goes to the top row, and the untouched
  // pixels stay 0.
  const RleCase cases[] = {
      {"rle8 runs and line ends", 8, 4, 2,
       {3, 2, 1, 4, 0, 0, 2, 1, 2, 3, 0, 1},
       {1, 1, 3, 3, 2, 2, 2, 4}},
      {"rle8 absolute run of odd length is word padded", 8, 4, 2,
       {0, 3, 1, 2, 3, 0xEE, 1, 4, 0, 0, 4, 2, 0, 1},
       {2, 2, 2, 2, 1, 2, 3, 4}},
      {"rle8 delta and early ends leave index 0", 8, 4, 3,
       {0, 2, 1, 1, 2, 3, 0, 0, 0, 2, 3, 0, 0, 1},
       {0, 0, 0, 0, 0, 3, 3, 0, 0, 0, 0, 0}},
      {"rle8 ends after the last row without an end mark", 8, 2, 1, {2, 4, 0, 0}, {4, 4}},
      {"rle4 runs alternate the two nibbles", 4, 5, 2,
       {5, 0x12, 0, 0, 3, 0x34, 2, 0x55, 0, 1},
       {3, 4, 3, 5, 5, 1, 2, 1, 2, 1}},
      {"rle4 absolute run padded to a word", 4, 5, 1,
       {0, 5, 0x12, 0x34, 0x50, 0xEE, 0, 1},
       {1, 2, 3, 4, 5}},
      // Runs past the row's end are clipped there, as other readers do.
      {"rle8 runs past the row end are clipped", 8, 3, 2,
       {5, 1, 0, 0, 2, 4, 3, 5, 0, 1},
       {4, 4, 5, 1, 1, 1}},
      {"rle8 absolute run past the row end is clipped", 8, 3, 1, {0, 4, 1, 2, 3, 4, 0, 1}, {1, 2, 3}},
      {"rle4 run past the row end is clipped", 4, 5, 1, {6, 0x12, 0, 1}, {1, 2, 1, 2, 1}},
      {"rle4 absolute run past the row end is clipped", 4, 3, 1,
       {0, 5, 0x12, 0x34, 0x50, 0xEE, 0, 1},
       {1, 2, 3}},
  };
  for (const RleCase& c : cases) {
    SCOPED_TRACE(c.name);
    BmpFile f;
    f.bits = c.bits;
    f.compression = c.bits == 8 ? 1 : 2;
    f.width = c.width;
    f.height = c.height;
    // Six entries cover the highest index in the streams, 5. None of the colours is grey, because
    // a grey palette would change the image type and the values that Pixels returns.
    f.palette.resize(6);
    for (int i = 0; i < 6; ++i) f.palette[i] = Rgb(0x102030u * uint32_t(i + 1));
    // The stream goes in as it is. Rows would add padding that has no place in run-length data.
    f.pixels = c.stream;
    const std::vector<BYTE> bytes = Encode(f);
    PKel image;
    ASSERT_EQ(1, image.OpenDIBImageFromMemory(bytes.data(), bytes.size()));
    EXPECT_EQ(c.bits == 8 ? KD_TYPE_PAL8 : KD_TYPE_PAL4, image.GetImageType());
    EXPECT_EQ(c.indices, Pixels(image));
  }
}

// ---- malformed files ----------------------------------------------------------------------

BmpFile GoodPal8() {
  // The valid file that most bad cases start from, 14 + 40 + 20 + 8 = 82 bytes long. It must
  // itself load, or the rejections would prove nothing; EveryTruncationFails checks that.
  BmpFile f;
  f.bits = 8;
  f.palette = kColours;
  f.pixels = Rows({{0, 1, 2}, {3, 4, 0}});
  return f;
}

BmpFile GoodRle8() {
  BmpFile f = GoodPal8();
  f.compression = 1;
  // A run of three, a line end, three literal pixels with one padding byte, and the end mark, so
  // cutting this stream passes through each of these parts.
  f.pixels = {3, 1, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1};
  return f;
}

struct BadCase {
  const char* name;
  std::vector<BYTE> bytes;
};

// Each case spoils a file in one respect and leaves the rest plausible, so a rejection points to
// that check.
std::vector<BadCase> BadCases() {
  std::vector<BadCase> cases;
  auto add = [&](const char* name, BmpFile f) { cases.push_back({name, Encode(f)}); };
  // Overwrites bytes of the finished good file, so later offsets do not follow the change. Setting
  // BmpFile::headerBytes instead would make Encode produce a consistent file.
  auto patched = [&](const char* name, size_t at, uint32_t v, int n) {
    std::vector<BYTE> b = Encode(GoodPal8());
    Put(&b, at, v, n);
    cases.push_back({name, b});
  };
  BmpFile f;
  patched("signature", 0, 'B' | 'A' << 8, 2);
  patched("header size 66", 14, 66, 4);
  // The header would end at 14 + 124 = 138, beyond the 82 bytes there are.
  patched("header size beyond the file", 14, 124, 4);
  patched("offset beyond the file", 10, 0x7FFFFFF0, 4);
  // Offset 20 falls in the middle of the info header, which ends at 54.
  patched("offset inside the headers", 10, 20, 4);
  patched("offset 0", 10, 0, 4);
  patched("bit count 2", 28, 2, 2);
  patched("bit count 30000", 28, 30000, 2);
  patched("jpeg compression", 30, 4, 4);
  patched("colours used beyond the file", 46, 305402420, 4);
  f = GoodPal8(); f.width = 0; add("width 0", f);
  f = GoodPal8(); f.width = -3; add("negative width", f);
  f = GoodPal8(); f.height = 0; add("height 0", f);
  f = GoodPal8(); f.width = KD_MAX_IMAGE_SIDE + 1; add("width above the limit", f);
  // This height has no positive counterpart in 32 bits, so it cannot simply be negated like other
  // top-down heights.
  f = GoodPal8(); f.height = INT32_MIN; add("height of -2^31", f);
  f = GoodPal8(); f.planes = 2; add("two planes", f);
  // The byte removed is only the padding of the top row. All six indices are still there, yet the
  // file must fail.
  f = GoodPal8(); f.pixels.pop_back(); add("pixel data cut short", f);
  // With 8 bits a pixel a colour count of 0 stands for the full 256 entries, but the pixels start
  // directly behind the header.
  f = GoodPal8(); f.palette.clear(); f.clrUsed = 0; f.offBits = 54; add("no room for a palette", f);
  f = {}; f.bits = 24; f.compression = 3; f.masks = {0xFF0000, 0xFF00, 0xFF};
  f.pixels = Rows({{0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}});
  add("masks with 24 bits", f);
  // From here to the mask beyond 16 bits, f keeps its compression and its 24 pixel bytes. Two rows
  // of three 16-bit pixels need only 16, so the masks alone are at fault.
  f.bits = 16; f.masks = {0xF0F0, 0x0F00, 0x000F}; add("mask with a gap", f);
  // Red and green share bit 0x0800.
  f.masks = {0xF800, 0x0FE0, 0x001F}; add("overlapping masks", f);
  f.masks = {0x1F0000, 0x7E0, 0x1F}; add("mask beyond 16 bits", f);
  f = GoodRle8(); f.height = -2; add("rle top-down", f);
  f = GoodRle8(); f.bits = 4; add("rle8 with 4 bits", f);
  // The move goes up three rows in an image of two. Runs past the row's end are clipped, but moves
  // outside the image are errors, as the next case shows for columns.
  f = GoodRle8(); f.pixels = {0, 2, 0, 3, 1, 1, 0, 1}; add("rle delta past the image", f);
  f = GoodRle8(); f.pixels = {0, 2, 4, 0, 1, 1, 0, 1}; add("rle delta past the row", f);
  // The line end closes only the first of two rows. After the last row the same ending is
  // accepted, as the run-length test shows.
  f = GoodRle8(); f.pixels = {3, 1, 0, 0}; add("rle stream ends early", f);
  f = GoodRle8(); f.pixels = {0, 3, 1, 2, 3}; add("rle absolute run without its padding", f);
  // Only three of the five literal pixels fit the row, and those three are present. The clipped
  // rest must still exist in the stream.
  f = GoodRle8(); f.pixels = {0, 5, 1, 2, 3}; add("rle clipped absolute run cut short", f);
  return cases;
}

// Loading a malformed file over an image leaves it exactly as it was.
TEST(BmpRead, RejectsMalformedFilesWithoutChange) {
  PKel before;
  const RGBQUAD palette[3] = {Rgb(0x010203), Rgb(0x040506), Rgb(0x070809)};
  // Size, row order and palette length all differ from those of the bad files, so a partly applied
  // load cannot pass for the old image.
  ASSERT_EQ(1, before.CreateImage(KD_TYPE_PAL8, 5, 3, KD_CREATE_TOPDOWN, palette, 3, 2));
  before.SetPixel(1, 1, 1);
  for (const BadCase& c : BadCases()) {
    SCOPED_TRACE(c.name);
    PKel image;
    ASSERT_EQ(1, image.CopyImage(&before));
    // Clears the changed area left by the copy; otherwise the last check in the loop could not
    // tell whether the failed load marked anything.
    image.Validate();
    // Counted after the copy, so any difference comes from the failed load, be it a buffer not
    // freed or one freed too early.
    const int64_t live = kd::test::LiveAllocations();
    EXPECT_EQ(0, image.OpenDIBImageFromMemory(c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(live, kd::test::LiveAllocations());
    EXPECT_EQ(KD_TYPE_PAL8, image.GetImageType());
    EXPECT_EQ(5, image.GetImageWidth());
    EXPECT_FALSE(image.IsBottomUp());
    EXPECT_EQ(3, image.GetPaletteSize());
    EXPECT_EQ(Pixels(before), Pixels(image));
    EXPECT_EQ(Colours(before), Colours(image));
    CRect changed;
    EXPECT_EQ(0, image.GetInvalidateRect(&changed));
  }
}

// Every cut of a small file fails cleanly; only the whole file loads.
TEST(BmpRead, EveryTruncationFails) {
  for (const BmpFile& f : {GoodPal8(), GoodRle8()}) {
    const std::vector<BYTE> bytes = Encode(f);
    for (size_t n = 0; n < bytes.size(); ++n) {
      // A vector of exactly n bytes lets a memory checker catch any read past the cut, which a
      // shorter length passed with the full buffer would hide.
      std::vector<BYTE> cut(bytes.begin(), bytes.begin() + long(n));  // exact-size buffer
      PKel image;
      EXPECT_EQ(0, image.OpenDIBImageFromMemory(cut.data(), cut.size())) << n << " bytes";
      EXPECT_TRUE(image.IsEmpty());
    }
    PKel image;
    EXPECT_EQ(1, image.OpenDIBImageFromMemory(bytes.data(), bytes.size()));
  }
  PKel image;
  EXPECT_EQ(0, image.OpenDIBImageFromMemory(nullptr, 100));
}

TEST(BmpRead, OutOfMemoryFailsWithoutLeakOrChange) {
  const std::vector<BYTE> bytes = Encode(GoodPal8());
  PKel image;
  // The last argument fills the image, and the final check reads that colour back to show that the
  // old pixels survived.
  ASSERT_EQ(1, image.CreateImage(KD_TYPE_RGB24, 2, 2, 0, nullptr, 0, 0x123456));
  const int64_t live = kd::test::LiveAllocations();
  // The fault is armed just around the load and switched off right after it, so that allocations
  // made later are not affected.
  kd::test::FailAllocationAt(1);
  EXPECT_EQ(0, image.OpenDIBImageFromMemory(bytes.data(), bytes.size()));
  kd::test::FailAllocationAt(0);
  EXPECT_EQ(live, kd::test::LiveAllocations());
  EXPECT_EQ(KD_TYPE_RGB24, image.GetImageType());
  EXPECT_EQ(0x123456u, image.GetPixel(1, 1));
}

}  // namespace
