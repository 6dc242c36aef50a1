// Block transfer from another context, merged under the source's mask.
#include "keldraw/context/kel_draw.h"

// Not built yet: every transfer reports that nothing was transferred.
int32_t PKelDraw::BitBlt(LONG, LONG, LONG, LONG, PKelDraw*, LONG, LONG, KdProgressProc, int32_t,
                         int32_t) {
  return 0;
}
