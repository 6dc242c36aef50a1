// The winding on the left of every edge, by a sweep down the window: the edges crossing the
// sweep line are kept in order from left to right, and an edge that starts takes the winding
// on the right of its left neighbour. Positions are compared exactly, as fractions in 128-bit
// integers, so the order never contradicts itself; any two neighbours that would touch or
// cross below the line end the sweep.
#include "keldraw/vector/cell_windings_p.h"

#include <algorithm>
#include <new>
#include <set>
#include <vector>

#include "keldraw/vector/node_pool_p.h"
#include "keldraw/vector/path.h"

namespace kd::vec {
namespace {

using Wide = __int128;

// Edge e's x at subpixel row y, as the fraction num / den (den > 0).
struct Fraction {
  Wide num;
  int64_t den;
};
Fraction XAt(const CellEdge& e, int64_t y) {
  const int64_t dy = int64_t{e.y1} - e.y0;
  return Fraction{Wide(e.x0) * dy + Wide(y - e.y0) * (int64_t{e.x1} - e.x0), dy};
}
int Compare(const Fraction& a, const Fraction& b) {
  const Wide l = a.num * b.den, r = b.num * a.den;
  return l < r ? -1 : l > r ? 1 : 0;
}

class Sweep {
 public:
  Sweep(CellEdge* edges, size_t count, const std::vector<CellEdge>& levels)
      : m_edges(edges), m_levels(levels), m_nodes(count), m_status(Order{this}, Nodes(m_nodes)) {
    m_places.resize(count);
    m_left.resize(count);
  }

  // False when two edges meet other than at a common end, or an edge passes through a level
  // edge (the winding on its left changes there).
  bool Run(size_t count);
  int64_t LeftWinding(size_t i) const { return m_left[i]; }

 private:
  // A point of the sweep line, for finding the edges at and right of it.
  struct Probe {
    int64_t x;
  };
  // Left to right just below the sweep line: by x on it, then by slope, then by index.
  struct Order {
    using is_transparent = void;
    const Sweep* sweep;
    bool operator()(int32_t a, int32_t b) const { return sweep->Before(a, b); }
    bool operator()(int32_t a, Probe p) const {
      return Compare(XAt(sweep->m_edges[a], sweep->m_y), Fraction{p.x, 1}) < 0;
    }
    bool operator()(Probe p, int32_t a) const {
      return Compare(Fraction{p.x, 1}, XAt(sweep->m_edges[a], sweep->m_y)) < 0;
    }
  };
  bool Before(int32_t a, int32_t b) const;
  // Whether an edge crossing the line passes through the level edge.
  bool Through(const CellEdge& level) const;
  // Whether neighbours a (left) and b meet anywhere below the line but at a common end.
  bool Meet(int32_t a, int32_t b) const;

