// What both ways of painting a pen line as rows (pen_line_spans.cpp, pen_line_rows.cpp) read
// of the pen: its shape's rows as runs, and its one colour as a line.
#pragma once

#include <cstdint>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/pen.h"
#include "keldraw/platform/types.h"

namespace kd {

// Shape row r in stamp columns: the run of full paint [zeroStart, zeroEnd), empty when they
// are equal, within the extent [paintStart, paintEnd) of every value but 255.
struct Run {
  int32_t zeroStart, zeroEnd, paintStart, paintEnd;
};

// The runs of the shape's s rows; false when a row's full paint is not one run. `twoValued`
// tells whether every value is 0 or 255.
bool ShapeRuns(const PKel& shape, int64_t s, Run* runs, bool* twoValued);

// The pen's shape when its lines may be painted as rows: a solid pen bound to the context's
// depth, its colour line holding a stamp row, and a grey shape image of size x size pixels.
// Null otherwise.
const PKel* LineShape(const PKelDraw& dc, const PPen& pen);

// The pen's colour over `bytes` bytes of line (a whole pixel each, from byte 0); false when
// the pen's colour line does not give every pixel alike (a 4-bit colour above 15 fills
// alternating nibbles).
bool FillPenColour(PPen& pen, int32_t bits, BYTE* line, int64_t bytes);

}  // namespace kd
