// The command line: info, help, the gallery, and PNG files in and out.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "host_test_util.h"
#include "keldraw/cli.h"
#include "keldraw/io/image_io.h"
#include "keldraw/module/version.h"
#include "keldraw/command_table.h"
#include "keldraw/script_error.h"
#include "keldraw/script_reader.h"

namespace kdhost::test {
namespace {

// The image is saved and then described from the file alone, so the type, palette size and row
// order must all survive the write. A 4-bit type gives 2^4 = 16 palette entries, and top-down is
// asked for at creation so that it has to be read back.
TEST(HostCli, InfoDescribesTypeSizeBitsPaletteAndRows) {
  ScratchDir dir;
  PKel image;
  ASSERT_TRUE(image.CreateImage(KD_TYPE_PAL4, 7, 3, KD_CREATE_TOPDOWN));
  ASSERT_TRUE(image.SaveDIBImage((dir / "a.bmp").c_str()));
  std::ostringstream out, err;
  EXPECT_EQ(RunKeldraw({"info", dir / "a.bmp"}, out, err), kExitOk) << err.str();
  const std::string text = out.str();
  // Each fact is looked up as a separate substring, so the order of the lines may change without
  // breaking the test, but the spacing inside a fact may not.
  for (const char* fact : {"BMP image", "type       2 (4-bit palette)", "size       7 x 3",
                           "bit count  4", "palette    16 entries", "rows       top-down"}) {
    EXPECT_NE(text.find(fact), std::string::npos) << fact << " in\n" << text;
  }
  std::ostringstream none, why;
  // A file that cannot be read has its own exit status, kExitIo, and the reason goes to the error
  // stream, not to the output.
  EXPECT_EQ(RunKeldraw({"info", dir / "missing.bmp"}, none, why), kExitIo);
  EXPECT_NE(why.str().find("cannot read"), std::string::npos);
}

// Images beyond 2^25 pixels need --max-pixels, which the refusal names (a one-bit image of
// 6000 x 6000 pixels, 4.5 MB, is enough to show it).
TEST(HostCli, MaxPixelsRaisesTheImageLimit) {
  ScratchDir dir;
  { std::ofstream(dir / "big.kds") << "createimage 0 6000 6000\nsavedibimage big.bmp\n"; }
  std::ostringstream out, err;
  EXPECT_EQ(RunKeldraw({"render", dir / "big.kds", "-o", dir / "big.bmp"}, out, err), kExitScript);
  EXPECT_NE(err.str().find("big.kds:1: createimage: an image of 6000 x 6000 pixels is outside"),
            std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find("--max-pixels"), std::string::npos) << err.str();
  std::ostringstream out2, err2;
  // The limit is inclusive: 6000 x 6000 is exactly 36000000 pixels, which the same script may now
  // create. The default of 2^25 is 33554432, just too small for it.
  EXPECT_EQ(RunKeldraw({"render", dir / "big.kds", "-o", dir / "big.bmp", "--max-pixels",
                        "36000000"},
                       out2, err2),
            kExitOk)
      << err2.str();
  PKel saved;
  ASSERT_EQ(KdOpenImage(&saved, (dir / "big.bmp").c_str()), 1);
  EXPECT_EQ(saved.GetImageWidth(), 6000);
  // Raising the pixel limit raises the total pixels and the script's work by the same factor, here
  // 4; otherwise a permitted large image could run into those budgets instead. A value below the
  // default, such as 100, leaves the work limit where it was.
  const Limits scaled = Limits().WithMaxPixels(Limits().maxPixels * 4);
  EXPECT_EQ(scaled.maxTotalPixels, Limits().maxTotalPixels * 4);
  EXPECT_EQ(scaled.maxScriptWork, Limits().maxScriptWork * 4);
  EXPECT_EQ(Limits().WithMaxPixels(100).maxWork, Limits().maxWork) << "never below the defaults";
}

TEST(HostCli, UsageErrorsAndHelp) {
  const struct {
    std::vector<std::string> args;
    int status;
    // The two streams are joined before the search, so a row does not pin which of them carries
    // the text.
    const char* text;  // in the output or the errors
  } cases[] = {
      {{}, kExitScript, "usage: keldraw render"},
      {{"paint"}, kExitScript, "unknown command 'paint'"},
      {{"render"}, kExitScript, "no script given"},
      {{"render", "a.kds", "-o"}, kExitScript, "-o needs a file name"},
      {{"render", "a.kds", "--fast"}, kExitScript, "unexpected argument '--fast'"},
      {{"render", "a.kds", "--root"}, kExitScript, "--root needs a folder"},
      {{"render", "a.kds", "--max-pixels", "0"}, kExitScript, "--max-pixels needs a number"},
      {{"render", "a.kds", "--max-pixels", "1e9"}, kExitScript, "bounded by the machine's memory"},
      {{"render", "a.kds", "--max-pixels", "999999999999"}, kExitScript, "--max-pixels needs"},
      {{"render", "--help"}, kExitOk, "--max-pixels N an image may have up to N pixels"},
      {{"info"}, kExitScript, "give one file"},
      {{"render", "missing-script.kds"}, kExitScript, "cannot read 'missing-script.kds'"},
      {{"render", "."}, kExitScript, "cannot read '.': it is a directory"},
      {{"render", "--help"}, kExitOk, "Exit status: 0 done"},
      {{"render", "--help"}, kExitOk, "143 SIGTERM"},
      {{"demo", "--help"}, kExitOk, "default gallery.png"},
      {{"info", "--help"}, kExitOk, "row order"},
      {{"--help"}, kExitOk, "The script language"},
      {{"--version"}, kExitOk, "keldraw " KD_VERSION_STRING " (library " KD_VERSION_STRING},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(RunKeldraw(c.args, out, err), c.status) << c.text;
    EXPECT_NE((out.str() + err.str()).find(c.text), std::string::npos) << c.text;
  }
}

// The help lists every command with its arguments, and the reference documents each one
// under its own heading with an example.
TEST(HostCli, EveryCommandIsInTheHelpAndTheReference) {
  std::ostringstream out, err;
  ASSERT_EQ(RunKeldraw({"render", "--help"}, out, err), kExitOk);
  std::ifstream docs(KD_SOURCE_DIR "/docs/script.md");
  const std::string reference((std::istreambuf_iterator<char>(docs)),
                              std::istreambuf_iterator<char>());
  ASSERT_FALSE(reference.empty());
  for (const ParsedCommand& row : CommandTable()) {
    const std::string name = row.command->name;
    const std::string synopsis = ArgSynopsis(row);
    // The newline after the synopsis makes the match cover the whole help line: an argument added
    // to the command's table but missing from the help, or the reverse, fails here.
    EXPECT_NE(out.str().find("  " + name + (synopsis.empty() ? "\n" : " " + synopsis + "\n")),
              std::string::npos)
        << name;
    // The newlines on both sides keep a name from matching inside a longer heading that starts
    // with it.
    const size_t heading = reference.find("\n### " + name + "\n");
    ASSERT_NE(heading, std::string::npos) << name << " has no heading in docs/script.md";
    // For the last command no further heading exists and next is npos; the length is then larger
    // than what remains, and substr stops at the end of the text.
    const size_t next = reference.find("\n### ", heading + 1);
    const std::string section = reference.substr(heading, next - heading);
    // The heading's own line begins with ###, so it cannot pass for the example, which must start
    // a line with the name.
    EXPECT_NE(section.find("\n" + name), std::string::npos) << name << " has no example";
  }
}

// Every line of every example in the reference is a command its table accepts, with the
// right number and kinds of arguments; the opening example runs and paints its square.
TEST(HostCli, ReferenceExamplesParseAndTheFirstRuns) {
  std::ifstream docs(KD_SOURCE_DIR "/docs/script.md");
  const std::string reference((std::istreambuf_iterator<char>(docs)),
                              std::istreambuf_iterator<char>());
  std::vector<std::string> blocks;
  // Fences are taken in pairs, opening then closing, so the pairing holds only while each is three
  // bare backquotes on a line of their own; an opening fence with a language tag would be missed
  // and shift every pair after it.
  for (size_t at = reference.find("\n```\n"); at != std::string::npos;) {
    const size_t end = reference.find("\n```\n", at + 5);
    if (end == std::string::npos) break;
    // The 5 skips the opening fence, and the length keeps the newline that ends the last line.
    // With at = 10 and end = 30 the block starts at 15 and has 16 characters, up to and including
    // the newline at 30.
    blocks.push_back(reference.substr(at + 5, end - at - 4));
    // Searching on from behind the closing fence keeps it from being taken as the next opening
    // one.
    at = reference.find("\n```\n", end + 5);
  }
  // Guards the loop above: had the fences not been found, the checks below would pass over an
  // empty list.
  ASSERT_GT(blocks.size(), CommandTable().size());
  size_t commands = 0;
  for (const std::string& block : blocks) {
    if (block.find(".kds:") != std::string::npos) continue;  // the error messages shown
    std::vector<ScriptLine> lines;
    ReadError error;
    ASSERT_TRUE(ReadScript(block, &lines, &error)) << block;
    for (const ScriptLine& line : lines) {
      const ParsedCommand* command = FindCommand(line.words[0]);
      ASSERT_NE(command, nullptr) << line.words[0];
      EXPECT_NO_THROW(ParseArgs(*command, line.words, Limits())) << block;
      ++commands;
    }
  }
  EXPECT_GT(commands, CommandTable().size());
  ScratchDir dir;
  // This relies on the order of the reference: the square must stay its first fenced block.
  const RunResult run = RunText(blocks[0], dir / "square.png");
  ASSERT_EQ(run.status, 0) << run.errors;
  PKel square;
  ASSERT_TRUE(LoadFile(dir / "square.png", &square));
  EXPECT_EQ(Rgb(square, 16, 16), 0xe02020u);
  // The point (48, 48) is the square's right and bottom corner, so it still shows the white
  // background.
  EXPECT_EQ(Rgb(square, 48, 48), 0xffffffu) << "right and bottom are excluded";
}

TEST(HostCli, DemoRendersTheGallery) {
#if !KD_HAVE_TEXT
  GTEST_SKIP() << "the gallery's labels are text, which this build leaves out";
#endif
  ScratchDir dir;
  std::ostringstream out, err;
  ASSERT_EQ(RunKeldraw({"demo", "-o", dir / "g.png", "--quiet"}, out, err), kExitOk) << err.str();
  PKel gallery;
  ASSERT_TRUE(LoadFile(dir / "g.png", &gallery));
  // A lower bound, so the gallery can grow without a change here.
  EXPECT_GE(gallery.GetImageWidth(), 640);
  std::ostringstream script, none;
  EXPECT_EQ(RunKeldraw({"demo", "--script"}, script, none), kExitOk);
  EXPECT_EQ(script.str(), GalleryScript());
}

// The demo needs no file beside the program: its shape library is built in, byte for byte
// the one in data/.
TEST(HostCli, BuiltInShapeLibraryIsTheDataFile) {
  size_t size = 0;
  const unsigned char* bytes = DefaultShapeLibrary(&size);
  std::vector<BYTE> file;
  std::string message;
  ASSERT_TRUE(ReadFileBytes(KD_SOURCE_DIR "/data/_default.shp", int64_t{1} << 30, &file, &message))
      << message;
  // Compared inside EXPECT_TRUE so that a mismatch prints the message and not the bytes of both
  // vectors.
  EXPECT_TRUE(std::vector<BYTE>(bytes, bytes + size) == file)
      << "data/_default.shp changed and the program was not rebuilt";
}

// PNG files keep grey images grey and 48-bit images at 16 bits a channel.
TEST(HostCli, PngRoundTripsGreyRgbAndSixteenBitImages) {
#if KD_IO_PNG
  ScratchDir dir;
  // One script makes three images, each in its own context. No output override is passed, since
  // that would send all three saves to one file. The first number of createimage is the type, then
  // come width and height: 5 x 4, 3 x 2 and 3 x 3.
  const RunResult run = RunText(
      "createimage 5 5 4\nclear #808080\nsetpixel 1 2 #ffffff\nsavedibimage " + dir / "g.png" +
      "\ncontext c\ncreateimage 9 3 2\nclear 1\nsetpixel 2 1 #ff0000\nsavedibimage " +
      dir / "w.png" + "\ncontext rgb\ncreateimage 8 3 3\nclear #102030\nsavedibimage " +
      dir / "c.png\n");
  ASSERT_EQ(run.status, 0) << run.errors;
  PKel grey, wide, colour;
  ASSERT_TRUE(LoadFile(dir / "g.png", &grey));
  ASSERT_TRUE(LoadFile(dir / "w.png", &wide));
  ASSERT_TRUE(LoadFile(dir / "c.png", &colour));
  EXPECT_EQ(grey.GetImageType(), KD_TYPE_GRAY8);
  EXPECT_EQ(grey.GetPixel(1, 2), 255u);
  EXPECT_EQ(grey.GetPixel(0, 0), 128u);
  EXPECT_EQ(wide.GetImageType(), KD_TYPE_RGB48);
  EXPECT_EQ(wide.GetPixel(0, 0), 1u) << "the raw value 1: blue channel 1, the low 16 bits";
  // The script's 8-bit red of 255 widens to the full 16-bit range, 255 * 257 = 0xFFFF, and sits in
  // bits 32 to 47.
  EXPECT_EQ(wide.GetPixel(2, 1), uint64_t{0xFFFF} << 32) << "red is the top channel";
  EXPECT_EQ(colour.GetImageType(), KD_TYPE_RGB24);
  EXPECT_EQ(Rgb(colour, 2, 2), 0x102030u);
#else
  GTEST_SKIP() << "built without libpng";
#endif
}

// A bitmap whose header declares a huge size is refused before anything is allocated.
TEST(HostCli, ImageFilesBeyondTheLimitsAreRefused) {
  ScratchDir dir;
  PKel image;
  ASSERT_TRUE(image.CreateImage(KD_TYPE_RGB24, 4, 4));
  std::vector<BYTE> bytes;
  ASSERT_TRUE(image.SaveDIBImageToMemory(&bytes));
  // 2^20 on each side declares 2^40 pixels, far beyond the default 2^25, while the file still
  // holds only 4 x 4.
  const int32_t huge = 1 << 20;
  // The 14-byte file header is followed by the info header, whose width is at offset 4 and height
  // at offset 8: bytes 18 and 22 of the file.
  std::memcpy(&bytes[18], &huge, 4);
  std::memcpy(&bytes[22], &huge, 4);
  {
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the script opens it.
    std::ofstream(dir / "huge.bmp", std::ios::binary)
        .write(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const RunResult run = RunText("opendibimage " + dir / "huge.bmp\n", dir / "out.bmp");
  // The file can be read, so the refusal counts as an error of the script and not as kExitIo.
  EXPECT_EQ(run.status, kExitScript);
  EXPECT_NE(run.errors.find("exceeds the host's limits"), std::string::npos) << run.errors;
}

}  // namespace
}  // namespace kdhost::test
