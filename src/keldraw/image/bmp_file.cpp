// PKel's BMP file operations: files on disk read with stdio and written all or nothing,
// decoded and encoded in memory (bmp_reader.cpp, bmp_writer.cpp).
#include <sys/stat.h>

#include <cstdio>

#include "keldraw/image/bmp_format_p.h"
#include "keldraw/image/kel.h"
#include "keldraw/platform/allocation_p.h"
#include "keldraw/platform/replace_file_p.h"

int32_t PKel::OpenDIBImage(const char* path) {
  if (path == nullptr) return 0;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return 0;
  // Only regular files of a size a bitmap can have; directories open but do not read.
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
      info.st_size > kd::kBmpMaxFileBytes) {
    std::fclose(file);
    return 0;
  }
  const size_t size = static_cast<size_t>(info.st_size);
  BYTE* data = static_cast<BYTE*>(kd::AllocateBytes(size, false));
  const bool read = data != nullptr && std::fread(data, 1, size, file) == size;
  std::fclose(file);
  const int32_t result = read ? OpenDIBImageFromMemory(data, size) : 0;
  kd::FreeBytes(data);
  return result;
}

int32_t PKel::OpenDIBImageFromMemory(const void* data, size_t size) {
  if (data == nullptr) return 0;
  // Decoded aside, so that a malformed file leaves this image as it was.
  PKel loaded;
  if (!kd::DecodeBmp(static_cast<const BYTE*>(data), size, &loaded)) return 0;
  // Take over the new content; the old pixel store leaves with `loaded`. Flags (repeat,
  // sub-pixel, undo) stay this image's own, and the whole image counts as changed.
  xTakePixels(&loaded);
  return 1;
}

int32_t PKel::SaveDIBImageToMemory(std::vector<BYTE>* out) const {
  return kd::EncodeBmp(*this, out) ? 1 : 0;
}

int32_t PKel::SaveDIBImage(const char* path) const {
  if (path == nullptr) return 0;
  std::vector<BYTE> bytes;
  if (!kd::EncodeBmp(*this, &bytes)) return 0;
  // All or nothing: a failed write leaves the file that was there.
  return kd::ReplaceFile(path, bytes, nullptr) ? 1 : 0;
}
