// Image files exchanged with an independent reader and writer, Pillow (through the system's
// /usr/bin/python3; skipped where it or Pillow is missing). tests/io/pillow_interop.py
// writes files in every mode Pillow knows and reads the files written here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "image/kel_reference.h"
#include "keldraw/io/image_io.h"

namespace {

namespace fs = std::filesystem;

// Checks image exchange in both directions through a scratch folder, where every image has an
// .expect file of the same stem beside it. That file is the contract with the script: a text line
// of width, height, bits, type and tolerance, then the raw samples. In one test the script fills
// the folder, and each image is opened and compared here. In the other the images and expectations
// are written here first, and the script then compares them and prints a count. Both tests flatten
// pixels through Samples, so a change to its order must be matched in the script.
const char* const kPython = "/usr/bin/python3";
const std::string kScript = KD_SOURCE_DIR "/tests/io/pillow_interop.py";

bool HavePillow() {
  return access(kPython, X_OK) == 0 &&
         std::system((std::string(kPython) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0;
}

// Runs the script; its exit status, with what it printed.
int RunScript(const std::string& command, const fs::path& folder, std::string* output) {
  // The quotes keep a path with spaces as one argument; 2>&1 puts a Python traceback into the
  // output that the assertions print.
  const std::string line =
      std::string(kPython) + " '" + kScript + "' " + command + " '" + folder.string() + "' 2>&1";
  FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, n);
  // The loop above has read to the end of the output, so the script can't be stuck on a full pipe
  // while pclose waits for it.
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Process id and test name keep parallel runs apart. Create it only inside a running test, since
// current_test_info() is null elsewhere. The folder also goes when an ASSERT returns early.
struct ScratchFolder {
  fs::path path =
      fs::temp_directory_path() / ("kd-pillow-" + std::to_string(getpid()) + "-" +
                                   testing::UnitTest::GetInstance()->current_test_info()->name());
  ScratchFolder() { fs::create_directories(path); }
  ~ScratchFolder() { fs::remove_all(path); }
};

// How the samples of a type-10 image are given: without alpha, or red, green, blue, alpha
// as the image holds them (premultiplied), or un-premultiplied, round(c * 255 / a), as files
// hold them.
enum class Alpha { kNone, kPremultiplied, kStraight };

// Red, green, blue samples of every pixel, rows from the top: 8 bits, or for a 48-bit
// image its 16-bit channels; for a type-10 image with alpha as asked.
std::vector<int> Samples(const PKel& image, bool wide, Alpha alpha = Alpha::kNone) {
  std::vector<int> out;
  const LONG w = image.GetImageWidth();
  std::vector<BYTE> row(size_t(w) * 3);
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    if (alpha != Alpha::kNone) {
      const BYTE* p = image.GetRowBits(y);
      for (LONG x = 0; x < w; ++x, p += 4) {
        const int a = p[3];
        for (int c = 2; c >= 0; --c) {
          out.push_back(alpha == Alpha::kPremultiplied ? p[c]
                        : a == 0                     ? 0
                                                     : (p[c] * 255 + a / 2) / a);
        }
        out.push_back(a);
      }
    } else if (wide) {
      const BYTE* p = image.GetRowBits(y);
      for (LONG x = 0; x < w; ++x, p += 6) {
        for (int c = 2; c >= 0; --c) out.push_back(p[2 * c] | p[2 * c + 1] << 8);
      }
    } else {
      image.Get24bitHorLine(0, w - 1, y, row.data());
      for (LONG x = 0; x < w; ++x) {
        for (int c = 2; c >= 0; --c) out.push_back(row[3 * x + c]);
      }
    }
  }
  return out;
}

// Random bytes made valid premultiplied pixels: each colour byte at most its alpha.
void PremultipliedBytes(PKel& image) {
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    BYTE* p = image.GetRowBits(y);
    for (LONG x = 0; x < image.GetImageWidth(); ++x, p += 4)
      for (int c = 0; c < 3; ++c) p[c] = std::min(p[c], p[3]);
  }
}

void WriteExpect(const fs::path& path, const PKel& image, bool wide, int32_t type, int tolerance,
                 Alpha alpha = Alpha::kNone) {
  std::ofstream out(path, std::ios::binary);
  out << image.GetImageWidth() << " " << image.GetImageHeight() << " " << (wide ? 16 : 8) << " "
      << type << " " << tolerance << " " << (alpha != Alpha::kNone ? 4 : 3) << "\n";
  for (int v : Samples(image, wide, alpha)) {
    if (wide) out.put(static_cast<char>(v >> 8));
    out.put(static_cast<char>(v));
  }
}

TEST(PillowInterop, KeldrawReadsWhatPillowWrites) {
  if (!HavePillow()) GTEST_SKIP() << "no /usr/bin/python3 with Pillow";
  if (!KdHaveImageFormat(KD_FILE_PNG) || !KdHaveImageFormat(KD_FILE_JPEG)) {
    GTEST_SKIP() << "built without libpng or libjpeg";
  }
  ScratchFolder dir;
  std::string output;
  ASSERT_EQ(RunScript("write", dir.path, &output), 0) << output;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path)) {
    if (entry.path().extension() == ".expect") continue;
    SCOPED_TRACE(entry.path().filename().string());
    fs::path expectPath = entry.path();
    std::ifstream in(expectPath.replace_extension(".expect"), std::ios::binary);
    std::string header;
    ASSERT_TRUE(std::getline(in, header));
    std::istringstream fields(header);
    int width, height, bits, type, tolerance, channels = 3;
    ASSERT_TRUE(fields >> width >> height >> bits >> type >> tolerance);
    fields >> channels;
    std::vector<int> want;
    for (int c; (c = in.get()) != EOF;) {
      want.push_back(bits == 16 ? c << 8 | in.get() : c);
    }
    PKel image;
    KdReadReport report;
    ASSERT_EQ(KdOpenImage(&image, entry.path().string().c_str(), nullptr, &report), 1)
        << report.message;
    EXPECT_EQ(image.GetImageType(), type);
    ASSERT_EQ(image.GetImageWidth(), width);
    ASSERT_EQ(image.GetImageHeight(), height);
    // Files with alpha open premultiplied; their expectations are too.
    const std::vector<int> got =
        Samples(image, bits == 16, channels == 4 ? Alpha::kPremultiplied : Alpha::kNone);
    ASSERT_EQ(got.size(), want.size());
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
    EXPECT_LE(worst, tolerance);
    ++files;
  }
  EXPECT_GE(files, 15);
}

