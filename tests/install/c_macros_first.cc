// A host that includes a C header defining TRUE and FALSE as macros before <keldraw.h>:
// glib's where it is installed, else a header defining them the same way.
#if KD_WITH_GLIB
#include <glib.h>
#else
#include "c_macros.h"
#endif
#include <keldraw.h>

#include <cstdio>

int main() {
  PKelDraw dc;
  if (dc.CreateImage(KD_TYPE_PAL8, 8, 8) != TRUE) return 1;
  RECT a{0, 0, 4, 4}, b{2, 2, 6, 6}, both;
  if (IntersectRect(&both, &a, &b) == FALSE || both.left != 2) return 1;
  std::printf("TRUE and FALSE defined before <keldraw.h>: fine\n");
  return 0;
}
