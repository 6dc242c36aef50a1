// Text drawn in bands of rows with 1, 2, 3, 4 and 7 threads is the text drawn on one thread,
// with band edges inside the glyphs: every pixel type, coverage step and brush kind.
#include <gtest/gtest.h>

#include <cstring>

#include "keldraw/text/font.h"
#include "threads/split_scene.h"

namespace {

TEST(SplitText, DrawsAsOneThread) {
  PFont font;
  if (!font.CreateDefault(17)) GTEST_SKIP() << "no default font";
  const char* text = "Kel drawn, gyp & Wq!";
  const kdtest::NamedOperation op{"KdDrawText", [&](kdtest::Scene& s) {
                                    return KdDrawText(&s.dc, -3, 6, text, std::strlen(text),
                                                      &font);
                                  }};
  kdtest::ExpectEverySceneKind(kdtest::SceneSpec{}, op);
}

}  // namespace
