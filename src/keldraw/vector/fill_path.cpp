// KdFillPath: the path flattened within its window (curves far outside it become chords),
// then filled.
#include <cmath>
#include <new>

#include "keldraw/vector/fill_window_p.h"
#include "keldraw/vector/flatten_p.h"

int32_t KdFillPath(PKelDraw* dc, const PPath& path, int32_t rule, int32_t opacity,
                   const PGradient* paint) {
  if (dc == nullptr || dc->IsEmpty() || !kd::vec::HasPaint(*dc, paint)) return 0;
  if (rule != KD_FILL_NONZERO && rule != KD_FILL_EVENODD) return 0;
  double left, top, right, bottom;
  if (!path.GetBounds(&left, &top, &right, &bottom)) return 1;
  for (double v : {left, top, right, bottom})
    if (!std::isfinite(v)) return 0;
  kd::vec::PixelWindow window;
  if (!kd::vec::FillWindow(*dc, left, top, right, bottom, &window)) return 1;
  // A pixel's margin: a chord outside the box leaves every pixel of the window as it was.
  const kd::vec::CullBox box{double(window.left) - 1, double(window.top) - 1,
                             double(window.left + window.width) + 1,
                             double(window.top + window.height) + 1};
  kd::vec::FlattenOptions options;
  options.cull = &box;
  try {
    kd::vec::FlatContours flat;
    if (!kd::vec::Flatten(kd::vec::DataOf(path), options, &flat)) return 0;
    return kd::vec::FillContoursIn(*dc, flat.View(), window, rule, opacity, paint);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int32_t KdFillPath(PKelDraw* dc, const PPath& path, int32_t rule, int32_t opacity) {
  return KdFillPath(dc, path, rule, opacity, nullptr);
}