  CellEdge* m_edges;
  const std::vector<CellEdge>& m_levels;
  int64_t m_y = 0;  // the sweep line
  // The edges crossing the line, in order; their nodes from one block, one an edge at most.
  using Nodes = NodePool<int32_t>;
  using Status = std::set<int32_t, Order, Nodes>;
  NodeBlock m_nodes;
  Status m_status;
  std::vector<Status::iterator> m_places;
  std::vector<int64_t> m_left;
};

bool Sweep::Before(int32_t a, int32_t b) const {
  const CellEdge& p = m_edges[a];
  const CellEdge& q = m_edges[b];
  const int c = Compare(XAt(p, m_y), XAt(q, m_y));
  if (c != 0) return c < 0;
  const Wide s = Wide(int64_t{p.x1} - p.x0) * (int64_t{q.y1} - q.y0) -
                 Wide(int64_t{q.x1} - q.x0) * (int64_t{p.y1} - p.y0);
  if (s != 0) return s < 0;
  return a < b;
}

bool Sweep::Meet(int32_t a, int32_t b) const {
  const CellEdge& p = m_edges[a];
  const CellEdge& q = m_edges[b];
  // Touching on the line itself is allowed only where both start together.
  if (Compare(XAt(p, m_y), XAt(q, m_y)) == 0 && !(p.y0 == m_y && q.y0 == m_y && p.x0 == q.x0))
    return true;
  const int64_t end = std::min(p.y1, q.y1);
  const int c = Compare(XAt(p, end), XAt(q, end));
  if (c > 0) return true;
  // Meeting at the lower end is allowed only where both end together.
  return c == 0 && !(p.y1 == q.y1 && p.x1 == q.x1);
}

bool Sweep::Through(const CellEdge& level) const {
  auto at = m_status.lower_bound(Probe{level.x0});
  return at != m_status.end() && Compare(XAt(m_edges[*at], m_y), Fraction{level.x1, 1}) <= 0;
}

bool Sweep::Run(size_t count) {
  // Events by line: ends, then level edges (met by the edges that cross the line), then
  // starts. A line's starts are all in place before any of them takes its winding (the
  // winding right of its left neighbour) or any pair is checked, as they happen at once.
  enum : uint64_t { kEnd = 0, kLevel = 1, kStart = 2 };
  auto event = [](int64_t y, uint64_t kind, size_t i) { return uint64_t(y) << 34 | kind << 32 | i; };
  std::vector<uint64_t> events;
  events.reserve(2 * count + m_levels.size());
  for (size_t i = 0; i < count; ++i) {
    events.push_back(event(m_edges[i].y0, kStart, i));
    events.push_back(event(m_edges[i].y1, kEnd, i));
  }
  for (size_t i = 0; i < m_levels.size(); ++i) events.push_back(event(m_levels[i].y0, kLevel, i));
  std::sort(events.begin(), events.end());
  std::vector<bool> gone(count, false);
  std::vector<int32_t> after, started;  // right neighbours of removed edges; edges started
  for (size_t e = 0; e < events.size();) {
    m_y = int64_t(events[e] >> 34);
    after.clear();
    started.clear();
    for (; e < events.size() && int64_t(events[e] >> 34) == m_y; ++e) {
      const uint64_t kind = (events[e] >> 32) & 3;
      const int32_t i = int32_t(events[e] & 0xFFFFFFFFu);
      if (kind == kEnd) {
        auto next = m_status.erase(m_places[size_t(i)]);
        gone[size_t(i)] = true;
        if (next != m_status.end()) after.push_back(*next);
      } else if (kind == kLevel) {
        if (Through(m_levels[size_t(i)])) return false;
      } else {
        m_places[size_t(i)] = m_status.insert(i).first;
        started.push_back(i);
      }
    }
    std::sort(started.begin(), started.end(), Order{this});
    for (int32_t i : started) {
      auto at = m_places[size_t(i)];
      int64_t left = 0;
      if (at != m_status.begin()) {
        const int32_t l = *std::prev(at);
        if (Meet(l, i)) return false;
        left = m_left[size_t(l)] + m_edges[l].winding;
      }
      m_left[size_t(i)] = left;
      auto next = std::next(at);
      if (next != m_status.end() && Meet(i, *next)) return false;
    }
    for (int32_t r : after) {
      if (gone[size_t(r)]) continue;
      auto at = m_places[size_t(r)];
      if (at != m_status.begin() && Meet(*std::prev(at), r)) return false;
    }
  }
  return true;
}

// The upright edges on x = 0 as pieces that do not overlap, each with the windings over it
// summed; the other edges stay in front, in their order.
size_t MergeLeftSide(CellEdge* edges, size_t count) {
  CellEdge* side = std::stable_partition(edges, edges + count,
                                         [](const CellEdge& e) { return e.x0 != 0 || e.x1 != 0; });
  std::vector<std::pair<int32_t, int32_t>> steps;  // (y, change of winding)
  for (CellEdge* e = side; e != edges + count; ++e) {
    steps.emplace_back(e->y0, e->winding);
    steps.emplace_back(e->y1, -e->winding);
  }
  std::sort(steps.begin(), steps.end());
  size_t n = size_t(side - edges);
  int32_t winding = 0;
  for (size_t i = 0; i < steps.size();) {
    const int32_t y = steps[i].first;
    for (; i < steps.size() && steps[i].first == y; ++i) winding += steps[i].second;
    if (winding != 0 && i < steps.size()) {
      CellEdge& e = edges[n++];  // at most 2 m - 1 pieces of m edges: the caller has room
      e = CellEdge{y, steps[i].first, 0, 0, winding, int64_t{1} << 31, 0, 0};
    }
  }
  return n;
}

}  // namespace

int32_t RuleWeight(int32_t rule, int64_t w, int64_t k) {
  auto f = [rule](int64_t v) { return rule == KD_FILL_EVENODD ? int32_t(v & 1) : int32_t(v != 0); };
  return f(w + k) - f(w);
}

// Every turn the same way, and the edges' x and y directions each reverse at most twice
// around the contour (a star drawn in one stroke turns one way too, but twice round).
bool IsConvex(const PointD* points, size_t count) {
  if (count < 3) return false;
  int turn = 0, xFlips = 0, yFlips = 0;
  int xSign = 0, ySign = 0;       // of the last edge moving in x, in y
  double lastDx = 0, lastDy = 0;  // the last edge of non-zero length
  auto flips = [](double d, int* sign) {
    const int s = d > 0 ? 1 : d < 0 ? -1 : 0;
    const bool flip = s != 0 && *sign != 0 && s != *sign;
    if (s != 0) *sign = s;
    return flip ? 1 : 0;
  };
  // The first edge comes again at the end, for the turn at the first point.
  for (size_t i = 0; i <= count; ++i) {
    const PointD a = points[i % count], b = points[(i + 1) % count];
    const double dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0 && dy == 0) continue;
    if (lastDx != 0 || lastDy != 0) {
      const double cross = lastDx * dy - lastDy * dx;
      const int sign = cross > 0 ? 1 : cross < 0 ? -1 : 0;
      if (sign != 0 && turn != 0 && sign != turn) return false;
      if (sign != 0) turn = sign;
    }
    // Around the contour a convex one reverses its x and its y direction twice each; the
    // count may miss the last reversal (where the first edge is level or upright), which
    // leaves a contour that turns twice round at three or more.
    xFlips += flips(dx, &xSign);
    yFlips += flips(dy, &ySign);
    lastDx = dx;
    lastDy = dy;
  }
  return turn != 0 && xFlips <= 2 && yFlips <= 2;
}

