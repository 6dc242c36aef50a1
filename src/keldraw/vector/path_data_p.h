// What a PPath stores: verbs and their points in user coordinates. Quadratic curves, cubic
// curves and conics (rational quadratics, which hold elliptical arcs exactly under any affine
// map) are kept as given; flattening happens when the path is drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "keldraw/vector/contour_fill_p.h"
#include "keldraw/vector/path.h"

namespace kd::vec {

struct PathData {
  enum class Verb : uint8_t {
    kMove,   // 1 point
    kLine,   // 1 point
    kQuad,   // 2 points: control, end
    kConic,  // 2 points: control, end; its weight is the next entry of weights
    kCubic,  // 3 points: control, control, end
    kClose,  // no point
  };
  std::vector<Verb> verbs;
  std::vector<PointD> points;
  std::vector<double> weights;
  // Where the last sub-path began: a drawing call after Close starts there.
  PointD start{0, 0};
};

// The stored sub-paths of a path (those of an empty one while it has never held any).
struct PathAccess {
  static const PathData& Of(const PPath& path);
};
inline const PathData& DataOf(const PPath& path) { return PathAccess::Of(path); }

}  // namespace kd::vec
