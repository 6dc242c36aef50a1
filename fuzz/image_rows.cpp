// Fuzzes row and pixel access with any coordinates, offsets and span lengths on small images of
// every type and both row orders: nothing outside the pixel store or the span's buffer is ever
// touched (the sanitizers watch), and a span reads and writes what its pixels read one by one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "keldraw/image/kel.h"

namespace {

constexpr int64_t kMaxSpan = 512;

using kdfuzz::Check;

// Reads the input as a stream of little-endian numbers, zero once it runs out.
struct Input {
  const uint8_t* data;
  size_t size;
  uint32_t Next32() {
    uint32_t v = 0;
    for (int k = 0; k < 4 && size > 0; ++k, ++data, --size) v |= uint32_t(*data) << (8 * k);
    return v;
  }
  uint8_t Next8() { return static_cast<uint8_t>(Next32() & 0xFF); }
};

// Pixel i of a packed buffer of `bits` bits a pixel, as the image's pixel value.
uint64_t BufferPixel(const std::vector<BYTE>& buf, int64_t i, int32_t bits) {
  if (bits < 8) {
    const int64_t bit = i * bits;
    return (buf[size_t(bit / 8)] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
  }
  uint64_t v = 0;
  for (int k = bits / 8 - 1; k >= 0; --k) v = (v << 8) | buf[size_t(i * (bits / 8) + k)];
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  PKel image;
  const int32_t type = in.Next8() % KD_TYPE_COUNT;
  const LONG w = 1 + in.Next8() % 40, h = 1 + in.Next8() % 8;
  const int32_t flags = (in.Next8() & 1) != 0 ? KD_CREATE_TOPDOWN : 0;
  Check(image.CreateImage(type, w, h, flags, nullptr, 0, int32_t(in.Next32())) == 1);
  const int32_t bits = image.GetBitCount();
  while (in.size > 0) {
    const uint8_t op = in.Next8();
    if ((op & 0x80) != 0) {
      image.SetRepeat(LONG(in.Next32()), LONG(in.Next32()));
    } else if ((op & 0x40) != 0) {
      image.EnableRepeat(FALSE);
    }
    const LONG x0 = LONG(in.Next32());
    const int64_t n = 1 + in.Next32() % kMaxSpan;
    const LONG y = LONG(in.Next32());
    if (int64_t{x0} + n - 1 > INT32_MAX) continue;
    const LONG x1 = LONG(x0 + n - 1);
    // Each buffer is exactly as long as the span needs, so an overrun shows.
    std::vector<BYTE> buf(size_t((n * bits + 7) / 8));
    for (BYTE& b : buf) b = in.Next8();
    const bool repeat = image.IsEnableRepeat() != 0;
    switch (op % 4) {
      case 0: {
        const int32_t ok = image.PutHorLine(x0, x1, y, buf.data());
        Check(ok == 1 || !repeat);
        // Where a span does not wrap onto itself, each of its pixels now holds its value.
        if (ok == 1 && n <= w)
          for (int64_t i = 0; i < n; ++i) {
            const bool inside = repeat || (x0 + i >= 0 && x0 + i < w);
            if (inside) Check(image.GetPixel(LONG(x0 + i), y) == BufferPixel(buf, i, bits));
          }
        break;
      }
      case 1: {
        const std::vector<BYTE> before = buf;
        const int32_t ok = image.GetHorLine(x0, x1, y, buf.data());
        for (int64_t i = 0; i < n; ++i) {
          const bool inside = ok == 1 && (repeat || (x0 + i >= 0 && x0 + i < w));
          Check(BufferPixel(buf, i, bits) ==
                (inside ? image.GetPixel(LONG(x0 + i), y) : BufferPixel(before, i, bits)));
        }
        break;
      }
      case 2: {
        std::vector<BYTE> bgr(size_t(3 * n)), one(3);
        if (image.Get24bitHorLine(x0, x1, y, bgr.data()) == 1)
          for (int64_t i = 0; i < n; ++i)
            if (image.Get24bitHorLine(LONG(x0 + i), LONG(x0 + i), y, one.data()) == 1)
              Check(std::memcmp(one.data(), &bgr[size_t(3 * i)], 3) == 0);
        break;
      }
      default: {
        std::vector<BYTE> grey(static_cast<size_t>(n));
        BYTE one = 0;
        if (image.GetGrayHorLine(x0, x1, y, grey.data()) == 1)
          for (int64_t i = 0; i < n; ++i)
            if (image.GetGrayHorLine(LONG(x0 + i), LONG(x0 + i), y, &one) == 1)
              Check(one == grey[size_t(i)]);
        image.SetPixel(x0, y, buf.empty() ? 0 : buf[0]);
        break;
      }
    }
    CRect changed;
    if (image.GetInvalidateRect(&changed) == 1)
      Check(changed.left >= 0 && changed.top >= 0 && changed.right <= w && changed.bottom <= h &&
            !changed.IsRectEmpty());
  }
  return 0;
}
