// The example scripts, run end to end: each is rendered to a PNG file, read back, and
// checked twice. A checksum of all its pixels pins the picture as it was reviewed by eye
// (any change to any pixel changes it; a deliberate change of rendering updates the
// number after a new look at the picture), and a few pixels are checked by value where
// the script's meaning fixes them.
#include <string>
#include <vector>

#include "host_test_util.h"

namespace kdhost::test {
namespace {

struct Pixel {
  LONG x, y;
  uint32_t rgb;
};

struct ExampleCase {
  const char* script;
  LONG width, height;
  uint64_t checksum;
  std::vector<Pixel> pixels;
};

std::string ReadText(const std::string& path) {
  std::vector<BYTE> bytes;
  std::string message;
  EXPECT_TRUE(ReadFileBytes(path, 1 << 20, &bytes, &message)) << message;
  return std::string(bytes.begin(), bytes.end());
}

const std::vector<ExampleCase>& Cases() {
  static const std::vector<ExampleCase> cases = {

      // Sky fill; hatch style 4 (column 7 and row 7 of each 8 x 8 cell) in the ground;
      // the white dot drawn last on the roof's peak.
      ExampleCase{"basics.kds",
                  160,
                  120,
                  0xb865ad2ac8b4a589,
                  {{5, 5, 0x3a6ea5}, {7, 64, 0x2f6b2f}, {0, 65, 0xa8d08d}, {80, 30, 0xffffff}}},
      // White tile corners in every format; the green stroke crosses the red one last at
      // the centre of the 24-bit tile.
      ExampleCase{"formats.kds",
                  320,
                  128,
                  0xb376b52aba7cc9a2,
                  {{2, 2, 0xffffff}, {258, 66, 0xffffff}, {96, 32, 0x20a040}}},
      // Background, and the middle of the square pen's line.
      ExampleCase{"pens.kds", 240, 200, 0x8e94d550e3f980df, {{2, 2, 0xffffff}, {56, 20, 0x1f4e79}}},
      // The exactly matched red and the light grey keep their colours under the hatch;
      // an unprotected green pixel takes the hatch's background (style 5, cell column 2
      // of row 6 is clear).
      ExampleCase{"objects.kds",
                  256,
                  192,
                  0xfee0e8d1f2eac4b3,
                  {{10, 10, 0xe02020}, {10, 30, 0xfff0a0}, {200, 80, 0xc8c8c8}}},
      // Inside the outline the hatch (style 4: column 7 of each cell), the outline itself,
      // white outside; the tolerant fill covers both near shades, not the far one; the
      // fill from the plan paints its open area, over the outline too.
      ExampleCase{"fills.kds",
                  192,
                  96,
                  0xbf009b94cee9dfe1,
                  {{20, 20, 0xdde6f7},
                   {23, 20, 0x3366cc},
                   {8, 50, 0x000000},
                   {70, 20, 0xffffff},
                   {120, 20, 0xe08020},
                   {150, 20, 0xe08020},
                   {150, 70, 0x406040},
                   {92, 60, 0xf06292},
                   {98, 60, 0xffffff}}},
      // Inside the triangle; the star's middle left empty by the even-odd rule and a hatch
      // pixel of its top point (style 2: column = row in each cell); the blue polygon and a
      // vertex stamp of the pen just above its top corner.
      ExampleCase{"shapes.kds",
                  192,
                  96,
                  0x8b74a41eb4473695,
                  {{48, 40, 0xf1c40f},
                   {140, 42, 0xffffff},
                   {140, 12, 0x8e44ad},
                   {40, 75, 0x3498db},
                   {40, 48, 0xc0392b}}},
      // Inside and outside the first fill; the hatched fill's background and its line
      // column (style 4, column 7); the ring's rightmost stamp, where its outline starts,
      // and its empty middle.
      ExampleCase{"ellipses.kds",
                  160,
                  96,
                  0x9b4d4c3f13be77c0,
                  {{30, 30, 0xf39c12},
                   {12, 12, 0xffffff},
                   {60, 73, 0xe8f8f5},
                   {63, 73, 0x16a085},
                   {99, 30, 0x2e86c1},
                   {80, 30, 0xffffff}}},
      // The striped ground (row 1 of style 0 is clear) and the opaque middle of a sprite.
      ExampleCase{
          "blit.kds", 160, 100, 0xa5e6454254b4fb75, {{1, 1, 0xe0e0e0}, {42, 50, 0xff7f27}}}};
  return cases;
}

void PrintTo(const ExampleCase& c, std::ostream* os) { *os << c.script; }

class ExampleScripts : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(ExampleScripts, RenderTheReviewedPicture) {
  const ExampleCase& c = GetParam();
  ScratchDir dir;
  const std::string out = dir / "out.png";
  const RunResult run = RunText(ReadText(std::string(KD_SOURCE_DIR "/examples/") + c.script), out);
  ASSERT_EQ(run.status, 0) << run.errors;
  PKel image;
  ASSERT_TRUE(LoadFile(out, &image));
  EXPECT_EQ(image.GetImageWidth(), c.width);
  EXPECT_EQ(image.GetImageHeight(), c.height);
  for (const Pixel& p : c.pixels) {
    EXPECT_EQ(Rgb(image, p.x, p.y), p.rgb) << "pixel (" << p.x << ", " << p.y << ")";
  }
  EXPECT_EQ(PixelChecksum(image), c.checksum) << std::hex << PixelChecksum(image);
}

// A new example script needs its row above, so that it keeps running.
TEST(HostExamples, EveryScriptIsRendered) {
  DIR* dir = opendir(KD_SOURCE_DIR "/examples");
  ASSERT_NE(dir, nullptr);
  size_t scripts = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".kds") != 0) continue;
    ++scripts;
    bool listed = false;
    for (const ExampleCase& c : Cases()) listed = listed || name == c.script;
    EXPECT_TRUE(listed) << name;
  }
  closedir(dir);
  EXPECT_EQ(scripts, Cases().size());
}

INSTANTIATE_TEST_SUITE_P(Host, ExampleScripts, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ExampleCase>& info) {
                           std::string name = info.param.script;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace kdhost::test
