// PKel's life cycle, format queries, flags, repeat state and changed area.
#include "keldraw/image/kel.h"

#include <cstring>
#include <utility>

#include "keldraw/image/image_access_p.h"
#include "keldraw/image/palette_p.h"
#include "keldraw/image/row_span_p.h"
#include "keldraw/platform/allocation_p.h"

// Builds, empties and swaps the content of an image, and tracks the rectangle changed since the
// last Validate. CreateImage and CreateUnfilled both run through ImageAccess::Create, which
// empties the image first and sets the members only once the pixel store is allocated. xTakePixels
// exchanges content with an image built aside, so the old pixels are released with that other
// object. Repeat, sub-pixel and undo flags belong to the object and outlive its content.
KD_IMPLEMENT_RUNTIME_CLASS(PKel, CObject)

const BYTE PKel::m_byMonoORBit[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

namespace {
constexpr int32_t kDefaultPelsPerMeter = 2835;  // 72 dots an inch
}  // namespace

PKel::PKel()
    : m_bih{},
      m_pBits(nullptr),
      m_aPalette{},
      m_abyPaletteGrey{},
      m_nPaletteSize(0),
      m_nImageType(-1),
      m_lLineBytes(0),
      m_bRepeat(FALSE),
      m_lXRepeat(0),
      m_lYRepeat(0),
      m_bAntiAlias(FALSE),
      m_bUndo(TRUE),
      m_nUndoLevels(0),
      m_rcInvalid() {
  m_bih.biSize = sizeof(BITMAPINFOHEADER);
}

PKel::~PKel() { DestroyImage(); }

void PKel::Serialize(CArchive&) {}
void PKel::AssertValid() const {}
void PKel::Dump(CDumpContext&) const {}
void PKel::InitialUpdate() {}

int32_t PKel::CreateImage(int32_t type, int32_t width, int32_t height, int32_t flags,
                          const RGBQUAD* palette, int32_t paletteSize, int32_t fillValue,
                          int32_t undoLevels, int32_t xPelsPerMeter, int32_t yPelsPerMeter) {
  return kd::ImageAccess::Create(this, type, width, height, flags, palette, paletteSize,
                                 fillValue, undoLevels, xPelsPerMeter, yPelsPerMeter, true);
}

namespace kd {

int32_t ImageAccess::Create(PKel* image, int32_t type, int32_t width, int32_t height,
                            int32_t flags, const RGBQUAD* palette, int32_t paletteSize,
                            int32_t fillValue, int32_t undoLevels, int32_t xPelsPerMeter,
                            int32_t yPelsPerMeter, bool fill) {
  // Released before any check, so each return of 0 below leaves an empty image. This also zeroes
  // the image's palette table, so palette must not point into it.
  image->DestroyImage();
  const int32_t bitCount = BitCountOfType(type);
  if (bitCount == 0 || width <= 0 || height <= 0 || width > KD_MAX_IMAGE_SIDE ||
      height > KD_MAX_IMAGE_SIDE)
    return 0;
  // With both sides bounded these products fit 64 bits many times over.
  const int64_t lineBytes = (int64_t{width} * bitCount + 31) / 32 * 4;
  // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
  // 32 bytes for 30 bytes of pixels.
  const int64_t storeBytes = lineBytes * height;
  if (storeBytes > KD_MAX_IMAGE_BYTES) return 0;

  // The second argument is true only for a fill of zero; other values are written by FillStore.
  // With fill false neither happens, and the caller has to write the pixels.
  BYTE* bits =
      static_cast<BYTE*>(AllocateBytes(static_cast<size_t>(storeBytes), fill && fillValue == 0));
  if (bits == nullptr) return 0;
  if (fill && fillValue != 0)
    FillStore(bits, width, height, static_cast<LONG>(lineBytes), bitCount,
              static_cast<uint32_t>(fillValue));

  image->m_pBits = bits;
  image->m_nImageType = type;
  image->m_lLineBytes = static_cast<LONG>(lineBytes);
  image->m_nUndoLevels = undoLevels;

  BITMAPINFOHEADER& bih = image->m_bih;
  bih = {};
  bih.biSize = sizeof(BITMAPINFOHEADER);
  bih.biWidth = width;
  // The sign alone records the row order: GetRowBits flips y for a positive height, and
  // GetImageHeight drops the sign.
  bih.biHeight = (flags & KD_CREATE_TOPDOWN) != 0 ? -height : height;
  bih.biPlanes = 1;
  bih.biBitCount = static_cast<WORD>(bitCount);
  bih.biCompression = 0;
  bih.biSizeImage = static_cast<DWORD>(storeBytes);
  bih.biXPelsPerMeter = xPelsPerMeter != 0 ? xPelsPerMeter : kDefaultPelsPerMeter;
  bih.biYPelsPerMeter = yPelsPerMeter != 0 ? yPelsPerMeter : kDefaultPelsPerMeter;
  bih.biClrImportant = 0;
  // Has to follow the type and header assignments, because it works on the current type and
  // updates the header's colour count.
  image->xSetPalette(palette, paletteSize);
  image->Validate();
  return 1;
}

int32_t ImageAccess::CreateUnfilled(PKel* image, int32_t type, int32_t width, int32_t height,
                                    const RGBQUAD* palette, int32_t paletteSize,
                                    int32_t xPelsPerMeter, int32_t yPelsPerMeter) {
  // Rows are bottom-up (flags 0), and 15 matches CreateImage's default undo depth.
  return Create(image, type, width, height, 0, palette, paletteSize, 0, 15, xPelsPerMeter,
                yPelsPerMeter, false);
}

void ImageAccess::Take(PKel* into, PKel* from) { into->xTakePixels(from); }

}  // namespace kd

// Returns the content members to their constructed state, so it may run repeatedly or on an empty
// image. The undo depth is left as it was.
void PKel::DestroyImage() {
  kd::FreeBytes(m_pBits);
  m_pBits = nullptr;
  m_bih = {};
  m_bih.biSize = sizeof(BITMAPINFOHEADER);
  std::memset(m_aPalette, 0, sizeof(m_aPalette));
  std::memset(m_abyPaletteGrey, 0, sizeof(m_abyPaletteGrey));
  m_nPaletteSize = 0;
  m_nImageType = -1;
  m_lLineBytes = 0;
  Validate();
}

void PKel::xTakePixels(PKel* other) {
  std::swap(m_bih, other->m_bih);
  std::swap(m_pBits, other->m_pBits);
  std::swap(m_aPalette, other->m_aPalette);
  std::swap(m_abyPaletteGrey, other->m_abyPaletteGrey);
  std::swap(m_nPaletteSize, other->m_nPaletteSize);
  std::swap(m_nImageType, other->m_nImageType);
  std::swap(m_lLineBytes, other->m_lLineBytes);
  std::swap(m_nUndoLevels, other->m_nUndoLevels);
  // The old area was measured against the old size and must go first. If it were 100 x 100 and the
  // new image 50 x 50, xInvalidate would find the new rectangle already covered and keep an area
  // reaching outside the image.
  Validate();
  xInvalidate(RECT{0, 0, GetImageWidth(), GetImageHeight()});
  other->Validate();
}

void PKel::EnableUndo(BOOL enable) { m_bUndo = enable != 0 ? TRUE : FALSE; }
// ---- repeat and sub-pixel flag -----------------------------------------------------------

void PKel::EnableRepeat(BOOL enable) { m_bRepeat = enable != 0 ? TRUE : FALSE; }

// The offset is stored as given, without being reduced to the image size, so it can be set before
// the image is created.
void PKel::SetRepeat(LONG x, LONG y) {
  m_bRepeat = TRUE;
  m_lXRepeat = x;
  m_lYRepeat = y;
}

void PKel::SetSameRepeat(const PKel* other) {
  if (other == nullptr || other == this) return;
  m_bRepeat = other->m_bRepeat;
  m_lXRepeat = other->m_lXRepeat;
  m_lYRepeat = other->m_lYRepeat;
}

void PKel::EnableAntiAlias(BOOL enable) { m_bAntiAlias = enable != 0 ? TRUE : FALSE; }

// ---- changed area ------------------------------------------------------------------------

void PKel::Validate() { SetRectEmpty(&m_rcInvalid); }

// Reading does not empty the area; the caller calls Validate to start a new one.
int32_t PKel::GetInvalidateRect(CRect* rect) const {
  if (rect == nullptr || IsRectEmpty(&m_rcInvalid)) return 0;
  *rect = m_rcInvalid;
  return 1;
}

void PKel::xJoinInvalid(const RECT& rect) {
  if (m_pBits == nullptr) return;
  RECT whole;
  SetRect(&whole, 0, 0, GetImageWidth(), GetImageHeight());
  RECT clipped;
  // Clipping keeps the area inside the image. In a 100 x 80 image, (90, 70)-(120, 90) becomes (90,
  // 70)-(100, 80), and a rectangle wholly outside adds nothing.
  if (!IntersectRect(&clipped, &rect, &whole)) return;
  RECT joined;
  // An empty rectangle does not count in the union, so the first change after Validate becomes the
  // area itself.
  UnionRect(&joined, &m_rcInvalid, &clipped);
  m_rcInvalid = joined;
}
