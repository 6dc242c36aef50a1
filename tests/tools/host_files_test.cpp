// The files a run writes and reads as it goes: one destination however it is spelt, the
// replaced file's mode, symbolic links, what a killed run can leave and how a later run
// removes it, and scripts read a line at a time.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>

#include "host_test_util.h"
#include "keldraw/cli.h"
#include "keldraw/output_files.h"
#include "keldraw/script_error.h"
#include "keldraw/script_host.h"
#include "keldraw/script_reader.h"

namespace kdhost::test {
namespace {

const char* const kImage = "createimage 1 8 8\n";

std::string SaveIn(const std::string& colour, const std::string& path) {
  return "clear " + colour + "\nsavedibimage " + path + "\n";
}

// Every spelling of one file is one destination: the last save wins, whichever spelling
// it used.
TEST(HostFiles, EverySpellingOfAPathIsOneDestination) {
  ScratchDir dir;
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0700), 0);
  ASSERT_EQ(symlink(dir.path().c_str(), (dir / "here").c_str()), 0);
  // A link to the file is one more spelling of it; a link needs its file to exist.
  { std::ofstream(dir / "x.bmp") << "old"; }
  ASSERT_EQ(symlink("x.bmp", (dir / "alias.bmp").c_str()), 0);
  const std::string spellings[] = {dir / "x.bmp",          dir / "./x.bmp",
                                   dir / "sub/../x.bmp",   dir.path() + "//x.bmp",
                                   dir / "here/x.bmp",     dir / "alias.bmp"};
  for (const std::string& last : spellings) {
    std::string script = kImage;
    for (const std::string& other : spellings) script += SaveIn("#ff0000", other);
    script += SaveIn("#0000ff", last);
    const RunResult run = RunText(script);
    ASSERT_EQ(run.status, kExitOk) << run.errors;
    PKel saved;
    ASSERT_TRUE(LoadFile(dir / "x.bmp", &saved));
    EXPECT_EQ(Rgb(saved, 1, 1), 0x0000ffu) << "last saved as " << last;
    EXPECT_EQ(dir.Files().size(), 4u) << "x.bmp, alias.bmp, sub and here only";
  }
}

// A replaced file keeps its permission bits; a link is written through to its target, and
// a link to nothing is refused.
TEST(HostFiles, ReplacingKeepsTheModeAndFollowsLinks) {
  ScratchDir dir;
  const std::string target = dir / "real.bmp";
  { std::ofstream(target) << "old"; }
  for (const mode_t mode : {0600, 0640, 0604}) {
    ASSERT_EQ(chmod(target.c_str(), mode), 0);
    ASSERT_EQ(RunText(std::string(kImage) + SaveIn("#00ff00", target)).status, kExitOk);
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, mode);
  }
  ASSERT_EQ(symlink("real.bmp", (dir / "link.bmp").c_str()), 0);
  const RunResult through = RunText(std::string(kImage) + SaveIn("#ff0000", dir / "link.bmp"));
  ASSERT_EQ(through.status, kExitOk) << through.errors;
  struct stat link {};
  ASSERT_EQ(lstat((dir / "link.bmp").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link stays a link";
  PKel saved;
  ASSERT_TRUE(LoadFile(target, &saved));
  EXPECT_EQ(Rgb(saved, 0, 0), 0xff0000u);

  ASSERT_EQ(symlink("nowhere/x.bmp", (dir / "dangling.bmp").c_str()), 0);
  const RunResult dangling =
      RunText(std::string(kImage) + SaveIn("#ff0000", dir / "dangling.bmp"));
  EXPECT_EQ(dangling.status, kExitIo);
  EXPECT_NE(dangling.errors.find("a symbolic link to a missing file"), std::string::npos)
      << dangling.errors;
  EXPECT_EQ(dir.Files().size(), 3u) << "real.bmp and the two links";
}

// A staged file has no name until the run commits, so a run killed while it draws leaves
// nothing behind.
TEST(HostFiles, KilledRunLeavesNothing) {
  ScratchDir dir;
#ifdef O_TMPFILE
  const int probe = open(dir.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
#else
  const int probe = -1;
#endif
  if (probe < 0) GTEST_SKIP() << "this file system has no unnamed files";
  close(probe);
  const std::string script = dir / "s.kds";
  {
    std::ofstream(script) << kImage << "savedibimage " << dir / "out.bmp\n"
                          << "createsolidbrush b #ff0000\nselectbrush b\nfillrect\n";
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::ostringstream out, err;
    RunKeldraw({"render", script, "--quiet"}, out, err, [] { raise(SIGSTOP); });
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status)) << "stopped while it fills, after its save";
  EXPECT_EQ(dir.Files().size(), 1u) << "only the script";
  kill(child, SIGKILL);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(dir.Files().size(), 1u) << "only the script";
}

// Leftovers of a killed run (killed between naming a staged file and renaming it) are
// removed by the next save of that name; anything else, and the staged files of a live
// run, which it keeps locked, are left alone.
TEST(HostFiles, LaterSaveRemovesOnlyLeftoversItCanProve) {
  ScratchDir dir;
  const std::string prefix = StagedOutputs::TempPrefix("out.bmp");
  const struct {
    std::string name;
    bool old;
    bool locked;
    bool removed;
  } cases[] = {
      {prefix + "a1B2c3", true, false, true},
      {prefix + "zzzzzz", true, false, true},
      {prefix + "d4E5f6", true, true, false},     // a live run's
      {prefix + "g7H8i9", false, false, false},   // just made, maybe not locked yet
      {prefix + "abc", true, false, false},       // not our name
      {prefix + "ab-def", true, false, false},
      {StagedOutputs::TempPrefix("other.bmp") + "a1B2c3", true, false, false},
      {"out.bmp.kdtmp-a1B2c3", true, false, false},
  };
  std::vector<int> locks;
  for (const auto& c : cases) {
    const std::string path = dir / c.name;
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    if (c.old) {
      const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
      ASSERT_EQ(futimens(fd, times), 0);
    }
    if (c.locked) {
      ASSERT_EQ(flock(fd, LOCK_EX), 0);
      locks.push_back(fd);
    } else {
      close(fd);
    }
  }
  const RunResult run = RunText(std::string(kImage) + SaveIn("#ff0000", dir / "out.bmp"));
  ASSERT_EQ(run.status, kExitOk) << run.errors;
  for (const auto& c : cases) {
    EXPECT_EQ(access((dir / c.name).c_str(), F_OK) != 0, c.removed) << c.name;
  }
  for (const int fd : locks) close(fd);
}

// Lines are read as the run reaches them: an error on line 2 is reported although the rest
// of the script has not arrived (reading on would fail on the empty pipe).
TEST(HostFiles, ScriptIsReadAsItRuns) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  ASSERT_EQ(fcntl(pipeFds[0], F_SETFL, O_NONBLOCK), 0);
  const std::string head = std::string(kImage) + "filrect\n";
  ASSERT_EQ(write(pipeFds[1], head.data(), head.size()), static_cast<ssize_t>(head.size()));
  HostOptions options;
  options.fileAccess = false;
  options.outputOverride = "unused.bmp";
  Interpreter interpreter(options);
  ScriptSource source(pipeFds[0], Limits().maxFileBytes, nullptr);
  std::ostringstream err;
  EXPECT_EQ(interpreter.Run("pipe.kds", source, err), kExitScript);
  EXPECT_NE(err.str().find("pipe.kds:2: unknown command 'filrect'"), std::string::npos)
      << err.str();
  close(pipeFds[0]);
  close(pipeFds[1]);
}

