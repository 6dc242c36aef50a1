// KdStrokePath: the stroke's checks, its path flattened, its outline counted and then written
// into one block, and the outline filled by the non-zero rule.
#include <algorithm>
#include <cmath>
#include <new>

#include "keldraw/context/kel_draw.h"
#include "keldraw/platform/global_memory_p.h"
#include "keldraw/support/mem.h"
#include "keldraw/vector/flatten_p.h"
#include "keldraw/vector/path.h"
#include "keldraw/vector/stroke_dash_p.h"
#include "keldraw/vector/stroke_outline_p.h"

namespace {

using namespace kd::vec;

// The most points an outline may have (its block is then 256 MB).
constexpr size_t kMaxOutlinePoints = size_t{1} << 24;

bool Valid(const KdStroke& s) {
  if (!(std::isfinite(s.width) && s.width >= 0) || std::isnan(s.miterLimit) ||
      !std::isfinite(s.dashOffset)) {
    return false;
  }
  if (s.join < KD_JOIN_MITER || s.join > KD_JOIN_BEVEL || s.cap < KD_CAP_BUTT ||
      s.cap > KD_CAP_SQUARE) {
    return false;
  }
  double total = 0;
  for (const double d : s.dashes) {
    if (!(std::isfinite(d) && d >= 0)) return false;
    total += d;
  }
  return s.dashes.empty() || (total > 0 && std::isfinite(total));
}

// Everything the stroke draws, into the sink; false when it would need more than
// kMaxOutlinePoints points or the dashes more than their most entries.
bool Outline(const FlatContours& flat, const StrokeStyle& style, const DashPattern& pattern,
             const CullBox* visible, OutlineSink& sink) {
  OutlineBuilder builder(style, sink);
  Dasher dasher(pattern, visible, builder);
  size_t start = 0;
  for (size_t c = 0; c < flat.ends.size(); ++c) {
    const FlatLine line{&flat.points[start], &flat.smooth[start], flat.ends[c] - start,
                        flat.closed[c] != 0};
    start = flat.ends[c];
    if (!pattern.solid()) {
      if (!dasher.Add(line)) return false;
    } else if (line.closed) {
      builder.AddClosed(line);
    } else {
      const size_t last = line.count - 1;
      builder.AddOpen(line, Stretch{line.points[0], 1, last > 0 ? last - 1 : 0, line.points[last]},
                      PointD{1, 0});
    }
    if (sink.points() > kMaxOutlinePoints) return false;
  }
  return true;
}

int32_t Stroke(PKelDraw& dc, const PPath& path, const KdStroke& stroke, int32_t opacity,
               const PGradient* paint) {
  // A hairline is the stroke one pixel wide.
  const StrokeStyle style(stroke.width > 0 ? stroke.width : 1, stroke.join, stroke.cap,
                          stroke.miterLimit);
  // How far from the line a piece reaches: a miter, a square cap's corner, a rounded turn
  // within one chord.
  const double reach =
      style.halfWidth() *
          std::max(stroke.join == KD_JOIN_MITER ? std::max(stroke.miterLimit, 1.0) : 1.0,
                   std::sqrt(2.0)) +
      1;
  const CullBox box{-reach, -reach, dc.GetImageWidth() + reach, dc.GetImageHeight() + reach};
  const CullBox* visible = dc.IsEnableRepeat() ? nullptr : &box;
  const DashPattern pattern(stroke.dashes.data(), stroke.dashes.size(), stroke.dashOffset);
  const bool dashed = !pattern.solid();
  FlattenOptions options;
  options.markSmooth = true;
  // Curves outside the box become chords, which would change the lengths dashes follow.
  options.cull = dashed ? nullptr : visible;
  FlatContours flat;
  if (!Flatten(DataOf(path), options, &flat)) return 0;

  OutlineSink counter;
  if (!Outline(flat, style, pattern, visible, counter)) return 0;
  const size_t points = counter.points(), contours = counter.contours();
  PMem block;
  BYTE* bytes = block.Alloc(GMEM_MOVEABLE, points * sizeof(PointD) + contours * sizeof(size_t));
  if (bytes == nullptr && points > 0) return 0;
  PointD* pointStore = reinterpret_cast<PointD*>(bytes);
  size_t* ends = reinterpret_cast<size_t*>(bytes + points * sizeof(PointD));
  OutlineSink writer(pointStore, points, ends, contours);
  Outline(flat, style, pattern, visible, writer);
  return FillContours(dc, Contours{pointStore, ends, contours}, KD_FILL_NONZERO, opacity, paint);
}

}  // namespace

int32_t KdStrokePath(PKelDraw* dc, const PPath& path, const KdStroke& stroke, int32_t opacity,
                     const PGradient* paint) {
  if (dc == nullptr || !Valid(stroke)) return 0;
  try {
    return Stroke(*dc, path, stroke, opacity, paint);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int32_t KdStrokePath(PKelDraw* dc, const PPath& path, const KdStroke& stroke, int32_t opacity) {
  return KdStrokePath(dc, path, stroke, opacity, nullptr);
}
