// The check both image file fuzz targets run: any input either fails and leaves the image
// untouched, or loads an image that saves as PNG (lossless for every type) and loads again
// to the same type, size and colours. Odd-sized inputs composite alpha, even ones drop it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"
#include "keldraw/image/kel.h"
#include "keldraw/io/image_io.h"

namespace kdfuzz {

inline std::vector<BYTE> Colours(const PKel& image) {
  const LONG w = image.GetImageWidth(), h = image.GetImageHeight();
  std::vector<BYTE> out(size_t(w) * 3 * size_t(h), 0);
  for (LONG y = 0; y < h; ++y)
    Check(image.Get24bitHorLine(0, w - 1, y, out.data() + size_t(y) * size_t(w) * 3) == 1);
  return out;
}

inline int CheckImageRead(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 20)) return 0;
  KdReadOptions options;
  options.maxPixels = int64_t{1} << 16;  // larger images are valid but slow fuzzing down
  options.alpha = size % 2 == 1 ? KD_ALPHA_COMPOSITE : KD_ALPHA_DROP;
  options.background = 0x00336699;
  PKel image;
  Check(image.CreateImage(KD_TYPE_PAL4, 3, 2, 0, nullptr, 0, 5) == 1);
  KdReadReport report;
  if (KdOpenImageFromMemory(&image, data, size, &options, &report) == 0) {
    Check(!report.message.empty());
    Check(image.GetImageType() == KD_TYPE_PAL4 && image.GetImageWidth() == 3 &&
          image.GetPixel(2, 1) == 5);
    return 0;
  }
  std::vector<BYTE> saved;
  Check(KdSaveImageToMemory(&image, KD_FILE_PNG, &saved) == 1);
  PKel again;
  Check(KdOpenImageFromMemory(&again, saved.data(), saved.size()) == 1);
  // 16- and 32-bit colour types come back as 24 bits; a palette image as a palette or grey
  // image of its own bit count (grey palettes are written as grey files).
  const int32_t type = image.GetImageType();
  const bool widened = type == KD_TYPE_RGB555 || type == KD_TYPE_RGB565 || type == KD_TYPE_RGB32;
  Check(widened ? again.GetImageType() == KD_TYPE_RGB24
                : again.GetBitCount() == image.GetBitCount());
  Check(again.GetImageWidth() == image.GetImageWidth());
  Check(again.GetImageHeight() == image.GetImageHeight());
  Check(Colours(image) == Colours(again));
  return 0;
}

}  // namespace kdfuzz
