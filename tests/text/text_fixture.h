// Shared pieces of the text tests: the default font at a size, and a context with a solid
// brush selected.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image/kel_reference.h"
#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"
#include "keldraw/text/font.h"

namespace kdtest {

// The default font at that size; the test is skipped where the machine has none.
#define KD_DEFAULT_FONT(font, size)                                   \
  PFont font;                                                         \
  if (!font.CreateDefault(size)) GTEST_SKIP() << "no default font"

inline int32_t Draw(PKelDraw& dc, LONG x, LONG y, const std::string& text, PFont& font) {
  return KdDrawText(&dc, x, y, text.data(), text.size(), &font);
}

// A context of the type and size, cleared to `background`, with a solid brush selected.
struct TextCanvas {
  TextCanvas(int32_t type, LONG w, LONG h, uint64_t background, int64_t colour) {
    EXPECT_EQ(dc.CreateImage(type, w, h, 0, nullptr, 0, 0, 15, 0, 0), 1);
    dc.Clear(background);
    brush.CreateSolidBrush(colour);
    dc.SelectBrush(&brush);
  }
  ~TextCanvas() { dc.SelectBrush(nullptr); }
  PKelDraw dc;
  PBrush brush;
};

// The text's coverage as a grey image: white text on black gives each pixel its ink g.
inline void CoverageImage(PKel& out, LONG w, LONG h, LONG x, LONG y, const std::string& text,
                          PFont& font) {
  TextCanvas grey(KD_TYPE_GRAY8, w, h, 0, 255);
  ASSERT_EQ(Draw(grey.dc, x, y, text, font), 1);
  ASSERT_EQ(out.CreateImage(KD_TYPE_GRAY8, w, h, 0, nullptr, 0, 0, 15, 0, 0), 1);
  out.CopyRect(&grey.dc, nullptr, nullptr);
}


}  // namespace kdtest
