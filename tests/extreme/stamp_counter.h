// A context that counts the stamps it is handed: a class derived from PKelDraw gets every
// stamp of a line or an outline, so the count is what the stepping does.
#pragma once

#include <cstdint>

#include "keldraw/context/kel_draw.h"

class StampCounter : public PKelDraw {
 public:
  int64_t stamps = 0;

 protected:
  int32_t xDrawPixel(POINT* point) override {
    ++stamps;
    return PKelDraw::xDrawPixel(point);
  }
};
