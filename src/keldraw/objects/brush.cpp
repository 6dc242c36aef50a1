#include "keldraw/objects/brush.h"

#include "keldraw/context/kel_draw.h"
#include "keldraw/image/colour_line_p.h"
#include "keldraw/image/kel.h"
#include "keldraw/objects/origin_p.h"

KD_IMPLEMENT_RUNTIME_CLASS(PBrush, PGDIObject)

const BYTE PBrush::m_pHatchPattern[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF},  // horizontal line on row 7
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},  // vertical line on column 7
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // diagonal (0, 0) to (7, 7)
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // diagonal (7, 0) to (0, 7)
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF},  // cross on column 7 and row 7
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // both diagonals
};

namespace {

constexpr int32_t kTileSide = 128;

}  // namespace

PBrush::PBrush()
    : m_poPattern(nullptr),
      m_ptOrg(0, 0),
      m_llForeColor(0),
      m_llBackColor(0x00FFFFFF),
      m_nStyle(KD_BRUSH_SOLID) {}

PBrush::~PBrush() {
  xUnSelectAll();
  PBrush::DeleteObject();
}

void PBrush::Serialize(CArchive&) {}
void PBrush::AssertValid() const {}
void PBrush::Dump(CDumpContext&) const {}

int32_t PBrush::DeleteObject() {
  PGDIObject::DeleteObject();
  delete m_poPattern;
  m_poPattern = nullptr;
  m_ptOrg = CPoint(0, 0);
  m_llForeColor = 0;
  m_llBackColor = 0x00FFFFFF;
  m_nStyle = KD_BRUSH_SOLID;
  return 1;
}

int32_t PBrush::CreateSolidBrush(int64_t color) {
  if (DeleteObject() == 0) return 0;
  m_llForeColor = color;
  m_nStyle = KD_BRUSH_SOLID;
  return 1;
}

int32_t PBrush::CreateHatchBrush(int32_t style, int64_t fore, int64_t back) {
  if (style < 0 || style > 5) return 0;
  DeleteObject();
  m_nStyle = style;
  m_llForeColor = fore;
  m_llBackColor = back;
  return 1;
}

int32_t PBrush::CreatePatternBrush(PKel* image) {
  if (image == nullptr || image == m_poPattern) return 0;
  DeleteObject();
  m_nStyle = KD_BRUSH_PATTERN;
  m_poPattern = image;
  m_nBitCount = image->GetBitCount();
  image->SetRepeat(0, 0);
  return 1;
}

int32_t PBrush::SetBrushColor(int64_t fore, int64_t back) {
  m_llForeColor = fore;
  m_llBackColor = back;
  return xRebuildPattern();
}

void PBrush::GetOrgPoint(CPoint* point) const {
  if (point != nullptr) *point = m_ptOrg;
}

void PBrush::SetOrgPoint(CPoint* point) {
  if (point != nullptr) m_ptOrg = *point;
}

int32_t PBrush::AddRef(PKelDraw* context) {
  if (PGDIObject::AddRef(context) == 0) return 0;
  if (m_poPattern != nullptr &&
      (m_poPattern->GetBitCount() != context->GetBitCount() ||
       (m_nStyle <= 5 && kd::ColourLineFourthByte(m_poPattern) !=
                             kd::ColourLineFourthByte(context)))) {
    // A hatch tile left from a selection at another depth (type 10 and type 8 differ in
    // their fourth byte) is the brush's own: the brush is free again (a held brush never
    // gets here), so the tile is made anew for this context. A host's pattern image has one
    // depth for good.
    if (m_nStyle == KD_BRUSH_PATTERN) {
      PGDIObject::Release(context);
      return 0;
    }
    delete m_poPattern;
    m_poPattern = nullptr;
  }
  if (m_poPattern == nullptr) {
    if (m_nStyle > 5) return 1;
    m_poPattern = new PKel();
    if (m_poPattern->CreateImage(context->GetImageType(), kTileSide, kTileSide, 0, nullptr, 0, 0,
                                 15, 0, 0) == 0) {
      PGDIObject::Release(context);
      delete m_poPattern;
      m_poPattern = nullptr;
      return 0;
    }
  }
  // A tile left half drawn (a copy found no memory) would paint the wrong pattern. The
  // selections that hold the brush already keep their tile: it is redrawn the same.
  if (m_nStyle <= 5 && xRebuildPattern() == 0) {
    PGDIObject::Release(context);
    if (m_lSelectCount == 0) {
      delete m_poPattern;
      m_poPattern = nullptr;
    }
    return 0;
  }
  m_poPattern->SetRepeat(0, 0);
  return 1;
}

int32_t PBrush::xRebuildPattern() {
  if (m_nStyle == KD_BRUSH_PATTERN) return 0;
  if (m_nStyle > 5) return 1;
  if (m_poPattern == nullptr) return 0;
  uint64_t fore = static_cast<uint64_t>(m_llForeColor);
  uint64_t back = static_cast<uint64_t>(m_llBackColor);
  const int32_t bits = m_poPattern->GetBitCount();
  if (bits == 24 || bits == 32) {
    // Opaque on a type-10 tile: a hatch paints its colours without their alpha.
    const uint32_t fourth = uint32_t{kd::ColourLineFourthByte(m_poPattern)} << 24;
    fore = kd::BlueFirst(m_llForeColor) | fourth;
    back = kd::BlueFirst(m_llBackColor) | fourth;
  } else {
    fore = static_cast<uint64_t>(KdOpaqueColour(m_llForeColor));
    back = static_cast<uint64_t>(KdOpaqueColour(m_llBackColor));
  }
  const BYTE* rows = m_pHatchPattern[m_nStyle];
  for (LONG i = 0; i < 8; ++i) {
    for (LONG j = 0; j < 8; ++j) {
      m_poPattern->SetPixel(j, i, (rows[i] >> (7 - j)) & 1 ? fore : back);
    }
  }
  // Each copy doubles the filled part: first along the top eight rows, then downwards.
  int32_t copied = 1;
  for (LONG w = 8; w < kTileSide; w *= 2) {
    const RECT src = {0, 0, w, 8};
    const POINT dst = {w, 0};
    copied &= m_poPattern->CopyRect(m_poPattern, &dst, &src, 0) != 0;
  }
  for (LONG h = 8; h < kTileSide; h *= 2) {
    const RECT src = {0, 0, kTileSide, h};
    const POINT dst = {0, h};
    copied &= m_poPattern->CopyRect(m_poPattern, &dst, &src, 0) != 0;
  }
  return copied;
}

int32_t PBrush::GetHorLine(LONG x0, LONG x1, LONG y, BYTE* line) {
  if (line == nullptr) return 0;
  if (m_poPattern != nullptr) {
    kd::MovedSpan s;
    if (!kd::MoveSpan(*m_poPattern, x0, x1, y, m_ptOrg.x, m_ptOrg.y, &s)) return 0;
    return m_poPattern->GetHorLine(s.x0, s.x1, s.y, line);
  }
  const int64_t span = static_cast<int64_t>(x1) - x0;  // n - 1
  const size_t n = span < 0 ? 0 : static_cast<size_t>(span + 1);
  return kd::FillColourLine(line, n, m_nBitCount, m_llForeColor,
                            kd::ColourLineFourthByte(m_poImage))
             ? 1
             : 0;
}