TEST(PillowInterop, PillowReadsWhatKeldrawWrites) {
  if (!HavePillow()) GTEST_SKIP() << "no /usr/bin/python3 with Pillow";
  ScratchFolder dir;
  int files = 0;
  for (int32_t type = 0; type < KD_TYPE_COUNT; ++type) {
    for (int32_t format : {KD_FILE_BMP, KD_FILE_PNG, KD_FILE_JPEG}) {
      if (!KdHaveImageFormat(format)) continue;
      PKel image;
      ASSERT_EQ(image.CreateImage(type, 13, 7, type % 2 == 0 ? KD_CREATE_TOPDOWN : 0), 1);
      kdtest::FillRandom(image, 100 + type);
      if (type == KD_TYPE_RGBA32) PremultipliedBytes(image);
      const std::string stem = "type" + std::to_string(type) + "-" + KdImageFormatName(format);
      const fs::path file = dir.path / (stem + (format == KD_FILE_JPEG ? ".jpg" : ".img"));
      std::string error;
      std::vector<BYTE> bytes;
      ASSERT_EQ(KdSaveImageToMemory(&image, format, &bytes, nullptr, &error), 1) << error;
      std::ofstream(file, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      const fs::path expect = dir.path / (stem + ".expect");
      ++files;
      if (format == KD_FILE_JPEG) {
        // Lossy: both decoders must agree on the file.
        PKel decoded;
        ASSERT_EQ(KdOpenImageFromMemory(&decoded, bytes.data(), bytes.size()), 1);
        WriteExpect(expect, decoded, false, -1, 2);
      } else {
        // Pillow widens 5- and 6-bit BMP channels by truncation, the library by rounding.
        const bool fields =
            format == KD_FILE_BMP && (type == KD_TYPE_RGB555 || type == KD_TYPE_RGB565);
        WriteExpect(expect, image, format == KD_FILE_PNG && type == KD_TYPE_RGB48, -1,
                    fields ? 1 : 0, type == KD_TYPE_RGBA32 ? Alpha::kStraight : Alpha::kNone);
      }
    }
  }
  std::string output;
  EXPECT_EQ(RunScript("read", dir.path, &output), 0) << output;
  EXPECT_NE(output.find(std::to_string(files) + " files checked, 0 failed"), std::string::npos)
      << output;
}

}  // namespace
