// The context's selection of a pen and the small operations it forwards to the pen.
#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/pen.h"

PPen* PKelDraw::SelectPen(PPen* pen) {
  PPen* old = m_poPen;
  if (pen == old) return old;
  if (old != nullptr) old->PLineBaseObject::Release(this);
  m_poPen = pen;
  if (pen != nullptr && pen->AddRef(this) == 0) m_poPen = nullptr;
  return old;
}

int32_t PKelDraw::SetFeather(int32_t feather, int32_t) {
  if (m_poPen == nullptr) return 0;
  return m_poPen->SetFeather(feather);
}

int32_t PKelDraw::ChangePenColor(int64_t color) {
  if (m_poPen == nullptr) return 0;
  m_poPen->SetPenColor(color);
  return 1;
}

int32_t PKelDraw::SetLineStyle(int32_t style) {
  if (m_poPen != nullptr) m_poPen->SetLineStyle(style);
  return 1;
}
