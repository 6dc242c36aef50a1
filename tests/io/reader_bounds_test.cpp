// The readers hold what a file delivers, not what it declares: a lying or cut-short file
// fails having taken little memory, a JPEG file whose data ends early is an error, and one
// of more scans than its size allows is refused before any is decoded.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "keldraw/io/image_io.h"
#include "keldraw/platform/fault_injection_p.h"
#include "support/resident_memory.h"

#if KD_IO_PNG
#include <zlib.h>

#include "io/png_chunks.h"
#endif
#if KD_IO_JPEG
#include "io/jpeg_files.h"
#endif

namespace {

constexpr int64_t kLittle = int64_t{24} << 20;

// Reads the file, which must fail with a message holding `cause`, within little memory.
void ExpectFailsSmall(const std::vector<BYTE>& file, const std::string& cause) {
  PKel image;
  KdReadReport report;
  int32_t read = 1;
  const int64_t growth = kdtest::PeakGrowth(
      [&] { read = KdOpenImageFromMemory(&image, file.data(), file.size(), nullptr, &report); });
  EXPECT_EQ(read, 0);
  EXPECT_NE(report.message.find(cause), std::string::npos) << report.message;
  if (growth >= 0 && kdtest::kResidentMemoryCounts) {
    EXPECT_LT(growth, kLittle) << "of a file of " << report.width << " x " << report.height;
  }
}

// A read whose n-th allocation fails, for every n up to the first read that needs no more:
// each fails cleanly, leaving the image as it was and no block behind.
TEST(ReaderBounds, EveryFailedAllocationFailsCleanly) {
  PKel source;
  ASSERT_EQ(source.CreateImage(KD_TYPE_RGB24, 40, 30), 1);
  for (const int32_t format : {KD_FILE_BMP, KD_FILE_PNG, KD_FILE_JPEG}) {
    if (!KdHaveImageFormat(format)) continue;
    SCOPED_TRACE(KdImageFormatName(format));
    std::vector<BYTE> file;
    ASSERT_EQ(KdSaveImageToMemory(&source, format, &file), 1);
    const int64_t live = kd::test::LiveAllocations();
    for (int64_t n = 1;; ++n) {
      PKel image;
      ASSERT_EQ(image.CreateImage(KD_TYPE_GRAY8, 2, 2, 0, nullptr, 0, 9), 1);
      kd::test::FailAllocationAt(n);
      const int32_t read = KdOpenImageFromMemory(&image, file.data(), file.size());
      kd::test::FailAllocationAt(0);
      if (read == 1) break;
      ASSERT_EQ(image.GetImageWidth(), 2) << n;
      ASSERT_EQ(image.GetPixel(1, 1), 9u) << n;
      image.DestroyImage();
      ASSERT_EQ(kd::test::LiveAllocations(), live) << n;
    }
  }
}

#if KD_IO_PNG
using kdtest::PutBigEndian;
using kdtest::PutChunk;

// A PNG file declaring width x height of the colour type and depth, whose image data is
// `data` (a zlib stream, whole or not).
std::vector<BYTE> PngDeclaring(uint32_t width, uint32_t height, int depth, int colour,
                               const std::vector<BYTE>& data, int interlace = 0) {
  std::vector<BYTE> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<BYTE> header;
  PutBigEndian(&header, width);
  PutBigEndian(&header, height);
  header.insert(header.end(), {BYTE(depth), BYTE(colour), 0, 0, BYTE(interlace)});
  PutChunk(&file, "IHDR", header);
  PutChunk(&file, "IDAT", data);
  PutChunk(&file, "IEND", {});
  return file;
}

// The first `rows` filtered rows of random grey bytes, deflated and flushed but not ended.
std::vector<BYTE> StartOfImageData(uint32_t width, uint32_t rows) {
  std::vector<BYTE> raw;
  std::mt19937 rng(9);
  for (uint32_t y = 0; y < rows; ++y) {
    raw.push_back(0);
    for (uint32_t x = 0; x < width; ++x) raw.push_back(static_cast<BYTE>(rng()));
  }
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, 1), Z_OK);
  std::vector<BYTE> out(deflateBound(&z, static_cast<uLong>(raw.size())) + 64);
  z.next_in = raw.data();
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_SYNC_FLUSH), Z_OK);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

