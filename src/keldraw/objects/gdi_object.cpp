#include "keldraw/objects/gdi_object.h"

#include "keldraw/context/kel_draw.h"

KD_IMPLEMENT_RUNTIME_CLASS(PGDIObject, CObject)

PGDIObject::PGDIObject() : m_lSelectCount(0), m_nBitCount(8), m_poImage(nullptr) {}

PGDIObject::~PGDIObject() {
  xUnSelectAll();
  PGDIObject::DeleteObject();
}

void PGDIObject::Serialize(CArchive&) {}
void PGDIObject::AssertValid() const {}
void PGDIObject::Dump(CDumpContext&) const {}

namespace {

bool HasAlpha(const PKel* image) {
  return image != nullptr && image->GetImageType() == KD_TYPE_RGBA32;
}

}  // namespace

int32_t PGDIObject::AddRef(PKel* image) {
  if (image == nullptr) return 0;
  // Type 10 counts as a depth of its own: its colour lines carry alpha, type 8's do not.
  if (m_lSelectCount != 0 &&
      (image->GetBitCount() != m_nBitCount || HasAlpha(image) != HasAlpha(m_poImage)))
    return 0;
  m_poImage = image;
  m_lSelectCount += 1;
  m_nBitCount = image->GetBitCount();
  return 1;
}

int32_t PGDIObject::Release(PKelDraw*) {
  m_lSelectCount -= 1;
  if (m_lSelectCount > 0) return 1;
  m_poImage = nullptr;
  m_nBitCount = 0;
  // A surplus release takes the count from 0 to -1, which this resets.
  m_lSelectCount = 0;
  return 1;
}

void PGDIObject::xUnSelectAll() {
  if (m_lSelectCount != 0) {
    // UnSelect empties the slot through the context's virtual Select... (null), which
    // releases this object.
    for (PKelDraw* context = PKelDraw::m_poKelDrawFirst; context != nullptr;
         context = context->GetNext()) {
      if (context->IsSelect(this)) context->UnSelect(this);
    }
  }
  m_lSelectCount = 0;
}

int32_t PGDIObject::DeleteObject() {
  if (m_lSelectCount != 0) xUnSelectAll();
  m_poImage = nullptr;
  // Set after unselecting, since the last Release leaves the depth at 0.
  m_nBitCount = 8;
  return 1;
}
