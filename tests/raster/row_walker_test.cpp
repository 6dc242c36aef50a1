// Which contexts run the context's own span primitive: only those are stepped over the rows
// outside the image, so a class that replaces the primitive must never count as one.
#include <gtest/gtest.h>

#include "keldraw/context/kel_draw.h"
#include "keldraw/raster/row_walker_p.h"

namespace {

class KeepsPrimitive : public PKelDraw {
 public:
  void Update() override {}
};
class ReplacesPrimitive : public PKelDraw {
 public:
  int32_t FillBrushHorLine(LONG, LONG, LONG) override { return 0; }
};
class BelowAReplacement : public ReplacesPrimitive {};
// PKelDraw as the second base, reached at an offset within the object.
struct Other {
  virtual ~Other() = default;
  int payload = 0;
};
class SecondBaseKeeps : public Other, public PKelDraw {};
class SecondBaseReplaces : public Other, public PKelDraw {
 public:
  int32_t FillBrushHorLine(LONG, LONG, LONG) override { return 0; }
};

TEST(RowWalker, OnlyTheContextsOwnPrimitiveCounts) {
  const PKelDraw plain;
  const ReplacesPrimitive replaces;
  const BelowAReplacement below;
  const SecondBaseReplaces secondReplaces;
  EXPECT_TRUE(kd::OwnSpanPrimitive(plain));
  EXPECT_FALSE(kd::OwnSpanPrimitive(replaces));
  EXPECT_FALSE(kd::OwnSpanPrimitive(below));
  EXPECT_FALSE(kd::OwnSpanPrimitive(secondReplaces));
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  // Where the virtual table can be read, a class that keeps the primitive counts too.
  const KeepsPrimitive keeps;
  const SecondBaseKeeps secondKeeps;
  EXPECT_TRUE(kd::OwnSpanPrimitive(keeps));
  EXPECT_TRUE(kd::OwnSpanPrimitive(secondKeeps));
#endif
}

}  // namespace
