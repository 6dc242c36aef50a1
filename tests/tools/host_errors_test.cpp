// Script errors and their messages, exit statuses, and the promise that a failed or
// interrupted run writes nothing and leaves an existing output file as it was.
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <string>

#include "host_test_util.h"
#include "keldraw/cli.h"
#include "keldraw/progress.h"
#include "keldraw/script_error.h"

namespace kdhost::test {
namespace {

struct ErrorCase {
  const char* what;
  std::string script;
  int status;
  std::string message;  // the whole first line of the error output must contain it
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.what; }

class HostScriptErrors : public ::testing::TestWithParam<ErrorCase> {};

// Every failing script names its line, the command and the argument at fault, ends with
// its status and leaves the output folder empty.
TEST_P(HostScriptErrors, ReportLineAndCauseAndWriteNothing) {
  const ErrorCase& c = GetParam();
  ScratchDir dir;
  std::string script = c.script;
  for (size_t at; (at = script.find("$DIR")) != std::string::npos;)
    script.replace(at, 4, dir.path());
  const RunResult run = RunText(script, dir / "out.png");
  EXPECT_EQ(run.status, c.status) << run.errors;
  EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
  EXPECT_TRUE(dir.Files().empty()) << "left behind: " << dir.Files().front();
}

const char* const kImage = "createimage 1 8 8\n";

INSTANTIATE_TEST_SUITE_P(
    Host, HostScriptErrors,
    ::testing::Values(
        ErrorCase{"unknown_command", std::string(kImage) + "\n# a comment\nfilrect 0 0 4 4\n",
                  kExitScript, "test.kds:4: unknown command 'filrect'"},
        ErrorCase{"too_few_arguments", std::string(kImage) + "drawline 1 2 3\n", kExitScript,
                  "test.kds:2: drawline: expects 4 arguments (x0 y0 x1 y1), got 3"},
        ErrorCase{"too_many_arguments", std::string(kImage) + "clear #000000 1\n", kExitScript,
                  "test.kds:2: clear: expects 1 argument (colour), got 2"},
        ErrorCase{"odd_point_count", std::string(kImage) + "drawpolyline 1 2 3\n", kExitScript,
                  "drawpolyline: expects 0 arguments and then x y pairs"},
        ErrorCase{"not_a_number", std::string(kImage) + "setpixel 1 2.5 #000000\n", kExitScript,
                  "test.kds:2: setpixel: argument y (second): '2.5' is not a whole number"},
        ErrorCase{"number_overflow", "createimage 1 99999999999999999999 8\n", kExitScript,
                  "createimage: argument width (second): '99999999999999999999' is not a whole "
                  "number"},
        ErrorCase{"out_of_range", "createimage 11 8 8\n", kExitScript,
                  "createimage: argument type (first): '11' is out of range 0..10"},
        ErrorCase{"coordinate_out_of_range", std::string(kImage) + "setpixel 1 -99999999 0\n",
                  kExitScript, "argument y (second): '-99999999' is out of range"},
        ErrorCase{"bad_point", std::string(kImage) + "drawpolyline 1 2 x 4\n", kExitScript,
                  "argument x of point 2: 'x' is not a whole number"},
        ErrorCase{"bad_colour", std::string(kImage) + "clear #12345g\n", kExitScript,
                  "clear: argument colour (first): '#12345g' is not a colour"},
        ErrorCase{"missing_file", "opendibimage $DIR/none.bmp\n", kExitScript,
                  "test.kds:1: opendibimage: cannot read '"},
        ErrorCase{"directory_as_file", "opendibimage $DIR\n", kExitScript, "it is a directory"},
        ErrorCase{"no_image_yet", "clear #000000\n", kExitScript,
                  "test.kds:1: clear: context main holds no image yet"},
        ErrorCase{"refused_pen_shape", std::string(kImage) + "createpen p 5 7 #000000 0\n",
                  kExitScript, "test.kds:2: createpen: the library refused the pen (shape 7"},
        ErrorCase{"refused_bit_depth",
                  std::string(kImage) + "createsolidbrush b #ff0000\nselectbrush b\n"
                                        "context grey\ncreateimage 5 8 8\nselectbrush b\n",
                  kExitScript, "test.kds:6: selectbrush: the library refused b here"},
        ErrorCase{"bad_name", "context 9lives\n", kExitScript,
                  "context: '9lives' is not a usable name"},
        ErrorCase{"unknown_object", std::string(kImage) + "selectpen nib\n", kExitScript,
                  "selectpen: there is no pen named 'nib'"},
        ErrorCase{"wrong_object_kind",
                  std::string(kImage) + "createsolidbrush b #ff0000\nselectpen b\n", kExitScript,
                  "selectpen: b is a brush, not a pen"},
        ErrorCase{"seed_outside",
                  std::string(kImage) + "createsolidbrush b 0\nselectbrush b\nfloodfill 8 0 0\n",
                  kExitScript, "test.kds:4: floodfill: the seed (8, 0) is outside the image"},
        ErrorCase{"no_pen", std::string(kImage) + "drawline 0 0 4 4\n", kExitScript,
                  "drawline: no pen is selected"},
        ErrorCase{"control_character", std::string(kImage) + "clear\x01 #000000\n", kExitScript,
                  "test.kds:2: unexpected control character 0x01"},
        ErrorCase{"unterminated_quote", "opendibimage \"a b\n", kExitScript,
                  "test.kds:1: unterminated quoted word"},
        ErrorCase{"image_pen_without_shape", std::string(kImage) + "createimagepen p main none\n",
                  kExitScript, "test.kds:2: createimagepen: an image pen needs a shape context"},
        ErrorCase{"overlong_line",
                  std::string(kImage) + "clear #000000" + std::string(kMaxScriptLineBytes, ' ') +
                      "\n",
                  kExitScript, "test.kds:2: the line is longer than 1048576 bytes"},
        ErrorCase{"image_too_large", "createimage 1 100000 100000\n", kExitScript,
                  "outside the host's limits"},
        ErrorCase{"line_too_long",
                  std::string(kImage) + "createpen p 1 0 #000000 0\nselectpen p\n"
                                        "drawline -60000000 0 60000000 0\n",
                  kExitScript, "test.kds:4: drawline: would make about"},
        ErrorCase{"pen_too_large", std::string(kImage) + "createpen p 100000 0 #000000 0\n",
                  kExitScript, "exceeds the host's limit of 512"},
        ErrorCase{"repeat_span_too_long",
                  std::string(kImage) + "createsolidbrush b 0\nselectbrush b\nenablerepeat 1\n"
                                        "fillrect -1000000 0 1000000 1\n",
                  kExitScript, "fillrect: a span of 2000000 pixels exceeds"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.what; });

// The charge follows what a command walks: on a repeating image a fill walks every row its
// coordinates span, so a thin shape across the coordinate range is refused before anything
// is drawn (the progress callback never runs), while the same shape on a non-repeating
// image, whose rows outside are stepped over, runs.
TEST(HostLimits, RowsWalkedAreChargedBeforeTheCommandRuns) {
  const std::string setup =
      "createimage 1 16 16\ncreatesolidbrush b #ff0000\nselectbrush b\ncontext s\n"
      "createimage 1 16 16\nenablerepeat 1\ncontext main\n";
  const struct {
    const char* command;
    std::string shape;
  } shapes[] = {
      {"fillrect", "fillrect 0 -67108864 1 67108864"},
      {"filltriangle", "filltriangle 0 -67108864 1 67108864 0 67108864"},
      {"fillellipse", "fillellipse 0 -67108864 2 67108864"},
      {"fillpolygon", "fillpolygon 0 -67108864 1 67108864 2 -67108864 3 67108864"},
      {"bitblt", "bitblt 0 -67108864 1 67108864 s 0 0"},
  };
  for (const auto& c : shapes) {
    for (const bool repeat : {true, false}) {
      int calls = 0;
      HostOptions options;
      options.fileAccess = false;
      options.progressHook = [&calls] { ++calls; };
      const std::string script =
          setup + (repeat ? "enablerepeat 1\n" : "") + c.shape + "\n";
      const RunResult run = RunText(script, "unused.bmp", options);
      if (repeat) {
        EXPECT_EQ(run.status, kExitScript) << c.shape;
        EXPECT_NE(run.errors.find("test.kds:9: " + std::string(c.command) + ": would do about"),
                  std::string::npos)
            << run.errors;
        EXPECT_EQ(calls, 0) << "refused before it ran: " << c.shape;
      } else {
        EXPECT_EQ(run.status, kExitOk) << c.shape << ": " << run.errors;
      }
    }
  }
}

// Lines that each pass their command's limit are refused, up front, at the line whose work
// would carry the run past its total.
TEST(HostLimits, TheRunsTotalIsRefusedAtTheLineThatPassesIt) {
  HostOptions options;
  options.fileAccess = false;
  options.limits.maxWork = 1 << 20;
  options.limits.maxScriptWork = 5 << 20;
  std::string script = "createimage 1 16 16\ncreatesolidbrush b #ff0000\nselectbrush b\n"
                       "enablerepeat 1\n";
  // Each fill walks 50000 rows of one pixel: 850000 units with its rows, so the seventh
  // (line 11) is the one that passes 5 x 2^20.
  for (int i = 0; i < 8; ++i) script += "fillrect 0 0 1 50000\n";
  const RunResult run = RunText(script, "unused.bmp", options);
  EXPECT_EQ(run.status, kExitScript);
  EXPECT_NE(run.errors.find("test.kds:11: fillrect: the run would exceed"), std::string::npos)
      << run.errors;
}

// Cases that need a run of their own: no output override, or a folder that is missing.
TEST(HostOutputs, ScriptWithoutSaveNeedsAnOutput) {
  const RunResult run = RunText(kImage);
  EXPECT_EQ(run.status, kExitScript);
  EXPECT_NE(run.errors.find("the script saves no image"), std::string::npos) << run.errors;
}

TEST(HostOutputs, MissingFolderIsAnIoFailure) {
  ScratchDir dir;
  const RunResult run = RunText(std::string(kImage) + "savedibimage x.bmp\n", dir / "sub/x.bmp");
  EXPECT_EQ(run.status, kExitIo);
  EXPECT_NE(run.errors.find("test.kds:2: savedibimage: cannot write"), std::string::npos)
      << run.errors;
}

// Paths are only files: a pipe is refused before it could block the run, and a directory
// is neither read nor written.
TEST(HostOutputs, PipesAndDirectoriesAreNotFiles) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  const RunResult pipe = RunText("opendibimage " + dir / "pipe\n", dir / "out.bmp");
  EXPECT_EQ(pipe.status, kExitScript);
  EXPECT_NE(pipe.errors.find("not a regular file"), std::string::npos) << pipe.errors;
  // A directory named like an image file (a name without a known extension is refused
  // before any file is looked at).
  const std::string folderPath = dir / "folder.bmp";
  ASSERT_EQ(mkdir(folderPath.c_str(), 0700), 0);
  const RunResult folder = RunText(std::string(kImage) + "savedibimage " + folderPath + "\n");
  EXPECT_EQ(folder.status, kExitIo);
  EXPECT_NE(folder.errors.find("it is a directory"), std::string::npos) << folder.errors;
  EXPECT_EQ(dir.Files().size(), 2u);
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A script that fails after its save leaves the old file untouched and no temporary file.
TEST(HostOutputs, FailedRunKeepsExistingFile) {
  ScratchDir dir;
  const std::string out = dir / "keep.bmp";
  { std::ofstream(out) << "old contents"; }
  const RunResult run =
      RunText(std::string(kImage) + "savedibimage keep.bmp\nclear #zz0000\n", out);
  EXPECT_EQ(run.status, kExitScript);
  EXPECT_EQ(FileText(out), "old contents");
  EXPECT_EQ(dir.Files().size(), 1u);
}

// Saves are written only at the end, every one of them, the last save of a path winning.
TEST(HostOutputs, SavesLandAtTheEndAndTheLastWins) {
  ScratchDir dir;
  HostOptions options;
  const std::string a = dir / "a.bmp", b = dir / "b.png";
  const RunResult run =
      RunText(std::string(kImage) + "clear #ff0000\nsavedibimage " + a + "\nsavedibimage " + b +
                  "\nclear #0000ff\nsavedibimage " + a + "\n",
              "", options);
  ASSERT_EQ(run.status, 0) << run.errors;
  PKel first, second;
  ASSERT_TRUE(LoadFile(a, &first));
  ASSERT_TRUE(LoadFile(b, &second));
  EXPECT_EQ(Rgb(first, 3, 3), 0x0000ffu);
  EXPECT_EQ(Rgb(second, 3, 3), 0xff0000u);
  EXPECT_EQ(dir.Files().size(), 2u);
  struct stat info {};
  ASSERT_EQ(stat(a.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & 0044, 0u) << "made readable as the umask allows";
}

// Ctrl-C, SIGTERM or SIGHUP while the library runs: the progress callback asks it to stop,
// the host reports the interruption with status 128 + the signal and writes nothing.
TEST(HostOutputs, InterruptStopsTheOperationAndWritesNothing) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    ScratchDir dir;
    const std::string script = dir / "big.kds";
    {
      std::ofstream(script) << "createimage 1 64 64\ncreatesolidbrush b #ff0000\nselectbrush b\n"
                               "savedibimage early.png\nfillrect\nsavedibimage never.png\n";
    }
    int calls = 0;
    std::ostringstream out, err;
    const int status =
        RunKeldraw({"render", script, "-o", dir / "never.png", "--quiet"}, out, err, [&] {
          if (++calls == 2) std::raise(signal);
        });
    EXPECT_EQ(status, 128 + signal);
    EXPECT_EQ(signal == SIGINT, status == kExitInterrupted);
    EXPECT_NE(err.str().find(":5: interrupted; nothing was written"), std::string::npos)
        << err.str();
    EXPECT_EQ(calls, 2) << "the fill stopped at the first report after the interrupt";
    EXPECT_EQ(dir.Files().size(), 1u) << "only the script, nothing staged";
    EXPECT_FALSE(InterruptRequested()) << "cleared for the next run";
  }
}

// A signal once the script has ended (while the last save is encoded, say) still stops the
// run, and nothing is replaced; once the files are being renamed into place the renames all
// go ahead, so the saved files land together, and the run ends with 0 and a note.
TEST(HostOutputs, SignalAtTheEndStopsTheRunOnlyBeforeTheRenames) {
  const struct {
    int signalAtCall;  // of the commit hook: 1 at the end of the script, 2 and 3 before a rename
    int status;
    const char* message;
  } cases[] = {
      {1, 128 + SIGTERM, "test.kds: interrupted; nothing was written"},
      {2, kExitOk, "all of them were written"},
      {3, kExitOk, "all of them were written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signalAtCall);
    ScratchDir dir;
    const std::string a = dir / "a.bmp", b = dir / "b.png";
    { std::ofstream(a) << "old contents"; }
    HostOptions options;
    int calls = 0;
    options.commitHook = [&] {
      if (++calls == c.signalAtCall) std::raise(SIGTERM);
    };
    RunResult run{};
    {
      InterruptGuard guard;
      run = RunText(std::string(kImage) + "clear #ff0000\nsavedibimage " + a +
                        "\nsavedibimage " + b + "\n",
                    "", options);
      ClearInterrupt();
    }
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    const bool written = c.status == kExitOk;
    EXPECT_EQ(calls, written ? 3 : 1);
    EXPECT_EQ(dir.Files().size(), written ? 2u : 1u) << "no temporary file is left";
    PKel image;
    EXPECT_EQ(LoadFile(a, &image) && Rgb(image, 3, 3) == 0xff0000u, written);
    EXPECT_EQ(LoadFile(b, &image), written);
    if (!written) {
      EXPECT_EQ(FileText(a), "old contents");
    }
  }
}

}  // namespace
}  // namespace kdhost::test
