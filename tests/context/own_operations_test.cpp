// Which contexts count as running PKelDraw's own span primitive and stamp: each slot is told
// apart on its own, so a class that replaces one operation keeps the shortcuts of the other.
#include <gtest/gtest.h>

#include "keldraw/context/kel_draw.h"
#include "keldraw/context/own_operations_p.h"

namespace {

class KeepsBoth : public PKelDraw {
 public:
  void Update() override {}
};
class ReplacesSpan : public PKelDraw {
 public:
  int32_t FillBrushHorLine(LONG, LONG, LONG) override { return 0; }
};
class ReplacesStamp : public PKelDraw {
 protected:
  int32_t xDrawPixel(POINT*) override { return 0; }
};
class BelowAStampReplacement : public ReplacesStamp {};
// PKelDraw as the second base, reached at an offset within the object.
struct Other {
  virtual ~Other() = default;
  int payload = 0;
};
class SecondBaseKeeps : public Other, public PKelDraw {};
class SecondBaseReplacesStamp : public Other, public PKelDraw {
 protected:
  int32_t xDrawPixel(POINT*) override { return 0; }
};

TEST(OwnOperations, EachSlotIsToldApart) {
  const PKelDraw plain;
  const KeepsBoth keeps;
  const ReplacesSpan span;
  const ReplacesStamp stamp;
  const BelowAStampReplacement below;
  const SecondBaseKeeps secondKeeps;
  const SecondBaseReplacesStamp secondStamp;
  struct Case {
    const PKelDraw& dc;
    bool ownSpan, ownStamp;
    const char* what;
  };
  const Case cases[] = {
      {plain, true, true, "PKelDraw"},
      {keeps, true, true, "keeps both"},
      {span, false, true, "replaces the span"},
      {stamp, true, false, "replaces the stamp"},
      {below, true, false, "below a stamp replacement"},
      {secondKeeps, true, true, "second base, keeps both"},
      {secondStamp, true, false, "second base, replaces the stamp"},
  };
  // Where the virtual table cannot be read, only the class PKelDraw itself counts.
  const bool readable = kd::OwnStampPrimitive(keeps);
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  EXPECT_TRUE(readable);
#endif
  for (const Case& c : cases) {
    const bool exact = &c.dc == &plain;
    EXPECT_EQ(kd::OwnSpanPrimitive(c.dc), c.ownSpan && (readable || exact)) << c.what;
    EXPECT_EQ(kd::OwnStampPrimitive(c.dc), c.ownStamp && (readable || exact)) << c.what;
  }
}

}  // namespace
