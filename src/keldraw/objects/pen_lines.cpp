// PPen: the rows a stamp reads. A solid pen's colour line is filled once, at selection and on
// a colour change; an image pen reads its colour image row by row.
#include <algorithm>
#include <cstring>

#include "keldraw/image/colour_line_p.h"
#include "keldraw/objects/pen.h"

int32_t PPen::xFillColor(BYTE* line, int64_t n) {
  if (line == nullptr || n <= 0) return 0;
  return kd::FillColourLine(line, static_cast<size_t>(n), m_nBitCount, m_llPenColor,
                            kd::ColourLineFourthByte(m_poImage))
             ? 1
             : 0;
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
