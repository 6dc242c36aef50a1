// PPen: drawing the stamp. A shape is drawn in 0 (full paint) on 255 (none); feathering
// averages passes of the shape drawn smaller and smaller, so that the edge fades.
#include <algorithm>
#include <cstdint>

#include "keldraw/objects/pen.h"
#include "keldraw/platform/global_memory_p.h"
#include "keldraw/support/mem.h"

namespace {

constexpr UINT kZeroedBlock = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr int32_t kPassShrink = 32;  // each feather pass is 4 pixels smaller, in eighths

// The angle each flat-ellipse shape is turned by.
double EllipseAngle(int32_t shape) {
  switch (shape) {
    case KD_PEN_ELLIPSE_135: return 135.0;
    case KD_PEN_ELLIPSE_45: return 45.0;
    case KD_PEN_ELLIPSE_0: return 0.0;
    default: return 90.0;
  }
}

}  // namespace

int32_t PPen::xDrawShape(PKel* image, int32_t a) {
  if (image == nullptr || m_nShape == KD_PEN_IMAGE) return 0;
  image->Clear(255);
  image->Validate();

  if (m_nShape >= KD_PEN_LIBRARY) {
    const int64_t k = int64_t{m_nShape} - KD_PEN_LIBRARY;
    const LONG h = m_lShapeHeight;
    if (m_oExtShape.IsEmpty() || h <= 0 || k >= m_lMaxShape) return 0;
    const RECT cutRect{static_cast<LONG>(k * h), 0, static_cast<LONG>((k + 1) * h), h};
    // The cut keeps the library's type and palette, so its pixels mean what they meant there.
    PKel cut;
    if (cut.CreateImage(m_oExtShape.GetImageType(), h, h, 0, m_oExtShape.GetPaletteEntries(),
                        m_oExtShape.GetPaletteSize(), 0, 15, 0, 0) == 0 ||
        cut.CopyRect(&m_oExtShape, nullptr, &cutRect, 0) == 0)
      return 0;
    return image->RescaleImage(&cut, nullptr, 0, 100) != 0 ? 1 : 0;
  }

  const int64_t m = m_bAntiAlias ? 8 : 1;
  const int64_t cx = m * image->GetImageWidth() / 2;
  const int64_t cy = m * image->GetImageHeight() / 2;
  const int64_t c = (int64_t{a} + 1) / 2;
  const RECT rect{static_cast<LONG>(cx - c), static_cast<LONG>(cy - c),
                  static_cast<LONG>(cx - c + a), static_cast<LONG>(cy - c + a)};
  switch (m_nShape) {
    case KD_PEN_CIRCLE:
      image->FillCircle(&rect, 0);
      return 1;
    case KD_PEN_SQUARE:
      image->FillRect(&rect, 0);
      return 1;
    case KD_PEN_ELLIPSE_135:
    case KD_PEN_ELLIPSE_45:
    case KD_PEN_ELLIPSE_0:
    case KD_PEN_ELLIPSE_90:
      image->FillEllipse(POINT{static_cast<LONG>(cx), static_cast<LONG>(cy)}, a, 15,
                         EllipseAngle(m_nShape), 0);
      return 1;
    default:
      return 0;
  }
}

int32_t PPen::RebuildShape() {
  PKel* image = m_poShapeImage;
  if (image == nullptr) return 0;
  if (m_nShape == KD_PEN_IMAGE) return 1;
  image->EnableUndo(1);
  const LONG width = image->GetImageWidth();
  const LONG height = image->GetImageHeight();

  // Small sharp pens are drawn anti-aliased once and then cut to two values: a tiny stamp
  // with grey edges looks blurred rather than smooth.
  const bool binarise = width < 10 && m_nFeather == 0;
  if (binarise) {
    image->EnableAntiAlias(1);
    m_bAntiAlias = 1;
    m_nFeather = 1;
  } else {
    image->EnableAntiAlias(m_bAntiAlias);
    if (!m_bAntiAlias) return xDrawShape(image, width);
  }

  const int64_t first = int64_t{width} * 8;
  const int64_t smallest = std::max<int64_t>((255 - int64_t{m_nFeather}) * first / 255, 1);
  const int64_t pixels = int64_t{width} * height;
  PMem accumulator;
  PMem line;
  auto* sums = reinterpret_cast<uint32_t*>(
      accumulator.Alloc(kZeroedBlock, static_cast<size_t>(pixels) * sizeof(uint32_t)));
  BYTE* row = line.Alloc(GMEM_MOVEABLE, static_cast<size_t>(image->GetLineBytes()));
  if (sums == nullptr || row == nullptr) return 0;

  uint32_t passes = 0;
  for (int64_t s = first; s >= smallest; s -= kPassShrink) {
    if (xDrawShape(image, static_cast<int32_t>(s)) == 0) return 0;
    ++passes;
    CRect changed;
    if (image->GetInvalidateRect(&changed) != 0) {
      for (LONG y = changed.top; y < changed.bottom; ++y) {
        if (image->GetHorLine(changed.left, changed.right - 1, y, row) == 0) continue;
        uint32_t* sum = sums + int64_t{y} * width + changed.left;
        const LONG n = changed.right - changed.left;
        for (LONG i = 0; i < n; ++i) sum[i] += 255u - row[i];
      }
    }
    // A library shape is the same at every size: one pass is the average of them all.
    if (m_nShape >= KD_PEN_LIBRARY) break;
  }
  if (passes == 0) return 0;  // the feather asks for a smallest size above the first

  for (LONG y = 0; y < height; ++y) {
    const uint32_t* sum = sums + int64_t{y} * width;
    for (LONG x = 0; x < width; ++x) {
      const BYTE v = static_cast<BYTE>(255u - sum[x] / passes);
      row[x] = binarise ? (v > 240 ? 255 : 0) : v;
    }
    image->PutHorLine(y, row);
  }
  image->EnableUndo(0);
  return 1;
}
