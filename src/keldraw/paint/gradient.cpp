// PGradient: kinds, stops, extend and matrix; the sampled colours; the rows of a fill.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include "keldraw/image/rgba.h"
#include "keldraw/paint/gradient_p.h"

namespace {

bool Finite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// A stop's colour, premultiplied, channels blue, green, red, alpha as 0..255 numbers.
void Premultiplied(int64_t colour, double out[4]) {
  // Red sits in the colour's low byte but goes to out[2], since the output runs blue, green, red.
  // The products stay unrounded so that MakeTable rounds once, after interpolating: blue 200 at
  // alpha 128 gives about 100.4.
  const double a = KdAlphaOfColour(colour);
  const uint32_t rgb = static_cast<uint32_t>(colour);
  out[0] = ((rgb >> 16) & 0xFF) * a / 255;
  out[1] = ((rgb >> 8) & 0xFF) * a / 255;
  out[2] = (rgb & 0xFF) * a / 255;
  out[3] = a;
}

}  // namespace

// Samples the stops into the table, walking t and the stops forward together. Only the stops
// matter here, so changes of geometry, extend or matrix leave the table valid. It runs when a
// GradientRows is built after a stop change, which means that even a const gradient is written to.
void PGradient::Data::MakeTable() const {
  tableMade = true;
  opaque = false;
  if (stops.empty()) {
    std::fill(std::begin(table), std::end(table), 0u);
    return;
  }
  // Stays true only while every sampled entry has alpha 255.
  opaque = true;
  double before[4], after[4];
  size_t next = 0;  // the first stop beyond t
  for (int k = 0; k < kd::kGradientTableSize; ++k) {
    const double t = k / double(kd::kGradientTableSize - 1);
    while (next < stops.size() && stops[next].offset <= t) ++next;
    double c[4];
    // Before the first stop or past the last there is no pair to blend, so the nearer end stop
    // gives the colour.
    if (next == 0 || next == stops.size()) {
      Premultiplied(stops[next == 0 ? 0 : next - 1].colour, c);
    } else {
      const Stop& lo = stops[next - 1];
      const Stop& hi = stops[next];
      Premultiplied(lo.colour, before);
      Premultiplied(hi.colour, after);
      // The divisor is above zero: the walk leaves lo.offset <= t < hi.offset, and of several
      // stops at one offset the last added becomes lo. With opaque red at 0 and a transparent stop
      // at 1, entry 341 has f = 1/3, so red and alpha both become 170.
      const double f = (t - lo.offset) / (hi.offset - lo.offset);
      for (int i = 0; i < 4; ++i) c[i] = before[i] + (after[i] - before[i]) * f;
    }
    uint32_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint32_t>(std::lround(c[i]));
    // Premultiplied colour may not exceed its alpha, so any excess left by the arithmetic is cut
    // off.
    for (int i = 0; i < 3; ++i) bytes[i] = std::min(bytes[i], bytes[3]);
    table[k] = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24;
    opaque = opaque && bytes[3] == 255;
  }
  // Entries past the sampled ones repeat the last colour.
  std::fill(table + kd::kGradientTableSize, std::end(table), table[kd::kGradientTableSize - 1]);
}

PGradient::PGradient() : m_pData(new (std::nothrow) Data) {}

PGradient::~PGradient() { delete m_pData; }

// The pointer must be null first, because the assignment deletes what it holds.
PGradient::PGradient(const PGradient& other) : m_pData(nullptr) { *this = other; }

PGradient& PGradient::operator=(const PGradient& other) {
  if (this == &other) return *this;
  // The copy is completed before the old data goes. If memory runs out, this gradient ends up
  // without data, and so without stops, instead of keeping its former ones.
  Data* copy = other.m_pData == nullptr ? nullptr : new (std::nothrow) Data;
  if (copy != nullptr) {
    try {
      *copy = *other.m_pData;
    } catch (const std::bad_alloc&) {
      delete copy;
      copy = nullptr;
    }
  }
  delete m_pData;
  m_pData = copy;
  return *this;
}

