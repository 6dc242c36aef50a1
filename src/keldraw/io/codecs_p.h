// The codecs behind image_io.h, each built when its library was found. A decoder makes its
// result in a fresh image; image_io.cpp hands it to the caller's image only on success.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "keldraw/image/kel.h"
#include "keldraw/io/image_io.h"
#include "keldraw/platform/types.h"

namespace kd {

// What a decoder is given: the options with their limits, the report to fill.
struct DecodeJob {
  const BYTE* data;
  size_t size;
  const KdReadOptions* options;
  KdReadReport* report;  // never null; the decoder sets hadAlpha and, on failure, message
};

// Records the size a file declares and refuses one beyond the job's limits (or empty),
// before anything is allocated for it.
bool SizeWithinLimits(const DecodeJob& job, int64_t width, int64_t height);

// Alpha compositing of one channel: (c a + b (max - a) + max / 2) / max.
inline BYTE Composite8(uint32_t c, uint32_t a, uint32_t b) {
  return static_cast<BYTE>((c * a + b * (255 - a) + 127) / 255);
}
inline uint16_t Composite16(uint64_t c, uint64_t a, uint64_t b) {
  return static_cast<uint16_t>((c * a + b * (65535 - a) + 32767) / 65535);
}

// True when every palette entry is grey; false for an image without a palette.
bool HasGreyPalette(const PKel& image);

#if KD_IO_PNG
bool DecodePng(const DecodeJob& job, PKel* image);
bool EncodePng(const PKel& image, int32_t compression, std::vector<BYTE>* out, std::string* error);
#endif
#if KD_IO_JPEG
bool DecodeJpeg(const DecodeJob& job, PKel* image);
bool EncodeJpeg(const PKel& image, int32_t quality, COLORREF background, std::vector<BYTE>* out,
                std::string* error);
#endif

}  // namespace kd
