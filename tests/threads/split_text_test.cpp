// Text drawn in bands of rows with 1, 2, 3, 4 and 7 threads is the text drawn on one thread,
// with band edges inside the glyphs: every pixel type, coverage step and brush kind.
#include <gtest/gtest.h>

#include <cstring>

#include "keldraw/image/rgba.h"
#include "keldraw/paint/gradient.h"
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
  kdtest::ExpectEverySceneKind(kdtest::SceneSetup{}, op);
  PGradient gradient;
  gradient.CreateLinear(0, 0, 40, 20);
  gradient.AddStop(0, KdRGBA(240, 40, 40, 255));
  gradient.AddStop(1, KdRGBA(40, 40, 240, 150));
  const kdtest::NamedOperation painted{"KdDrawText in a gradient", [&](kdtest::Scene& s) {
                                         return KdDrawText(&s.dc, 2, 5, text, std::strlen(text),
                                                           &font, 200, &gradient);
                                       }};
  kdtest::ExpectEverySceneKind(kdtest::SceneSetup{}, painted);
}

}  // namespace
