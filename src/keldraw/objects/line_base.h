// PLineBaseObject: the line state of a pen. It keeps the pen size, a current point, the
// distance at which the next stamp falls and the position in the dash pattern, and steps
// straight lines into closely spaced stamps that go to the owner context's DrawPixel.
#pragma once

#include "keldraw/module/export.h"
#include "keldraw/objects/gdi_object.h"
#include "keldraw/platform/types.h"

// Line styles: the dash patterns of m_awLineStyle.
constexpr int32_t KD_LINE_SOLID = 0;
constexpr int32_t KD_LINE_DASH = 1;        // 4 on, 8 off, 4 on
constexpr int32_t KD_LINE_DOT = 2;         // 2 on, 2 off
constexpr int32_t KD_LINE_DASHDOT = 3;     // a dash of 8, then a dot
constexpr int32_t KD_LINE_DASHDOTDOT = 4;  // a dash of 8, then two dots

class KD_API PLineBaseObject : public PGDIObject {
  KD_DECLARE_RUNTIME_CLASS(PLineBaseObject)

 public:
  PLineBaseObject();
  ~PLineBaseObject() override;

  // Back to the initial line state after the base's DeleteObject; 1.
  int32_t DeleteObject();
  // Stores the size and restarts the stamp spacing and the dash phase; the previous size.
  int32_t SetPenSize(int32_t size);
  // Stores styles 1 to 4, anything else as 0 (solid), and restarts the dash phase; the
  // previous style.
  int32_t SetLineStyle(int32_t style);
  // The next line's first stamp falls on (x, y); the dash phase is kept. Always 1.
  int32_t MoveTo(LONG x, LONG y, POINT* previous);
  // Steps from the current point to (x, y), stamping at every spacing the dash style allows;
  // 0 (and nothing moves) without an owner context, with a size or spacing of 0 or less.
  // When the owner stamps with the context's own xDrawPixel on a non-repeating image, the
  // steps whose stamps cannot reach the image are passed over in closed form: the same
  // stamps land and the spacing and dash phase end as stepping leaves them.
  int32_t LineTo(LONG x, LONG y, POINT* previous);
  // MoveTo (x0, y0), then LineTo (x1, y1); LineTo's result.
  int32_t DrawLine(LONG x0, LONG y0, LONG x1, LONG y1);
  // MoveTo the first point, then LineTo every point from the first; 0 when any LineTo fails.
  int32_t DrawPolyLine(const POINT* points, int32_t count);
  // A selection that also moves the pen to (0, 0).
  int32_t AddRef(PKel* image);
  // Ends the selection by `context`. When that context was the owner and other contexts
  // still hold the pen, the first of them in registry order becomes the owner, so that the
  // owner is always a live context that holds the pen, or null.
  int32_t Release(PKelDraw* context);

  // The stamp side in pixels.
  int32_t GetPenSize() const { return m_lPenSize; }
  // The dash style, 0 (solid) to 4.
  int32_t GetLineStyle() const { return m_nLineStyle; }
  // The position in the dash pattern, 0 to 4095 (256 units a dash position).
  int32_t GetStylePhase() const { return m_nStylePhase; }
  // Where along the next line its first stamp falls.
  double GetDistance() const { return m_dDistance; }
  // The stamp spacing as a fraction of the pen size.
  double GetStep() const { return m_dStep; }
  // The point the next LineTo starts from.
  POINT GetCurrentPoint() const { return m_ptCurrent; }

  // Entry i is 0x8000 >> i: the dash position of phase i * 256.
  static const WORD m_awStyleBit[16];
  // The dash pattern of each line style, most significant bit first.
  static const WORD m_awLineStyle[5];

 protected:
  // The owner image as a drawing context; null when there is none.
  PKelDraw* xGetOwnerContext() const;

  int32_t m_lPenSize;    // stamp side in pixels, and the unit of the spacing
  POINT m_ptCurrent;     // current point, in the context's coordinates
  double m_dDistance;    // where along the next line its first stamp falls
  double m_dStep;        // stamp spacing as a fraction of the pen size
  int32_t m_nLineStyle;  // 0 to 4
  int32_t m_nStylePhase; // 0 to 4095; 256 units per dash position
};
