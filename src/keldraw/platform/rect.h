// Points and rectangles with the helpers the drawing code uses. Rectangles are left and top
// inclusive, right and bottom exclusive wherever they are filled.
#pragma once

#include "keldraw/module/export.h"
#include "keldraw/platform/types.h"

// A POINT with constructors and comparison.
class KD_API CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  // The point (px, py).
  CPoint(LONG px, LONG py) : POINT{px, py} {}
  CPoint(const POINT& p) : POINT(p) {}  // NOLINT: implicit like the class it stands for
  // Both coordinates equal.
  bool operator==(const POINT& p) const { return x == p.x && y == p.y; }
  // A coordinate differs.
  bool operator!=(const POINT& p) const { return !(*this == p); }
};

// A RECT with constructors, its size and comparison.
class KD_API CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  // The rectangle from (l, t) to (r, b), right and bottom exclusive.
  CRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}  // NOLINT: implicit like the class it stands for

  // Widths and heights in 64 bits: the corners may be anywhere in the 32-bit range.
  int64_t Width() const { return static_cast<int64_t>(right) - left; }
  // The height, in 64 bits like the width.
  int64_t Height() const { return static_cast<int64_t>(bottom) - top; }
  // TRUE when the rectangle holds no pixel.
  BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
  // Swaps left/right and top/bottom where they are inverted.
  void NormalizeRect();
  // All four sides equal.
  bool operator==(const RECT& r) const {
    return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
  }
};

// Sets the four sides; FALSE for a null rect.
KD_API BOOL SetRect(RECT* rect, LONG left, LONG top, LONG right, LONG bottom);
// Sets all four sides to 0; FALSE for a null rect.
KD_API BOOL SetRectEmpty(RECT* rect);
// Copies src into dst; FALSE when either is null.
KD_API BOOL CopyRect(RECT* dst, const RECT* src);
// TRUE when the rectangle holds no pixel (or is null).
KD_API BOOL IsRectEmpty(const RECT* rect);
// The intersection of a and b into dst; an empty intersection gives (0, 0, 0, 0) and FALSE.
KD_API BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
// The smallest rectangle holding both; an empty operand is ignored.
KD_API BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
