// What the fuzz targets share: a failed check ends the run (libFuzzer reports it as a crash),
// and the input read as a stream of numbers.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kdfuzz {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

// Reads the input as a stream of little-endian numbers, zero once it runs out.
struct Input {
  const uint8_t* data;
  size_t size;
  uint64_t Next(int bytes) {
    uint64_t v = 0;
    for (int k = 0; k < bytes && size > 0; ++k, ++data, --size) v |= uint64_t(*data) << (8 * k);
    return v;
  }
  uint8_t Byte() { return static_cast<uint8_t>(Next(1)); }
  int32_t Int() { return static_cast<int32_t>(Next(4)); }
  // Mostly small numbers, sometimes any bit pattern of a double.
  double Real() {
    const uint8_t kind = Byte();
    if (kind < 200) return (static_cast<int16_t>(Next(2))) / 64.0;
    uint64_t bits = Next(8);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
};

}  // namespace kdfuzz
