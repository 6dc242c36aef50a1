// The small operations the context forwards to its selected pen.
#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/pen.h"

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
