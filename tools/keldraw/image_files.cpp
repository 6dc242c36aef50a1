#include "keldraw/image_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kdhost {
namespace {

constexpr BYTE kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t ReadLe32(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool CheckSize(int64_t width, int64_t height, const Limits& limits, std::string* error) {
  if (width > limits.maxSide || height > limits.maxSide || width * height > limits.maxPixels) {
    *error = "an image of " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels exceeds the host's limits (" + std::to_string(limits.maxSide) + " a side, " +
             std::to_string(limits.maxPixels) + " pixels)";
    return false;
  }
  return true;
}

// The size a bitmap file declares, checked before the reader allocates for it.
bool CheckBmpSize(const std::vector<BYTE>& data, const Limits& limits, std::string* error) {
  if (data.size() < 26 || data[0] != 'B' || data[1] != 'M') return true;  // the reader says why
  const uint32_t header = ReadLe32(&data[14]);
  int64_t width = 0;
  int64_t height = 0;
  if (header == 12) {
    width = data[18] | data[19] << 8;
    height = data[20] | data[21] << 8;
  } else {
    width = static_cast<int32_t>(ReadLe32(&data[18]));
    height = static_cast<int32_t>(ReadLe32(&data[22]));
    if (height < 0) height = -height;
  }
  return CheckSize(width, height, limits, error);
}

}  // namespace

ImageFileKind KindForPath(const std::string& path) {
  if (path.size() >= 4) {
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (tail == ".png") return ImageFileKind::kPng;
  }
  return ImageFileKind::kBmp;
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
    data->resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < data->size()) {
      const ssize_t got = read(fd, data->data() + done, data->size() - done);
      if (got < 0 && errno == EINTR) continue;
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
                 ImageFileKind* kind, std::string* error) {
  if (data.size() >= sizeof kPngSignature &&
      std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0) {
    *kind = ImageFileKind::kPng;
    return DecodePng(data, limits, image, error);
  }
  *kind = ImageFileKind::kBmp;
  if (!CheckBmpSize(data, limits, error)) return false;
  if (!image->OpenDIBImageFromMemory(data.data(), data.size())) {
    *error = "not a readable BMP or PNG image";
    return false;
  }
  if (!CheckSize(image->GetImageWidth(), image->GetImageHeight(), limits, error)) {
    image->DestroyImage();
    return false;
  }
  return true;
}

bool EncodeImage(const PKel& image, ImageFileKind kind, std::vector<BYTE>* data,
                 std::string* error) {
  if (image.IsEmpty()) {
    *error = "the context holds no image";
    return false;
  }
  if (kind == ImageFileKind::kPng) return EncodePng(image, data, error);
  if (!image.SaveDIBImageToMemory(data)) {
    *error = "the image could not be encoded as BMP";
    return false;
  }
  return true;
}

bool HasGreyPalette(const PKel& image) {
  const RGBQUAD* entries = image.GetPaletteEntries();
  const int32_t count = image.GetPaletteSize();
  if (entries == nullptr || count <= 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (entries[i].rgbRed != entries[i].rgbGreen || entries[i].rgbRed != entries[i].rgbBlue) {
      return false;
    }
  }
  return true;
}

}  // namespace kdhost
