// Saving is all or nothing: a write that fails part way leaves the old file byte for byte
// and no temporary file; a replaced file keeps its mode, and links are written through.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "keldraw/io/image_io.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// A fresh folder, removed with what it holds.
struct Folder {
  fs::path path = fs::temp_directory_path() / ("kd-save-" + std::to_string(getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
  size_t Count() const { return static_cast<size_t>(std::distance(fs::directory_iterator(path), {})); }
};

// Runs save in a child process whose files may not grow past `limit` bytes (the write then
// fails with EFBIG instead of the signal); its result.
bool SaveUnderFileSizeLimit(rlim_t limit, const std::function<bool()>& save) {
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{limit, limit};
    _exit(setrlimit(RLIMIT_FSIZE, &small) == 0 && save() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ImageSave, WriteFailingPartWayLeavesTheOldFile) {
  Folder folder;
  PKel image;
  ASSERT_EQ(image.CreateImage(KD_TYPE_RGB24, 64, 64), 1);  // 12 KB as BMP
  const std::string old(3000, 'x');
  for (const char* name : {"kd.bmp", "pkel.bmp"}) {
    SCOPED_TRACE(name);
    const fs::path path = folder.path / name;
    { std::ofstream(path, std::ios::binary) << old; }
    const bool library = std::string(name) == "kd.bmp";
    EXPECT_FALSE(SaveUnderFileSizeLimit(4096, [&] {
      std::string error;
      return library ? KdSaveImage(&image, path.c_str(), nullptr, &error) == 1
                     : image.SaveDIBImage(path.c_str()) == 1;
    }));
    EXPECT_EQ(Contents(path), old);
    // Within the limit the same save goes through.
    EXPECT_TRUE(SaveUnderFileSizeLimit(1 << 20, [&] {
      return library ? KdSaveImage(&image, path.c_str()) == 1 : image.SaveDIBImage(path.c_str()) == 1;
    }));
    EXPECT_EQ(fs::file_size(path), 54u + 64 * 64 * 3);
  }
  EXPECT_EQ(folder.Count(), 2u) << "no temporary file is left";
  std::string error;
  EXPECT_EQ(KdSaveImage(&image, (folder.path / "no/such/folder.png").c_str(), nullptr, &error), 0);
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(ImageSave, ReplacingKeepsTheModeAndWritesThroughLinks) {
  Folder folder;
  PKel image;
  ASSERT_EQ(image.CreateImage(KD_TYPE_GRAY8, 4, 4), 1);
  const fs::path target = folder.path / "real.bmp";
  { std::ofstream(target) << "old"; }
  for (const mode_t mode : {0600, 0640, 0604}) {
    ASSERT_EQ(chmod(target.c_str(), mode), 0);
    ASSERT_EQ(KdSaveImage(&image, target.c_str()), 1);
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, mode);
  }
  const fs::path link = folder.path / "link.bmp";
  fs::create_symlink("real.bmp", link);
  fs::resize_file(target, 0);
  ASSERT_EQ(KdSaveImage(&image, link.c_str()), 1);
  EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
  EXPECT_GT(fs::file_size(target), 0u);

  fs::create_symlink("missing/x.bmp", folder.path / "dangling.bmp");
  std::string error;
  EXPECT_EQ(KdSaveImage(&image, (folder.path / "dangling.bmp").c_str(), nullptr, &error), 0);
  EXPECT_NE(error.find("symbolic link to a missing"), std::string::npos) << error;
  EXPECT_EQ(KdSaveImage(&image, folder.path.c_str(), nullptr, &error), 0);
  EXPECT_EQ(folder.Count(), 3u) << "real.bmp and the two links";
}

}  // namespace
