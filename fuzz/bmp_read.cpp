// Fuzzes the BMP reader: any input either fails and leaves the image untouched, or loads an
// image that saves and loads again to the same type, size and colours.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"
#include "keldraw/image/bmp_format_p.h"
#include "keldraw/image/kel.h"

namespace {

// A run-length stream of a few bytes can describe an image of gigabytes, which is valid but
// only slows fuzzing down; such inputs are skipped.
constexpr int64_t kMaxPixels = int64_t{1} << 16;
constexpr size_t kMaxInput = size_t{1} << 20;

using kdfuzz::Check;

void Colours(const PKel& image, std::vector<BYTE>* out) {
  const LONG w = image.GetImageWidth(), h = image.GetImageHeight();
  out->assign(size_t(w) * 3 * size_t(h), 0);
  for (LONG y = 0; y < h; ++y)
    Check(image.Get24bitHorLine(0, w - 1, y, out->data() + size_t(y) * size_t(w) * 3) == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  kd::BmpLayout layout;
  if (kd::ParseBmpLayout(data, size, &layout) &&
      int64_t{layout.width} * layout.height > kMaxPixels)
    return 0;

  PKel image;
  Check(image.CreateImage(KD_TYPE_PAL4, 3, 2, 0, nullptr, 0, 5) == 1);
  if (image.OpenDIBImageFromMemory(data, size) == 0) {
    Check(image.GetImageType() == KD_TYPE_PAL4 && image.GetImageWidth() == 3 &&
          image.GetPixel(2, 1) == 5);
    return 0;
  }
  std::vector<BYTE> saved;
  Check(image.SaveDIBImageToMemory(&saved) == 1);
  PKel again;
  Check(again.OpenDIBImageFromMemory(saved.data(), saved.size()) == 1);
  Check(again.GetImageType() == image.GetImageType());
  Check(again.GetImageWidth() == image.GetImageWidth());
  Check(again.GetImageHeight() == image.GetImageHeight());
  std::vector<BYTE> a, b;
  Colours(image, &a);
  Colours(again, &b);
  Check(a == b);
  return 0;
}
