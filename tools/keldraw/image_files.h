// Image files of the host: reading files safely, and BMP, PNG and JPEG through the library's
// codecs (keldraw/io/image_io.h). The kind of a file read is told by its signature, the kind
// of a file written by its name's extension.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "keldraw/image/kel.h"
#include "keldraw/io/image_io.h"
#include "limits.h"

namespace kdhost {

enum class ImageFileKind : int32_t {
  kUnknown = KD_FILE_UNKNOWN,
  kBmp = KD_FILE_BMP,
  kPng = KD_FILE_PNG,
  kJpeg = KD_FILE_JPEG,
};

// By the name's extension: .bmp/.dib, .png, .jpg/.jpeg/.jpe (any case); kUnknown otherwise.
ImageFileKind KindForPath(const std::string& path);

// Reads a regular file of at most maxBytes bytes; directories, devices and pipes are
// refused. false with a message naming the cause.
bool ReadFileBytes(const std::string& path, int64_t maxBytes, std::vector<BYTE>* data,
                   std::string* error);

// Decodes BMP, PNG or JPEG bytes, told apart by their signature, into image, after checking
// the declared size against the limits. *kind receives the file's kind; a file with alpha
// becomes a type-10 image, and *hadAlpha (may be null) says whether it had. false with a
// message.
bool DecodeImage(const std::vector<BYTE>& data, const Limits& limits, PKel* image,
                 ImageFileKind* kind, std::string* error, bool* hadAlpha = nullptr);

// Encodes in the given kind; kUnknown is an error naming the extensions known.
bool EncodeImage(const PKel& image, ImageFileKind kind, std::vector<BYTE>* data, std::string* error,
                 const KdWriteOptions& options = KdWriteOptions());

}  // namespace kdhost
