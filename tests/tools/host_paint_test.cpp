// The host's paint commands: colours with alpha, gradients and their stops, gradient fills
// and compositing, on type 10 and beside it; and what they refuse.
#include <string>

#include "host_test_util.h"

namespace kdhost::test {
namespace {

// Runs the script; the stored pixel value of context main at (x, y), or the first error.
std::string PixelAfter(const std::string& script, LONG x, LONG y) {
  HostOptions options;
  options.fileAccess = false;
  Interpreter interpreter(options);
  std::ostringstream err;
  if (interpreter.Run("t.kds", script + "savedibimage x.bmp\n", err) != 0) return err.str();
  char hex[32];
  std::snprintf(hex, sizeof hex, "%08llx",
                static_cast<unsigned long long>(interpreter.FindContext("main")->GetPixel(x, y)));
  return hex;
}

TEST(HostPaint, CommandsPaintWhatTheLibraryDoes) {
  const std::string rgba = "createimage 10 8 4\n";
  const std::string ramp = "gradient g linear 0 0 8 0\nstop g 0 #000000\nstop g 1 #ff0000ff\n";
  const struct {
    const char* name;
    std::string script;
    LONG x, y;
    const char* want;
  } cases[] = {
      // #rrggbbaa: premultiplied as type 10's pixel value; its alpha scales a brush's paint.
      {"clear", rgba + "clear #ff000080\n", 2, 2, "80800000"},
      {"brush", rgba + "createsolidbrush b #00ff0080\nselectbrush b\nfillrect\n", 2, 2, "80008000"},
      {"opaque colour on 24 bits", "createimage 1 4 4\nclear #ff000080\n", 2, 2, "00ff0000"},
      // Pixel 3's centre is t = 3.5 / 8 of the way to red: (255 * 3.5 / 8) = 111.6.
      {"fillgradient", rgba + ramp + "fillgradient g\n", 3, 0, "ff700000"},
      {"fillgradient rectangle", rgba + ramp + "fillgradient g 4 0 8 4\n", 3, 0, "00000000"},
      // Red 16 at pixel 0, half of it at opacity 128.
      {"fillgradient opacity", rgba + ramp + "fillgradient g 0 0 8 4 128\n", 0, 0, "80080000"},
      {"reflect", rgba + "gradient g linear 0 0 4 0 reflect\nstop g 0 #000000\nstop g 1 #0000ff\n"
                         "fillgradient g\n", 7, 0, "ff000020"},
      {"radial", rgba + "gradient g radial 4 2 0 4 2 4\nstop g 0 #ffffff\nstop g 1 #000000\n"
                        "fillgradient g\n", 4, 2, "ffd2d2d2"},
      {"matrix", rgba + ramp + "gradientmatrix g 0.5 0 0 1 0 0\nfillgradient g\n", 3, 0, "ffdf0000"},
      // A layer of half-transparent red composited over opaque blue, then multiplied.
      {"composite over", "context layer\ncreateimage 10 2 2\nclear #ff000080\ncontext main\n"
                         "createimage 10 4 4\nclear #0000ff\ncomposite layer 1 1\n", 1, 1, "ff80007f"},
      {"composite multiply", "context layer\ncreateimage 10 2 2\nclear #808080\ncontext main\n"
                             "createimage 10 4 4\nclear #ff00ff\ncomposite layer 0 0 multiply 128\n",
       0, 0, "ffbf00bf"},
      {"composite part", "context layer\ncreateimage 1 4 4\nclear #00ff00\ncontext main\n"
                         "createimage 10 4 4\ncomposite layer 2 2 source 255 0 0 1 1\n", 2, 2, "ff00ff00"},
  };
  for (const auto& c : cases) EXPECT_EQ(PixelAfter(c.script, c.x, c.y), c.want) << c.name;
}

TEST(HostPaint, BadArgumentsAreErrors) {
  const std::string rgba = "createimage 10 4 4\n";
  const struct {
    std::string script;
    const char* says;
  } cases[] = {
      {rgba + "gradient g spiral 1 2 3\n", "is not linear, radial or conic"},
      {rgba + "gradient g linear 1 2 3\n", "takes 4 numbers"},
      {rgba + "gradient g radial 0 0 -1 0 0 5\n", "refused the gradient"},
      {rgba + "gradient g linear 0 0 1 x\n", "'x' is not a number"},
      {rgba + "gradient g conic 0 0 45 sideways\n", "is not pad, repeat or reflect"},
      {rgba + "stop g 0 #000000\n", "there is no gradient 'g'"},
      {rgba + "gradient g linear 0 0 1 0\nstop g 1.5 #000000\n", "the offset"},
      {rgba + "gradient g linear 0 0 1 0\nfillgradient g\n", "has no stops"},
      {rgba + "gradient g linear 0 0 1 0\nstop g 0 #000000\nfillgradient g 0 0 2 2 256\n",
       "out of range 0..255"},
      {rgba + "context l\ncreateimage 1 2 2\ncontext main\ncomposite l 0 0 blend\n",
       "is not an operator"},
      {rgba + "clear #ff00008\n", "is not a colour"},
  };
  for (const auto& c : cases) EXPECT_NE(PixelAfter(c.script, 0, 0).find(c.says), std::string::npos)
                                  << c.script;
}

}  // namespace
}  // namespace kdhost::test
