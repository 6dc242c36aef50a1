// PPath: sub-paths as verbs and points. Every building call makes room for all it adds before
// adding any of it, so that a call that fails leaves the path as it was.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>
#include <utility>

#include "keldraw/support/point_array.h"
#include "keldraw/vector/arc_conics_p.h"
#include "keldraw/vector/path_data_p.h"

namespace {

using kd::vec::PathData;
using kd::vec::PointD;
using Verb = PathData::Verb;

// The weight of a conic that is a quarter of an ellipse.
constexpr double kQuarterWeight = 0.70710678118654752440;

bool Finite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Room for `more` further entries, growing by at least half, so that a path built call by
// call is copied a bounded number of times on average rather than at every call.
template <class T>
void Grow(std::vector<T>& v, size_t more) {
  if (v.capacity() - v.size() < more) {
    v.reserve(std::max(v.size() + more, v.capacity() + v.capacity() / 2));
  }
}

bool Reserve(PathData& d, size_t verbs, size_t points, size_t weights) {
  try {
    Grow(d.verbs, verbs);
    Grow(d.points, points);
    Grow(d.weights, weights);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Where the next drawing verb starts from.
PointD Current(const PathData& d) {
  if (d.verbs.empty()) return PointD{0, 0};
  return d.verbs.back() == Verb::kClose ? d.start : d.points.back();
}

// `count` drawing verbs of one kind, each with `perVerb` points and, for conics, a weight; a
// sub-path is opened first where none is.
int32_t Append(PathData* data, Verb verb, const PointD* points, size_t perVerb,
               const double* weights, size_t count) {
  if (data == nullptr) return 0;
  PathData& d = *data;
  for (size_t i = 0; i < count * perVerb; ++i)
    if (!Finite({points[i].x, points[i].y})) return 0;
  for (size_t i = 0; weights != nullptr && i < count; ++i)
    if (!(std::isfinite(weights[i]) && weights[i] > 0)) return 0;
  const bool opens = d.verbs.empty() || d.verbs.back() == Verb::kClose;
  if (!Reserve(d, count + opens, count * perVerb + opens, weights != nullptr ? count : 0))
    return 0;
  if (opens) {
    d.start = Current(d);
    d.verbs.push_back(Verb::kMove);
    d.points.push_back(d.start);
  }
  d.verbs.insert(d.verbs.end(), count, verb);
  d.points.insert(d.points.end(), points, points + count * perVerb);
  if (weights != nullptr) d.weights.insert(d.weights.end(), weights, weights + count);
  return 1;
}

// A closed shape of a move, then lines and quarter-ellipse conics, then a close; a corner
// entry with `conic` set is a conic through that control point to the next entry's point.
struct ShapeStep {
  PointD point;
  bool conic;
};

int32_t AddClosedShape(PathData* data, std::initializer_list<ShapeStep> steps) {
  if (data == nullptr) return 0;
  PathData& d = *data;
  for (const ShapeStep& s : steps)
    if (!Finite({s.point.x, s.point.y})) return 0;
  size_t conics = 0;
  for (const ShapeStep& s : steps) conics += s.conic;
  const size_t verbs = steps.size() - conics + 1;  // a conic takes two entries
  if (!Reserve(d, verbs, steps.size(), conics)) return 0;
  d.start = steps.begin()->point;
  d.verbs.push_back(Verb::kMove);
  d.points.push_back(d.start);
  for (auto s = steps.begin() + 1; s != steps.end(); ++s) {
    d.points.push_back(s->point);
    if (s->conic) {
      d.verbs.push_back(Verb::kConic);
      d.weights.push_back(kQuarterWeight);
      d.points.push_back((++s)->point);
    } else {
      d.verbs.push_back(Verb::kLine);
    }
  }
  d.verbs.push_back(Verb::kClose);
  return 1;
}

}  // namespace

// A path holds its data by pointer, so that the public header does not show it, and makes it
// only when something is added: nothing here throws, and a moved-from path is empty.
PPath::PPath() : m_pData(nullptr) {}
PPath::~PPath() { delete m_pData; }

// A copy that cannot be had leaves an empty path (or the target unchanged).
PPath::PPath(const PPath& other) : m_pData(nullptr) { *this = other; }
PPath& PPath::operator=(const PPath& other) {
  if (this == &other || other.m_pData == nullptr) {
    if (this != &other) Clear();
    return *this;
  }
  try {
    PathData* copy = new PathData(*other.m_pData);
    delete m_pData;
    m_pData = copy;
  } catch (const std::bad_alloc&) {
  }
  return *this;
}
PPath::PPath(PPath&& other) noexcept : m_pData(other.m_pData) { other.m_pData = nullptr; }
PPath& PPath::operator=(PPath&& other) noexcept {
  std::swap(m_pData, other.m_pData);
  return *this;
}

const PathData& kd::vec::PathAccess::Of(const PPath& path) {
  static const PathData empty;
  return path.m_pData != nullptr ? *path.m_pData : empty;
}

PathData* PPath::Writable() {
  if (m_pData == nullptr) m_pData = new (std::nothrow) PathData;
  return m_pData;
}

int32_t PPath::MoveTo(double x, double y) {
  PathData* data = Finite({x, y}) ? Writable() : nullptr;
  if (data == nullptr) return 0;
  PathData& d = *data;
  // A move after a move only changes where the new sub-path starts: a lone move draws nothing.
  if (!d.verbs.empty() && d.verbs.back() == Verb::kMove) {
    d.points.back() = d.start = PointD{x, y};
    return 1;
  }
  if (!Reserve(d, 1, 1, 0)) return 0;
  d.start = PointD{x, y};
  d.verbs.push_back(Verb::kMove);
  d.points.push_back(d.start);
  return 1;
}

int32_t PPath::LineTo(double x, double y) {
  const PointD p{x, y};
  return Append(Writable(), Verb::kLine, &p, 1, nullptr, 1);
}

int32_t PPath::QuadTo(double cx, double cy, double x, double y) {
  const PointD p[2] = {{cx, cy}, {x, y}};
  return Append(Writable(), Verb::kQuad, p, 2, nullptr, 1);
}

int32_t PPath::CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
  const PointD p[3] = {{c1x, c1y}, {c2x, c2y}, {x, y}};
  return Append(Writable(), Verb::kCubic, p, 3, nullptr, 1);
}

int32_t PPath::ArcTo(double rx, double ry, double rotationDegrees, bool largeArc, bool sweep,
                     double x, double y) {
  if (!Finite({rx, ry, rotationDegrees, x, y})) return 0;
  const PointD from = Current(kd::vec::DataOf(*this));
  if (from.x == x && from.y == y) return 1;
  kd::vec::ArcConics arc;
  if (!kd::vec::ArcToConics(from, rx, ry, rotationDegrees, largeArc, sweep, PointD{x, y}, &arc))
    return 0;
  if (arc.count == 0) return LineTo(x, y);
  PointD points[2 * kd::vec::ArcConics::kMaxPieces];
  for (size_t i = 0; i < arc.count; ++i) {
    points[2 * i] = arc.controls[i];
    points[2 * i + 1] = arc.ends[i];
  }
  return Append(Writable(), Verb::kConic, points, 2, arc.weights, arc.count);
}

int32_t PPath::Close() {
  if (m_pData == nullptr) return 1;
  PathData& d = *m_pData;
  if (d.verbs.empty() || d.verbs.back() == Verb::kClose) return 1;
  if (!Reserve(d, 1, 0, 0)) return 0;
  d.verbs.push_back(Verb::kClose);
  return 1;
}

int32_t PPath::AddRect(double left, double top, double right, double bottom) {
  if (!Finite({left, top, right, bottom})) return 0;
  const double l = std::fmin(left, right), r = std::fmax(left, right);
  const double t = std::fmin(top, bottom), b = std::fmax(top, bottom);
  return AddClosedShape(Writable(), {{{l, t}, false}, {{r, t}, false}, {{r, b}, false},
                                   {{l, b}, false}});
}

int32_t PPath::AddRoundRect(double left, double top, double right, double bottom, double rx,
                            double ry) {
  if (!Finite({left, top, right, bottom, rx, ry})) return 0;
  const double l = std::fmin(left, right), r = std::fmax(left, right);
  const double t = std::fmin(top, bottom), b = std::fmax(top, bottom);
  const double kx = std::fmin(std::fabs(rx), (r - l) / 2);
  const double ky = std::fmin(std::fabs(ry), (b - t) / 2);
  if (!(kx > 0 && ky > 0)) return AddRect(l, t, r, b);
  return AddClosedShape(Writable(), {{{l + kx, t}, false},
                                   {{r - kx, t}, false},
                                   {{r, t}, true},
                                   {{r, t + ky}, false},
                                   {{r, b - ky}, false},
                                   {{r, b}, true},
                                   {{r - kx, b}, false},
                                   {{l + kx, b}, false},
                                   {{l, b}, true},
                                   {{l, b - ky}, false},
                                   {{l, t + ky}, false},
                                   {{l, t}, true},
                                   {{l + kx, t}, false}});
}

int32_t PPath::AddEllipse(double cx, double cy, double rx, double ry) {
  if (!Finite({cx, cy, rx, ry})) return 0;
  const double x = std::fabs(rx), y = std::fabs(ry);
  return AddClosedShape(Writable(), {{{cx + x, cy}, false},
                                   {{cx + x, cy + y}, true},
                                   {{cx, cy + y}, false},
                                   {{cx - x, cy + y}, true},
                                   {{cx - x, cy}, false},
                                   {{cx - x, cy - y}, true},
                                   {{cx, cy - y}, false},
                                   {{cx + x, cy - y}, true},
                                   {{cx + x, cy}, false}});
}

int32_t PPath::AddPolygon(const double* xy, size_t points) {
  if (points == 0) return 1;
  if (xy == nullptr) return 0;
  for (size_t i = 0; i < 2 * points; ++i)
    if (!std::isfinite(xy[i])) return 0;
  PathData* data = Writable();
  if (data == nullptr) return 0;
  PathData& d = *data;
  if (!Reserve(d, points + 1, points, 0)) return 0;
  d.start = PointD{xy[0], xy[1]};
  d.verbs.push_back(Verb::kMove);
  for (size_t i = 0; i < points; ++i) {
    if (i > 0) d.verbs.push_back(Verb::kLine);
    d.points.push_back(PointD{xy[2 * i], xy[2 * i + 1]});
  }
  d.verbs.push_back(Verb::kClose);
  return 1;
}

int32_t PPath::AddPolygon(PPointArray& points) {
  const size_t count = points.GetCount();
  if (count == 0) return 1;
  PathData* data = Writable();
  if (data == nullptr) return 0;
  PathData& d = *data;
  if (!Reserve(d, count + 1, count, 0)) return 0;
  points.SetPosition(0);
  POINT p;
  for (size_t i = 0; i < count && points.GetNext(&p); ++i) {
    d.verbs.push_back(i == 0 ? Verb::kMove : Verb::kLine);
    d.points.push_back(PointD{double(p.x), double(p.y)});
  }
  d.start = d.points[d.points.size() - count];
  d.verbs.push_back(Verb::kClose);
  return 1;
}

void PPath::Transform(const KdMatrix& m) {
  if (m_pData == nullptr) return;
  for (PointD& p : m_pData->points) m.Apply(&p.x, &p.y);
  m.Apply(&m_pData->start.x, &m_pData->start.y);
}

bool PPath::GetBounds(double* left, double* top, double* right, double* bottom) const {
  const std::vector<PointD>& points = kd::vec::DataOf(*this).points;
  if (points.empty()) return false;
  PointD lo = points[0], hi = points[0];
  for (const PointD& p : points) {
    lo = PointD{std::fmin(lo.x, p.x), std::fmin(lo.y, p.y)};
    hi = PointD{std::fmax(hi.x, p.x), std::fmax(hi.y, p.y)};
  }
  if (left != nullptr) *left = lo.x;
  if (top != nullptr) *top = lo.y;
  if (right != nullptr) *right = hi.x;
  if (bottom != nullptr) *bottom = hi.y;
  return true;
}

bool PPath::IsEmpty() const { return kd::vec::DataOf(*this).verbs.empty(); }

void PPath::Clear() {
  if (m_pData == nullptr) return;
  m_pData->verbs.clear();
  m_pData->points.clear();
  m_pData->weights.clear();
  m_pData->start = PointD{0, 0};
}
