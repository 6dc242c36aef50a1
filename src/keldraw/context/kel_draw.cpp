#include "keldraw/context/kel_draw.h"

#include <new>

#include "keldraw/context/kept_rows_p.h"
#include "keldraw/objects/brush.h"
#include "keldraw/objects/pen.h"
#include "keldraw/objects/shield.h"
#include "keldraw/objects/texture.h"
#include "keldraw/platform/palette.h"

KD_IMPLEMENT_RUNTIME_CLASS(PKelDraw, PKel)

namespace kd {
namespace {
// The kept scratch is protected; drawing code beyond the context's own members reaches it
// through a class derived from PKelDraw (never made).
struct KeptRowsAccess : PKelDraw {
  static KeptRows*& Of(PKelDraw& dc) { return dc.*&KeptRowsAccess::m_pKeptRows; }
};
}  // namespace

KeptRows* KeptRowsOf(PKelDraw& dc) {
  KeptRows*& kept = KeptRowsAccess::Of(dc);
  if (kept == nullptr) kept = new (std::nothrow) KeptRows;
  return kept;
}
}  // namespace kd

PKelDraw* PKelDraw::m_poKelDrawFirst = nullptr;
PKelDraw* PKelDraw::m_poKelDrawLast = nullptr;
int64_t PKelDraw::m_llFgColor = -1;
int64_t PKelDraw::m_llBkColor = 0;

// Joins the registry at its end, so contexts are listed in the order of their construction.
PKelDraw::PKelDraw() {
  if (m_poKelDrawFirst == nullptr) m_poKelDrawFirst = this;
  if (m_poKelDrawLast != nullptr) m_poKelDrawLast->m_poNext = this;
  m_poPrev = m_poKelDrawLast;
  m_poNext = nullptr;
  m_poKelDrawLast = this;
  m_poMask = nullptr;
  m_poTexture = nullptr;
  m_poShield = nullptr;
  m_poPen = nullptr;
  m_poBrush = nullptr;
}

// Leaves the registry before releasing anything, so an object destroyed later never finds
// this context.
PKelDraw::~PKelDraw() {
  if (m_poPrev != nullptr) {
    m_poPrev->m_poNext = m_poNext;
  } else {
    m_poKelDrawFirst = m_poNext;
  }
  if (m_poNext != nullptr) {
    m_poNext->m_poPrev = m_poPrev;
  } else {
    m_poKelDrawLast = m_poPrev;
  }
  m_poNext = nullptr;
  m_poPrev = nullptr;
  if (m_poTexture != nullptr) PKelDraw::SelectTexture(nullptr);
  if (m_poShield != nullptr) PKelDraw::SelectShield(nullptr);
  if (m_poPen != nullptr) PKelDraw::SelectPen(nullptr);
  if (m_poBrush != nullptr) PKelDraw::SelectBrush(nullptr);
  if (m_poMask != nullptr) PKelDraw::SelectMask(nullptr);
  delete m_pKeptRows;
  m_pKeptRows = nullptr;
  // An object still held elsewhere may have had this context as its owner image (the last
  // context to select it): a context that holds it takes over, so that the object never
  // reaches a destroyed context.
  for (PKelDraw* c = m_poKelDrawFirst; c != nullptr; c = c->m_poNext) {
    PGDIObject* const held[4] = {c->m_poTexture, c->m_poShield, c->m_poPen, c->m_poBrush};
    for (PGDIObject* o : held) {
      if (o != nullptr && o->m_poImage == this) o->m_poImage = c;
    }
  }
}

void PKelDraw::Serialize(CArchive&) {}
void PKelDraw::AssertValid() const {}
void PKelDraw::Dump(CDumpContext&) const {}

int64_t PKelDraw::GetFgColor() { return m_llFgColor; }
int64_t PKelDraw::GetBkColor() { return m_llBkColor; }
void PKelDraw::SetFgColor(int64_t color) { m_llFgColor = color; }
void PKelDraw::SetBkColor(int64_t color) { m_llBkColor = color; }

