// The exact path of the anti-aliased rasteriser, for rows where outlines touch or cross: the
// row is cut into strips at every end of an edge part and every crossing of two, so that in
// each strip the parts keep their order from left to right and the winding between two
// neighbours is constant; each part then adds its strip piece weighted by how much the
// rule's value changes across it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kd::vec {

// One edge's part within a row: x in subpixels of the window, y in subpixels of the row
// (ya < yb), winding +-1 (or the sum over merged upright edges).
struct RowPart {
  int32_t xa, ya, xb, yb;
  int32_t winding;
};

class ExactRows {
 public:
  // A row is done exactly while its parts times its strips stay within this; beyond, its
  // parts are summed as they are (the mean winding under the rule), so that no row costs
  // more than about this many steps.
  static constexpr size_t kMaxWork = 1 << 15;

  // Adds the row's parts to its cells under rule, exactly; false (nothing added) where the
  // row would cost more than kMaxWork. Throws std::bad_alloc.
  bool AddRow(const RowPart* parts, size_t count, int32_t rule, int32_t width, int32_t* cells,
              uint64_t* bits);

 private:
  std::vector<double> m_cuts;
  std::vector<size_t> m_order, m_strip;
  std::vector<double> m_x0, m_x1;
};

}  // namespace kd::vec
