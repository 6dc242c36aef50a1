// The colour-line fills against writing the pixel bytes one by one, for every length up to a
// few word groups, at unaligned starts, with sentinels behind the line.
#include "keldraw/kernels/fill_line_p.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

struct FillCase {
  const char* name;
  size_t bytesPerPixel;
  uint64_t value;
  std::function<void(BYTE*, uint64_t, size_t)> fill;
};

TEST(FillLine, MatchesPixelByPixelAndStopsAtTheEnd) {
  const FillCase cases[] = {
      {"16", 2, 0xA1B2, [](BYTE* d, uint64_t v, size_t n) { kd::FillLine16(d, uint16_t(v), n); }},
      {"24", 3, 0x102030, [](BYTE* d, uint64_t v, size_t n) { kd::FillLine24(d, uint32_t(v), n); }},
      {"32", 4, 0xC0FFEE11, [](BYTE* d, uint64_t v, size_t n) { kd::FillLine32(d, uint32_t(v), n); }},
      {"48", 6, 0x0102A3B4C5D6, [](BYTE* d, uint64_t v, size_t n) { kd::FillLine48(d, v, n); }},
  };
  constexpr BYTE kSentinel = 0x5A;
  for (const FillCase& c : cases) {
    for (size_t offset = 0; offset < 4; ++offset) {
      for (size_t n = 0; n <= 40; ++n) {
        std::vector<BYTE> got(offset + n * c.bytesPerPixel + 16, kSentinel);
        std::vector<BYTE> want = got;
        for (size_t i = 0; i < n; ++i)
          for (size_t k = 0; k < c.bytesPerPixel; ++k)
            want[offset + i * c.bytesPerPixel + k] = BYTE(c.value >> (8 * k));
        c.fill(got.data() + offset, c.value, n);
        ASSERT_EQ(got, want) << c.name << "-bit fill, n=" << n << " offset=" << offset;
      }
    }
  }
}

TEST(FillLine, TwentyFourBitKeepsByteOrder) {
  // Storage order is the value's bytes from the lowest: blue 0x10, green 0x20, red 0x30.
  BYTE line[9];
  kd::FillLine24(line, 0x302010, 3);
  const BYTE want[9] = {0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30};
  EXPECT_EQ(0, std::memcmp(line, want, 9));
}

}  // namespace
