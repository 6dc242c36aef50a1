// The host's limits. A script may ask for work that is huge only because of its numbers (an
// image of a billion pixels, a line across a billion pixels, which the library steps stamp
// by stamp); such requests are refused before anything runs, so a small script always
// finishes quickly. Tests and the fuzz target run with smaller limits.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kdhost {

struct Limits {
  int32_t maxSide = 16384;                    // pixels a side of any image
  int64_t maxPixels = int64_t{1} << 25;       // pixels of one image (33.5 million)
  int64_t maxTotalPixels = int64_t{1} << 27;  // pixels of all images of a run together
  int32_t maxCoordinate = 1 << 26;            // |x| and |y| of any coordinate in a script
  int32_t maxSpan = 65536;                    // pixels of one row span (repeat lets spans
                                              // run beyond the image)
  int32_t maxPenSize = 512;                   // pixels a side of a pen's stamp
  int32_t maxObjects = 1024;                  // contexts, pens, brushes, textures and shields
  int32_t maxOutputs = 64;                    // files one run saves
  int64_t maxStamps = int64_t{1} << 25;       // pen stamps one command may make
  int64_t maxWork = int64_t{1} << 30;         // units of work one command may do
  int64_t maxScriptWork = int64_t{1} << 32;   // units of work a whole run may do
                                              // (work_costs.h: about a nanosecond each)
  int64_t maxFileBytes = int64_t{1} << 28;    // bytes of a script or an image file read
  int64_t maxPathPoints = int64_t{1} << 24;   // points and control points of all paths
  int64_t maxFileMemory = int64_t{1} << 30;   // bytes of the font files and of the images
                                              // opened from files of a run, together

  // These limits with one image of up to `pixels` pixels (keldraw render --max-pixels): the
  // pixels of a run and the work of a command and of a run grow in proportion, never below
  // the defaults.
  Limits WithMaxPixels(int64_t pixels) const {
    Limits scaled = *this;
    const double factor = std::max(1.0, static_cast<double>(pixels) / static_cast<double>(maxPixels));
    scaled.maxPixels = pixels;
    scaled.maxTotalPixels = static_cast<int64_t>(static_cast<double>(maxTotalPixels) * factor);
    scaled.maxWork = static_cast<int64_t>(static_cast<double>(maxWork) * factor);
    scaled.maxScriptWork = static_cast<int64_t>(static_cast<double>(maxScriptWork) * factor);
    return scaled;
  }
};

}  // namespace kdhost
