// Making and releasing images: formats, size limits, out-of-memory paths, flags, palettes,
// whole-image copies, and the rule that an empty image does nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "kel_reference.h"
#include "keldraw/image/kel.h"
#include "keldraw/platform/fault_injection_p.h"

namespace {

using kdtest::kTypes;

// A width of 13 gives every type except the 32-bit one some padding, so the rounding to four bytes
// shows. At 24 bits a row needs 312 bits, and (312 + 31) / 32 * 4 gives 40 bytes, the last of them
// padding.
TEST(KelCreate, EveryTypeHasItsFormat) {
  constexpr LONG kW = 13, kH = 7;
  for (const auto& t : kTypes) {
    SCOPED_TRACE(t.type);
    PKel image;
    ASSERT_EQ(image.CreateImage(t.type, kW, kH, 0, nullptr, 0, 0, 15, 0, 0), 1);
    EXPECT_FALSE(image.IsEmpty());
    EXPECT_EQ(image.GetImageType(), t.type);
    EXPECT_EQ(image.GetBitCount(), t.bits);
    EXPECT_EQ(image.GetImageWidth(), kW);
    EXPECT_EQ(image.GetImageHeight(), kH);
    EXPECT_EQ(image.GetLineBytes(), (kW * t.bits + 31) / 32 * 4);
    EXPECT_EQ(image.GetLineBytes() % 4, 0);
    EXPECT_EQ(image.GetPaletteSize(), t.paletteSize);
    // Direct-colour types must answer null here, so a caller can tell "no palette" from a palette
    // to read.
    EXPECT_EQ(image.GetPaletteEntries() != nullptr, t.paletteSize > 0);
    EXPECT_TRUE(image.IsBottomUp());
    const BITMAPINFOHEADER* h = image.GetBitmapInfoHeader();
    EXPECT_EQ(h->biHeight, kH);
    EXPECT_EQ(h->biBitCount, t.bits);
    EXPECT_EQ(h->biSizeImage, DWORD(image.GetLineBytes() * kH));
    EXPECT_EQ(h->biXPelsPerMeter, 2835);
    // Bottom-up: row 0 (the top) is stored last.
    EXPECT_EQ(image.GetRowBits(0), image.GetRowBits(kH - 1) + (kH - 1) * image.GetLineBytes());
    EXPECT_EQ(image.GetRowBits(-1), nullptr);
    EXPECT_EQ(image.GetRowBits(kH), nullptr);
    // The fill value was 0, so the whole padded row has to read zero, not just its 13 pixels.
    for (LONG y = 0; y < kH; ++y)
      for (LONG k = 0; k < image.GetLineBytes(); ++k) ASSERT_EQ(image.GetRowBits(y)[k], 0);
    CRect changed;
    // Filling the pixels while making an image does not count as a change; the area starts empty.
    EXPECT_EQ(image.GetInvalidateRect(&changed), 0);
  }
}

TEST(KelCreate, TopDownStoresRowZeroFirst) {
  PKel image;
  ASSERT_EQ(image.CreateImage(KD_TYPE_GRAY8, 5, 4, KD_CREATE_TOPDOWN), 1);
  EXPECT_FALSE(image.IsBottomUp());
  // A negative header height is how a DIB marks top-down order. GetImageHeight drops the sign, so
  // callers never have to allow for it.
  EXPECT_EQ(image.GetBitmapInfoHeader()->biHeight, -4);
  EXPECT_EQ(image.GetImageHeight(), 4);
  EXPECT_EQ(image.GetRowBits(3), image.GetRowBits(0) + 3 * image.GetLineBytes());
}

TEST(KelCreate, FillValueReachesEveryPixelAndLeavesPaddingZero) {
  // The low bits differ at each depth, so a wrong mask shows: 4 bits keep 1, 8 bits 0x91, 16 bits
  // 0x7E91 and 24 bits 0x5C7E91. The top bit is clear, so widening to 48 bits brings in no sign
  // bits.
  const int32_t kFill = 0x3A5C7E91;
  for (const auto& t : kTypes) {
    SCOPED_TRACE(t.type);
    PKel image;
    ASSERT_EQ(image.CreateImage(t.type, 11, 3, 0, nullptr, 0, kFill), 1);
    const uint64_t want = t.bits == 1 ? 1 : uint64_t(uint32_t(kFill)) & kdtest::PixelMask(t.bits);
    for (LONG y = 0; y < 3; ++y) {
      const BYTE* row = image.GetRowBits(y);
      // RefGet works out the bit position of each pixel on its own, so an error in the image's own
      // row code cannot hide itself here.
      for (LONG x = 0; x < 11; ++x) ASSERT_EQ(kdtest::RefGet(row, x, t.bits), want) << x;
      // Bits past the last pixel, to the end of the padded row, are zero.
      for (int64_t bit = 11 * t.bits; bit < image.GetLineBytes() * 8; ++bit)
        ASSERT_EQ((row[bit / 8] >> (7 - bit % 8)) & 1, 0) << "bit " << bit;
    }
  }
}

TEST(KelCreate, RejectsBadTypesAndSizesBeforeAllocating) {
  struct Case {
    int32_t type;
    int32_t w, h;
  };
  // Each side is wrong on its own in the first rows: an unknown type, zero, negative, or one past
  // the limit. INT32_MIN is there because its negation does not fit in 32 bits, and the INT32_MAX
  // pair because the product of the sides overflows them.
  const Case cases[] = {
      {-1, 4, 4},
      {KD_TYPE_COUNT, 4, 4},
      {KD_TYPE_RGB24, 0, 4},
      {KD_TYPE_RGB24, 4, 0},
      {KD_TYPE_RGB24, -4, 4},
      {KD_TYPE_RGB24, 4, INT32_MIN},
      {KD_TYPE_MONO, KD_MAX_IMAGE_SIDE + 1, 1},
      {KD_TYPE_MONO, 1, KD_MAX_IMAGE_SIDE + 1},
      {KD_TYPE_MONO, INT32_MAX, INT32_MAX},
      // Both sides allowed, the store far too large (6 TiB).
      {KD_TYPE_RGB48, KD_MAX_IMAGE_SIDE, KD_MAX_IMAGE_SIDE},
      // Just over the byte limit: 32768 bytes a row.
      {KD_TYPE_RGB32, 8192, int32_t(KD_MAX_IMAGE_BYTES / 32768) + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.w << "x" << c.h);
    PKel image;
    // A valid image comes first, so that the checks below show the refused call also dropped what
    // the object held.
    ASSERT_EQ(image.CreateImage(KD_TYPE_GRAY8, 3, 3), 1);
    // The counter is read after the first image is made. An unchanged value afterwards proves that
    // the size was refused by arithmetic, not by a failed allocation.
    const int64_t attempts = kd::test::AllocationCount();
    EXPECT_EQ(image.CreateImage(c.type, c.w, c.h), 0);
    EXPECT_EQ(kd::test::AllocationCount(), attempts);
    // The earlier content is gone.
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(image.GetImageType(), -1);
    EXPECT_EQ(image.GetImageWidth(), 0);
  }
}

TEST(KelCreate, LargestSideIsAccepted) {
  PKel image;
  // One bit a pixel and a single row keep the store small while the side is at its limit. The row
  // length equals side / 8 exactly because the limit is a multiple of 32 and needs no padding.
  ASSERT_EQ(image.CreateImage(KD_TYPE_MONO, KD_MAX_IMAGE_SIDE, 1), 1);
  EXPECT_EQ(image.GetLineBytes(), KD_MAX_IMAGE_SIDE / 8);
  ASSERT_EQ(image.CreateImage(KD_TYPE_MONO, 1, KD_MAX_IMAGE_SIDE), 1);
  EXPECT_EQ(image.GetImageHeight(), KD_MAX_IMAGE_SIDE);
}

TEST(KelCreate, OutOfMemoryLeavesAnEmptyImageAndNoLeak) {
  PKel image;
  ASSERT_EQ(image.CreateImage(KD_TYPE_RGB24, 8, 8), 1);
  // The count includes the 8x8 store, which is why the expected value after the failure is one
  // lower.
  const int64_t live = kd::test::LiveAllocations();
  // This arms the next allocation to fail, which is the one the second CreateImage makes for its
  // store.
  kd::test::FailAllocationAt(1);
  EXPECT_EQ(image.CreateImage(KD_TYPE_RGB24, 16, 16, 0, nullptr, 0, 7), 0);
  EXPECT_TRUE(image.IsEmpty());
  EXPECT_EQ(kd::test::LiveAllocations(), live - 1);  // the old store went, nothing new held
  // Destroying an image that is already empty must release nothing; a second release would take
  // the count below live - 1.
  image.DestroyImage();
  EXPECT_EQ(kd::test::LiveAllocations(), live - 1);
}

TEST(KelCreate, DestroyReleasesTheStore) {
  const int64_t live = kd::test::LiveAllocations();
  {
    // The inner scope ends the life of the image before the last check, so the destructor's
    // release can be counted.
    PKel image;
    ASSERT_EQ(image.CreateImage(KD_TYPE_PAL8, 9, 9), 1);
    // The header, palette and pixels of the image add just one live allocation between them.
    EXPECT_EQ(kd::test::LiveAllocations(), live + 1);
    image.DestroyImage();
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(kd::test::LiveAllocations(), live);
    // An object can be used again after DestroyImage. This second store is left in place for the
    // destructor.
    ASSERT_EQ(image.CreateImage(KD_TYPE_PAL8, 9, 9), 1);
  }
  EXPECT_EQ(kd::test::LiveAllocations(), live);  // the destructor released the second one
}

TEST(KelCreate, EmptyImageDoesNothing) {
  PKel image;
  BYTE buf[64];
  // The pattern is compared at the end of the test, so any read call that wrote to the buffer in
  // spite of returning 0 is caught.
  std::memset(buf, 0x77, sizeof(buf));
  CRect rect;
  EXPECT_TRUE(image.IsEmpty());
  EXPECT_EQ(image.GetImageType(), -1);
  EXPECT_EQ(image.GetBitCount(), 0);
  EXPECT_EQ(image.GetLineBytes(), 0);
  EXPECT_EQ(image.GetImageWidth(), 0);
  EXPECT_EQ(image.GetImageHeight(), 0);
  EXPECT_EQ(image.GetPaletteSize(), 0);
  EXPECT_EQ(image.GetPaletteEntries(), nullptr);
  EXPECT_EQ(image.GetPalette(), nullptr);
  EXPECT_EQ(image.GetRowBits(0), nullptr);
  EXPECT_EQ(image.GetHorLine(0, buf), 0);
  EXPECT_EQ(image.GetHorLine(0, 3, 0, buf), 0);
  EXPECT_EQ(image.PutHorLine(0, buf), 0);
  EXPECT_EQ(image.PutHorLine(0, 3, 0, buf), 0);
  EXPECT_EQ(image.Get24bitHorLine(0, 3, 0, buf), 0);
  EXPECT_EQ(image.GetGrayHorLine(0, 3, 0, buf), 0);
  EXPECT_EQ(image.GetPixel(0, 0), 0u);
  EXPECT_EQ(image.SetPixel(0, 0, 1), 0);
  EXPECT_EQ(image.Clear(0), 0);
  // GetPaletteEntries is null on an empty image, so this call passes a null pointer together with
  // a non-zero count.
  EXPECT_EQ(image.SetPaletteEntries(image.GetPaletteEntries(), 2), 0);
  // Copying onto itself fails here because the source is empty; the same call on an image with
  // pixels succeeds.
  EXPECT_EQ(image.CopyImage(&image), 0);
  EXPECT_EQ(image.GetInvalidateRect(&rect), 0);
  // A repeating empty image still has nothing to read or write.
  image.SetRepeat(3, 4);
  // Wrapping takes a remainder by the width and height, which are both 0 here, so the empty check
  // has to come before it.
  EXPECT_EQ(image.GetHorLine(-5, 40, 9, buf), 0);
  EXPECT_EQ(image.SetPixel(-1, -1, 1), 0);
  for (BYTE b : buf) ASSERT_EQ(b, 0x77);
}

TEST(KelCreate, RunTimeClassAndFlags) {
  PKel image;
  EXPECT_TRUE(image.IsKindOf(&PKel::classPKel));
  EXPECT_TRUE(image.IsKindOf(&CObject::classCObject));
  EXPECT_STREQ(image.GetRuntimeClass()->m_lpszClassName, "PKel");
  EXPECT_EQ(PKel::classPKel.m_wSchema, 0xFFFFu);

  EXPECT_EQ(image.IsEnableRepeat(), FALSE);
  // SetRepeat stores the offsets and also switches repeating on; no EnableRepeat call is needed.
  image.SetRepeat(-3, 7);
  EXPECT_EQ(image.IsEnableRepeat(), TRUE);
  EXPECT_EQ(image.GetXRepeat(), -3);
  EXPECT_EQ(image.GetYRepeat(), 7);
  image.EnableRepeat(5);
  EXPECT_EQ(image.IsEnableRepeat(), TRUE);  // any non-zero switches on, reported as 1
  PKel other;
  // The switch is copied along with both offsets. EnableRepeat left the offsets alone, so -3 and 7
  // arrive here.
  other.SetSameRepeat(&image);
  EXPECT_EQ(other.IsEnableRepeat(), TRUE);
  EXPECT_EQ(other.GetXRepeat(), -3);
  EXPECT_EQ(other.GetYRepeat(), 7);
  image.EnableRepeat(FALSE);
  // The off state is copied too: other was repeating until this call.
  other.SetSameRepeat(&image);
  EXPECT_EQ(other.IsEnableRepeat(), FALSE);

  image.EnableAntiAlias(2);
  EXPECT_EQ(image.IsEnableAntiAlias(), TRUE);
  image.EnableUndo(0);
  EXPECT_EQ(image.IsEnableUndo(), FALSE);
  // Settings of the object survive making new pixels.
  image.SetRepeat(1, 2);
  ASSERT_EQ(image.CreateImage(KD_TYPE_MONO, 4, 4), 1);
  EXPECT_EQ(image.IsEnableRepeat(), TRUE);
  EXPECT_EQ(image.IsEnableAntiAlias(), TRUE);

  // Entry x is the mask of pixel x within its byte, leftmost pixel in the top bit: 0x80 for x = 0,
  // 0x01 for x = 7.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(PKel::m_byMonoORBit[x], 0x80 >> x);
}

TEST(KelCreate, GivenPaletteIsKeptUpToTheTypesSize) {
  RGBQUAD entries[300];
  // RGBQUAD lists blue first, so blue is i and red is 255 - i. The first 256 entries all differ,
  // so a shifted copy cannot compare equal.
  for (int i = 0; i < 300; ++i) entries[i] = RGBQUAD{BYTE(i), BYTE(i * 3), BYTE(255 - i), 0};
  struct Case {
    int32_t type;
    int32_t given;
    int32_t kept;
  };
  // The count kept is the smaller of the given count and the type's capacity: 300 becomes 256 for
  // PAL8, and 5 stays 5 without being filled up. A count of 0 selects the default palette even
  // though the pointer is not null, hence 16 for GRAY4.
  const Case cases[] = {
      {KD_TYPE_PAL8, 5, 5},   {KD_TYPE_PAL8, 300, 256}, {KD_TYPE_MONO, 4, 2},
      {KD_TYPE_PAL4, 16, 16}, {KD_TYPE_RGB24, 16, 0},   {KD_TYPE_GRAY4, 0, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " given " << c.given);
    PKel image;
    ASSERT_EQ(image.CreateImage(c.type, 4, 4, 0, entries, c.given), 1);
    EXPECT_EQ(image.GetPaletteSize(), c.kept);
    // With a count of 0 the entries are the default ones, so there is nothing of the caller's to
    // compare.
    if (c.given > 0 && c.kept > 0) {
      EXPECT_EQ(std::memcmp(image.GetPaletteEntries(), entries, c.kept * sizeof(RGBQUAD)), 0);
    }
  }
}

TEST(KelCopy, CopiesPixelsPaletteOrderAndSettings) {
  for (const auto& t : kTypes) {
    SCOPED_TRACE(t.type);
    PKel src;
    ASSERT_EQ(src.CreateImage(t.type, 9, 5, KD_CREATE_TOPDOWN), 1);
    kdtest::FillRandom(src, 42 + t.type);
    src.SetRepeat(2, -1);
    src.EnableAntiAlias(TRUE);
    PKel dst;
    // The target differs from the source in size and row order, and in type for all but RGB24, so
    // anything CopyImage failed to take over would show below.
    ASSERT_EQ(dst.CreateImage(KD_TYPE_RGB24, 30, 30), 1);
    dst.Clear(1);  // a changed area larger than the copy, which must not survive it
    ASSERT_EQ(dst.CopyImage(&src), 1);
    EXPECT_EQ(dst.GetImageType(), t.type);
    EXPECT_FALSE(dst.IsBottomUp());
    EXPECT_EQ(dst.GetXRepeat(), 2);
    EXPECT_EQ(dst.GetYRepeat(), -1);
    EXPECT_TRUE(dst.IsEnableRepeat());
    EXPECT_TRUE(dst.IsEnableAntiAlias());
    EXPECT_EQ(dst.GetPaletteSize(), src.GetPaletteSize());
    // Whole stored rows are compared, padding included.
    for (LONG y = 0; y < 5; ++y)
      ASSERT_EQ(std::memcmp(dst.GetRowBits(y), src.GetRowBits(y), src.GetLineBytes()), 0);
    CRect changed;
    ASSERT_EQ(dst.GetInvalidateRect(&changed), 1);
    // FillRandom writes straight into the rows and leaves the source's changed area empty, so this
    // rectangle comes from the copy itself, not from the source.
    EXPECT_EQ(changed, CRect(0, 0, 9, 5));
  }
}

TEST(KelCopy, FailureKeepsTheOldImage) {
  PKel src, dst;
  ASSERT_EQ(src.CreateImage(KD_TYPE_GRAY8, 6, 6, 0, nullptr, 0, 9), 1);
  ASSERT_EQ(dst.CreateImage(KD_TYPE_RGB24, 2, 2, 0, nullptr, 0, 0x010203), 1);
  const int64_t live = kd::test::LiveAllocations();
  kd::test::FailAllocationAt(1);
  EXPECT_EQ(dst.CopyImage(&src), 0);
  // CopyImage must get its new store before it gives up the old one. CreateImage works the other
  // way round and ends empty when memory runs out.
  EXPECT_EQ(kd::test::LiveAllocations(), live);
  EXPECT_EQ(dst.GetImageType(), KD_TYPE_RGB24);
  EXPECT_EQ(dst.GetPixel(1, 1), 0x010203u);
  EXPECT_EQ(dst.CopyImage(nullptr), 0);
  // Copying onto itself must not release the pixels it is about to read.
  EXPECT_EQ(dst.CopyImage(&dst), 1);
  PKel empty;
  EXPECT_EQ(dst.CopyImage(&empty), 0);
  EXPECT_EQ(dst.GetImageType(), KD_TYPE_RGB24);
}

}  // namespace
