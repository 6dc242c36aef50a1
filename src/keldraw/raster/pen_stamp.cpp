// Pen stamping and the pen's drawing operations live here; the stamp follows with the pen.
#include "keldraw/context/kel_draw.h"

int32_t PKelDraw::xDrawPixel(POINT*) { return 0; }