int32_t PGradient::CreateLinear(double x0, double y0, double x1, double y1) {
  if (m_pData == nullptr || !Finite({x0, y0, x1, y1})) return 0;
  m_pData->kind = KD_GRADIENT_LINEAR;
  const double g[6] = {x0, y0, x1, y1, 0, 0};
  std::copy(g, g + 6, m_pData->geometry);
  return 1;
}

int32_t PGradient::CreateRadial(double cx0, double cy0, double r0, double cx1, double cy1,
                                double r1) {
  if (m_pData == nullptr || !Finite({cx0, cy0, r0, cx1, cy1, r1}) || r0 < 0 || r1 < 0) return 0;
  m_pData->kind = KD_GRADIENT_RADIAL;
  const double g[6] = {cx0, cy0, r0, cx1, cy1, r1};
  std::copy(g, g + 6, m_pData->geometry);
  return 1;
}

int32_t PGradient::CreateConic(double cx, double cy, double angle) {
  if (m_pData == nullptr || !Finite({cx, cy, angle})) return 0;
  m_pData->kind = KD_GRADIENT_CONIC;
  const double g[6] = {cx, cy, angle, 0, 0, 0};
  std::copy(g, g + 6, m_pData->geometry);
  return 1;
}

int32_t PGradient::AddStop(double offset, int64_t colour) {
  // NaN would pass through the clamp and break the sorted order; infinities are simply clamped to
  // 0 or 1.
  if (m_pData == nullptr || std::isnan(offset)) return 0;
  const Data::Stop stop{std::clamp(offset, 0.0, 1.0), colour};
  std::vector<Data::Stop>& stops = m_pData->stops;
  // Finds the place after all stops of the same offset: adding 0.5 to 0, 0.5, 1 inserts at index
  // 2.
  const auto at = std::upper_bound(
      stops.begin(), stops.end(), stop,
      [](const Data::Stop& a, const Data::Stop& b) { return a.offset < b.offset; });
  try {
    stops.insert(at, stop);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // Reached only after a successful insert; a failed one leaves both the stops and the table as
  // they were.
  m_pData->tableMade = false;
  return 1;
}

void PGradient::ClearStops() {
  if (m_pData == nullptr) return;
  m_pData->stops.clear();
  m_pData->tableMade = false;
}

int32_t PGradient::GetStopCount() const {
  return m_pData == nullptr ? 0 : static_cast<int32_t>(m_pData->stops.size());
}

int32_t PGradient::SetExtend(int32_t extend) {
  if (m_pData == nullptr || extend < KD_EXTEND_PAD || extend > KD_EXTEND_REFLECT) return 0;
  m_pData->extend = extend;
  return 1;
}

int32_t PGradient::GetExtend() const {
  return m_pData == nullptr ? KD_EXTEND_PAD : m_pData->extend;
}

int32_t PGradient::SetMatrix(double a, double b, double c, double d, double e, double f) {
  if (m_pData == nullptr || !Finite({a, b, c, d, e, f})) return 0;
  const double m[6] = {a, b, c, d, e, f};
  std::copy(m, m + 6, m_pData->matrix);
  return 1;
}

void PGradient::GetMatrix(double m[6]) const {
  static constexpr double identity[6] = {1, 0, 0, 1, 0, 0};
  const double* from = m_pData == nullptr ? identity : m_pData->matrix;
  std::copy(from, from + 6, m);
}

int32_t PGradient::GetKind() const {
  return m_pData == nullptr ? KD_GRADIENT_LINEAR : m_pData->kind;
}

namespace kd {

// Prepares everything that is the same for all rows: the inverse matrix, the kernel and its
// constants. Each early return skips setting m_paints at the end, which is how degenerate
// gradients come to paint nothing.
GradientRows::GradientRows(const PGradient::Data& g) : m_gradient(g) {
  if (!g.tableMade) g.MakeTable();
  const auto [a, b, c, d, e, f] = g.matrix;
  const double det = a * d - b * c;
  // Written as a negated comparison so that a NaN determinant is caught too; the second test
  // rejects one so small that its reciprocal overflows.
  if (!(std::fabs(det) > 0) || !std::isfinite(1 / det)) return;
  // The inverse: x = (d X - c Y + c f - d e) / det, y = (-b X + a Y + b e - a f) / det.
  const double inverse[6] = {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det,
                             (b * e - a * f) / det};
  std::copy(inverse, inverse + 6, m_inverse);
  const double* p = g.geometry;
  m_row.table = g.table;
  m_row.extend = g.extend;
  switch (g.kind) {
    case KD_GRADIENT_LINEAR: {
      const double vx = p[2] - p[0], vy = p[3] - p[1], length2 = vx * vx + vy * vy;
      if (!(length2 > 0)) return;
      // Projects a point onto the line as t = m_tx x + m_ty y + m_t0. From (10, 0) to (30, 0) this
      // gives 0.05, 0 and -0.5, so x = 20 lies at t = 0.5.
      m_tx = vx / length2;
      m_ty = vy / length2;
      m_t0 = -(p[0] * vx + p[1] * vy) / length2;
      m_kernel = Kernels().gradientLine[kGradientLinear];
      break;
    }
    case KD_GRADIENT_RADIAL: {
      const double cdx = p[3] - p[0], cdy = p[4] - p[1], dr = p[5] - p[2];
      if (cdx == 0 && cdy == 0 && dr == 0) return;
      m_ox = p[0];
      m_oy = p[1];
      m_row.cdx = static_cast<float>(cdx);
      m_row.cdy = static_cast<float>(cdy);
      m_row.r0 = static_cast<float>(p[2]);
      m_row.dr = static_cast<float>(dr);
      // The coefficient of t squared in the equation for the circles through a point. Where it is
      // zero, or its reciprocal overflows, linearRadial marks the equation as linear.
      m_row.a = m_row.cdx * m_row.cdx + m_row.cdy * m_row.cdy - m_row.dr * m_row.dr;
      m_row.inverseA = 1.0f / m_row.a;
      m_row.linearRadial = m_row.a == 0 || !std::isfinite(m_row.inverseA);
      // One circle inside the other growing past it (a < 0): every point lies on a circle.
      m_row.total = m_row.a < 0 && !m_row.linearRadial;
      m_total = m_row.total;
      m_kernel = Kernels().gradientLine[kGradientRadial];
      break;
    }
    default:
      m_ox = p[0];
      m_oy = p[1];
      // Degrees become turns, the unit of t: 90 gives 0.25.
      m_row.angle = static_cast<float>(p[2] / 360);
      m_kernel = Kernels().gradientLine[kGradientConic];
      break;
  }
  m_paints = true;
}

// Maps the first pixel's centre back into gradient space and hands the kernel a start and a
// constant step per pixel, which suffices because the matrix is affine. It works on a copy of
// m_row, so rows may be asked for in any order.
void GradientRows::Row(LONG x0, LONG y, uint32_t* out, size_t n) const {
  const double* i = m_inverse;
  const double px = x0 + 0.5, py = y + 0.5;
  const double qx = i[0] * px + i[2] * py + i[4], qy = i[1] * px + i[3] * py + i[5];
  GradientRow row = m_row;
  if (m_gradient.kind == KD_GRADIENT_LINEAR) {
    // A linear gradient passes t itself, not a position. For (0, 0) to (100, 0) under a matrix
    // scaling by 2, pixel 0 starts at 0.0025 and each step adds 0.005.
    row.x = static_cast<float>(m_tx * qx + m_ty * qy + m_t0);
    row.dx = static_cast<float>(m_tx * i[0] + m_ty * i[1]);
  } else {
    // The origin is subtracted in double before narrowing to float, which keeps precision for
    // centres far from (0, 0).
    row.x = static_cast<float>(qx - m_ox);
    row.y = static_cast<float>(qy - m_oy);
    row.dx = static_cast<float>(i[0]);
    row.dy = static_cast<float>(i[1]);
  }
  m_kernel(out, row, n);
}

}  // namespace kd
