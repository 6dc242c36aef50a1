// PPen: the rows a stamp reads. A solid pen's colour line is filled once, at selection and on
// a colour change; an image pen reads its colour image row by row.
#include <algorithm>
#include <cstring>

#include "keldraw/kernels/fill_line_p.h"
#include "keldraw/objects/pen.h"

namespace {

// The 24- and 32-bit colours come in the colour-value layout (red in bits 0-7); stored pixels
// begin with blue.
uint32_t BlueFirst(int64_t color) {
  const uint32_t c = static_cast<uint32_t>(color);
  return ((c >> 16) & 0xFFu) | (c & 0xFF00u) | ((c & 0xFFu) << 16);
}

}  // namespace

int32_t PPen::xFillColor(BYTE* line, int64_t n) {
  if (line == nullptr || n <= 0) return 0;
  const size_t count = static_cast<size_t>(n);
  switch (m_nBitCount) {
    case 1:
      std::memset(line, m_llPenColor != 0 ? 0xFF : 0x00, (count + 7) / 8);
      return 1;
    case 4: {
      const BYTE c = static_cast<BYTE>(m_llPenColor);
      std::memset(line, static_cast<BYTE>(c | (c << 4)), (count + 1) / 2);
      return 1;
    }
    case 8:
      std::memset(line, static_cast<BYTE>(m_llPenColor), count);
      return 1;
    case 16:
      kd::FillLine16(line, static_cast<uint16_t>(m_llPenColor), count);
      return 1;
    case 24:
      kd::FillLine24(line, BlueFirst(m_llPenColor), count);
      return 1;
    case 32:
      kd::FillLine32(line, BlueFirst(m_llPenColor), count);
      return 1;
    case 48:
      kd::FillLine48(line, static_cast<uint64_t>(m_llPenColor) & 0xFFFFFFFFFFFFull, count);
      return 1;
    default:
      return 0;
  }
}

BYTE* PPen::GetHorLine(LONG y) {
  if (m_poColorImage != nullptr && m_pColorLine != nullptr &&
      static_cast<int64_t>(GetColorLineBytes()) >= m_poColorImage->GetLineBytes())
    m_poColorImage->GetHorLine(y, m_pColorLine);
  return m_pColorLine;
}

void PPen::xReadColorImage(LONG x0, LONG x1, LONG y) {
  if (m_pColorLine != nullptr && x0 <= x1) {
    // Never more than the colour line holds, even from a repeating colour image.
    const int64_t bytes = (int64_t{x1} - x0 + 1) * m_poColorImage->GetBitCount() / 8 + 1;
    // A stamp taller than the colour image repeats its last (or first) row below (above) it,
    // so that no stamp row is painted from whatever the line held before.
    if (!m_poColorImage->IsEnableRepeat())
      y = std::clamp<LONG>(y, 0, m_poColorImage->GetImageHeight() - 1);
    if (bytes <= static_cast<int64_t>(GetColorLineBytes()))
      m_poColorImage->GetHorLine(x0, x1, y, m_pColorLine);
  }
}

int32_t PPen::GetHorLine(LONG y, BYTE* line) {
  if (m_poColorImage != nullptr) return m_poColorImage->GetHorLine(y, line);
  return xFillColor(line, m_lPenSize);
}

int32_t PPen::GetHorLine(LONG x0, LONG x1, LONG y, BYTE* line) {
  if (m_poColorImage != nullptr) return m_poColorImage->GetHorLine(x0, x1, y, line);
  return xFillColor(line, int64_t{x1} - x0 + 1);
}

// Coverage is one byte a pixel: a stamp image of another type is read as its grey.
int32_t PPen::GetShapeLine(LONG y, BYTE* line) {
  if (m_poShapeImage == nullptr) return 0;
  const PKel& shape = *m_poShapeImage;
  if (shape.GetImageType() == KD_TYPE_GRAY8) return shape.GetHorLine(y, line);
  return shape.GetGrayHorLine(0, shape.GetImageWidth() - 1, y, line);
}

int32_t PPen::GetShapeLine(LONG x0, LONG x1, LONG y, BYTE* line) {
  if (m_poShapeImage == nullptr || line == nullptr || x1 < x0) return 0;
  const PKel& shape = *m_poShapeImage;
  const bool grey = shape.GetImageType() == KD_TYPE_GRAY8;
  if (!shape.IsEnableRepeat()) {
    if (y < 0 || y >= shape.GetImageHeight()) return 0;
    // An image pen's stamp may be wider than its shape image: no paint beyond it.
    if (x0 < 0 || x1 >= shape.GetImageWidth())
      std::memset(line, 255, static_cast<size_t>(int64_t{x1} - x0 + 1));
  }
  return grey ? shape.GetHorLine(x0, x1, y, line) : shape.GetGrayHorLine(x0, x1, y, line);
}
