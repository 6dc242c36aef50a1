// The gallery script of `keldraw demo`.
#include "keldraw/cli.h"

namespace kdhost {

const char* GalleryScript() {
  return R"(# keldraw gallery
createimage 1 640 480
clear #ffffff
createsolidbrush sky #3060a0
selectbrush sky
fillrect 0 0 640 120
savedibimage gallery.png
)";
}

}  // namespace kdhost
