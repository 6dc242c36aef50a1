// Rows of touching or crossing outlines, cut into strips in which the parts keep their order.
#include "keldraw/vector/cell_strips_p.h"

#include <algorithm>
#include <cmath>

#include "keldraw/vector/cell_row_p.h"
#include "keldraw/vector/cell_windings_p.h"

namespace kd::vec {
namespace {

double XAt(const RowPart& p, double y) {
  return p.xa + (y - p.ya) * double(p.xb - p.xa) / double(p.yb - p.ya);
}

}  // namespace

bool ExactRows::AddRow(const RowPart* parts, size_t count, int32_t rule, int32_t width,
                       int32_t* cells, uint64_t* bits) {
  if ((2 * count + 2) * count > kMaxWork) return false;
  // The strips' edges: the row's sides, the parts' ends and the crossings of parts whose
  // spans overlap, found by sorting on the left end of each part's span.
  m_cuts.assign({0.0, double(kSubpixels)});
  m_order.resize(count);
  for (size_t i = 0; i < count; ++i) {
    m_order[i] = i;
    m_cuts.push_back(parts[i].ya);
    m_cuts.push_back(parts[i].yb);
  }
  auto lo = [&](size_t i) { return std::min(parts[i].xa, parts[i].xb); };
  auto hi = [&](size_t i) { return std::max(parts[i].xa, parts[i].xb); };
  std::sort(m_order.begin(), m_order.end(), [&](size_t a, size_t b) { return lo(a) < lo(b); });
  for (size_t i = 0; i < count; ++i) {
    const RowPart& p = parts[m_order[i]];
    for (size_t j = i + 1; j < count && lo(m_order[j]) <= hi(m_order[i]); ++j) {
      const RowPart& q = parts[m_order[j]];
      const double top = std::max(p.ya, q.ya), bottom = std::min(p.yb, q.yb);
      if (!(top < bottom)) continue;
      const double d0 = XAt(p, top) - XAt(q, top), d1 = XAt(p, bottom) - XAt(q, bottom);
      if ((d0 < 0 && d1 > 0) || (d0 > 0 && d1 < 0)) m_cuts.push_back(top + (bottom - top) * d0 / (d0 - d1));
    }
    if (m_cuts.size() * count > kMaxWork) return false;
  }
  std::sort(m_cuts.begin(), m_cuts.end());

  const double right = double(width) * kSubpixels;
  int32_t y0 = 0;
  for (size_t k = 1; k < m_cuts.size(); ++k) {
    const int32_t y1 = int32_t(std::lround(m_cuts[k]));
    if (y1 <= y0) continue;
    // The parts across the strip, left to right at its middle.
    m_strip.clear();
    for (size_t i = 0; i < count; ++i)
      if (parts[i].ya <= y0 && parts[i].yb >= y1) m_strip.push_back(i);
    const double middle = (y0 + y1) / 2.0;
    std::sort(m_strip.begin(), m_strip.end(),
              [&](size_t a, size_t b) { return XAt(parts[a], middle) < XAt(parts[b], middle); });
    int64_t winding = 0;
    for (size_t i : m_strip) {
      const RowPart& p = parts[i];
      const int32_t weight = RuleWeight(rule, winding, p.winding);
      winding += p.winding;
      if (weight == 0) continue;
      const int32_t xa = int32_t(std::clamp(std::nearbyint(XAt(p, y0)), 0.0, right));
      const int32_t xb = int32_t(std::clamp(std::nearbyint(XAt(p, y1)), 0.0, right));
      const int64_t dx = std::abs(int64_t{xb} - xa);
      const int64_t dydx = dx > 0 ? (int64_t{y1 - y0} << 32) / dx : 0;
      AddRowPart(cells, bits, xa, y0, xb, y1, weight, dydx);
    }
    y0 = y1;
  }
  return true;
}

}  // namespace kd::vec
