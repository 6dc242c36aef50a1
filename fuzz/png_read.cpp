// Fuzzes the PNG reader (and, on every file it takes, the PNG writer).
#include "image_read_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kdfuzz::CheckImageRead(data, size);
}
