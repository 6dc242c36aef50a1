// A script kept in a folder (--root): every file it reads or writes must resolve, after
// symbolic links, inside that folder; anything else stops the run at its line and nothing is
// written anywhere.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host_test_util.h"
#include "keldraw/cli.h"
#include "keldraw/config.h"
#include "keldraw/script_error.h"
#include "keldraw/script_host.h"

namespace kdhost::test {
namespace {

#if KD_HAVE_TEXT
// Tested at run time, so the table below holds its font lines in either build and the loop passes
// over them.
constexpr bool kHaveText = true;
#else
constexpr bool kHaveText = false;
#endif

TEST(HostConfinement, PathsOutsideTheFolderAreRefused) {
  // The scratch folder is the parent of root, so one ".." from root reaches the files that must
  // stay out of reach.
  ScratchDir outside;
  const std::string root = outside / "root";
  ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((root + "/sub").c_str(), 0700), 0);
  PKel image;
  ASSERT_TRUE(image.CreateImage(KD_TYPE_GRAY8, 4, 4));
  ASSERT_TRUE(image.SaveDIBImage((outside / "secret.bmp").c_str()));
  ASSERT_TRUE(image.SaveDIBImage((root + "/in.bmp").c_str()));
  ASSERT_EQ(symlink((outside / "secret.bmp").c_str(), (root + "/out-link.bmp").c_str()), 0);
  // A link to the parent folder: up/secret.bmp leaves root without any ".." in its path.
  ASSERT_EQ(symlink(outside.path().c_str(), (root + "/up").c_str()), 0);
  // A relative target is resolved from the link's own folder, so this one stays inside root.
  ASSERT_EQ(symlink("in.bmp", (root + "/in-link.bmp").c_str()), 0);
  // The target is never created, and saving through this link expects a reason of its own, not
  // kOutside.
  ASSERT_EQ(symlink("../nowhere.bmp", (root + "/dangling.bmp").c_str()), 0);

  { std::ofstream(outside / "secret.ttf") << "not a font"; }
  // Ends at the open parenthesis because the folder's path, which differs from run to run, is left
  // out of the match.
  constexpr const char* kOutside = "is outside the folder the script is kept in (--root ";
  // Each line, allowed or refused with the reason given.
  const struct {
    std::string line;
    // Null when the line must be allowed, otherwise text that the error output must contain.
    const char* refused;
  } cases[] = {
      {"opendibimage in.bmp", nullptr},
      {"opendibimage sub/../in.bmp", nullptr},
      {"opendibimage in-link.bmp", nullptr},
      {"opendibimage " + root + "/in.bmp", nullptr},
      {"opendibimage ../secret.bmp", kOutside},
      {"opendibimage " + outside / "secret.bmp", kOutside},
      {"opendibimage out-link.bmp", kOutside},
      {"opendibimage up/secret.bmp", kOutside},
      {"opendibimage sub/../../secret.bmp", kOutside},
      {"loadshape ../secret.bmp", kOutside},
      {"font f ../secret.ttf 12", kOutside},
      {"font f up/secret.ttf 12", kOutside},
      {"savedibimage new.png", nullptr},
      {"savedibimage sub/new.png", nullptr},
      {"savedibimage in-link.bmp", nullptr},
      {"savedibimage ../new.png", kOutside},
      {"savedibimage " + outside / "new.png", kOutside},
      {"savedibimage up/new.png", kOutside},
      {"savedibimage out-link.bmp", kOutside},
      {"savedibimage dangling.bmp", "a symbolic link to a missing file"},
      {"savedibimage missing/new.png", "No such file"},
  };
  char home[4096];
  ASSERT_NE(getcwd(home, sizeof home), nullptr);
  // The relative paths in the table are written as seen from root. For example,
  // sub/../../secret.bmp climbs out of sub and then out of root, ending at the secret.bmp beside
  // it.
  ASSERT_EQ(chdir(root.c_str()), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    if (!kHaveText && c.line.rfind("font", 0) == 0) continue;
    HostOptions options;
    options.root = root;
    // The case's line, and a save so that every script saves something.
    const RunResult run = RunText("createimage 5 4 4\n" + c.line + "\nsavedibimage in.bmp\n", "",
                                  options);
    if (c.refused == nullptr) {
      EXPECT_EQ(run.status, kExitOk) << run.errors;
    } else {
      EXPECT_EQ(run.status, kExitScript);
      EXPECT_EQ(run.errors.rfind("test.kds:2: ", 0), 0u) << run.errors;
      EXPECT_NE(run.errors.find(c.refused), std::string::npos) << run.errors;
    }
  }
  // The loop uses only EXPECT checks, which do not return early, so a failed case still gets here
  // and later tests start from the original folder.
  ASSERT_EQ(chdir(home), 0);
  // A save that got out as new.png or nowhere.bmp would be a fourth entry here.
  EXPECT_EQ(outside.Files().size(), 3u) << "secret.bmp, secret.ttf and root only";
  // Removes the link up itself and does not follow it into the parent folder.
  std::filesystem::remove_all(root);
}

// keldraw render --root and the library entry's ScriptOptions::root keep a script in.
TEST(HostConfinement, TheCommandLineAndTheLibraryEntry) {
  ScratchDir dir;
  { std::ofstream(dir / "s.kds") << "createimage 1 4 4\nsavedibimage ../escaped.bmp\n"; }
  std::ostringstream out, err;
  EXPECT_EQ(RunKeldraw({"render", dir / "s.kds", "--quiet", "--root", dir.path()}, out, err),
            kExitScript);
  EXPECT_NE(err.str().find("s.kds:2: savedibimage: '../escaped.bmp' is outside"), std::string::npos)
      << err.str();
  std::ostringstream none, why;
  // A root that does not exist fails the run, and the message must quote the folder as it was
  // given.
  EXPECT_EQ(RunKeldraw({"render", dir / "s.kds", "--root", dir / "missing"}, none, why), kExitScript);
  EXPECT_NE(why.str().find("--root '" + dir / "missing" + "'"), std::string::npos) << why.str();
  ScriptOptions kept;
  kept.root = dir.path();
  const ScriptRun run = RunScriptText("t.kds", "createimage 1 4 4\nsavedibimage /x.bmp\n", kept);
  EXPECT_EQ(run.status, kExitScript);
  EXPECT_NE(run.errors.find("t.kds:2: savedibimage: '/x.bmp' is outside"), std::string::npos)
      << run.errors;
  // Only s.kds is left, so neither refused save left a file in the folder.
  EXPECT_EQ(dir.Files().size(), 1u);
}

}  // namespace
}  // namespace kdhost::test
