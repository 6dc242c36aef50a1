// BMP files made by others: the good and bad files of a public conformance suite (when its
// folder is present beside the project), and the fuzzing seeds of fuzz/corpus/bmp/.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "keldraw/image/kel.h"

namespace {

namespace fs = std::filesystem;

const std::string kSuite = KD_SOURCE_DIR "/../shared/testdata/bmpsuite/";

std::vector<BYTE> ReadAll(const fs::path& path) {
  std::vector<BYTE> bytes;
  if (std::FILE* f = std::fopen(path.string().c_str(), "rb")) {
    BYTE buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  return bytes;
}

// FNV-1a over the blue, green, red bytes of every pixel, rows from the top.
uint64_t ColourHash(const PKel& image) {
  uint64_t h = 0xCBF29CE484222325u;
  std::vector<BYTE> row(size_t(image.GetImageWidth()) * 3);
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    EXPECT_EQ(1, image.Get24bitHorLine(0, image.GetImageWidth() - 1, y, row.data()));
    for (BYTE v : row) h = (h ^ v) * 0x100000001B3u;
  }
  return h;
}

// The same hash of the suite's reference renderings (ref/*.png), decoded from the PNG files
// on their own, outside this project.
constexpr uint64_t kPal1 = 0x93CB10C47D28DB4Du, kPal1Bg = 0x73D1797F92F7BCE5u,
                   kPal4 = 0x0BD8EC6CC66E5211u, kPal4Gs = 0x84584472FEC80434u,
                   kPal8 = 0x811529B078C66AECu, kPal8Gs = 0x13C463AF6D9A108Fu,
                   kPal8W124 = 0x02876FFAB9E1EA2Du, kPal8W125 = 0xA59A729925872727u,
                   kPal8W126 = 0x890B560482769DA5u, kPal8NonSquare = 0xAA33F4A48D7C26D8u,
                   kRgb16 = 0x2DC16352B4FBF35Eu, kRgb16565 = 0xDFFEF481B8E6C802u,
                   kRgb24 = 0x02B2EB409FB10057u, kRgb16880 = 0xCC31465D6CCD4958u;

struct GoodFile {
  const char* name;
  int32_t type;
  LONG width, height;
  uint64_t reference;
};

const GoodFile kGood[] = {
    {"pal1", KD_TYPE_MONO, 127, 64, kPal1},
    {"pal1wb", KD_TYPE_MONO, 127, 64, kPal1},
    {"pal1bg", KD_TYPE_MONO, 127, 64, kPal1Bg},
    {"pal4", KD_TYPE_PAL4, 127, 64, kPal4},
    {"pal4rle", KD_TYPE_PAL4, 127, 64, kPal4},
    {"pal4gs", KD_TYPE_GRAY4, 127, 64, kPal4Gs},
    {"pal8", KD_TYPE_PAL8, 127, 64, kPal8},
    {"pal8-0", KD_TYPE_PAL8, 127, 64, kPal8},
    {"pal8rle", KD_TYPE_PAL8, 127, 64, kPal8},
    {"pal8topdown", KD_TYPE_PAL8, 127, 64, kPal8},
    {"pal8os2", KD_TYPE_PAL8, 127, 64, kPal8},
    {"pal8v4", KD_TYPE_PAL8, 127, 64, kPal8},
    {"pal8v5", KD_TYPE_PAL8, 127, 64, kPal8},
    {"pal8gs", KD_TYPE_GRAY8, 127, 64, kPal8Gs},
    {"pal8w124", KD_TYPE_PAL8, 124, 61, kPal8W124},
    {"pal8w125", KD_TYPE_PAL8, 125, 62, kPal8W125},
    {"pal8w126", KD_TYPE_PAL8, 126, 63, kPal8W126},
    {"pal8nonsquare", KD_TYPE_PAL8, 127, 32, kPal8NonSquare},
    {"rgb16", KD_TYPE_RGB555, 127, 64, kRgb16},
    {"rgb16bfdef", KD_TYPE_RGB555, 127, 64, kRgb16},
    {"rgb16-565", KD_TYPE_RGB565, 127, 64, kRgb16565},
    {"rgb16-565pal", KD_TYPE_RGB565, 127, 64, kRgb16565},
    {"rgb24", KD_TYPE_RGB24, 127, 64, kRgb24},
    {"rgb24pal", KD_TYPE_RGB24, 127, 64, kRgb24},
    {"rgb32", KD_TYPE_RGB32, 127, 64, kRgb24},
    {"rgb32bf", KD_TYPE_RGB32, 127, 64, kRgb24},
    {"rgb32bfdef", KD_TYPE_RGB32, 127, 64, kRgb24},
};

TEST(BmpSuite, GoodFilesMatchTheirReferences) {
  if (!fs::is_directory(kSuite + "g")) GTEST_SKIP() << "no conformance suite beside the project";
  size_t seen = 0;
  for (const GoodFile& g : kGood) {
    SCOPED_TRACE(g.name);
    PKel image;
    ASSERT_EQ(1, image.OpenDIBImage((kSuite + "g/" + g.name + ".bmp").c_str()));
    EXPECT_EQ(g.type, image.GetImageType());
    EXPECT_EQ(g.width, image.GetImageWidth());
    EXPECT_EQ(g.height, image.GetImageHeight());
    EXPECT_EQ(std::string(g.name) != "pal8topdown", image.IsBottomUp() != 0);
    EXPECT_EQ(g.reference, ColourHash(image));
    ++seen;
  }
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(kSuite + "g")) files += entry.path().extension() == ".bmp";
  EXPECT_EQ(files, seen) << "every good file is checked";
}

