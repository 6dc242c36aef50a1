#include "keldraw/vector/stroke_dash_p.h"

#include <cmath>

namespace kd::vec {
namespace {

struct Span {
  double from, to;  // along the segment, in pixels
};

// The part of the segment a-b (of the given length) inside the box, or false. Computed on
// halved coordinates, so that no difference overflows.
bool Clip(PointD a, PointD b, double length, const CullBox& box, Span* span) {
  const double dx = 0.5 * b.x - 0.5 * a.x, dy = 0.5 * b.y - 0.5 * a.y;
  double t0 = 0, t1 = 1;
  // a + t (b - a) must keep p t <= q for each side.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {0.5 * a.x - 0.5 * box.left, 0.5 * box.right - 0.5 * a.x,
                       0.5 * a.y - 0.5 * box.top, 0.5 * box.bottom - 0.5 * a.y};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
    } else if (p[k] < 0) {
      t0 = std::fmax(t0, q[k] / p[k]);
    } else {
      t1 = std::fmin(t1, q[k] / p[k]);
    }
  }
  if (!(t0 <= t1)) return false;
  span->from = t0 == 0 ? 0 : t0 * length;
  span->to = t1 == 1 ? length : t1 * length;
  return true;
}

double Length(PointD a, PointD b) {
  return 2 * std::hypot(0.5 * b.x - 0.5 * a.x, 0.5 * b.y - 0.5 * a.y);
}

}  // namespace

DashPattern::DashPattern(const double* lengths, size_t count, double offset)
    : m_pLengths(lengths), m_nCount(count), m_nEntries(count % 2 == 0 ? count : 2 * count) {
  double sum = 0;
  m_bSolid = count % 2 == 0;  // also with no lengths at all
  for (size_t i = 0; i < count; ++i) {
    sum += lengths[i];
    if (i % 2 == 1 && lengths[i] != 0) m_bSolid = false;
  }
  m_dPeriod = count % 2 == 0 ? sum : 2 * sum;
  m_oStart = State{0, 0};
  if (m_bSolid) return;
  double phase = std::fmod(offset, m_dPeriod);
  if (phase < 0) phase += m_dPeriod;
  if (!(phase < m_dPeriod)) phase = 0;
  m_oStart.left = Length(0);
  Advance(&m_oStart, phase);
}

void DashPattern::Next(State* state) const {
  state->index = (state->index + 1) % m_nEntries;
  state->left = Length(state->index);
}

size_t DashPattern::Advance(State* state, double distance) const {
  // An entry that ends where the distance ends is passed; one of no length that starts there
  // is not, so that a dot at the end point is still drawn.
  if (distance <= 0) return 0;
  if (distance < state->left) {
    state->left -= distance;
    return 0;
  }
  distance -= state->left;
  Next(state);
  size_t passed = 1;
  if (distance >= m_dPeriod) distance = std::fmod(distance, m_dPeriod);
  for (; distance > state->left || (distance == state->left && state->left > 0); ++passed) {
    distance -= state->left;
    Next(state);
  }
  state->left -= distance;
  return passed;
}

// The state of one line's walk: the pattern, the dash being drawn and, on a closed line, its
// first dash while it may still join the last.
struct Dasher::Walk {
  const FlatLine& line;
  DashPattern::State state;
  bool drawing = false;
  Stretch dash{};
  double dashFrom = 0;       // where along the line the dash began
  bool dashAtStart = false;  // the dash began at the line's first point
  bool holding = false;
  Stretch held{};
  PointD heldDirection{1, 0};
  PointD direction{1, 0};  // of the segment walked last that has a length
};

bool Dasher::Add(const FlatLine& line) {
  const size_t n = line.count;
  if (n == 0) return true;
  const PointD* pts = line.points;
  Walk w{line, m_oPattern.start()};
  const auto on = [&] { return w.state.index % 2 == 0; };
  double along = 0;  // of the line, up to the end of the segment being walked
  const auto start = [&](PointD p, size_t from, double position) {
    w.drawing = true;
    w.dash = Stretch{p, from, 0, p};
    w.dashFrom = position;
    w.dashAtStart = w.dashFrom == 0;
  };
  const auto end = [&](PointD p, bool cut) {
    w.drawing = false;
    w.dash.last = p;
    if (line.closed && w.dashAtStart && !cut) {
      w.held = w.dash;
      w.heldDirection = w.direction;
      w.holding = true;
    } else {
      m_oOut.AddOpen(line, w.dash, w.direction);
    }
  };
  const size_t segments = line.closed ? n : n - 1;
  for (size_t i = 0; i < segments; ++i) {
    const PointD a = pts[i], b = pts[(i + 1) % n];
    const double length = Length(a, b);
    const double segmentFrom = along;
    along += length;
    if (length > 0) w.direction = PointD{(b.x - a.x) / length, (b.y - a.y) / length};
    const auto at = [&](double t) {
      const double k = length > 0 ? 2 * t / length : 0;
      return PointD{a.x + k * (0.5 * b.x - 0.5 * a.x), a.y + k * (0.5 * b.y - 0.5 * a.y)};
    };
    Span seen{0, length};
    const bool visible = m_pVisible == nullptr || Clip(a, b, length, *m_pVisible, &seen);
    if (!visible) seen = Span{length, length};
    if (w.drawing) {
      if (seen.from > 0) {
        end(a, true);
      } else {
        ++w.dash.inner;  // the dash runs on through a
      }
    }
    m_nEntries += m_oPattern.Advance(&w.state, seen.from);
    if (m_nEntries > kMaxDashEntries) return false;
    if (!visible) continue;
    if (on() && !w.drawing) start(at(seen.from), i + 1, segmentFrom + seen.from);
    for (double t = seen.from;;) {
      if (w.state.left > seen.to - t) {
        w.state.left -= seen.to - t;
        break;
      }
      t += w.state.left;
      if (++m_nEntries > kMaxDashEntries) return false;
      const bool wasOn = on();
      m_oPattern.Next(&w.state);
      if (!wasOn) {
        start(at(t), i + 1, segmentFrom + t);
      } else if (m_oPattern.Length(w.state.index) == 0) {
        m_oPattern.Next(&w.state);  // a gap of no length: the dash goes on
      } else {
        end(at(t), false);
      }
    }
    if (seen.to < length) {
      if (w.drawing) end(at(seen.to), true);
      m_nEntries += m_oPattern.Advance(&w.state, length - seen.to);
    }
  }
  // A dash that begins where a line with a length ends is cut to nothing: it draws no dot.
  if (w.drawing && along > 0 && w.dashFrom == along) w.drawing = false;
  if (!line.closed) {
    if (w.drawing) end(pts[n - 1], false);
    return true;
  }
  if (w.drawing && w.dashAtStart) {
    m_oOut.AddClosed(line);  // one dash all the way round
  } else if (w.drawing && w.holding) {
    // The last dash runs on through the first point into the first dash.
    m_oOut.AddOpen(line,
                   Stretch{w.dash.first, w.dash.from, w.dash.inner + 1 + w.held.inner, w.held.last},
                   w.direction);
  } else {
    if (w.drawing)
      m_oOut.AddOpen(line, Stretch{w.dash.first, w.dash.from, w.dash.inner, pts[0]}, w.direction);
    if (w.holding) m_oOut.AddOpen(line, w.held, w.heldDirection);
  }
  return true;
}

}  // namespace kd::vec
