// PPen: life, creation, selection and colour. The stamp drawing is in pen_shape.cpp, the
// rows a stamp reads in pen_lines.cpp.
#include "keldraw/objects/pen.h"

#include <algorithm>
#include <cstdint>

#include "keldraw/context/kel_draw.h"
#include "keldraw/platform/global_memory_p.h"
#include "keldraw/support/mem.h"

KD_IMPLEMENT_RUNTIME_CLASS(PPen, PLineBaseObject)

PKel PPen::m_oExtShape;
LONG PPen::m_lShapeHeight = 0;
LONG PPen::m_lMaxShape = 0;

namespace {

// Bytes of n pixels of the given depth, the last one whole.
int64_t PixelBytes(int64_t n, int32_t bits) { return (n * bits + 7) / 8; }

}  // namespace

PPen::PPen()
    : m_poMem(new PMem),
      m_pColorLine(nullptr),
      m_pPenBuffer1(nullptr),
      m_pPenBuffer2(nullptr),
      m_bAntiAlias(1),
      m_poColorImage(nullptr),
      m_poShapeImage(nullptr),
      m_nShape(1),
      m_llPenColor(0),
      m_nFeather(0) {
  LoadShape("_default.shp");
}

PPen::~PPen() {
  xUnSelectAll();
  PPen::DeleteObject();
  delete m_poMem;
  m_poMem = nullptr;
}

int32_t PPen::LoadShape(const char* path) {
  if (!m_oExtShape.IsEmpty() || path == nullptr) return 0;
  if (m_oExtShape.OpenDIBImage(path) == 0) return 0;
  m_lShapeHeight = m_oExtShape.GetImageHeight();
  m_lMaxShape = m_oExtShape.GetImageWidth() / m_lShapeHeight;
  m_oExtShape.EnableUndo(0);
  return 1;
}

int32_t PPen::DeleteObject() {
  if (PLineBaseObject::DeleteObject() == 0) return 0;
  delete m_poColorImage;
  m_poColorImage = nullptr;
  delete m_poShapeImage;
  m_poShapeImage = nullptr;
  m_nShape = 1;
  m_llPenColor = 0;
  m_nFeather = 0;
  if (m_poMem != nullptr) m_poMem->Free();
  m_pColorLine = nullptr;
  m_pPenBuffer1 = nullptr;
  m_pPenBuffer2 = nullptr;
  return 1;
}

int32_t PPen::CreatePen(int32_t size, int32_t shape, int64_t color, int32_t feather) {
  if (size == m_lPenSize && shape == m_nShape && feather == m_nFeather &&
      m_poShapeImage != nullptr && m_poShapeImage->GetImageWidth() == size) {
    m_llPenColor = color;
    return 1;
  }
  if (DeleteObject() == 0) return 0;
  if (size <= 0 || shape < 0 || (shape >= 6 && shape <= 9) ||
      int64_t{shape} >= int64_t{m_lMaxShape} + KD_PEN_LIBRARY)
    return 0;
  m_llPenColor = color;
  m_nShape = shape;
  m_nFeather = feather;
  SetPenSize(size);
  m_poShapeImage = new PKel;
  if (m_poShapeImage->CreateImage(KD_TYPE_GRAY8, size, size, 0, nullptr, 0, 0, 15, 0, 0) == 0 ||
      RebuildShape() == 0) {
    DeleteObject();
    return 0;
  }
  return 1;
}

int32_t PPen::CreatePen(PKel* colourImage, PKel* shapeImage) {
  if (DeleteObject() == 0) return 0;
  m_poColorImage = colourImage;
  m_poShapeImage = shapeImage;
  m_llPenColor = 0;
  m_nShape = KD_PEN_IMAGE;
  if (colourImage != nullptr) {
    m_nBitCount = colourImage->GetBitCount();
    SetPenSize(colourImage->GetImageWidth());
  } else if (shapeImage != nullptr) {
    SetPenSize(shapeImage->GetImageWidth());
  }
  return 1;
}

