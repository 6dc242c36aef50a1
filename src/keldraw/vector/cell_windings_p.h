// Exact coverage where outlines overlap or cross. Summing every edge's signed area gives each
// pixel the mean winding over its square, and the rule applied to that mean is the covered
// area only where the windings inside the pixel lie on one straight piece of the rule (0 and
// 1, or 1 and 2 under non-zero, ...). Weighting each edge instead by how much the rule's
// value changes across it, f(w + k) - f(w) with w the winding on its left and k its own,
// makes the sum count the covered area exactly for any windings, as long as w stays the same
// all along the edge: that holds unless another edge touches or crosses it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "keldraw/vector/cell_edges_p.h"

namespace kd::vec {

// Whether the contour is convex (every turn the same way, turning once): such an outline
// neither crosses nor overlaps itself, and its windings are 0 and +-1.
bool IsConvex(const PointD* points, size_t count);

// Whether the contour within the window, its points rounded to subpixels as the edges' ends
// are (PlaceSegment), goes round the centre of their box once, every segment turning the same
// way round it (a star, an ellipse, a blob): seen from the centre the segments then take turns
// at the directions, so the outline neither crosses nor touches itself, and its windings are
// 0 and +-1. Exact, in integers.
bool WindsOnceRound(const PointD* points, size_t count, const PixelWindow& window);

// Merges the upright edges on the window's left side (x = 0) into pieces that do not overlap,
// each with the sum of the windings over it (m such edges give up to 2 m - 1 pieces: the
// array has room for them), then finds, by a sweep down the edges in exact integer
// arithmetic, the winding on the left of every edge, and replaces each edge's winding by its
// weight under rule; edges of weight 0 are dropped. *count is the edges' new number. False
// when two edges touch or cross other than at a common end, so that the weights would not
// hold along whole edges (the edges are then the merged ones with their own windings), or
// when memory runs out. Throws nothing.
bool WeighEdges(CellEdge* edges, size_t* count, int32_t rule);

// The weight of an edge of winding k with w on its left under rule: -1, 0 or 1.
int32_t RuleWeight(int32_t rule, int64_t w, int64_t k);

}  // namespace kd::vec
