// Paths to polylines: every curve of a path as straight segments no farther than a tolerance
// from the true curve, in the path's own coordinates (those of the pixels once the path is
// transformed, so that the tolerance holds after any transform).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "keldraw/vector/contour_fill_p.h"
#include "keldraw/vector/path_data_p.h"

namespace kd::vec {

// How far a drawing call lets a polyline stray from its curve, in pixels.
constexpr double kFlatness = 0.1;

// The polylines of a path, one contour per sub-path that draws anything (a lone move gives
// none), in the layout FillContours takes.
struct FlatContours {
  std::vector<PointD> points;
  std::vector<size_t> ends;
  std::vector<uint8_t> closed;  // per contour: 1 when its sub-path ended with Close
  // With FlattenOptions::markSmooth, per point: 1 inside a curve, 0 where a verb ends (a
  // stroke rounds the first and joins the second).
  std::vector<uint8_t> smooth;

  Contours View() const { return Contours{points.data(), ends.data(), ends.size()}; }
  void Clear() {
    points.clear();
    ends.clear();
    closed.clear();
    smooth.clear();
  }
};

// A box outside which the shape of a curve does not matter: a curve piece whose control
// points all lie outside it on one side is drawn as its chord. For a fill, the chord leaves
// every pixel of the box as the curve does; a stroke widens the box by how far it reaches.
struct CullBox {
  double left, top, right, bottom;
};

struct FlattenOptions {
  double tolerance = kFlatness;
  const CullBox* cull = nullptr;  // none: every curve is followed, in at most 65,536 pieces
  bool markSmooth = false;        // fill FlatContours::smooth
};

// Replaces out by the polylines of path. False when a point of the path is not finite (out is
// then empty). Throws std::bad_alloc as the vectors do. However large the coordinates, the
// work is bounded: curves are split only where they reach into the cull box.
bool Flatten(const PathData& path, const FlattenOptions& options, FlatContours* out);

}  // namespace kd::vec
