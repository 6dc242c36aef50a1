// Flattening. Polynomial curves are cut into equal steps of their parameter, as many as the
// bound on their second derivative asks for; an ellipse's conics are cut into equal steps of
// their angle, other conics halved until each piece is flat enough, the farthest point of a
// conic from its chord being known exactly. Pieces that reach into the cull box only partly
// are halved first, so that a huge curve costs what lies in the box, and pieces wholly outside
// it on one side become their chords.
#include "keldraw/vector/flatten_p.h"

#include <algorithm>
#include <cmath>

namespace kd::vec {
namespace {

using Verb = PathData::Verb;

// A polynomial piece asking for more steps than this is halved while it reaches out of the
// cull box; one that needs more than kMaxSteps is cut into that many.
constexpr double kSplitSteps = 64;
constexpr double kMaxSteps = 65536;
// Halvings of a piece: enough to bring the largest doubles to a pixel's size inside a cull
// box; a conic inside the box, or without one, stops at 2^16 pieces.
constexpr int kMaxDepthCulled = 1100;
constexpr int kMaxDepthFree = 16;
// Conics of weights below this are cut in equal steps of their angle; those nearer a parabola
// are halved, since the arc's sine, which the steps divide by, comes near zero.
constexpr double kEllipticWeight = 0.99;

// Halves first, so that no sum leaves the doubles' range.
PointD Mid(PointD a, PointD b) { return PointD{a.x / 2 + b.x / 2, a.y / 2 + b.y / 2}; }
double Length(double x, double y) { return std::sqrt(x * x + y * y); }
// |a - 2b + c|: how far a polynomial's control polygon bends at b.
double Bend(PointD a, PointD b, PointD c) { return Length(a.x - 2 * b.x + c.x, a.y - 2 * b.y + c.y); }

struct Piece {
  PointD p[4];
  double weight;  // conics only
  int depth;
};

// What halving a conic of weight w takes: both halves get weight sqrt((1 + w) / 2).
struct Halving {
  double k, wk, half;
};
Halving HalvingOf(double w) {
  const double k = 1 / (1 + w);
  return Halving{k, w * k, std::sqrt((1 + w) / 2)};
}

// Halving in homogeneous coordinates.
void HalveConic(const PointD* p, const Halving& h, PointD* first, PointD* second) {
  const double k = h.k, wk = h.wk;
  const PointD a{p[0].x * k + p[1].x * wk, p[0].y * k + p[1].y * wk};
  const PointD b{p[1].x * wk + p[2].x * k, p[1].y * wk + p[2].y * k};
  const PointD m = Mid(a, b);
  first[0] = p[0], first[1] = a, first[2] = m;
  second[0] = m, second[1] = b, second[2] = p[2];
}

class Flattener {
 public:
  Flattener(const FlattenOptions& options, std::vector<PointD>& out)
      : m_tolerance(options.tolerance), m_cull(options.cull), m_out(out) {}

  void Quad(PointD p0, PointD p1, PointD p2) { Polynomial(Piece{{p0, p1, p2, {}}, 0, 0}, 2); }
  void Cubic(PointD p0, PointD p1, PointD p2, PointD p3) {
    Polynomial(Piece{{p0, p1, p2, p3}, 0, 0}, 3);
  }
  void Conic(PointD p0, PointD p1, PointD p2, double weight);

 private:
  // A conic wholly inside the cull box (or with none), halved by recursion; its weight at
  // each depth, and the halving there, are made once.
  void ConicWithin(const PointD* p, int depth);
  // An ellipse's arc wholly inside the cull box (or with none), in equal steps of its angle:
  // how many the tolerance asks for, and the points.
  int EllipticSteps(const PointD* p, double w) const;
  void EllipticConic(const PointD* p, double w, int steps);
  // Whether the box of the points misses the cull box, or lies wholly in it.
  bool Misses(const PointD* p, size_t n) const;
  bool WithinBox(const PointD* p, size_t n) const;
  void Polynomial(const Piece& whole, int degree);
  // The equal steps of the parameter a polynomial piece needs, 1 .. kMaxSteps.
  double StepsFor(const PointD* p, int degree) const;
  void Steps(const Piece& piece, int degree, double steps);

