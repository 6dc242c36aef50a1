// How the PNG reader calls libpng: libpng reports errors by a long jump back to the setjmp of
// the function that started the call, so every call into libpng that can fail runs in a
// small function holding only plain data, and the C++ objects live in its callers. libpng
// itself puts colour samples in blue, green, red order and 16-bit samples little-endian
// (png_set_bgr, png_set_swap), as the image types store them.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdio>

#include "keldraw/platform/types.h"

namespace kd::pngio {

struct PngStream {
  const BYTE* input = nullptr;
  size_t size = 0;
  size_t offset = 0;
  char message[200] = "";
};

inline void OnError(png_structp png, png_const_charp message) {
  auto* stream = static_cast<PngStream*>(png_get_error_ptr(png));
  std::snprintf(stream->message, sizeof stream->message, "%s", message);
  png_longjmp(png, 1);
}

inline void OnWarning(png_structp, png_const_charp) {}

}  // namespace kd::pngio