TEST(ReaderBounds, PngHoldsOnlyTheRowsItsDataDelivers) {
  // 69 bytes declaring 16384 x 16384 RGBA at 16 bits (1.6 GB as an image): its data cannot
  // hold the rows, whatever it inflates to.
  for (const int interlace : {0, 1}) {
    ExpectFailsSmall(PngDeclaring(16384, 16384, 16, 6, {0x78, 0x9C, 0x03, 0x00}, interlace),
                     "cannot hold the 16384 x 16384 image");
  }
  // Data enough for the declared rows, by length, but rows for 2,000 of 65,536 (256 MB
  // declared as an 8-bit grey image of 4096 columns): the read ends where the rows do.
  const std::vector<BYTE> start = StartOfImageData(4096, 2000);
  for (const int interlace : {0, 1}) {
    ExpectFailsSmall(PngDeclaring(4096, 65536, 8, 0, start, interlace), "PNG image data");
  }
  // Garbage that long fails at once.
  std::vector<BYTE> garbage(start.size(), 0x5A);
  garbage[0] = 0x78, garbage[1] = 0x9C;
  ExpectFailsSmall(PngDeclaring(4096, 65536, 8, 0, garbage), "PNG image data is damaged");
}
#endif

#if KD_IO_JPEG
// A baseline or progressive JPEG file of 16 x 16 grey pixels made by libjpeg, with the size
// its frame header declares then set to width x height.
std::vector<BYTE> JpegDeclaring(uint16_t width, uint16_t height, bool progressive) {
  std::vector<BYTE> file = kdtest::LibjpegFile(JCS_GRAYSCALE, {77}, progressive);
  for (size_t i = 0; i + 8 < file.size(); ++i) {
    if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {
      file[i + 5] = BYTE(height >> 8), file[i + 6] = BYTE(height);
      file[i + 7] = BYTE(width >> 8), file[i + 8] = BYTE(width);
      break;
    }
  }
  return file;
}

// The file up to its first scan's coded data: the headers only.
std::vector<BYTE> HeadersOnly(const std::vector<BYTE>& file) {
  for (size_t i = 0; i + 3 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xDA) {
      return std::vector<BYTE>(file.begin(), file.begin() + i + 2 + (file[i + 2] << 8 | file[i + 3]));
    }
  }
  return {};
}

TEST(ReaderBounds, JpegWhoseDataEndsEarlyIsAnError) {
  for (const bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    // The headers of a 16384 x 16384 image (805 MB) and no data.
    ExpectFailsSmall(HeadersOnly(JpegDeclaring(16384, 16384, progressive)), "Premature end");
    // A whole image cut anywhere in its data.
    const std::vector<BYTE> whole = JpegDeclaring(16, 16, progressive);
    PKel image;
    ASSERT_EQ(KdOpenImageFromMemory(&image, whole.data(), whole.size()), 1);
    const size_t headers = HeadersOnly(whole).size();
    for (size_t cut = headers; cut + 2 < whole.size(); cut += 1 + (whole.size() - headers) / 8) {
      KdReadReport report;
      EXPECT_EQ(KdOpenImageFromMemory(&image, whole.data(), cut, nullptr, &report), 0) << cut;
      EXPECT_NE(report.message.find("end"), std::string::npos) << report.message;
    }
  }
}

// Each scan walks the whole image: an 8192 x 8192 image may have 16, and a file of more is
// refused from its markers before any is decoded.
TEST(ReaderBounds, JpegScansAreBoundedByTheImageSize) {
  const std::vector<BYTE> file = JpegDeclaring(8192, 8192, true);
  size_t last = 0;
  int scans = 0;
  for (size_t i = 0; i + 1 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xDA) last = i, ++scans;
  }
  ASSERT_LT(scans, 16);
  std::vector<BYTE> many(file.begin(), file.end() - 2);
  for (int i = scans; i < 17; ++i) many.insert(many.end(), file.begin() + last, file.end() - 2);
  many.insert(many.end(), {0xFF, 0xD9});
  ExpectFailsSmall(many, "holds 17 scans; at most 16");
}
#endif

}  // namespace
