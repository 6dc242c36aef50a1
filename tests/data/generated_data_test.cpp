// The project's data files are the output of their generators: a change to a generator that
// is not carried into the file (or the other way round) fails here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A file that can't be opened gives an empty string, not an error, so both tests check separately
// that the generated text isn't empty; otherwise two unreadable files would compare equal.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The process id keeps test processes running at the same time from overwriting each other's
// output.
std::string ScratchPath(const char* name) {
  return testing::TempDir() + "kd-" + std::to_string(getpid()) + "-" + name;
}

bool HavePython() { return std::system("python3 -c 'import sys' >/dev/null 2>&1") == 0; }

TEST(GeneratedData, GalleryScriptIsWhatItsGeneratorWrites) {
  if (!HavePython()) GTEST_SKIP() << "no python3";
  const std::string out = ScratchPath("gallery.kds");
  const std::string command =
      "python3 '" KD_SOURCE_DIR "/tools/keldraw/make_gallery.py' > '" + out + "'";
  // The shell creates the output file even when the script fails, so the exit status is checked
  // before the file is read.
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string written = FileText(out);
  std::remove(out.c_str());
  EXPECT_FALSE(written.empty());
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both whole files.
  EXPECT_TRUE(written == FileText(KD_SOURCE_DIR "/data/gallery.kds"))
      << "run: python3 tools/keldraw/make_gallery.py > data/gallery.kds";
}

TEST(GeneratedData, DefaultShapeLibraryIsWhatItsGeneratorWrites) {
  const std::string generator = KD_BINARY_DIR "/kd_make_shape_library";
  if (access(generator.c_str(), X_OK) != 0) GTEST_SKIP() << "the generators are not built";
  const std::string out = ScratchPath("shapes.shp");
  // Unlike the gallery script, this generator takes its output path as an argument, so its
  // standard output can be discarded.
  ASSERT_EQ(std::system(("'" + generator + "' '" + out + "' >/dev/null").c_str()), 0);
  const std::string written = FileText(out);
  std::remove(out.c_str());
  EXPECT_FALSE(written.empty());
  EXPECT_TRUE(written == FileText(KD_SOURCE_DIR "/data/_default.shp"))
      << "run: kd_make_shape_library data/_default.shp";
}

}  // namespace
