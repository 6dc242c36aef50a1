#include "keldraw/objects/line_base.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "keldraw/context/kel_draw.h"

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

// Half away from zero, then truncated; held inside the 32-bit range so that a point computed
// a hair beyond an extreme coordinate cannot overflow the conversion.
LONG RoundStampCoordinate(double v) {
  v = v < 0.0 ? v - 0.5 : v + 0.5;
  if (v >= static_cast<double>(std::numeric_limits<LONG>::max()))
    return std::numeric_limits<LONG>::max();
  if (v <= static_cast<double>(std::numeric_limits<LONG>::min()))
    return std::numeric_limits<LONG>::min();
  return static_cast<LONG>(v);
}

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

int32_t PLineBaseObject::LineTo(LONG x, LONG y, POINT* previous) {
  PKelDraw* owner = xGetOwnerContext();
  const double f = m_dStep;
  if (owner == nullptr || m_lPenSize <= 0 || !(f > 0.0)) return 0;

  const LONG cx = m_ptCurrent.x;
  const LONG cy = m_ptCurrent.y;
  // Differences in 64 bits: two 32-bit coordinates can lie 2^32 - 1 apart.
  const double dx = static_cast<double>(int64_t{x} - cx);
  const double dy = static_cast<double>(int64_t{y} - cy);
  const double len = std::sqrt(dx * dx + dy * dy);
  const double d = static_cast<double>(m_lPenSize) * f;
  const int32_t phaseStep = static_cast<int32_t>(f * 256.0);
  const WORD pattern = m_awLineStyle[m_nLineStyle];

  double t = m_dDistance;
  while (t <= len) {
    if ((m_awStyleBit[m_nStylePhase / 256] & pattern) != 0) {
      LONG px = cx;
      LONG py = cy;
      if (len != 0.0 && t != 0.0) {
        px = RoundStampCoordinate(dx * t / len + cx);
        py = RoundStampCoordinate(dy * t / len + cy);
      }
      owner->DrawPixel(px, py);
    }
    m_nStylePhase = (m_nStylePhase + phaseStep) % kPhasePeriod;
    t += d;
  }
  m_dDistance = t - len;

  if (previous != nullptr) *previous = POINT{cx, cy};
  m_ptCurrent = POINT{x, y};
  return 1;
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
