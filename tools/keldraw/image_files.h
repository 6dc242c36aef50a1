// Image files of the host: reading files safely, BMP and PNG decoding and encoding. PNG goes
// through libpng when the build found it (KD_HAVE_PNG); 8-bit grey and RGB files are
// written for every image, and 48-bit images as 16-bit RGB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "keldraw/image/kel.h"
#include "keldraw/limits.h"

namespace kdhost {

enum class ImageFileKind { kBmp, kPng };

// PNG for a name ending in .png (any case), else BMP.
ImageFileKind KindForPath(const std::string& path);

// Reads a regular file of at most maxBytes bytes; directories, devices and pipes are
// refused. false with a message naming the cause.
bool ReadFileBytes(const std::string& path, int64_t maxBytes, std::vector<BYTE>* data,
                   std::string* error);

// Decodes BMP or PNG bytes, told apart by their signature, into image, after checking the
// declared size against the limits. *kind receives the file's kind. false with a message.
bool DecodeImage(const std::vector<BYTE>& data, const Limits& limits, PKel* image,
                 ImageFileKind* kind, std::string* error);

bool EncodeImage(const PKel& image, ImageFileKind kind, std::vector<BYTE>* data,
                 std::string* error);

// PNG through libpng (png_codec.cpp); without libpng both fail with a message.
bool HavePng();
bool DecodePng(const std::vector<BYTE>& data, const Limits& limits, PKel* image,
               std::string* error);
bool EncodePng(const PKel& image, std::vector<BYTE>* data, std::string* error);

// True when every palette entry is grey (red = green = blue); false without a palette.
bool HasGreyPalette(const PKel& image);

}  // namespace kdhost