// Bad files: rejected, or (where only a field nothing depends on is wrong, or where the damage
// has a clean reading) loaded.
struct BadFile {
  const char* name;
  bool loads;
};

const BadFile kBad[] = {
    {"badbitcount", false},   {"badbitssize", true},    {"baddens1", true},
    {"baddens2", true},       {"badfilesize", true},    {"badheadersize", false},
    {"badpalettesize", false}, {"badplanes", false},    {"badrle", false},
    {"badrle4", false},       {"badrle4bis", false},    {"badrle4ter", false},
    {"badrlebis", false},     {"badrleter", false},     {"badwidth", false},
    {"pal8badindex", true},   {"reallybig", false},     {"rgb16-880", true},
    {"rletopdown", false},    {"shortfile", false},
};

TEST(BmpSuite, BadFilesAreRejectedOrReadSafely) {
  if (!fs::is_directory(kSuite + "b")) GTEST_SKIP() << "no conformance suite beside the project";
  for (const BadFile& b : kBad) {
    SCOPED_TRACE(b.name);
    PKel image;
    ASSERT_EQ(1, image.CreateImage(KD_TYPE_RGB24, 3, 3, 0, nullptr, 0, 0x445566));
    const std::string path = kSuite + "b/" + b.name + ".bmp";
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(b.loads ? 1 : 0, image.OpenDIBImage(path.c_str()));
    if (!b.loads) {
      EXPECT_EQ(3, image.GetImageWidth());
      EXPECT_EQ(0x445566u, image.GetPixel(2, 2));
    } else {
      EXPECT_EQ(127, image.GetImageWidth());
      EXPECT_EQ(64, image.GetImageHeight());
    }
  }
}

TEST(BmpSuite, BadFilesWithACleanReading) {
  if (!fs::is_directory(kSuite + "b")) GTEST_SKIP() << "no conformance suite beside the project";
  // Blue mask 0: blue reads as 0, as the suite's tentative reference shows.
  PKel image;
  ASSERT_EQ(1, image.OpenDIBImage((kSuite + "b/rgb16-880.bmp").c_str()));
  EXPECT_EQ(KD_TYPE_RGB24, image.GetImageType());
  EXPECT_EQ(kRgb16880, ColourHash(image));

  // Indices beyond the 101 palette entries read as entry 0. The expected colours come
  // straight from the file's bytes: palette at 54, bottom-up rows of 128 bytes at 458.
  const std::vector<BYTE> bytes = ReadAll(kSuite + "b/pal8badindex.bmp");
  ASSERT_EQ(8650u, bytes.size());
  ASSERT_EQ(1, image.OpenDIBImageFromMemory(bytes.data(), bytes.size()));
  EXPECT_EQ(KD_TYPE_PAL8, image.GetImageType());
  EXPECT_EQ(101, image.GetPaletteSize());
  int beyond = 0;
  std::vector<BYTE> row(127 * 3);
  for (LONG y = 0; y < 64; ++y) {
    ASSERT_EQ(1, image.Get24bitHorLine(0, 126, y, row.data()));
    for (LONG x = 0; x < 127; ++x) {
      int index = bytes[458 + size_t(63 - y) * 128 + size_t(x)];
      if (index >= 101) {
        ++beyond;
        index = 0;
      }
      const BYTE* entry = &bytes[54 + 4 * size_t(index)];
      ASSERT_TRUE(row[3 * x] == entry[0] && row[3 * x + 1] == entry[1] && row[3 * x + 2] == entry[2])
          << x << "," << y;
    }
  }
  EXPECT_GT(beyond, 0);
}

// Each seed of the fuzz corpus is a valid file: it loads, and it saves and loads again to the
// same colours.
TEST(BmpCorpus, SeedsLoadAndRoundTrip) {
  const fs::path folder = KD_SOURCE_DIR "/fuzz/corpus/bmp";
  ASSERT_TRUE(fs::is_directory(folder));
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    const std::vector<BYTE> bytes = ReadAll(entry.path());
    PKel image;
    ASSERT_EQ(1, image.OpenDIBImageFromMemory(bytes.data(), bytes.size()));
    std::vector<BYTE> saved;
    ASSERT_EQ(1, image.SaveDIBImageToMemory(&saved));
    PKel again;
    ASSERT_EQ(1, again.OpenDIBImageFromMemory(saved.data(), saved.size()));
    EXPECT_EQ(image.GetImageType(), again.GetImageType());
    EXPECT_EQ(ColourHash(image), ColourHash(again));
    ++count;
  }
  EXPECT_GE(count, 10u);
}

}  // namespace
