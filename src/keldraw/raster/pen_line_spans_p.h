// The stamps of one pen line, painted row by row as the union of their spans where that
// provably gives the pixels of stamping them one after another.
#pragma once

#include <cstddef>

#include "keldraw/platform/types.h"

class PKelDraw;

namespace kd {

// Stamps the context's selected pen at points[0..count), in that order, leaving every pixel,
// the changed area and the stamp buffers' effect as DrawPixel at each point would. The points
// are the stamps of one line (monotone along each axis); the context stamps with PKelDraw's
// own xDrawPixel on a non-repeating image, so its stamps paint nothing off the image.
void DrawLineStamps(PKelDraw& dc, const POINT* points, size_t count);

}  // namespace kd
