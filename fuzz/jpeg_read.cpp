// Fuzzes the JPEG reader; every image it makes must survive a PNG round trip.
#include "image_read_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kdfuzz::CheckImageRead(data, size);
}
