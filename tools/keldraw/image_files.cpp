/*
 * Carries image data between files, byte vectors and PKel images. ReadFileBytes loads a regular
 * file whole, DecodeImage turns bytes into an image under the host's limits, and EncodeImage
 * writes an image back to bytes, leaving storage to its caller. These three report failure as
 * false with a message in error.
 */
#include "image_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kdhost {

ImageFileKind KindForPath(const std::string& path) {
  // The cast needs ImageFileKind to keep the library's format numbers; DecodeImage and EncodeImage
  // convert on the same footing.
  return static_cast<ImageFileKind>(KdImageFormatOfPath(path.c_str()));
}

bool ReadFileBytes(const std::string& path, int64_t maxBytes, std::vector<BYTE>* data,
                   std::string* error) {
  // Non-blocking, so that naming a pipe cannot hang the run before fstat refuses it.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot read '" + path + "': " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  // Asks the open descriptor, not the path, so the type and size tested belong to the file that is
  // read even if the path is replaced meanwhile.
  bool ok = fstat(fd, &info) == 0;
  if (!ok) {
    *error = "cannot read '" + path + "': " + std::strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    *error = "cannot read '" + path + "': it is a directory";
    ok = false;
  } else if (!S_ISREG(info.st_mode)) {
    *error = "cannot read '" + path + "': not a regular file";
    ok = false;
  } else if (info.st_size > maxBytes) {
    *error = "cannot read '" + path + "': larger than the host's limit of " +
             std::to_string(maxBytes) + " bytes";
    ok = false;
  }
  if (ok) {
    // The size is fixed here: bytes appended later are not read, and an empty file succeeds with
    // an empty vector.
    data->resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    // read may return fewer bytes than asked, so the loop continues from done until the vector is
    // full.
    while (done < data->size()) {
      const ssize_t got = read(fd, data->data() + done, data->size() - done);
      // A signal interrupted the call before it delivered anything; the same range is asked for
      // again.
      if (got < 0 && errno == EINTR) continue;
      // Zero means the file ended before the size fstat gave. The vector keeps its full size on
      // this path, so its contents count only when the result is true.
      if (got <= 0) {
        *error = "cannot read '" + path +
                 "': " + (got < 0 ? std::strerror(errno) : "the file shrank while being read");
        ok = false;
        break;
      }
      done += static_cast<size_t>(got);
    }
  }
  close(fd);
  return ok;
}

bool DecodeImage(const std::vector<BYTE>& data, const Limits& limits, PKel* image,
                 ImageFileKind* kind, std::string* error, bool* hadAlpha) {
  KdReadOptions options;
  options.maxSide = limits.maxSide;
  options.maxPixels = limits.maxPixels;
  KdReadReport report;
  // The report is used on failure too: kind is set from it either way, and overLimits selects
  // between the library's message and one that gives the image's size.
  const int32_t done = KdOpenImageFromMemory(image, data.data(), data.size(), &options, &report);
  *kind = static_cast<ImageFileKind>(report.format);
  if (!done) {
    *error = report.overLimits == 0
                 ? report.message
                 : "an image of " + std::to_string(report.width) + " x " +
                       std::to_string(report.height) + " pixels exceeds the host's limits (" +
                       std::to_string(limits.maxSide) + " a side, " +
                       std::to_string(limits.maxPixels) +
                       " pixels, which keldraw render --max-pixels raises)";
    return false;
  }
  // Optional output: null skips it, and a failed decode leaves it unchanged.
  if (hadAlpha != nullptr) *hadAlpha = report.hadAlpha != 0;
  return true;
}

bool EncodeImage(const PKel& image, ImageFileKind kind, std::vector<BYTE>* data, std::string* error,
                 const KdWriteOptions& options) {
  if (image.IsEmpty()) {
    *error = "the context holds no image";
    return false;
  }
  if (kind == ImageFileKind::kUnknown) {
    *error = "unknown image file extension (use .bmp, .png, .jpg or .jpeg)";
    return false;
  }
  return KdSaveImageToMemory(&image, static_cast<int32_t>(kind), data, &options, error) != 0;
}

}  // namespace kdhost
