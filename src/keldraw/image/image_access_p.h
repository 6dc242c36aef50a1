// What the file readers need of PKel beyond its public calls: an image made without
// clearing its store, for a reader that writes every byte of it, and the hand-over of an
// image made aside, without a copy.
#pragma once

#include <cstdint>

#include "keldraw/image/kel.h"

namespace kd {

struct ImageAccess {
  // CreateImage's work; with fill false the store is left as allocated (fillValue unused).
  static int32_t Create(PKel* image, int32_t type, int32_t width, int32_t height, int32_t flags,
                        const RGBQUAD* palette, int32_t paletteSize, int32_t fillValue,
                        int32_t undoLevels, int32_t xPelsPerMeter, int32_t yPelsPerMeter,
                        bool fill);
  // A bottom-up image whose rows, padding included, the caller writes before anyone reads
  // them: its pages are touched only as the rows are, so that a read holds memory as its
  // file delivers rows.
  static int32_t CreateUnfilled(PKel* image, int32_t type, int32_t width, int32_t height,
                                const RGBQUAD* palette, int32_t paletteSize,
                                int32_t xPelsPerMeter, int32_t yPelsPerMeter);
  // Gives into the content of from (pixels, header, palette), as CopyImage would, without
  // copying; into keeps its flags and from is left with into's old content.
  static void Take(PKel* into, PKel* from);
};

}  // namespace kd