// The turn of each segment round the centre c is the sign of the cross product of its ends
// less c; a turn of +1 at every segment and one crossing of the ray from c towards +x (from
// below it to on or above it) is one turn round c, and -1 likewise the other way.
bool WindsOnceRound(const PointD* points, size_t count, const PixelWindow& window) {
  if (count < 3) return false;
  struct Point {
    int64_t x, y;
  };
  const auto at = [&](size_t i) {
    return Point{Subpixels(points[i].x - double(window.left), window.width),
                 Subpixels(points[i].y - double(window.top), window.height)};
  };
  int64_t left = INT64_MAX, right = INT64_MIN, top = INT64_MAX, bottom = INT64_MIN;
  for (size_t i = 0; i < count; ++i) {
    const Point p = at(i);
    left = std::min(left, p.x), right = std::max(right, p.x);
    top = std::min(top, p.y), bottom = std::max(bottom, p.y);
  }
  const int64_t cx = (left + right) / 2, cy = (top + bottom) / 2;
  int turn = 0, crossings = 0;
  Point p = at(count - 1);
  for (size_t i = 0; i < count; ++i) {
    const Point q = at(i);
    if (q.x == p.x && q.y == p.y) continue;
    // Coordinates within 2^30 keep the products within 2^61.
    const int64_t cross = (p.x - cx) * (q.y - cy) - (p.y - cy) * (q.x - cx);
    const int sign = cross > 0 ? 1 : cross < 0 ? -1 : 0;
    if (sign == 0 || (turn != 0 && sign != turn)) return false;
    turn = sign;
    const Point from = sign > 0 ? p : q, to = sign > 0 ? q : p;
    if (from.y < cy && to.y >= cy) ++crossings;
    p = q;
  }
  return turn != 0 && crossings == 1;
}

bool WeighEdges(CellEdge* edges, size_t* count, int32_t rule) {
  try {
    CellEdge* levelsBegin = std::stable_partition(edges, edges + *count,
                                                  [](const CellEdge& e) { return e.y0 != e.y1; });
    const std::vector<CellEdge> levels(levelsBegin, edges + *count);
    const size_t n = MergeLeftSide(edges, size_t(levelsBegin - edges));
    *count = n;
    Sweep sweep(edges, n, levels);
    if (!sweep.Run(n)) return false;
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
      const int32_t weight = RuleWeight(rule, sweep.LeftWinding(i), edges[i].winding);
      if (weight == 0) continue;
      edges[kept] = edges[i];
      edges[kept++].winding = weight;
    }
    *count = kept;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace kd::vec
