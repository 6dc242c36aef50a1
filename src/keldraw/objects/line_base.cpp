#include "keldraw/objects/line_base.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "keldraw/context/kel_draw.h"
#include "keldraw/context/line_stamps_p.h"
#include "keldraw/context/own_primitives.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/kernels/stamp_rows_p.h"
#include "keldraw/objects/line_steps_p.h"
#include "keldraw/objects/pen.h"

KD_IMPLEMENT_RUNTIME_CLASS(PLineBaseObject, PGDIObject)

const WORD PLineBaseObject::m_awStyleBit[16] = {
    0x8000, 0x4000, 0x2000, 0x1000, 0x0800, 0x0400, 0x0200, 0x0100,
    0x0080, 0x0040, 0x0020, 0x0010, 0x0008, 0x0004, 0x0002, 0x0001};

const WORD PLineBaseObject::m_awLineStyle[5] = {
    0xFFFF,  // solid
    0xF00F,  // dash: 4 on, 8 off, 4 on
    0xCCCC,  // dots
    0xFF18,  // dash, dot
    0xFF24,  // dash, dot, dot
};

namespace {

constexpr int32_t kPhasePeriod = 4096;

}  // namespace

PLineBaseObject::PLineBaseObject()
    : m_lPenSize(1),
      m_ptCurrent{0, 0},
      m_dDistance(0.0),
      m_dStep(0.05),
      m_nLineStyle(0),
      m_nStylePhase(0) {}

PLineBaseObject::~PLineBaseObject() {
  xUnSelectAll();
  PLineBaseObject::DeleteObject();
}

int32_t PLineBaseObject::DeleteObject() {
  PGDIObject::DeleteObject();
  m_lPenSize = 1;
  m_ptCurrent = POINT{0, 0};
  m_dDistance = 0.0;
  m_dStep = 0.05;
  m_nLineStyle = 0;
  m_nStylePhase = 0;
  return 1;
}

int32_t PLineBaseObject::SetPenSize(int32_t size) {
  const int32_t previous = m_lPenSize;
  m_lPenSize = size;
  m_dDistance = 0.0;
  m_nStylePhase = 0;
  return previous;
}

int32_t PLineBaseObject::SetLineStyle(int32_t style) {
  const int32_t previous = m_nLineStyle;
  m_nLineStyle = (style >= 1 && style <= 4) ? style : 0;
  m_nStylePhase = 0;
  return previous;
}

int32_t PLineBaseObject::MoveTo(LONG x, LONG y, POINT* previous) {
  m_dDistance = 0.0;
  if (previous != nullptr) *previous = m_ptCurrent;
  m_ptCurrent = POINT{x, y};
  return 1;
}

PKelDraw* PLineBaseObject::xGetOwnerContext() const {
  if (m_poImage == nullptr || !m_poImage->IsKindOf(&PKelDraw::classPKelDraw)) return nullptr;
  return static_cast<PKelDraw*>(m_poImage);
}

namespace {

// A line of many steps that leaves a non-repeating image: the stamps of the context's own
// primitive paint nothing there, so only the steps whose stamps can reach the image are taken.
constexpr double kStepsWorthSkipping = 256.0;
// Stamps of a line handed to the context together, so that it can paint them as spans.
constexpr size_t kStampBatch = 1024;

// Where the line's stamps fall: step k at distance t from the start.
struct StampPath {
  LONG cx, cy;
  double dx, dy, len;
  POINT At(double t) const {
    if (len == 0.0 || t == 0.0) return POINT{cx, cy};
    return POINT{kd::RoundStampCoordinate(dx * t / len + cx), kd::RoundStampCoordinate(dy * t / len + cy)};
  }
  // At for n distances (none of them 0 but perhaps the first, where the formula gives the
  // start point too).
  void AtEach(const double* t, size_t n, POINT* out) const {
    if (len == 0.0) {
      for (size_t i = 0; i < n; ++i) out[i] = POINT{cx, cy};
      return;
    }
    kd::Kernels().stampPoints(kd::StampLine{dx, dy, len, double(cx), double(cy)}, t, n, out);
  }
};

// The stamps of a solid line, for the context to paint from their places: point k is that of
// t after k steps, as stepping reaches it.
class SolidLineStamps : public kd::LineStampPoints {
 public:
  SolidLineStamps(const StampPath& path, double t0, double d, uint64_t count, int64_t gap)
      : m_path(path), m_t0(t0), m_d(d), m_count(count), m_gap(gap) {}
  uint64_t Count() const override { return m_count; }
  int64_t Gap() const override { return m_gap; }
  void Get(uint64_t k, size_t n, POINT* out) const override {
    constexpr size_t kChunk = 256;
    double t[kChunk];
    double from = kd::AdvanceSteps(m_t0, m_d, k);
    for (size_t done = 0; done < n; done += kChunk) {
      const size_t take = std::min(kChunk, n - done);
      kd::StepDistances(from, m_d, take, t);
      m_path.AtEach(t, take, out + done);
      from = t[take - 1] + m_d;
    }
  }