int64_t PKelDraw::GetColorRef(int64_t color) {
  const uint64_t r = static_cast<uint64_t>(color) & 0xFF;
  const uint64_t g = (static_cast<uint64_t>(color) >> 8) & 0xFF;
  const uint64_t b = (static_cast<uint64_t>(color) >> 16) & 0xFF;
  // A colour with alpha keeps its transparency byte above the pixel value (rgba.h).
  const int64_t transparency = color ^ KdOpaqueColour(color);
  switch (GetImageType()) {
    case KD_TYPE_MONO:
    case KD_TYPE_PAL4:
    case KD_TYPE_PAL8:
    case KD_TYPE_GRAY4:
    case KD_TYPE_GRAY8: {
      HPALETTE palette = GetPalette(nullptr);
      const UINT index = GetNearestPaletteIndex(palette, static_cast<COLORREF>(color));
      DeleteObject(palette);
      return static_cast<int64_t>(static_cast<uint64_t>(index)) | transparency;
    }
    // The low bits of each component byte are kept, not the high ones.
    case KD_TYPE_RGB555:
      return static_cast<int64_t>(((r & 0x1F) << 10) | ((g & 0x1F) << 5) | (b & 0x1F)) |
             transparency;
    case KD_TYPE_RGB565:
      return static_cast<int64_t>(((r & 0x1F) << 11) | ((g & 0x3F) << 5) | (b & 0x1F)) |
             transparency;
    case KD_TYPE_RGB48:
      return static_cast<int64_t>(((r * 257) << 32) | ((g * 257) << 16) | (b * 257)) |
             transparency;
    default:
      return color;
  }
}

// Every counted slot follows one protocol: the same object is kept as it is; otherwise the
// old object is released, the new one stored and asked to admit this context, and a refusal
// leaves the slot empty. The old object is returned either way.
PTexture* PKelDraw::SelectTexture(PTexture* texture) {
  PTexture* old = m_poTexture;
  if (texture == old) return old;
  if (old != nullptr) old->Release(this);
  m_poTexture = texture;
  if (texture != nullptr && texture->AddRef(this) == 0) m_poTexture = nullptr;
  return old;
}

// A pen is released through its line state's Release, which is the drawing object's own.
PPen* PKelDraw::SelectPen(PPen* pen) {
  PPen* old = m_poPen;
  if (pen == old) return old;
  if (old != nullptr) old->PLineBaseObject::Release(this);
  m_poPen = pen;
  if (pen != nullptr && pen->AddRef(this) == 0) m_poPen = nullptr;
  return old;
}

PBrush* PKelDraw::SelectBrush(PBrush* brush) {
  PBrush* old = m_poBrush;
  if (brush == old) return old;
  if (old != nullptr) old->Release(this);
  m_poBrush = brush;
  if (brush != nullptr && brush->AddRef(this) == 0) m_poBrush = nullptr;
  return old;
}

PShield* PKelDraw::SelectShield(PShield* shield) {
  PShield* old = m_poShield;
  if (shield == old) return old;
  if (old != nullptr) old->Release(this);
  m_poShield = shield;
  if (shield != nullptr && shield->AddRef(this) == 0) m_poShield = nullptr;
  return old;
}

PKel* PKelDraw::SelectMask(PKel* mask) {
  if (mask != nullptr && !mask->IsEnableRepeat() &&
      (mask->GetImageWidth() != GetImageWidth() || mask->GetImageHeight() != GetImageHeight())) {
    return nullptr;
  }
  PKel* old = m_poMask;
  m_poMask = mask;
  return old;
}

int32_t PKelDraw::IsSelect(PGDIObject* object) {
  if (object == nullptr) return 1;
  return (object == static_cast<PGDIObject*>(m_poTexture) ||
          object == static_cast<PGDIObject*>(m_poShield) ||
          object == static_cast<PGDIObject*>(m_poPen) ||
          object == static_cast<PGDIObject*>(m_poBrush))
             ? 1
             : 0;
}

PGDIObject* PKelDraw::UnSelect(PGDIObject* object) {
  if (object == nullptr) return nullptr;
  if (object == static_cast<PGDIObject*>(m_poTexture)) return SelectTexture(nullptr);
  if (object == static_cast<PGDIObject*>(m_poShield)) return SelectShield(nullptr);
  if (object == static_cast<PGDIObject*>(m_poPen)) {
    return SelectPen(nullptr);
  }
  if (object == static_cast<PGDIObject*>(m_poBrush)) return SelectBrush(nullptr);
  return nullptr;
}

void PKelDraw::Update() {
  if (m_poShield != nullptr) m_poShield->RebuildShield(0);
  Validate();
}

void PKelDraw::EnableRepeat(BOOL enable) {
  PKel::EnableRepeat(enable);
  if (m_poMask != nullptr) m_poMask->SetSameRepeat(this);
  if (m_poShield != nullptr) m_poShield->SetSameRepeat(this);
}

void PKelDraw::SetRepeat(LONG x, LONG y) {
  PKel::SetRepeat(x, y);
  if (m_poMask != nullptr) m_poMask->SetSameRepeat(this);
  if (m_poShield != nullptr) m_poShield->SetSameRepeat(this);
}
