// Which of a context's virtual operations are PKelDraw's own. Drawing code passes over calls
// that provably change nothing (rows or stamps off a non-repeating image) and paints many
// stamps of a line as spans only where the operation it stands for is the context's own: a
// class derived from PKelDraw that replaces one sees every call of it, one that keeps it is
// served like the context itself.
#pragma once

#include "keldraw/context/kel_draw.h"

namespace kd {

// True when the context's FillBrushHorLine (the span primitive of the shaped fills) is
// PKelDraw's own. Where the compiler's layout of virtual functions is not known, only a
// context of exactly the class PKelDraw counts.
bool OwnSpanPrimitive(const PKelDraw& dc);

// The same for xDrawPixel, the stamp of every pen drawing.
bool OwnStampPrimitive(const PKelDraw& dc);

}  // namespace kd
