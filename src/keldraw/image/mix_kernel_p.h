// The row mixer the image uses for each of its pixel types, shared by the image's own mixing
// and by drawing code that mixes straight into stored rows.
#pragma once

#include "keldraw/image/kel.h"
#include "keldraw/kernels/kernel_table_p.h"

namespace kd {

// The mixing kernel of an image type (palette and one-bit types pick, the others mix); null
// for an unknown type.
inline MixLineFn MixKernelOfType(int32_t type) {
  const KernelTable& k = Kernels();
  switch (type) {
    case KD_TYPE_MONO: return k.pickLine1;
    case KD_TYPE_RGB24: return k.mixLine24;
    case KD_TYPE_PAL4:
    case KD_TYPE_GRAY4: return k.pickLine4;
    case KD_TYPE_PAL8: return k.pickLine8;
    case KD_TYPE_GRAY8: return k.mixLine8;
    case KD_TYPE_RGB555: return k.mixLine555;
    case KD_TYPE_RGB565: return k.mixLine565;
    case KD_TYPE_RGB32: return k.mixLine32;
    case KD_TYPE_RGB48: return k.mixLine48;
    // Premultiplied pixels mix as four channels, as type 8: an opaque colour under coverage
    // m is then source-over with alpha 255 - m.
    case KD_TYPE_RGBA32: return k.mixLine32;
    default: return nullptr;
  }
}

}  // namespace kd
