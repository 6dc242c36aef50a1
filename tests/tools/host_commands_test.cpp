// Commands whose meaning the host itself adds: colour words in every pixel format, the
// copies objects take of their contexts, selections dropped when an image is remade.
#include <string>

#include "host_test_util.h"
#include "keldraw/objects/brush.h"

namespace kdhost::test {
namespace {

// Runs the script and returns the colour of pixel (x, y) of context main.
uint32_t PixelAfter(const std::string& script, LONG x, LONG y) {
  HostOptions options;
  options.fileAccess = false;
  Interpreter interpreter(options);
  std::ostringstream err;
  EXPECT_EQ(interpreter.Run("t.kds", script + "savedibimage x.bmp\n", err), 0) << err.str();
  const PKelDraw* dc = interpreter.FindContext("main");
  return dc == nullptr || dc->IsEmpty() ? 0xdeadbeef : Rgb(*dc, x, y);
}

// #rrggbb reads red first in every format: as the image's own pixel value (setpixel,
// clear) and as a pen or brush colour. On a grey image red becomes the palette entry
// nearest to it, grey 0x55.
TEST(HostCommands, ColourWordsMeanTheSameColourInEveryFormat) {
  const struct {
    int type;
    uint32_t red;
  } cases[] = {{KD_TYPE_RGB24, 0xff0000},  {KD_TYPE_RGB32, 0xff0000}, {KD_TYPE_RGB48, 0xff0000},
               {KD_TYPE_RGB555, 0xff0000}, {KD_TYPE_PAL8, 0xff0000},  {KD_TYPE_GRAY8, 0x555555}};
  for (const auto& c : cases) {
    const std::string image = "createimage " + std::to_string(c.type) + " 8 8\n";
    EXPECT_EQ(PixelAfter(image + "setpixel 1 1 #ff0000\n", 1, 1), c.red) << c.type;
    EXPECT_EQ(PixelAfter(image + "clear #ff0000\n", 5, 5), c.red) << c.type;
    EXPECT_EQ(PixelAfter(image + "createsolidbrush b #ff0000\nselectbrush b\nfillrect\n", 3, 3),
              c.red)
        << c.type;
    EXPECT_EQ(PixelAfter(image + "createpen p 3 1 #ff0000 0\nselectpen p\ndrawpixel 4 4\n", 4, 4),
              c.red)
        << c.type;
  }
}

// A pattern brush tiles the pattern as it was when the brush was made.
TEST(HostCommands, PatternBrushesKeepTheirOwnCopy) {
  EXPECT_EQ(PixelAfter("createimage 1 8 8\ncontext tile\ncreateimage 1 2 2\nclear #00ff00\n"
                       "context main\ncreatepatternbrush b tile\ncontext tile\nclear #0000ff\n"
                       "context main\nselectbrush b\nfillrect\n",
                       5, 6),
            0x00ff00u);
}

// Remaking a context's image unselects what it held, so nothing keeps buffers or masks of
// the old size: the brush has to be selected again, and the mask no longer applies.
TEST(HostCommands, RemakingAnImageDropsItsSelections) {
  HostOptions options;
  options.fileAccess = false;
  Interpreter interpreter(options);
  std::ostringstream err;
  ASSERT_EQ(interpreter.Run("t.kds",
                            "context m\ncreateimage 5 4 4\ncontext main\ncreateimage 1 4 4\n"
                            "selectmask m\ncreatesolidbrush b #ffffff\nselectbrush b\n"
                            "createimage 1 16 16\ncontext m\ncreateimage 5 2 2\n"
                            "context main\nsavedibimage x.bmp\n",
                            err),
            0)
      << err.str();
  const PKelDraw* dc = interpreter.FindContext("main");
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc->GetBrush(), nullptr);
  EXPECT_EQ(dc->GetMask(), nullptr);
  EXPECT_EQ(dc->GetImageWidth(), 16);
}

// Rescaling averages: a uniform source stays uniform at any size; converting and copying
// place a picture of another format.
TEST(HostCommands, RescaleConvertAndCopyRect) {
  const std::string source = "context src\ncreateimage 3 3 3\nclear #0000ff\ncontext main\n";
  EXPECT_EQ(PixelAfter(source + "createimage 1 7 5\nrescaleimage src\n", 6, 4), 0x0000ffu);
  EXPECT_EQ(PixelAfter(source + "context wide\ncreateimage 1 3 3\nconvertimage src\ncontext main\n"
                                "createimage 1 8 8\nclear #ffffff\ncopyrect wide 4 4\n",
                       6, 6),
            0x0000ffu);
  EXPECT_EQ(PixelAfter(source + "context wide\ncreateimage 1 3 3\nconvertimage src\ncontext main\n"
                                "createimage 1 8 8\nclear #ffffff\ncopyrect wide 4 4\n",
                       3, 3),
            0xffffffu);
}

}  // namespace
}  // namespace kdhost::test
