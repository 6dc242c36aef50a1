// Which contexts count as running PKelDraw's own span primitive and stamp: PKelDraw itself, and
// a derived class once registered, each primitive told apart on its own. A class that replaces
// a primitive, or is not registered, never counts: it sees every row and every stamp.
#include <gtest/gtest.h>

#include "keldraw/context/kel_draw.h"
#include "keldraw/context/own_primitives.h"
#include "keldraw/raster/row_walker_p.h"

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
class BelowARegisteredClass : public KeepsBoth {};  // never registered itself
class NeverRegistered : public PKelDraw {};
class PrivateSpan : public PKelDraw {
 private:
  int32_t FillBrushHorLine(LONG, LONG, LONG) override { return 0; }
};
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

TEST(OwnPrimitives, RegisteredClassesKeepWhatTheyDoNotReplace) {
  kd::KeepsOwnPrimitives<KeepsBoth>();
  kd::KeepsOwnPrimitives<ReplacesSpan>();
  kd::KeepsOwnPrimitives<ReplacesStamp>();
  kd::KeepsOwnPrimitives<BelowAStampReplacement>();
  kd::KeepsOwnPrimitives<PrivateSpan>();
  kd::KeepsOwnPrimitives<SecondBaseKeeps>();
  kd::KeepsOwnPrimitives<SecondBaseReplacesStamp>();
  const PKelDraw plain;
  const KeepsBoth keeps;
  const ReplacesSpan span;
  const ReplacesStamp stamp;
  const BelowAStampReplacement below;
  const BelowARegisteredClass further;
  const NeverRegistered never;
  const PrivateSpan privateSpan;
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
      {further, false, false, "derived from a registered class"},
      {never, false, false, "never registered"},
      {privateSpan, false, true, "replaces the span privately"},
      {secondKeeps, true, true, "second base, keeps both"},
      {secondStamp, true, false, "second base, replaces the stamp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kd::OwnSpanPrimitive(c.dc), c.ownSpan) << c.what;
    EXPECT_EQ(kd::OwnStampPrimitive(c.dc), c.ownStamp) << c.what;
    const kd::ScannedRows rows = kd::RowsToScan(c.dc, -100, 100);
    // Without a brush the context's own primitive paints nothing: no row is scanned.
    EXPECT_EQ(rows.first, c.ownSpan ? 101 : -100) << c.what;
    EXPECT_EQ(rows.last, 100) << c.what;
  }
  // A class registered again takes its new answer.
  kd::RegisterOwnPrimitives(typeid(KeepsBoth), false, true);
  EXPECT_FALSE(kd::OwnSpanPrimitive(keeps));
  EXPECT_TRUE(kd::OwnStampPrimitive(keeps));
  kd::KeepsOwnPrimitives<KeepsBoth>();
  EXPECT_TRUE(kd::OwnSpanPrimitive(keeps));
}

}  // namespace
