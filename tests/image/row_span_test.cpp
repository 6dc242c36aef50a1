// Bit copies, sub-byte fills and span mapping of the image row code, against bit-by-bit
// references, with sentinels around every destination.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kel_reference.h"
#include "keldraw/image/row_span_p.h"

namespace {

// Checks each routine by working out the wanted result the slow way, one bit or one pixel at a
// time, and comparing whole buffers, so a write outside the range fails as surely as a wrong one
// inside it. Bits count from the high end of a byte, as BitAt and SetBitAt do. The mapping tests
// first turn a span of picture coordinates into a RowSpan and then walk that span in segments,
// each lying in one pass over the image row.
int BitAt(const std::vector<BYTE>& v, int64_t i) { return (v[i / 8] >> (7 - i % 8)) & 1; }
void SetBitAt(std::vector<BYTE>& v, int64_t i, int b) {
  const BYTE m = BYTE(0x80 >> (i % 8));
  v[i / 8] = BYTE(b ? v[i / 8] | m : v[i / 8] & ~m);
}

TEST(RowSpanBits, CopyBitsMatchesBitByBitForEveryPhase) {
  std::mt19937 rng(7);
  for (int srcBit = 0; srcBit < 16; ++srcBit) {
    for (int dstBit = 0; dstBit < 16; ++dstBit) {
      // Short counts for the partial bytes, longer ones for the whole-word loop.
      for (int count = 0; count <= 200; count += count < 41 ? 1 : 11) {
        // The source holds exactly the bytes the range needs, so an over-read shows under the
        // address sanitizer.
        std::vector<BYTE> src(size_t((srcBit + count + 7) / 8));
        for (BYTE& b : src) b = BYTE(rng());
        // Eight bytes lie ahead of the destination and two behind it. Their random content goes
        // into the wanted copy as well, so a changed neighbour shows.
        std::vector<BYTE> got(8 + 2 + (dstBit + count + 7) / 8);
        for (BYTE& b : got) b = BYTE(rng());
        std::vector<BYTE> want = got;
        for (int i = 0; i < count; ++i) SetBitAt(want, 8 * 8 + dstBit + i, BitAt(src, srcBit + i));
        kd::CopyBits(src.data(), srcBit, got.data() + 8, dstBit, count);
        ASSERT_EQ(got, want) << "src bit " << srcBit << " dst bit " << dstBit << " count " << count;
      }
    }
  }
}

TEST(RowSpanBits, FillPixelsOfOneAndFourBits) {
  struct Case {
    int32_t bits;
    uint64_t value;
    uint64_t stored;
  };
  // Four-bit values keep their low bits, 0x35 becoming 0x5, but at one bit any non-zero value
  // counts as 1: 0x100 is stored as 1 although its lowest bit is 0.
  const Case cases[] = {{1, 1, 1},     {1, 0, 0},      {1, 0x100, 1},
                        {4, 0xA, 0xA}, {4, 0x35, 0x5}, {4, 0, 0}};
  for (const Case& c : cases) {
    for (int x = 0; x < 9; ++x) {
      for (int count = 0; count <= 20; ++count) {
        std::vector<BYTE> got(16, 0x96), want(16, 0x96);
        for (int i = 0; i < count; ++i) kdtest::RefSet(want.data(), x + i, c.bits, c.stored);
        kd::FillPixels(got.data(), x, count, c.bits, c.value);
        ASSERT_EQ(got, want) << c.bits << "-bit value " << c.value << " x " << x << " n " << count;
      }
    }
  }
}

TEST(RowSpanMap, ClipsOrWrapsIn64Bits) {
  PKel image;
  ASSERT_EQ(image.CreateImage(KD_TYPE_GRAY8, 10, 4), 1);
  struct Case {
    bool repeat;
    LONG xo, yo;
    int64_t x0, x1, y;
    bool ok;
    LONG firstX, row;
    int64_t offset, count;
  };
  // When clipping, offset counts the buffer pixels skipped before the image starts: -3..4 gives
  // offset 3, column 0, count 5. When repeating nothing is skipped and the origin is added before
  // the remainder: x -1 - 3 = -4 is column 6 of 10, y -1 - 1 = -2 is row 2 of 4. The last case
  // counts 2^32 pixels, more than 32 bits hold.
  const Case cases[] = {
      {false, 0, 0, 2, 5, 1, true, 2, 1, 0, 4},
      {false, 0, 0, -3, 4, 0, true, 0, 0, 3, 5},
      {false, 0, 0, 7, 30, 3, true, 7, 3, 0, 3},
      {false, 0, 0, INT32_MIN, INT32_MAX, 2, true, 0, 2, -int64_t{INT32_MIN}, 10},
      {false, 0, 0, -5, -1, 0, false, 0, 0, 0, 0},
      {false, 0, 0, 10, 12, 0, false, 0, 0, 0, 0},
      {false, 0, 0, 0, 3, -1, false, 0, 0, 0, 0},
      {false, 0, 0, 0, 3, 4, false, 0, 0, 0, 0},
      {false, 0, 0, 5, 4, 0, false, 0, 0, 0, 0},
      {true, 0, 0, 5, 4, 0, false, 0, 0, 0, 0},
      {true, 3, 1, 0, 4, 0, true, 3, 1, 0, 5},
      {true, -3, -1, -1, 25, -1, true, 6, 2, 0, 27},
      {true, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, true,
       LONG((2 * int64_t{INT32_MAX}) % 10), LONG(((2 * int64_t{INT32_MIN}) % 4 + 4) % 4), 0, 1},
      {true, 0, 0, INT32_MIN, INT32_MAX, 0, true, LONG(((int64_t{INT32_MIN} % 10) + 10) % 10), 0, 0,
       int64_t{1} << 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.x0 << ".." << c.x1 << " y " << c.y << " repeat " << c.repeat);
    // The cases share one image, so each sets the repeat state for itself.
    if (c.repeat)
      image.SetRepeat(c.xo, c.yo);
    else
      image.EnableRepeat(FALSE);
    kd::RowSpan span{};
    ASSERT_EQ(kd::MapRowSpan(image, c.x0, c.x1, c.y, &span), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(span.firstX, c.firstX);
    EXPECT_EQ(span.y, c.row);
    EXPECT_EQ(span.offset, c.offset);
    EXPECT_EQ(span.count, c.count);
  }
}

TEST(RowSpanMap, SegmentsCoverTheSpanInBufferOrder) {
  PKel image;
  ASSERT_EQ(image.CreateImage(KD_TYPE_GRAY8, 7, 3), 1);
  image.SetRepeat(-2, 0);
  kd::RowSpan span{};
  ASSERT_TRUE(kd::MapRowSpan(image, -4, 13, 0, &span));  // 18 pixels from image column 1
  std::vector<kd::RowSegment> got;
  kd::ForEachRowSegment(span, [&](const kd::RowSegment& s) { got.push_back(s); });
  ASSERT_EQ(got.size(), 3u);
  // Column -4 - 2 = -6 wraps to 1 of 7, leaving 6 pixels in the first period; then come a full 7
  // and the last 5.
  const kd::RowSegment want[] = {{0, 1, 6}, {6, 0, 7}, {13, 0, 5}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].offset, want[i].offset) << i;
    EXPECT_EQ(got[i].x, want[i].x) << i;
    EXPECT_EQ(got[i].count, want[i].count) << i;
  }
}

}  // namespace
