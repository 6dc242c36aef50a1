/*
 * Holds one owned image and reads coverage from it in two ways: CombineTextureLine passes the
 * drawing's coordinates straight on, while GetHorLine first shifts them by m_ptOrg. Without an
 * image both return 0 and leave the line untouched. CreateTexture replaces the image, and
 * selection resets its repeat through AddRef.
 */
#include "keldraw/objects/texture.h"

#include "keldraw/context/kel_draw.h"
#include "keldraw/image/kel.h"
#include "keldraw/objects/origin_p.h"

KD_IMPLEMENT_RUNTIME_CLASS(PTexture, PGDIObject)

PTexture::PTexture() : m_ptOrg(0, 0), m_poKelTexture(nullptr) {}

PTexture::~PTexture() {
  xUnSelectAll();
  PTexture::DeleteObject();
}

void PTexture::Serialize(CArchive&) {}
void PTexture::AssertValid() const {}
void PTexture::Dump(CDumpContext&) const {}

int32_t PTexture::CreateTexture(PKel* image) {
  // Handing back the image already held must not destroy it in DeleteObject.
  if (image != nullptr && image == m_poKelTexture) m_poKelTexture = nullptr;
  if (DeleteObject() == 0) return 0;
  // The old image is gone by now, so null simply leaves the texture empty.
  m_poKelTexture = image;
  if (image != nullptr && !image->IsEnableRepeat()) image->EnableRepeat(1);
  return 1;
}

int32_t PTexture::DeleteObject() {
  PGDIObject::DeleteObject();
  delete m_poKelTexture;
  m_poKelTexture = nullptr;
  return 1;
}

int32_t PTexture::AddRef(PKelDraw* context) {
  if (PGDIObject::AddRef(context) == 0) return 0;
  // Runs at every successful selection, not just the first.
  if (m_poKelTexture != nullptr) m_poKelTexture->SetRepeat(0, 0);
  return 1;
}

int32_t PTexture::CombineTextureLine(LONG x0, LONG x1, LONG y, BYTE* coverage) {
  if (m_poKelTexture == nullptr) return 0;
  return m_poKelTexture->CombineMaskLine(x0, x1, y, coverage);
}

int32_t PTexture::GetHorLine(LONG x0, LONG x1, LONG y, BYTE* line) {
  if (m_poKelTexture == nullptr) return 0;
  kd::MovedSpan s;
  // When the moved span cannot be formed, the line is not written.
  if (!kd::MoveSpan(*m_poKelTexture, x0, x1, y, m_ptOrg.x, m_ptOrg.y, &s)) return 0;
  return m_poKelTexture->GetGrayHorLine(s.x0, s.x1, s.y, line, nullptr);
}

void PTexture::GetOrgPoint(CPoint* point) const {
  if (point != nullptr) *point = m_ptOrg;
}

void PTexture::SetOrgPoint(CPoint* point) {
  if (point != nullptr) m_ptOrg = *point;
}