int32_t PPen::SetFeather(int32_t feather) {
  if (m_poShapeImage == nullptr || m_nShape == KD_PEN_IMAGE) return feather;
  const int32_t previous = m_nFeather;
  m_nFeather = feather;
  if (feather != previous) RebuildShape();
  return previous;
}

void PPen::EnableAntiAlias(BOOL enable) { m_bAntiAlias = enable; }

int32_t PPen::SetPenColor(int64_t color) {
  if (m_nShape == KD_PEN_IMAGE) return 0;
  m_llPenColor = color;
  if (m_pColorLine != nullptr) xFillColor(m_pColorLine, int64_t{m_lPenSize} + 1);
  return 1;
}

size_t PPen::GetPenBuffer2Bytes() const {
  if (m_pColorLine == nullptr) return 0;
  return m_poMem->GetSize() - static_cast<size_t>(m_pPenBuffer2 - m_pColorLine);
}

// The block holds, one after the other: the colour line (a row of the context, and pen size
// + 1 pixels of a solid colour, and a row of the colour image), the target line (a row of the
// context, and a whole stamp row, which on a repeating image may be longer than the row) and
// the coverage line (a row of the stamp image, and a whole stamp row). Each has 4 (the
// coverage line 1) bytes to spare. The block only grows; when it must, the new block is had
// before the old one goes, so a refused selection leaves the pen's other selections working.
int32_t PPen::AddRef(PKelDraw* context) {
  if (context == nullptr || m_poShapeImage == nullptr) return 0;
  const int32_t bits = context->GetBitCount();
  // An image pen is bound by its colour image's depth, whether or not it is selected.
  if (m_poColorImage != nullptr && bits != m_poColorImage->GetBitCount()) return 0;
  if (m_lSelectCount > 0 && bits != m_nBitCount) return 0;

  const int64_t size = std::max<int64_t>(m_lPenSize, 0);
  const int64_t lineBytes = context->GetLineBytes();
  int64_t colourBytes = std::max(lineBytes, PixelBytes(size + 1, bits));
  if (m_poColorImage != nullptr)
    colourBytes = std::max<int64_t>(colourBytes, m_poColorImage->GetLineBytes());
  colourBytes += 4;
  const int64_t targetBytes = std::max(lineBytes, PixelBytes(size, bits)) + 4;
  const int64_t coverageBytes = std::max<int64_t>(m_poShapeImage->GetLineBytes(), size) + 1;
  const int64_t need = colourBytes + targetBytes + coverageBytes;
  if (static_cast<int64_t>(m_poMem->GetSize()) < need) {
    const bool held = m_poMem->GetSize() != 0;
    BYTE* block = held ? (m_poMem->ReAlloc(static_cast<size_t>(need)) ? m_poMem->GetPointer(0, 0)
                                                                       : nullptr)
                       : m_poMem->Alloc(GMEM_MOVEABLE, static_cast<size_t>(need));
    if (block == nullptr) return 0;
    m_pColorLine = block;
    m_pPenBuffer1 = block + colourBytes;
    m_pPenBuffer2 = block + colourBytes + targetBytes;
  } else if (m_pColorLine == nullptr ||
             static_cast<int64_t>(GetColorLineBytes()) < colourBytes ||
             static_cast<int64_t>(GetPenBuffer1Bytes()) < targetBytes) {
    // The block is large enough but laid out for a smaller row: lay it out anew.
    BYTE* block = m_poMem->GetPointer(0, 0);
    m_pColorLine = block;
    m_pPenBuffer1 = block + colourBytes;
    m_pPenBuffer2 = block + colourBytes + targetBytes;
  }
  if (PLineBaseObject::AddRef(context) == 0) return 0;
  if (m_poColorImage == nullptr) xFillColor(m_pColorLine, size + 1);
  return 1;
}
