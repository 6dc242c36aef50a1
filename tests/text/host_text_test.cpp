// The host's text commands: font, text, gradienttext and measuretext.
#include "keldraw/paint/gradient.h"
#include "keldraw/text/font.h"
#include "text_fixture.h"
#include "tools/host_test_util.h"

namespace kdhost::test {
namespace {

// Runs scripts through the host's interpreter and holds the outcome against the library used
// directly. The painting tests compare the pixels of the context "main" with a canvas drawn by
// library calls, the measuring test compares the printed report, and the error test looks for a
// fragment of the message. The setup script and the expected canvases must agree in size, ground
// and ink (80 by 30, 255, 0), or the pixels differ before any text is drawn.
constexpr const char* kSetup =
    "createimage 5 80 30\nclear 255\ncreatesolidbrush ink 0\nselectbrush ink\n";

// The script's text equals the library's own drawing with the same font, and the font made
// last serves a text that names none.
TEST(HostText, TextPaintsWhatTheLibraryPaints) {
  KD_DEFAULT_FONT(font, 20);
  for (const char* draw : {"text 3 4 \"Kel Wg\" f\n", "text 3 4 \"Kel Wg\"\n"}) {
    HostOptions options;
    // The script must end with status 0 although file access is off, so it names its font by
    // family; a font path is refused in this mode, as the last check in Errors shows.
    options.fileAccess = false;
    Interpreter interpreter(options);
    std::ostringstream err;
    ASSERT_EQ(interpreter.Run("t.kds", std::string(kSetup) + "font f \"DejaVu Sans\" 20\n" + draw +
                                         "savedibimage x.bmp\n", err), 0)
        << err.str();
    kdtest::TextCanvas expected(KD_TYPE_GRAY8, 80, 30, 255, 0);
    ASSERT_EQ(kdtest::Draw(expected.dc, 3, 4, "Kel Wg", font), 1);
    EXPECT_EQ(kdtest::Pixels(*interpreter.FindContext("main")), kdtest::Pixels(expected.dc));
  }
}

// Text at an opacity, and in a gradient's colours with no brush selected.
TEST(HostText, OpacityAndGradientTextPaintWhatTheLibraryPaints) {
  KD_DEFAULT_FONT(font, 20);
  HostOptions options;
  options.fileAccess = false;
  Interpreter interpreter(options);
  std::ostringstream err;
  ASSERT_EQ(interpreter.Run("t.kds", std::string(kSetup) + "font f \"DejaVu Sans\" 20\n"
                                     "text 3 4 Kel f 128\nselectbrush none\n"
                                     "gradient g linear 0 0 80 0\nstop g 0 #000000\n"
                                     "stop g 1 #ffffff\ngradienttext g 40 4 Wg\n"
                                     "savedibimage x.bmp\n", err), 0)
      << err.str();
  kdtest::TextCanvas expected(KD_TYPE_GRAY8, 80, 30, 255, 0);
  ASSERT_EQ(KdDrawText(&expected.dc, 3, 4, "Kel", 3, &font, 128), 1);
  PGradient g;
  g.CreateLinear(0, 0, 80, 0);
  g.AddStop(0, RGB(0, 0, 0));
  g.AddStop(1, RGB(255, 255, 255));
  // The canvas still has its brush selected here while the script has deselected its own, so equal
  // pixels also show that the gradient replaces the brush. Opacity 255 stands for the value the
  // script's gradienttext leaves out.
  ASSERT_EQ(KdDrawText(&expected.dc, 40, 4, "Wg", 2, &font, 255, &g), 1);
  EXPECT_EQ(kdtest::Pixels(*interpreter.FindContext("main")), kdtest::Pixels(expected.dc));
}

TEST(HostText, MeasureTextPrintsAdvanceInkAndMetrics) {
  KD_DEFAULT_FONT(font, 16);  // the host's default size
  KdTextExtent e;
  ASSERT_EQ(font.MeasureText("Hello", 5, &e), 1);
  std::ostringstream report;
  HostOptions options;
  options.fileAccess = false;
  options.report = &report;
  Interpreter interpreter(options);
  std::ostringstream err;
  ASSERT_EQ(interpreter.Run("t.kds", "createimage 5 4 4\nmeasuretext Hello\nsavedibimage x.bmp\n", err), 0) << err.str();
  // The whole report is compared, so field order, spacing and the single closing newline are
  // fixed, and the other two commands may print nothing into it.
  EXPECT_EQ(report.str(), "advance " + std::to_string(e.advance) + " ink " +
                              std::to_string(e.ink.left) + " " + std::to_string(e.ink.top) + " " +
                              std::to_string(e.ink.right) + " " + std::to_string(e.ink.bottom) +
                              " ascent " + std::to_string(font.GetAscent()) + " descent " +
                              std::to_string(font.GetDescent()) + "\n");
}

TEST(HostText, Errors) {
  KD_DEFAULT_FONT(font, 12);
  ScratchDir dir;
  {
    std::FILE* f = std::fopen((dir / "bad.ttf").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a font at all", f);
    // Closing flushes the buffered bytes, so the file has its content before a script opens it.
    std::fclose(f);
  }
  // Each script breaks one rule and leaves the rest in order: opacity 256 is one past the range,
  // and the brush case omits the setup because that would select one. In the path cases / binds
  // tighter than +, so the directory and file name are joined before the command is put together.
  const struct {
    std::string script, message;
  } cases[] = {
      {"font f \"DejaVu Sans\" 0\n", "size"},
      {"font f \"DejaVu Sans\" 1025\n", "size"},
      {"font 9f \"DejaVu Sans\" 12\n", "not a usable name"},
      {"font f " + dir / "missing.ttf" + " 12\n", "missing.ttf"},
      {"font f " + dir / "bad.ttf" + " 12\n", "no font FreeType can read"},
      {std::string(kSetup) + "text 1 1 \"a\" nosuch\n", "no font named 'nosuch'"},
      {"createimage 5 8 8\ntext 1 1 \"a\"\n", "brush"},
      {"measuretext \"a\" nosuch\n", "no font named"},
      {std::string(kSetup) + "font f \"DejaVu Sans\" 12\ntext 1 1 \"a\" f 256\n", "out of range 0..255"},
      {"createimage 10 8 8\ngradienttext g 1 1 \"a\"\n", "there is no gradient 'g'"},
      {"createimage 10 8 8\ngradient g linear 0 0 1 0\ngradienttext g 1 1 \"a\"\n", "no stops"},
  };
  for (const auto& c : cases) {
    const RunResult run = RunText(c.script);
    EXPECT_NE(run.status, 0) << c.script;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.script << " -> " << run.errors;
  }
  HostOptions closed;
  closed.fileAccess = false;
  // The expected message is about access, not about a file that cannot be found.
  const RunResult run = RunText("font f some/font.ttf 12\n", "", closed);
  EXPECT_NE(run.errors.find("file access is switched off"), std::string::npos) << run.errors;
}

}  // namespace
}  // namespace kdhost::test
