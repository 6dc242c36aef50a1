// C headers such as glib's define TRUE and FALSE (and some define the colour helpers) as
// macros before a host includes the library. This file stands in for such a host: the
// macros come first, and the library's headers must compile and keep their meaning.
#define FALSE (0)
#define TRUE (!FALSE)
#define RGB(r, g, b) ((COLORREF)((BYTE)(r) | ((COLORREF)(BYTE)(g) << 8) | ((COLORREF)(BYTE)(b) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))
#define CLR_INVALID 0xFFFFFFFF

#include "keldraw.h"

#include <gtest/gtest.h>

namespace {

TEST(MacroGuards, ForeignMacrosKeepTheLibraryWorking) {
  static_assert(RGB(200, 100, 50) == 0x3264C8, "red in the low byte");
  EXPECT_EQ(GetRValue(0x3264C8u), 200);
  EXPECT_EQ(GetBValue(0x3264C8u), 50);
  EXPECT_EQ(GetNearestPaletteIndex(nullptr, RGB(1, 2, 3)), CLR_INVALID);

  PKel image;
  ASSERT_EQ(image.CreateImage(KD_TYPE_RGB24, 4, 3, 0, nullptr, 0, 0, 15, 0, 0), 1);
  EXPECT_EQ(image.IsEmpty(), FALSE);
  EXPECT_EQ(image.IsBottomUp(), TRUE);
  ASSERT_EQ(image.SetPixel(1, 2, 0x3264C8), 1);
  EXPECT_EQ(image.GetPixel(1, 2), 0x3264C8u);
  RECT a{0, 0, 2, 2}, b{5, 5, 6, 6}, out;
  EXPECT_EQ(IntersectRect(&out, &a, &b), FALSE);
}

}  // namespace