 private:
  StampPath m_path;
  double m_t0, m_d;
  uint64_t m_count;
  int64_t m_gap;
};

// The steps [first, end) of a line whose stamps can reach the image of `dc`; stamps move
// monotonically along each axis, so each edge of the image is crossed once and the steps
// that reach it are found by bisection over the closed-form distances.
struct StepRange {
  uint64_t first, end;
};

StepRange StepsReachingImage(const PKelDraw& dc, const StampPath& path, double t0, double d,
                             uint64_t steps) {
  const PPen* pen = dc.GetPen();
  if (pen == nullptr) return {steps, steps};  // the stamp refuses every point
  const int64_t s = pen->GetPenSize();
  const bool eighths = dc.IsEnableAntiAlias() != 0;
  // The first column (row) of the stamp at a point coordinate, as the stamp places it.
  const auto start = [&](LONG v) { return (eighths ? int64_t{v} / 8 : int64_t{v}) - s / 2; };
  const auto axis = [&](bool horizontal, bool rising, int64_t size, bool entering) {
    return [=, &path](uint64_t k) {
      const POINT p = path.At(kd::AdvanceSteps(t0, d, k));
      const int64_t a = start(horizontal ? p.x : p.y);
      if (entering) return rising ? a + s > 0 : a < size;
      return rising ? a >= size : a + s <= 0;
    };
  };
  const int64_t w = dc.GetImageWidth(), h = dc.GetImageHeight();
  const bool right = path.dx >= 0.0, down = path.dy >= 0.0;
  const uint64_t first = std::max(kd::FirstStep(0, steps, axis(true, right, w, true)),
                                  kd::FirstStep(0, steps, axis(false, down, h, true)));
  const uint64_t end = std::min(kd::FirstStep(first, steps, axis(true, right, w, false)),
                                kd::FirstStep(first, steps, axis(false, down, h, false)));
  return {first, std::max(first, end)};
}

// True when the stamp primitive is the context's own (also in a class derived from PKelDraw
// that keeps it) and paints nothing off the image.
bool StampsClipToImage(const PKelDraw& dc) {
  return dc.IsEnableRepeat() == 0 && kd::OwnStampPrimitive(dc);
}

// True when every stamp of the line lies wholly on the image: its points lie between the two
// ends (within a pixel, for rounding), so both ends' stamps, a pixel larger, must.
bool StampsStayOnImage(const PKelDraw& dc, LONG x0, LONG y0, LONG x1, LONG y1) {
  const PPen* pen = dc.GetPen();
  if (pen == nullptr) return false;
  const int64_t s = pen->GetPenSize();
  const int64_t unit = dc.IsEnableAntiAlias() ? 8 : 1;
  const auto inside = [&](LONG v, int64_t size) {
    const int64_t first = int64_t{v} / unit - s / 2;
    return first - 1 >= 0 && first + s + 1 <= size;
  };
  const int64_t w = dc.GetImageWidth(), h = dc.GetImageHeight();
  return inside(x0, w) && inside(x1, w) && inside(y0, h) && inside(y1, h);
}

}  // namespace

