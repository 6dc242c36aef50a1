// PPointStack: a last-in, first-out stack of points in one contiguous block of movable
// global memory that grows in 16384-byte steps and never shrinks.
#pragma once

#include <cstdint>

#include "keldraw/module/export.h"
#include "keldraw/platform/object.h"
#include "keldraw/platform/types.h"

class KD_API PPointStack : public CObject {
  KD_DECLARE_RUNTIME_CLASS(PPointStack)

  static constexpr DWORD kGrowBytes = 16384;  // the step the block grows by

  // Starts with room for 2048 points (when that memory can be had).
  PPointStack();
  ~PPointStack() override;
  PPointStack(const PPointStack&) = delete;
  PPointStack& operator=(const PPointStack&) = delete;

  // Puts a point on top; 0 when the block cannot grow (the stack is unchanged). Inline, as
  // Pop: a flood fill calls both for every seed; only growth goes out of line.
  BOOL Push(LONG x, LONG y) {
    if ((uint64_t{m_lCount} + 1) * sizeof(POINT) > m_lCapacity && !xReserve(1)) return FALSE;
    m_pPoints[m_lCount++] = POINT{x, y};
    return TRUE;
  }
  // Takes the top point into *point; 0 on an empty stack, leaving *point unchanged.
  BOOL Pop(POINT* point) {
    if (m_lCount == 0 || point == nullptr) return FALSE;
    *point = m_pPoints[--m_lCount];
    return TRUE;
  }

 protected:
  // Makes room for n more points; 0 when the larger block cannot be had or would not fit
  // a 32-bit byte count (the old block is kept).
  BOOL xReserve(DWORD n);

  DWORD m_lCount;     // points on the stack
  HGLOBAL m_hMem;     // the block, locked at m_pPoints
  DWORD m_lCapacity;  // bytes
  POINT* m_pPoints;   // bottom of the stack first
};
