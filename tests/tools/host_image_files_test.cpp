// The host's image files: the format follows the name's extension, JPEG quality and PNG
// compression are the save's second argument, and an alpha channel dropped on loading is
// noted.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host_test_util.h"
#include "keldraw/cli.h"
#include "keldraw/io/image_io.h"
#include "keldraw/script_error.h"

namespace kdhost::test {
namespace {

// Reading in binary mode keeps the byte count equal to the file's size, which the quality tests
// compare. A file that can't be opened gives an empty vector, so a missing file counts as 0 bytes.
std::vector<BYTE> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

const char* const kPicture =
    "createimage 1 32 24\nclear #336699\ncreatesolidbrush b #f0c020\nselectbrush b\n"
    "fillrect 4 4 20 16\n";

TEST(HostImageFiles, TheExtensionChoosesTheFormat) {
  ScratchDir dir;
  size_t written = 0;
  // The upper-case PNG checks that the extension's case doesn't matter, and .jpeg that both JPEG
  // spellings are taken.
  struct {
    const char* name;
    int32_t format;
  } files[] = {{"a.bmp", KD_FILE_BMP},
               {"b.PNG", KD_FILE_PNG},
               {"c.jpg", KD_FILE_JPEG},
               {"d.jpeg", KD_FILE_JPEG}};
  for (const auto& file : files) {
    // A format this build lacks is passed over and not counted in written, so the file count at
    // the end holds in every build.
    if (!KdHaveImageFormat(file.format)) continue;
    const RunResult run = RunText(std::string(kPicture) + "savedibimage " + dir / file.name + "\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::vector<BYTE> bytes = FileBytes(dir / file.name);
    // The format is recognised from the saved bytes, so a file with the right name but the wrong
    // contents fails here.
    EXPECT_EQ(KdImageFormatOfData(bytes.data(), bytes.size()), file.format) << file.name;
    ++written;
  }
  const RunResult gif = RunText(std::string(kPicture) + "savedibimage " + dir / "e.gif\n");
  EXPECT_EQ(gif.status, kExitScript);
  EXPECT_NE(gif.errors.find("test.kds:6: savedibimage: '" + dir / "e.gif" +
                            "': unknown image file extension"),
            std::string::npos)
      << gif.errors;
  // The refused GIF must leave no file behind: only the successful saves may be in the directory.
  EXPECT_EQ(dir.Files().size(), written);
}

TEST(HostImageFiles, JpegQualityIsTheSavesSecondArgument) {
  if (!KdHaveImageFormat(KD_FILE_JPEG)) GTEST_SKIP() << "built without libjpeg";
  ScratchDir dir;
  // One script saves the same picture three times, so quality alone can account for the
  // differences in size. The default has to fall strictly between 5 and 100.
  const RunResult run =
      RunText(std::string(kPicture) + "savedibimage " + dir / "low.jpg" + " 5\nsavedibimage " +
              dir / "default.jpg\nsavedibimage " + dir / "high.jpg 100\n");
  ASSERT_EQ(run.status, 0) << run.errors;
  const size_t low = FileBytes(dir / "low.jpg").size();
  const size_t normal = FileBytes(dir / "default.jpg").size();
  const size_t high = FileBytes(dir / "high.jpg").size();
  EXPECT_LT(low, normal);
  EXPECT_LT(normal, high);
  const RunResult bad = RunText(std::string(kPicture) + "savedibimage " + dir / "x.jpg 0\n");
  EXPECT_EQ(bad.status, kExitScript);
}

// For PNG the quality is zlib's compression level: the same pixels in fewer bytes as it
// rises. A BMP file takes none, and a level or quality out of range is refused.
TEST(HostImageFiles, PngQualityIsTheCompressionLevel) {
  if (!KdHaveImageFormat(KD_FILE_PNG)) GTEST_SKIP() << "built without libpng";
  ScratchDir dir;
  const RunResult run = RunText(std::string(kPicture) + "savedibimage " + dir / "none.png 0\n" +
                                "savedibimage " + dir / "default.png\nsavedibimage " +
                                dir / "best.png 9\n");
  ASSERT_EQ(run.status, 0) << run.errors;
  const size_t none = FileBytes(dir / "none.png").size();
  // The default level must beat no compression strictly, but level 9 may only tie with the default
  // on a picture this plain.
  EXPECT_GT(none, FileBytes(dir / "default.png").size());
  EXPECT_GE(FileBytes(dir / "default.png").size(), FileBytes(dir / "best.png").size());
  // The raw pixels take 32 * 24 * 3 = 2304 bytes. An uncompressed PNG file holds all of them plus
  // its headers, so it must be larger.
  EXPECT_GT(none, size_t{32 * 24 * 3});
  // Both ends of the range are loaded again, as the level may change the file's size but never its
  // pixels.
  PKel stored, packed;
  ASSERT_TRUE(LoadFile(dir / "none.png", &stored));
  ASSERT_TRUE(LoadFile(dir / "best.png", &packed));
  EXPECT_EQ(PixelChecksum(stored), PixelChecksum(packed));
  const struct {
    const char* save;
    const char* message;
  } refused[] = {
      {"x.png 10", "the quality is the compression level, 0 (none) to 9"},
      {"x.bmp 50", "a BMP file takes no quality"},
      {"x.jpg 0", "the JPEG quality is 1..100"},
  };
  for (const auto& r : refused) {
    const RunResult bad = RunText(std::string(kPicture) + "savedibimage " + dir / r.save + "\n");
    EXPECT_EQ(bad.status, kExitScript);
    EXPECT_NE(bad.errors.find("test.kds:6: savedibimage: "), std::string::npos) << bad.errors;
    EXPECT_NE(bad.errors.find(r.message), std::string::npos) << bad.errors;
  }
  // Only none.png, default.png and best.png remain, so no refused save left a file.
  EXPECT_EQ(dir.Files().size(), 3u);
}

// A file with alpha opens as type 10, premultiplied, and saves with its alpha again.
TEST(HostImageFiles, AlphaIsKeptAsTypeTen) {
  if (!KdHaveImageFormat(KD_FILE_PNG)) GTEST_SKIP() << "built without libpng";
  ScratchDir dir;
  // A 1 x 1 grey and alpha PNG file (grey 100, alpha 51).
  const std::vector<BYTE> file = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x04, 0x00, 0x00,
      0x00, 0xB5, 0x1C, 0x0C, 0x02, 0x00, 0x00, 0x00, 0x0B, 0x49, 0x44, 0x41, 0x54, 0x78,
      0x9C, 0x63, 0x48, 0x31, 0x06, 0x00, 0x00, 0xFE, 0x00, 0x98, 0xF5, 0x0A, 0x89, 0xFD,
      0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  {
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the script opens it.
    std::ofstream(dir / "alpha.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
  }
  const RunResult run = RunText("opendibimage " + dir / "alpha.png\n", dir / "out.png");
  ASSERT_EQ(run.status, 0) << run.errors;
  // Empty errors mean that no note of a dropped alpha channel was given.
  EXPECT_EQ(run.errors, "");
  PKel saved;
  ASSERT_TRUE(LoadFile(dir / "out.png", &saved));
  ASSERT_EQ(saved.GetImageType(), KD_TYPE_RGBA32);
  // Premultiplying gives 100 * 51 / 255 = 20, which is 0x14 in each colour byte, under the alpha
  // 51 = 0x33 in the top byte.
  EXPECT_EQ(saved.GetPixel(0, 0), 0x33141414u) << "grey 100 at alpha 51, premultiplied: 20";
  std::ostringstream out, err;
  EXPECT_EQ(PrintImageInfo(dir / "alpha.png", out, err), 0);
  EXPECT_NE(out.str().find("alpha      yes"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace kdhost::test