int32_t PLineBaseObject::LineTo(LONG x, LONG y, POINT* previous) {
  PKelDraw* owner = xGetOwnerContext();
  const double f = m_dStep;
  if (owner == nullptr || m_lPenSize <= 0 || !(f > 0.0)) return 0;

  const LONG cx = m_ptCurrent.x;
  const LONG cy = m_ptCurrent.y;
  // Differences in 64 bits: two 32-bit coordinates can lie 2^32 - 1 apart.
  const double dx = static_cast<double>(int64_t{x} - cx);
  const double dy = static_cast<double>(int64_t{y} - cy);
  const StampPath path{cx, cy, dx, dy, std::sqrt(dx * dx + dy * dy)};
  const double len = path.len;
  const double d = static_cast<double>(m_lPenSize) * f;
  const int32_t phaseStep = static_cast<int32_t>(f * 256.0);
  const WORD pattern = m_awLineStyle[m_nLineStyle];

  double t = m_dDistance;
  // The context's own stamps go in batches; a class that replaces the stamp sees each call.
  const bool batched = kd::TakesLineStampsInBatches(*owner);
  const bool skips = (len - t) / d > kStepsWorthSkipping && StampsClipToImage(*owner) &&
                     !StampsStayOnImage(*owner, cx, cy, x, y);
  // A solid line: its stamps follow from the step in closed form, and the context paints it
  // from their places (along a row or a column from the first and the last alone).
  if (batched && pattern == 0xFFFF && t <= len) {
    const double unit = owner->IsEnableAntiAlias() ? 8.0 : 1.0;
    const uint64_t count = kd::CountSteps(t, d, len);
    const SolidLineStamps stamps(path, t, d, count, static_cast<int64_t>(d / unit) + 1);
    std::optional<bool> painted;  // empty where the context paints the line by its stamps
    if (dx == 0.0 || dy == 0.0) {
      if (count >= 2) painted = kd::DrawAxisLineStamps(*owner, stamps);
    } else {
      const StepRange reach = skips ? StepsReachingImage(*owner, path, t, d, count) : StepRange{0, count};
      painted = kd::DrawLineRows(*owner, stamps, reach.first, reach.end);
    }
    if (painted) {
      m_nStylePhase = kd::PhaseAfter(m_nStylePhase, phaseStep, count, kPhasePeriod);
      m_dDistance = (kd::AdvanceSteps(t, d, count - 1) + d) - len;
      if (previous != nullptr) *previous = POINT{cx, cy};
      m_ptCurrent = POINT{x, y};
      return *painted ? 1 : 0;
    }
  }
  uint64_t steps = UINT64_MAX;  // the loop's own condition ends the line
  StepRange range{0, UINT64_MAX};
  if (skips) {
    steps = kd::CountSteps(t, d, len);
    range = StepsReachingImage(*owner, path, t, d, steps);
    t = kd::AdvanceSteps(t, d, range.first);
    m_nStylePhase = kd::PhaseAfter(m_nStylePhase, phaseStep, range.first, kPhasePeriod);
  }
  POINT batch[kStampBatch];
  size_t queued = 0;
  bool stopped = false;  // a batch split into bands was cancelled: no stamp after it
  for (uint64_t k = range.first; k < range.end && t <= len; ++k) {
    if ((m_awStyleBit[m_nStylePhase / 256] & pattern) != 0 && !stopped) {
      const POINT p = path.At(t);
      if (!batched) {
        owner->DrawPixel(p.x, p.y);
      } else {
        batch[queued++] = p;
        if (queued == kStampBatch) {
          stopped = !kd::DrawLineStamps(*owner, batch, queued);
          queued = 0;
        }
      }
    }
    m_nStylePhase = (m_nStylePhase + phaseStep) % kPhasePeriod;
    t += d;
  }
  if (queued > 0 && !stopped) stopped = !kd::DrawLineStamps(*owner, batch, queued);
  if (steps != UINT64_MAX) {
    m_nStylePhase = kd::PhaseAfter(m_nStylePhase, phaseStep, steps - std::min(steps, range.end),
                                   kPhasePeriod);
    t = kd::AdvanceSteps(t, d, steps - std::min(steps, range.end));
  }
  m_dDistance = t - len;

  if (previous != nullptr) *previous = POINT{cx, cy};
  m_ptCurrent = POINT{x, y};
  return stopped ? 0 : 1;
}

int32_t PLineBaseObject::DrawLine(LONG x0, LONG y0, LONG x1, LONG y1) {
  MoveTo(x0, y0, nullptr);
  return LineTo(x1, y1, nullptr);
}

int32_t PLineBaseObject::DrawPolyLine(const POINT* points, int32_t count) {
  if (points == nullptr) return 0;
  MoveTo(points[0].x, points[0].y, nullptr);
  int32_t result = 1;
  for (int32_t i = 0; i < count; ++i)
    if (LineTo(points[i].x, points[i].y, nullptr) == 0) result = 0;
  return result;
}

int32_t PLineBaseObject::AddRef(PKel* image) {
  if (PGDIObject::AddRef(image) == 0) return 0;
  MoveTo(0, 0, nullptr);
  return 1;
}

int32_t PLineBaseObject::Release(PKelDraw* context) {
  PGDIObject::Release(context);
  if (m_lSelectCount > 0 && context != nullptr && m_poImage == static_cast<PKel*>(context)) {
    m_poImage = nullptr;
    for (PKelDraw* c = PKelDraw::m_poKelDrawFirst; c != nullptr; c = c->GetNext()) {
      if (c != context && c->IsSelect(this)) {
        m_poImage = c;
        break;
      }
    }
  }
  return 1;
}
