// Helpers of the host tests: a scratch folder, running a script through the interpreter,
// and reading back what it wrote.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "keldraw/image_files.h"
#include "keldraw/interpreter.h"
#include "keldraw/work_costs.h"

namespace kdhost::test {

// A fresh folder, removed with its files at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = ::testing::TempDir() + "kdhost-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) != nullptr) m_sPath = name.data();
  }
  ~ScratchDir() {
    for (const std::string& file : Files()) std::remove((m_sPath + "/" + file).c_str());
    rmdir(m_sPath.c_str());
  }
  std::string operator/(const std::string& name) const { return m_sPath + "/" + name; }
  const std::string& path() const { return m_sPath; }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    if (DIR* dir = opendir(m_sPath.c_str())) {
      while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      closedir(dir);
    }
    return names;
  }

 protected:
  std::string m_sPath;
};

struct RunResult {
  int status;
  std::string errors;
};

// Runs the script text named "test.kds" with every save going to output (when given).
inline RunResult RunText(const std::string& text, const std::string& output = "",
                         HostOptions options = HostOptions()) {
  options.outputOverride = output;
  Interpreter interpreter(options);
  std::ostringstream err;
  const int status = interpreter.Run("test.kds", text, err);
  return {status, err.str()};
}

// The work units the host charges for the last line of the script, beyond every command's
// own charge (each charge rounds up by one unit).
inline int64_t ChargeOfLastLine(const std::string& setup, const std::string& line) {
  HostOptions options;
  options.fileAccess = false;
  Interpreter before(options), after(options);
  std::ostringstream err;
  EXPECT_EQ(before.Run("t.kds", setup + "savedibimage x.bmp\n", err), 0) << err.str();
  EXPECT_EQ(after.Run("t.kds", setup + line + "\nsavedibimage x.bmp\n", err), 0) << err.str();
  return after.workDone() - before.workDone() - static_cast<int64_t>(cost::kCommand) - 2;
}

inline bool LoadFile(const std::string& path, PKel* image) {
  std::vector<BYTE> bytes;
  std::string message;
  ImageFileKind kind = ImageFileKind::kBmp;
  return ReadFileBytes(path, int64_t{1} << 30, &bytes, &message) &&
         DecodeImage(bytes, Limits(), image, &kind, &message);
}

// FNV-1a over the blue, green, red bytes of every row from the top: one number that
// changes when any pixel of the picture changes.
inline uint64_t PixelChecksum(const PKel& image) {
  uint64_t hash = 14695981039346656037ull;
  std::vector<BYTE> row(static_cast<size_t>(image.GetImageWidth()) * 3 + 4);
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    image.Get24bitHorLine(0, image.GetImageWidth() - 1, y, row.data(), nullptr);
    for (size_t i = 0; i < static_cast<size_t>(image.GetImageWidth()) * 3; ++i) {
      hash = (hash ^ row[i]) * 1099511628211ull;
    }
  }
  return hash;
}

// The colour of a pixel as 0xRRGGBB.
inline uint32_t Rgb(const PKel& image, LONG x, LONG y) {
  BYTE bgr[8] = {};
  image.Get24bitHorLine(x, x, y, bgr, nullptr);
  return static_cast<uint32_t>(bgr[2]) << 16 | static_cast<uint32_t>(bgr[1]) << 8 | bgr[0];
}

}  // namespace kdhost::test