// A signal while the script waits for its next line from a pipe ends the run at once, with
// 128 + the signal and nothing written (in a child process, whose standard input is the
// pipe, under an alarm in case the read went on waiting).
TEST(HostFiles, SignalWhileWaitingForALineEndsTheRun) {
  ScratchDir dir;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(10);
    int pipeFds[2];
    if (pipe(pipeFds) != 0 || dup2(pipeFds[0], 0) < 0) _exit(3);
    const std::string head = std::string(kImage) + "savedibimage " + dir / "out.bmp\n";
    if (write(pipeFds[1], head.data(), head.size()) != static_cast<ssize_t>(head.size())) _exit(3);
    // SIGTERM a little later, while the run waits for the third line.
    timer_t timer;
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGTERM;
    itimerspec when{};
    when.it_value.tv_nsec = 100 * 1000 * 1000;
    if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0 || timer_settime(timer, 0, &when, nullptr) != 0)
      _exit(3);
    std::ostringstream out, err;
    const int status = RunKeldraw({"render", "-", "--quiet"}, out, err);
    _exit(err.str().find("<stdin>:3: interrupted; nothing was written") != std::string::npos ? status : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "still waiting when the alarm came";
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_TRUE(dir.Files().empty());
}

// A file is read in chunks; lines that cross them read as from the whole text.
TEST(HostFiles, ScriptFileReadsLikeItsText) {
  ScratchDir dir;
  std::string text;
  for (int i = 0; i < 12000; ++i) {
    text += "setpixel " + std::to_string(i % 8) + " \"" + std::to_string(i) + "\" #000000";
    text += i % 3 == 0 ? "\r\n" : i % 5 == 0 ? " # note\n\n" : "\n";
  }
  text += "last line";
  { std::ofstream(dir / "long.kds", std::ios::binary) << text; }
  const int fd = open((dir / "long.kds").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ScriptSource file(fd, Limits().maxFileBytes, nullptr);
  std::vector<ScriptLine> whole;
  ReadError error;
  ASSERT_TRUE(ReadScript(text, &whole, &error)) << error.message;
  ScriptLine line;
  size_t count = 0;
  while (file.Next(&line, &error)) {
    ASSERT_LT(count, whole.size());
    EXPECT_EQ(line.number, whole[count].number);
    EXPECT_EQ(line.words, whole[count].words);
    ++count;
  }
  EXPECT_EQ(error.message, "");
  EXPECT_EQ(count, whole.size());
  close(fd);
  ScriptSource bounded(open((dir / "long.kds").c_str(), O_RDONLY), 1000, nullptr);
  while (bounded.Next(&line, &error)) {
  }
  EXPECT_NE(error.message.find("longer than the host's limit of 1000 bytes"), std::string::npos);
}

// A run held in memory names the files it wrote, each once in the order first saved, and
// none when it fails; what measuretext prints comes back with it.
TEST(HostFiles, ScriptRunListsTheFilesItSaved) {
  ScratchDir dir;
  const std::string a = dir / "a.png", b = dir / "b.bmp";
  std::string script = kImage + SaveIn("#ff0000", a) + SaveIn("#00ff00", b) +
                       SaveIn("#0000ff", dir / "./a.png");
  ScriptRun run = RunScriptText("list.kds", script);
  ASSERT_EQ(run.status, kExitOk) << run.errors;
  EXPECT_EQ(run.saved, (std::vector<std::string>{a, b}));
  run = RunScriptText("list.kds", script + "fillrect 0 0 x 8\n");
  EXPECT_EQ(run.status, kExitScript);
  EXPECT_TRUE(run.saved.empty());
#if KD_HAVE_TEXT
  run = RunScriptText("list.kds", std::string(kImage) + "measuretext Kd\n" + SaveIn("#000000", a));
  EXPECT_EQ(run.report.rfind("advance ", 0), 0u) << run.report;
#endif
}

}  // namespace
}  // namespace kdhost::test
