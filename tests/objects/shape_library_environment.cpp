// The shape library is process-wide and loads once: every test binary loads it before any
// test runs, so that no test (the pinned random operations among them) depends on the order
// the tests run in.
#include <gtest/gtest.h>

#include "keldraw/objects/pen.h"

namespace {

class ShapeLibrary : public ::testing::Environment {
 public:
  void SetUp() override { PPen::LoadShape(KD_SOURCE_DIR "/data/_default.shp"); }
};
::testing::Environment* const g_library =
    ::testing::AddGlobalTestEnvironment(new ShapeLibrary);

}  // namespace
