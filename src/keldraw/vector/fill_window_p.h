// Which pixels a fill of a shape may touch: the pixels of its bounds on the image, or on a
// repeating image one period of them from the bounds' top-left corner (so that each pixel is
// painted at most once by one call, and a shape larger than the image costs what the image
// holds), within the 32-bit plane.
#pragma once

#include "keldraw/context/kel_draw.h"
#include "keldraw/vector/cell_raster_p.h"

namespace kd::vec {

// The window for a shape within left..right x top..bottom (finite); false when it holds no
// pixel.
bool FillWindow(const PKelDraw& dc, double left, double top, double right, double bottom,
                PixelWindow* window);

// A colour to paint with: the gradient's stops where one is given, else a brush.
bool HasPaint(const PKelDraw& dc, const PGradient* paint);

// Fills the contours within the window (FillContours with the window given).
int32_t FillContoursIn(PKelDraw& dc, const Contours& contours, const PixelWindow& window,
                       int32_t rule, int32_t opacity, const PGradient* paint);

}  // namespace kd::vec