  double m_tolerance;
  const CullBox* m_cull;
  std::vector<PointD>& m_out;
  std::vector<Piece> m_stack;  // pieces still to do, the next on top
  double m_depthWeights[kMaxDepthFree + 1] = {};
  Halving m_depthHalvings[kMaxDepthFree] = {};
  int m_depthsMade = 0;
};

bool Flattener::Misses(const PointD* p, size_t n) const {
  if (m_cull == nullptr) return false;
  bool left = true, right = true, above = true, below = true;
  for (size_t i = 0; i < n; ++i) {
    left = left && p[i].x < m_cull->left;
    right = right && p[i].x > m_cull->right;
    above = above && p[i].y < m_cull->top;
    below = below && p[i].y > m_cull->bottom;
  }
  return left || right || above || below;
}

bool Flattener::WithinBox(const PointD* p, size_t n) const {
  if (m_cull == nullptr) return true;
  for (size_t i = 0; i < n; ++i)
    if (!(p[i].x >= m_cull->left && p[i].x <= m_cull->right && p[i].y >= m_cull->top &&
          p[i].y <= m_cull->bottom))
      return false;
  return true;
}

// The steps a polynomial piece needs: a chord of parameter length h strays at most
// max|B''| h^2 / 8 from the curve, and max|B''| is 2 |p0 - 2 p1 + p2| for a quadratic,
// 6 max(|p0 - 2 p1 + p2|, |p1 - 2 p2 + p3|) for a cubic.
void Flattener::Polynomial(const Piece& whole, int degree) {
  if (WithinBox(whole.p, size_t(degree) + 1)) {
    Steps(whole, degree, StepsFor(whole.p, degree));
    return;
  }
  m_stack.push_back(whole);
  while (!m_stack.empty()) {
    const Piece piece = m_stack.back();
    m_stack.pop_back();
    const PointD* p = piece.p;
    if (Misses(p, size_t(degree) + 1)) {
      m_out.push_back(p[degree]);
      continue;
    }
    const double steps = StepsFor(p, degree);
    if (steps > kSplitSteps && piece.depth < kMaxDepthCulled && !WithinBox(p, size_t(degree) + 1)) {
      Piece first{{}, 0, piece.depth + 1}, second{{}, 0, piece.depth + 1};
      if (degree == 2) {
        const PointD a = Mid(p[0], p[1]), b = Mid(p[1], p[2]), m = Mid(a, b);
        first.p[0] = p[0], first.p[1] = a, first.p[2] = m;
        second.p[0] = m, second.p[1] = b, second.p[2] = p[2];
      } else {
        const PointD a = Mid(p[0], p[1]), b = Mid(p[1], p[2]), c = Mid(p[2], p[3]);
        const PointD ab = Mid(a, b), bc = Mid(b, c), m = Mid(ab, bc);
        first.p[0] = p[0], first.p[1] = a, first.p[2] = ab, first.p[3] = m;
        second.p[0] = m, second.p[1] = bc, second.p[2] = c, second.p[3] = p[3];
      }
      m_stack.push_back(second);
      m_stack.push_back(first);
      continue;
    }
    Steps(piece, degree, steps);
  }
}

double Flattener::StepsFor(const PointD* p, int degree) const {
  const double bound = degree == 2 ? 2 * Bend(p[0], p[1], p[2])
                                   : 6 * std::max(Bend(p[0], p[1], p[2]), Bend(p[1], p[2], p[3]));
  const double steps = std::ceil(std::sqrt(bound / (8 * m_tolerance)));
  return std::isfinite(steps) ? std::clamp(steps, 1.0, kMaxSteps) : kMaxSteps;
}

void Flattener::Steps(const Piece& piece, int degree, double steps) {
  const PointD* p = piece.p;
  const int n = int(steps);
  for (int i = 1; i < n; ++i) {
    const double t = double(i) / n, u = 1 - t;
    if (degree == 2) {
      const double a = u * u, b = 2 * u * t, c = t * t;
      m_out.push_back(PointD{a * p[0].x + b * p[1].x + c * p[2].x, a * p[0].y + b * p[1].y + c * p[2].y});
    } else {
      const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      m_out.push_back(PointD{a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
                             a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y});
    }
  }
  m_out.push_back(p[degree]);
}

// A conic strays farthest from its chord at its parameter's middle, by w / (1 + w) of the
// control point's distance from the chord's line; compared squared, without a root.
bool FlatEnough(const PointD* p, double w, double tolerance) {
  const double cx = p[2].x - p[0].x, cy = p[2].y - p[0].y;
  const double dx = p[1].x - p[0].x, dy = p[1].y - p[0].y;
  const double chord = cx * cx + cy * cy;
  const double off = chord > 0 ? (cx * dy - cy * dx) : 0;
  const double reach = tolerance * (1 + w);
  return chord > 0 ? (w * off) * (w * off) <= reach * reach * chord
                   : w * w * (dx * dx + dy * dy) <= reach * reach;
}

void Flattener::ConicWithin(const PointD* p, int depth) {
  const double w = m_depthWeights[depth];
  if (depth >= kMaxDepthFree || FlatEnough(p, w, m_tolerance)) {
    m_out.push_back(p[2]);
    return;
  }
  if (depth == m_depthsMade) {
    m_depthHalvings[depth] = HalvingOf(w);
    m_depthWeights[depth + 1] = m_depthHalvings[depth].half;
    m_depthsMade = depth + 1;
  }
  PointD first[3], second[3];
  HalveConic(p, m_depthHalvings[depth], first, second);
  ConicWithin(first, depth + 1);
  ConicWithin(second, depth + 1);
}

// An elliptic conic (weight below 1) is the affine image of a circular arc of half-angle
// acos(w) whose control triangle is isosceles: the unit circle's arc from angle -a to a, its
// control point (1 / w, 0). A chord of angle d on that arc strays at most 1 - cos(d / 2) from
// it, and the affine map stretches no distance by more than its largest singular value, so
// equal steps of angle hold the tolerance without halving, in about the fewest pieces where
// the map stretches alike in every direction (a quarter ellipse of radius 32 in 10 pieces,
// where halvings to a power of two make 16).
int Flattener::EllipticSteps(const PointD* p, double w) const {
  const double s = std::sqrt(1 - w * w), e = -s * s / w;
  const PointD u{p[0].x - p[1].x, p[0].y - p[1].y}, v{p[2].x - p[1].x, p[2].y - p[1].y};
  // The map's columns: the images of the circle's x and y directions.
  const double a = (u.x + v.x) / (2 * e), c = (u.y + v.y) / (2 * e);
  const double b = (v.x - u.x) / (2 * s), d = (v.y - u.y) / (2 * s);
  const double squares = a * a + b * b + c * c + d * d, det = a * d - b * c;
  const double stretch =
      std::sqrt((squares + std::sqrt(std::max(squares * squares - 4 * det * det, 0.0))) / 2);
  // Half a step's angle may be acos(1 - tolerance / stretch), of which sqrt(2 tolerance /
  // stretch) is a lower bound (acos(1 - x) = 2 asin(sqrt(x / 2))) that costs no arc cosine.
  const double steps = std::ceil(std::acos(w) / std::sqrt(2 * m_tolerance / stretch));
  return std::isfinite(steps) ? int(std::clamp(steps, 1.0, kMaxSteps)) : int(kMaxSteps);
}

// Each point is the arc's point at its angle in barycentric coordinates of the triangle.
void Flattener::EllipticConic(const PointD* p, double w, int steps) {
  const double s = std::sqrt(1 - w * w), half = std::acos(w);
  // The angle from -a, turned by the step each time.
  const double step = 2 * half / steps, turnCos = std::cos(step), turnSin = std::sin(step);
  double cosAt = w, sinAt = -s;
  for (int k = 1; k < steps; ++k) {
    const double nextCos = cosAt * turnCos - sinAt * turnSin;
    sinAt = sinAt * turnCos + cosAt * turnSin;
    cosAt = nextCos;
    const double ends = (1 - w * cosAt) / (s * s), side = sinAt / s;  // weights of p0 and p2
    const double first = (ends - side) / 2, last = (ends + side) / 2, mid = 1 - ends;
    m_out.push_back(PointD{first * p[0].x + mid * p[1].x + last * p[2].x,
                           first * p[0].y + mid * p[1].y + last * p[2].y});
  }
  m_out.push_back(p[2]);
}

void Flattener::Conic(PointD p0, PointD p1, PointD p2, double weight) {
  const PointD whole[3] = {p0, p1, p2};
  if (WithinBox(whole, 3)) {
    // Equal steps where they are no more than the halvings may make (twice the steps of the
    // quadratic of the same points, which KdMeasurePath counts on): where the map squashes
    // the arc, its largest stretch asks for more than the curve needs.
    if (weight > 0 && weight < kEllipticWeight) {
      const int steps = EllipticSteps(whole, weight);
      if (steps <= 2 * StepsFor(whole, 2)) {
        EllipticConic(whole, weight, steps);
        return;
      }
    }
    m_depthWeights[0] = weight;
    m_depthsMade = 0;
    ConicWithin(whole, 0);
    return;
  }
  m_stack.push_back(Piece{{p0, p1, p2, {}}, weight, 0});
  while (!m_stack.empty()) {
    const Piece piece = m_stack.back();
    m_stack.pop_back();
    const PointD* p = piece.p;
    if (Misses(p, 3) || piece.depth >= kMaxDepthCulled || FlatEnough(p, piece.weight, m_tolerance)) {
      m_out.push_back(p[2]);
      continue;
    }
    Piece first{{}, 0, piece.depth + 1}, second{{}, 0, piece.depth + 1};
    const Halving halving = HalvingOf(piece.weight);
    HalveConic(p, halving, first.p, second.p);
    first.weight = second.weight = halving.half;
    m_stack.push_back(second);
    m_stack.push_back(first);
  }
}

}  // namespace

bool Flatten(const PathData& path, const FlattenOptions& options, FlatContours* out) {
  out->Clear();
  for (const PointD& p : path.points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  out->points.reserve(path.points.size() + path.points.size() / 2);
  Flattener flattener(options, out->points);
  size_t contourStart = 0;  // where the open contour's points begin
  bool open = false, draws = false;
  PointD start{0, 0};
  // The open contour ends: kept when something was drawn in it.
  auto finish = [&](bool closed) {
    if (open && draws) {
      out->ends.push_back(out->points.size());
      out->closed.push_back(closed);
    } else if (open) {
      out->points.resize(contourStart);
      if (options.markSmooth) out->smooth.resize(contourStart);
    }
    open = draws = false;
  };
  auto begin = [&](PointD at) {
    contourStart = out->points.size();
    out->points.push_back(at);
    if (options.markSmooth) out->smooth.resize(out->points.size(), 0);
    start = at;
    open = true;
  };

  size_t next = 0, nextWeight = 0;  // the next verb's first point and weight
  for (Verb verb : path.verbs) {
    if (verb == Verb::kMove) {
      finish(false);
      begin(path.points[next++]);
      continue;
    }
    if (verb == Verb::kClose) {
      draws = draws || open;  // a move then a close is a contour of one point
      finish(true);
      continue;
    }
    if (!open) begin(start);
    const PointD from = out->points.back();
    const PointD* p = &path.points[next];
    switch (verb) {
      case Verb::kLine:
        out->points.push_back(p[0]);
        next += 1;
        break;
      case Verb::kQuad:
        flattener.Quad(from, p[0], p[1]);
        next += 2;
        break;
      case Verb::kConic:
        flattener.Conic(from, p[0], p[1], path.weights[nextWeight++]);
        next += 2;
        break;
      case Verb::kCubic:
        flattener.Cubic(from, p[0], p[1], p[2]);
        next += 3;
        break;
      default:
        break;
    }
    draws = true;
    // The verb's own points are curve points but for its end.
    if (options.markSmooth) {
      out->smooth.resize(out->points.size(), 1);
      out->smooth.back() = 0;
    }
  }
  finish(false);
  return true;
}

}  // namespace kd::vec
