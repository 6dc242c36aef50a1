#include "saved_image.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>

#include "keldraw/image/kel.h"
#include "keldraw/io/image_io.h"

namespace kdweb {
namespace {

// The host's bound on the pixels of one image: a saved image is never larger.
constexpr int64_t kMaxPixels = int64_t{1} << 25;

struct PngSource {
  const std::vector<BYTE>* bytes;
  size_t at;
};

void ReadFromBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->bytes->size() - source->at) png_error(png, "the file ends early");
  std::memcpy(out, source->bytes->data() + source->at, length);
  source->at += length;
}

// Errors jump back to PngToRgba's setjmp; warnings are dropped.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

}  // namespace

bool PngToRgba(const std::vector<BYTE>& bytes, std::vector<BYTE>* rgba, int32_t* width,
               int32_t* height) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  // Everything the jump may skip is made before it is set.
  PngSource source{&bytes, 0};
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, ReadFromBytes);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  if (static_cast<int64_t>(w) * h > kMaxPixels) png_error(png, "too large");
  png_set_expand(png);  // palettes, greys under 8 bits and transparency chunks
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  rgba->resize(static_cast<size_t>(w) * h * 4);
  rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = rgba->data() + static_cast<size_t>(y) * w * 4;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  return true;
}

bool ReadSavedImage(const std::string& path, SavedImage* image, std::string* error) {
  image->path = path;
  std::ifstream file(path, std::ios::binary);
  image->png.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (!file) {
    *error = "'" + path + "': the saved file cannot be read back";
    return false;
  }
  if (KdImageFormatOfData(image->png.data(), image->png.size()) != KD_FILE_PNG) {
    // A BMP file: the page shows and offers the PNG the host would have written of it.
    PKel decoded;
    KdReadReport report;
    std::vector<BYTE> bmp = std::move(image->png);
    if (!KdOpenImageFromMemory(&decoded, bmp.data(), bmp.size(), nullptr, &report)) {
      *error = "'" + path + "': " + report.message;
      return false;
    }
    if (!KdSaveImageToMemory(&decoded, KD_FILE_PNG, &image->png, nullptr, error)) {
      *error = "'" + path + "': " + *error;
      return false;
    }
  }
  if (!PngToRgba(image->png, &image->rgba, &image->width, &image->height)) {
    *error = "'" + path + "': the saved PNG file cannot be read back";
    return false;
  }
  return true;
}

}  // namespace kdweb
