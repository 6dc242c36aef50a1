// The context's selection of a pen and the small operations it forwards to the pen.
#include "keldraw/context/kel_draw.h"

// Until the pen class is in the library no pen can be selected: the slot stays empty.
PPen* PKelDraw::SelectPen(PPen*) { return m_poPen; }

int32_t PKelDraw::SetFeather(int32_t, int32_t) { return 0; }

int32_t PKelDraw::ChangePenColor(int64_t) { return 0; }

int32_t PKelDraw::SetLineStyle(int32_t) { return 1; }
